/*
 * Keeps a tree of rows in two structures that must change together: the node lists, which own the
 * nodes and hold their order, and nodes, which finds a node by its id. Id 0 stands for the root
 * and has no node, so its children live in topLevel. The insert calls end in insertNode, which
 * sends itemsInserted at once or saves the id for batchCommit. Removals gather the ids of a
 * subtree before deleting it and then send itemsRemoved, while moves and removeAll send
 * modelReset.
 */
#include "kcommontreemodel.h"

#include <QtCore/QDateTime>

namespace {

// Shared by every tree model of the process, so that ids never repeat across models.
int idCounter = 0;
qint64 lastId = 0;

enum Where { AsLastChild, AfterAnchor, BeforeAnchor };

KCommonTreeModel::ItemData textData(const QString &text)
{
    return { { Qt::DisplayRole, text } };
}

KCommonTreeModel::ItemData textData(const QString &text, const QVariant &data)
{
    return { { Qt::DisplayRole, text }, { Qt::ItemDataRole(Qt::UserRole + 1), data } };
}

KCommonTreeModel::ItemData textData(const QString &icon, const QString &text, const QVariant &data)
{
    return { { Qt::DecorationRole, icon }, { Qt::DisplayRole, text },
        { Qt::ItemDataRole(Qt::UserRole + 1), data } };
}

} // namespace

struct KCommonTreeModel::Node {
    // Deletes the subtree without recursion: a chain of any depth must not run out of stack.
    ~Node()
    {
        // Each node hands its children to pending before it is deleted, so the nested destructor
        // finds an empty list and returns. For a chain A, B, C, deleting A puts B in pending, then
        // B puts C there, and the destructors never nest deeper than two.
        QList<Node *> pending = std::move(children);
        while (!pending.isEmpty()) {
            Node *node = pending.takeLast();
            pending.append(std::move(node->children));
            node->children.clear();
            delete node;
        }
    }

    qint64 id = 0;
    ItemData data;
    Node *parent = nullptr;
    QList<Node *> children;
};

KCommonTreeModel::KCommonTreeModel(QObject *parent)
    : KAbstractTreeModel(parent)
{
}

KCommonTreeModel::~KCommonTreeModel()
{
    qDeleteAll(topLevel);
}

// Joins the time in milliseconds, shifted up by 16 bits, with a counter that goes on rising. Two
// ids made in the same millisecond t with the counter at 0 and 1 are t * 65536 and t * 65536 + 1.
qint64 KCommonTreeModel::nodeId()
{
    qint64 id = (QDateTime::currentMSecsSinceEpoch() << 16) + idCounter;
    ++idCounter;
    // A clock set back would bring old ids round again.
    if (id <= lastId)
        id = lastId + 1;
    lastId = id;
    return id;
}

// Gives the list that holds the node itself, by reference, so that callers can edit it. It follows
// node->parent, which therefore must not change until the node is out of its old list.
QList<KCommonTreeModel::Node *> &KCommonTreeModel::siblingsOf(Node *node)
{
    return node->parent ? node->parent->children : topLevel;
}

qint64 KCommonTreeModel::nodeRoot() const
{
    return 0;
}

// A top-level node has depth 1 and its child 2; id 0 and an unknown id give 0.
int KCommonTreeModel::nodeDepth(qint64 id) const
{
    int depth = 0;
    for (const Node *node = nodes.value(id); node; node = node->parent)
        ++depth;
    return depth;
}

int KCommonTreeModel::childCount(qint64 id) const
{
    if (id == 0)
        return int(topLevel.size());
    const Node *node = nodes.value(id);
    return node ? int(node->children.size()) : 0;
}

int KCommonTreeModel::count() const
{
    return int(nodes.size());
}

KCommonTreeModel::ItemData KCommonTreeModel::data(qint64 id) const
{
    const Node *node = nodes.value(id);
    return node ? node->data : ItemData();
}

// Tells an unknown id (-1) from a top-level node, whose parent is the root (0).
qint64 KCommonTreeModel::parent(qint64 id)
{
    const Node *node = nodes.value(id);
    if (!node)
        return -1;
    return node->parent ? node->parent->id : 0;
}

QList<qint64> KCommonTreeModel::childs(qint64 id)
{
    QList<qint64> ids;
    if (const Node *node = nodes.value(id)) {
        for (const Node *child : node->children)
            ids.append(child->id);
    }
    return ids;
}

