#pragma once

#include "core/kwidget_p.h"
#include "kabstracttreemodel.h"
#include "ktreewidget.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtGui/QColor>

class KScrollBar;
class KTreeItem;
class KTreeItemCreator;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneWheelEvent;

// Flattens the expanded part of a tree into rows and notes whether the rows' members changed:
// remaining starts as the old rows and keeps those not visited, added gets the new ones.
class TESSARO_AUTOTEST_EXPORT TreeItemCall : public ItemCall {
public:
    bool visit(qint64 id, int childCount) override;

    QList<qint64> remaining;
    QList<qint64> added;
    QSet<qint64> expanded;
};

class TESSARO_AUTOTEST_EXPORT KTreeWidgetPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KTreeWidget)

public:
    KTreeWidgetPrivate();
    ~KTreeWidgetPrivate() override;

    void init();
    KAbstractTreeModel *setModel(KAbstractTreeModel *newModel);
    void updateList();
    void updateLayout();
    void updateArea();
    void makeList();
    void resetAreas();
    void doLayout();
    // Finds the first row in from .. to - 1 whose bottom lies below the content's top, with y
    // the top of row from on entry; leaves y at that row's top. Long ranges are stepped over
    // in tenths.
    void calcLayoutFirstItem(int &first, double &y, int from, int to);
    qreal itemsHeight() const;
    qreal maxScrollValue() const;
    bool isNodeVisible(qint64 id) const;
    void doMousePress(QGraphicsSceneMouseEvent *event);
    void doMouseRelease(QGraphicsSceneMouseEvent *event);
    void doMouseDbClick(QGraphicsSceneMouseEvent *event);
    void doMouseWheel(QGraphicsSceneWheelEvent *event);
    void doItemExpanded(qint64 id);
    void doItemCollapsed(qint64 id);
    void itemsInserted(const QList<qint64> &ids);
    void itemsRemoved(const QList<qint64> &ids);
    void itemsChanged(const QList<qint64> &ids, const QList<Qt::ItemDataRole> &roles);
    void modelReset();
    bool tryToSetAction(qint64 id, int action, const QVariant &in, QVariant &out);

    void toggle(qint64 id);
    void placeRow(KTreeItem *item, qint64 id, double y);
    // Pools the first few widgets no longer needed and deletes the rest.
    void retire(const QList<QPointer<KTreeItem>> &surplus);
    KTreeItem *liveRowAt(const QPointF &pos) const;

    QBasicTimer layoutTimer;
    QBasicTimer areaTimer;
    QBasicTimer listTimer;
    qint64 selectedNode = -1;
    int itemHeight = 20;
    QVariant unselectBackground = QColor(255, 255, 255, 255);
    QVariant selectedBackground = QColor(250, 250, 176, 255);
    QVariant hoveredBackground = QColor(250, 250, 206, 255);
    QMargins itemMargins { 0, 0, 0, 0 };
    KTreeItemCreator *itemCreator = nullptr;
    int firstIndex = 0;
    QHash<qint64, QPointer<KTreeItem>> items;
    QRectF contentRect;
    QRectF scrollBarRect;
    int scrollValue = 0;
    int hiddenTop = 0;
    int hiddenBottom = 10;
    QPointer<KScrollBar> verticalScrollBar;
    int scrollBarReserve = 18;
    QVariant customVariant;
    QPointer<KAbstractTreeModel> model;
    QSet<qint64> expandedNodes;
    QList<qint64> nodeList;
    KTreeWidget::TreeStyles treeStyle = KTreeWidget::None;
    int indentation = 16;
    QColor branchColor = Qt::black;
    bool doubleClickToggles = true;
};
