#pragma once

#include "kwidget.h"

#include <QtCore/QMap>
#include <QtCore/QVariant>

class KTreeItemPrivate;
class KTreeWidget;
class KTreeWidgetPrivate;

// The row widget of KTreeWidget: an optional icon before a text label for one node, with the
// branch lines and expand mark of the node painted in the indentation left of it. Rows move
// from node to node as the tree scrolls; subclasses construct with the tree as their only
// argument (see KTreeItemCreatorT).
class TESSARO_EXPORT KTreeItem : public KWidget {
    Q_OBJECT

public:
    explicit KTreeItem(KTreeWidget *tree);
    ~KTreeItem() override;

    qint64 nodeId() const;
    KTreeWidget *treeView() const;
    bool itemSelected() const;
    QVariant customVariant() const;
    QColor branchColor() const;
    bool hasChildren() const;
    // Both answer for the row's own node; the argument is not consulted.
    bool hasNextSibling(qint64 id) const;
    bool hasPrevSibling(qint64 id) const;
    QString itemIcon() const;
    QString itemText() const;
    // The string form of the node's value for the role.
    QVariant itemData(Qt::ItemDataRole role) const;
    bool hasExpanded() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    // Rebuilds the content from the node's data.
    virtual void itemReset();
    // The three states apply a background that holds a QColor; any other value is ignored.
    virtual void setSelected(const QVariant &background);
    virtual void setUnselected(const QVariant &background);
    virtual void setHovered(const QVariant &background);
    // Paints the branch lines and the expand mark into the left margin.
    virtual void drawBranch(QPainter *painter);
    virtual bool setAction(int action, const QVariant &in, QVariant &out);

    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    friend class KTreeWidget;
    friend class KTreeWidgetPrivate;
    Q_DECLARE_PRIVATE_D(kd_ptr, KTreeItem)
    Q_DISABLE_COPY(KTreeItem)

    void resetNodeId(qint64 id);
};