// Walked with a stack of its own instead of recursion, so that a tree of any depth can be
// walked; the order is that of a recursive walk: pre-order, children in list order.
void KCommonTreeModel::enumTree(qint64 id, ItemCall *call)
{
    QList<qint64> pending;
    const auto pushChildren = [&pending](const QList<Node *> &children) {
        // Pushed backwards, since takeLast works from the end: for children A and B, B goes in
        // first and A comes out first.
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.append((*it)->id);
    };
    if (id == 0)
        pushChildren(topLevel);
    else
        pending.append(id);
    while (!pending.isEmpty()) {
        // Looked up afresh: a visitor may have removed nodes that were still pending.
        const Node *node = nodes.value(pending.takeLast());
        // A visit that returns true keeps the walk out of that node's children; the other pending
        // nodes still get their turn.
        if (node && !call->visit(node->id, int(node->children.size())))
            pushChildren(node->children);
    }
}

qint64 KCommonTreeModel::firstChild(qint64 id)
{
    const Node *node = nodes.value(id);
    return node && !node->children.isEmpty() ? node->children.first()->id : -1;
}

bool KCommonTreeModel::hasNextSibling(qint64 id)
{
    return nextSibling(id) != -1;
}

bool KCommonTreeModel::hasPreviousSibling(qint64 id)
{
    return previousSibling(id) != -1;
}

qint64 KCommonTreeModel::nextSibling(qint64 id)
{
    Node *node = nodes.value(id);
    if (!node)
        return -1;
    const QList<Node *> &list = siblingsOf(node);
    const qsizetype at = list.indexOf(node);
    return at + 1 < list.size() ? list.at(at + 1)->id : -1;
}

qint64 KCommonTreeModel::previousSibling(qint64 id)
{
    Node *node = nodes.value(id);
    if (!node)
        return -1;
    const QList<Node *> &list = siblingsOf(node);
    const qsizetype at = list.indexOf(node);
    return at > 0 ? list.at(at - 1)->id : -1;
}

// Returns the new id, or 0 when nothing was inserted. A null anchor is accepted only for a last
// child of id 0, which goes to topLevel; an unknown id, or 0 as a sibling, is refused.
qint64 KCommonTreeModel::insertNode(Node *anchor, qint64 anchorId, int where, const ItemData &data)
{
    if (!anchor && (where != AsLastChild || anchorId != 0))
        return 0;
    Node *node = new Node;
    node->id = nodeId();
    node->data = data;
    if (where == AsLastChild) {
        node->parent = anchor;
        (anchor ? anchor->children : topLevel).append(node);
    } else {
        node->parent = anchor->parent;
        QList<Node *> &list = siblingsOf(anchor);
        const qsizetype at = list.indexOf(anchor);
        // With the anchor at 2, AfterAnchor inserts at 3, and BeforeAnchor inserts at 2 and pushes
        // the anchor to 3.
        list.insert(where == AfterAnchor ? at + 1 : at, node);
    }
    // Registered before the signal, so that a receiver can already look the id up.
    nodes.insert(node->id, node);
    if (batching)
        batchIds.append(node->id);
    else
        emit itemsInserted({ node->id });
    return node->id;
}

qint64 KCommonTreeModel::addChild(qint64 parent, const ItemData &data)
{
    return insertNode(nodes.value(parent), parent, AsLastChild, data);
}

qint64 KCommonTreeModel::addChild(qint64 parent, const QString &text)
{
    return addChild(parent, textData(text));
}

qint64 KCommonTreeModel::addChild(qint64 parent, const QString &text, const QVariant &data)
{
    return addChild(parent, textData(text, data));
}

qint64 KCommonTreeModel::addChild(
    qint64 parent, const QString &icon, const QString &text, const QVariant &data)
{
    return addChild(parent, textData(icon, text, data));
}

qint64 KCommonTreeModel::insertAfter(qint64 sibling, const ItemData &data)
{
    return insertNode(nodes.value(sibling), sibling, AfterAnchor, data);
}

qint64 KCommonTreeModel::insertAfter(qint64 sibling, const QString &text)
{
    return insertAfter(sibling, textData(text));
}

qint64 KCommonTreeModel::insertAfter(qint64 sibling, const QString &text, const QVariant &data)
{
    return insertAfter(sibling, textData(text, data));
}

qint64 KCommonTreeModel::insertAfter(
    qint64 sibling, const QString &icon, const QString &text, const QVariant &data)
{
    return insertAfter(sibling, textData(icon, text, data));
}

qint64 KCommonTreeModel::insertBefore(qint64 sibling, const ItemData &data)
{
    return insertNode(nodes.value(sibling), sibling, BeforeAnchor, data);
}

qint64 KCommonTreeModel::insertBefore(qint64 sibling, const QString &text)
{
    return insertBefore(sibling, textData(text));
}

qint64 KCommonTreeModel::insertBefore(qint64 sibling, const QString &text, const QVariant &data)
{
    return insertBefore(sibling, textData(text, data));
}

qint64 KCommonTreeModel::insertBefore(
    qint64 sibling, const QString &icon, const QString &text, const QVariant &data)
{
    return insertBefore(sibling, textData(icon, text, data));
}

