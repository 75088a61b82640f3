#pragma once

#include "kwidget.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QVariant>

class KAbstractTreeModel;
class KTreeItemCreator;
class KTreeWidgetPrivate;

// A virtualised tree view: the nodes of a tree model whose ancestors are all expanded, as a
// column of rows of one height, with a vertical scroll bar shown only when the rows do not
// fit. Only the rows in sight have a live row widget, made and pooled by the item creator.
// A click in the branch mark column or a double click expands or collapses a node. All
// rebuilding waits for the event loop, so any number of changes in one pass costs one.
class TESSARO_EXPORT KTreeWidget : public KWidget {
    Q_OBJECT
    Q_PROPERTY(TreeStyles style READ treeStyle WRITE setTreeStyle)

public:
    enum TreeStyle { None = 0, HasBranch = 1 };
    Q_ENUM(TreeStyle)
    Q_DECLARE_FLAGS(TreeStyles, TreeStyle)
    Q_FLAG(TreeStyles)

    explicit KTreeWidget(QGraphicsItem *parent = nullptr);
    ~KTreeWidget() override;

    KAbstractTreeModel *model() const;
    // Rows follow the model's next notification. Returns the model bound before, which stays
    // the caller's.
    KAbstractTreeModel *setModel(KAbstractTreeModel *model);
    // Takes ownership; the widgets pooled by the old creator stay hidden children.
    void setItemCreator(KTreeItemCreator *creator);

    // These take effect at the next layout or repaint.
    QMargins itemMargins() const;
    void setItemMargins(const QMargins &margins);
    void setItemHeight(int height);
    void setItemBackgroundVariant(
        const QVariant &unselected, const QVariant &selected, const QVariant &hovered);
    QVariant itemUnselectBackgroundVariant() const;
    QVariant itemSelectedBackgroundVariant() const;
    QVariant itemHoveredBackgroundVariant() const;
    // Negative values count as 0; bottom is extra room below the last row.
    void setContentHiddenArea(int top, int bottom);
    // Null until the rows first outgrow the widget.
    QObject *verticalScrollBar() const;
    QVariant itemCustomVariant() const;
    void setItemCustomVariant(const QVariant &value);

    // -1 for none.
    qint64 selectNode() const;
    // Acts only on a node that is a row and not already selected.
    void setSelectNode(qint64 nodeid);
    // No signal.
    void clearSelected();

    int nodeDepth(qint64 nodeid) const;
    TreeStyles treeStyle() const;
    void setTreeStyle(TreeStyles style);
    int indentation() const;
    void setIndentation(int indentation);
    QColor branchColor() const;
    void setBranchColor(const QColor &color);
    bool hasChild(qint64 nodeid) const;
    bool hasNextSibling(qint64 nodeid) const;
    bool hasPrevSibling(qint64 nodeid) const;
    bool doubleClickedAsCollapsedOrExpanded() const;
    void setDoubleClickedAsCollapsedOrExpanded(bool toggles);
    bool hasExpanded(qint64 nodeid) const;
    // Neither checks the node; both signal also when nothing changed.
    void setExpandedNode(qint64 nodeid);
    void setCollapsedNode(qint64 nodeid);
    QMap<Qt::ItemDataRole, QVariant> nodeData(qint64 nodeid) const;
    // The live row widget's setAction; false for a node without one.
    bool tryToSetAction(qint64 nodeid, int action, const QVariant &in, QVariant &out);

Q_SIGNALS:
    void indexChanged(qint64 nodeid);
    void itemClicked(qint64 nodeid, Qt::MouseButton button);
    void clicked(Qt::MouseButton button);
    void itemExpanded(qint64 nodeid);
    void itemCollapsed(qint64 nodeid);
    void itemDbClicked(qint64 nodeid, Qt::MouseButton button);

protected:
    KTreeWidget(KTreeWidgetPrivate &dd, QGraphicsItem *parent);
    bool event(QEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private Q_SLOTS:
    void on_scroll_valueChanged(qreal val);
    void on_model_itemsInserted(QList<qint64> ids);
    void on_model_itemsRemoved(QList<qint64> ids);
    void on_model_itemsChanged(QList<qint64> ids, QList<Qt::ItemDataRole> roles);
    void on_model_modelReset();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KTreeWidget)
    Q_DISABLE_COPY(KTreeWidget)
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KTreeWidget::TreeStyles)
