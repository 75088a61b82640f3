#pragma once

#include "kabstracttreemodel.h"

#include <QtCore/QHash>

// The ready-made tree model: nodes in a hash by id, inserted as children or siblings, removed
// with their subtrees and moved within and between levels. Inserts made between batchInsert()
// and batchCommit() are reported once, at the commit; removals and moves report at once.
// Ids grow with every node and never repeat within a run; nothing may rely on their values.
class TESSARO_EXPORT KCommonTreeModel : public KAbstractTreeModel {
    Q_OBJECT

public:
    using ItemData = QMap<Qt::ItemDataRole, QVariant>;

    explicit KCommonTreeModel(QObject *parent = nullptr);
    ~KCommonTreeModel() override;

    qint64 nodeRoot() const override;
    int nodeDepth(qint64 id) const override;
    // Of the root: the top-level nodes; of a missing id: 0.
    int childCount(qint64 id) const override;
    int count() const override;
    ItemData data(qint64 id) const override;
    qint64 parent(qint64 id) override;
    QList<qint64> childs(qint64 id) override;
    void enumTree(qint64 id, ItemCall *call) override;
    qint64 firstChild(qint64 id) override;
    bool hasNextSibling(qint64 id) override;
    bool hasPreviousSibling(qint64 id) override;
    qint64 nextSibling(qint64 id) override;
    qint64 previousSibling(qint64 id) override;

    // The inserts return the new id, or 0 when the anchor is missing. The text forms store
    // every value given, empty ones included.
    qint64 addChild(qint64 parent, const ItemData &data);
    qint64 addChild(qint64 parent, const QString &text);
    qint64 addChild(qint64 parent, const QString &text, const QVariant &data);
    qint64 addChild(qint64 parent, const QString &icon, const QString &text, const QVariant &data);
    qint64 insertAfter(qint64 sibling, const ItemData &data);
    qint64 insertAfter(qint64 sibling, const QString &text);
    qint64 insertAfter(qint64 sibling, const QString &text, const QVariant &data);
    qint64 insertAfter(
        qint64 sibling, const QString &icon, const QString &text, const QVariant &data);
    qint64 insertBefore(qint64 sibling, const ItemData &data);
    qint64 insertBefore(qint64 sibling, const QString &text);
    qint64 insertBefore(qint64 sibling, const QString &text, const QVariant &data);
    qint64 insertBefore(
        qint64 sibling, const QString &icon, const QString &text, const QVariant &data);

    void removeNode(qint64 id);
    // Keeps the node; reports its former descendants, also when there were none.
    void removeChilds(qint64 id);
    void removeAll();

    // One place toward the front / back of the node's list; true also at the end of it.
    bool moveToLast(qint64 id);
    bool moveToNext(qint64 id);
    bool moveToFront(qint64 id);
    bool moveToBack(qint64 id);
    // One level up, right after the former parent; false for a top-level node.
    bool moveToParent(qint64 id);
    // Becomes the first child of its previous sibling; false for the first of its list.
    bool moveToChild(qint64 id);
    // Becomes the first child of parent; false for a missing parent and for the node itself
    // or one of its descendants, which would cut the subtree off the tree.
    bool moveToChild(qint64 id, qint64 parent);

    void batchInsert();
    QList<qint64> batchCommit();

protected:
    qint64 nodeId();

private:
    struct Node;
    QList<Node *> &siblingsOf(Node *node);
    qint64 insertNode(Node *anchor, qint64 anchorId, int where, const ItemData &data);
    void collect(qint64 id, QList<qint64> &ids);
    // Moves the node to the place target gives for its place and its list's size.
    bool moveWithin(qint64 id, qsizetype (*target)(qsizetype at, qsizetype size));

    QList<Node *> topLevel;
    QHash<qint64, Node *> nodes;
    QList<qint64> batchIds;
    bool batching = false;

    Q_DISABLE_COPY(KCommonTreeModel)
};