void KCommonTreeModel::collect(qint64 id, QList<qint64> &ids)
{
    ItemCall call;
    enumTree(id, &call);
    ids = call.ids;
}

void KCommonTreeModel::removeNode(qint64 id)
{
    Node *node = nodes.value(id);
    if (!node)
        return;
    // Gathered while the subtree still stands, since enumTree walks the nodes themselves. The node
    // then leaves its siblings' list before the delete, so that no list keeps a dangling pointer.
    QList<qint64> ids;
    collect(id, ids);
    siblingsOf(node).removeOne(node);
    delete node;
    for (qint64 gone : std::as_const(ids))
        nodes.remove(gone);
    emit itemsRemoved(ids);
}

void KCommonTreeModel::removeChilds(qint64 id)
{
    Node *node = nodes.value(id);
    if (!node)
        return;
    QList<qint64> ids;
    collect(id, ids);
    // The walk is pre-order, so the first id is the node itself, which stays.
    ids.removeFirst();
    qDeleteAll(node->children);
    node->children.clear();
    for (qint64 gone : std::as_const(ids))
        nodes.remove(gone);
    emit itemsRemoved(ids);
}

void KCommonTreeModel::removeAll()
{
    qDeleteAll(topLevel);
    topLevel.clear();
    nodes.clear();
    emit modelReset();
}

// target turns the present position and the number of siblings into the new position, which must
// lie within the list. The reset is sent even when the node stays where it was; only an unknown id
// gives false.
bool KCommonTreeModel::moveWithin(qint64 id, qsizetype (*target)(qsizetype at, qsizetype size))
{
    Node *node = nodes.value(id);
    if (!node)
        return false;
    QList<Node *> &list = siblingsOf(node);
    const qsizetype at = list.indexOf(node);
    list.move(at, target(at, list.size()));
    emit modelReset();
    return true;
}

// Moves one place towards the front, not to the end: 3 becomes 2, and 0 stays 0.
bool KCommonTreeModel::moveToLast(qint64 id)
{
    return moveWithin(id, [](qsizetype at, qsizetype) { return qMax<qsizetype>(at - 1, 0); });
}

bool KCommonTreeModel::moveToNext(qint64 id)
{
    return moveWithin(id, [](qsizetype at, qsizetype size) { return qMin(at + 1, size - 1); });
}

bool KCommonTreeModel::moveToFront(qint64 id)
{
    return moveWithin(id, [](qsizetype, qsizetype) { return qsizetype(0); });
}

bool KCommonTreeModel::moveToBack(qint64 id)
{
    return moveWithin(id, [](qsizetype, qsizetype size) { return size - 1; });
}

// Lifts the node one level, to the place right after its former parent: with the parent at 1, the
// node lands at 2. A top-level node gives false.
bool KCommonTreeModel::moveToParent(qint64 id)
{
    Node *node = nodes.value(id);
    if (!node || !node->parent)
        return false;
    Node *former = node->parent;
    former->children.removeOne(node);
    QList<Node *> &list = siblingsOf(former);
    list.insert(list.indexOf(former) + 1, node);
    node->parent = former->parent;
    emit modelReset();
    return true;
}

// Makes the node the first child of the sibling before it, so a node with no sibling before it
// gives false.
bool KCommonTreeModel::moveToChild(qint64 id)
{
    Node *node = nodes.value(id);
    if (!node)
        return false;
    QList<Node *> &list = siblingsOf(node);
    const qsizetype at = list.indexOf(node);
    if (at <= 0)
        return false;
    Node *sibling = list.at(at - 1);
    list.removeAt(at);
    sibling->children.prepend(node);
    node->parent = sibling;
    emit modelReset();
    return true;
}

bool KCommonTreeModel::moveToChild(qint64 id, qint64 parent)
{
    Node *node = nodes.value(id);
    Node *target = nodes.value(parent);
    if (!node || !target)
        return false;
    // A node may not go under itself or its own descendant: that would cut the subtree loose from
    // the tree as a closed ring.
    for (const Node *up = target; up; up = up->parent) {
        if (up == node)
            return false;
    }
    siblingsOf(node).removeOne(node);
    target->children.prepend(node);
    node->parent = target;
    emit modelReset();
    return true;
}

// Holds back only itemsInserted; removals and moves still signal at once. Commit a batch before
// starting the next, since the start clears the ids gathered so far.
void KCommonTreeModel::batchInsert()
{
    batching = true;
    batchIds.clear();
}

// batching goes off before the signal, so that inserts made by a receiver signal on their own. An
// empty batch sends nothing.
QList<qint64> KCommonTreeModel::batchCommit()
{
    batching = false;
    if (!batchIds.isEmpty())
        emit itemsInserted(batchIds);
    return batchIds;
}
