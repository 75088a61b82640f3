#pragma once

#include "tessaro_global.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QVariant>

// The visitor of a tree walk. The plain visitor collects every node it is shown, in pre-order;
// subclasses decide per node whether the walk enters its children and use ids as their output.
class TESSARO_EXPORT ItemCall {
public:
    // True keeps the walk out of the node's children.
    virtual bool visit(qint64 id, int childCount);

    QList<qint64> ids;
};

// The data side of a tree view. Nodes are known by qint64 ids; the invisible root is 0 and
// operations answer -1 for "no such node". Every node carries a role map like a list row.
// Signals go out synchronously before the changing call returns.
class TESSARO_EXPORT KAbstractTreeModel : public QObject {
    Q_OBJECT

public:
    explicit KAbstractTreeModel(QObject *parent = nullptr);
    ~KAbstractTreeModel() override;

    virtual qint64 nodeRoot() const = 0;
    virtual int nodeDepth(qint64 id) const = 0;
    virtual int childCount(qint64 id) const = 0;
    virtual int count() const = 0;
    virtual QMap<Qt::ItemDataRole, QVariant> data(qint64 id) const = 0;
    virtual qint64 parent(qint64 id) = 0;
    virtual QList<qint64> childs(qint64 id) = 0;
    // Visits the subtree of id depth-first in pre-order; the root itself is never visited.
    virtual void enumTree(qint64 id, ItemCall *call) = 0;
    virtual qint64 firstChild(qint64 id) = 0;
    virtual bool hasNextSibling(qint64 id) = 0;
    virtual bool hasPreviousSibling(qint64 id) = 0;
    virtual qint64 nextSibling(qint64 id) = 0;
    virtual qint64 previousSibling(qint64 id) = 0;
    // Both return false and change nothing unless a subclass gives them a meaning.
    virtual bool setData(qint64 id, const QMap<Qt::ItemDataRole, QVariant> &data);
    virtual bool setAction(int action, const QVariant &in, QVariant &out);

    bool hasChildren(qint64 id) { return childCount(id) > 0; }
    bool isEmpty() const { return count() == 0; }

Q_SIGNALS:
    // The nodes stand in their places already.
    void itemsInserted(QList<qint64> ids);
    void itemsRemoved(QList<qint64> ids);
    void itemsChanged(QList<qint64> ids, QList<Qt::ItemDataRole> roles);
    // The structure may have changed anywhere.
    void modelReset();

private:
    Q_DISABLE_COPY(KAbstractTreeModel)
};
