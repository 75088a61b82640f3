#pragma once

#include "core/kwidget_p.h"
#include "klistwidget.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QColor>

class KAbstractListModel;
class KListItem;
class KListItemCreator;
class KScrollBar;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneWheelEvent;

class TESSARO_AUTOTEST_EXPORT KListWidgetPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KListWidget)

public:
    KListWidgetPrivate();
    ~KListWidgetPrivate() override;

    void init();
    KAbstractListModel *setModel(KAbstractListModel *newModel);
    void updateLayout();
    void updateArea();
    void itemsInserted(int index, int n);
    void itemsRemoved(int index, int n);
    void itemsMoved(int from, int to, int n);
    void itemsChanged(int index, int n, const QList<Qt::ItemDataRole> &roles);
    void modelReset();
    double itemsHeight() const;
    double maxScrollValue() const;
    // Finds the first row in from .. to - 1 whose bottom lies below the content's top, with y
    // the top of row from on entry; leaves y at that row's top. Long ranges are stepped over
    // in tenths, so the cost does not grow with the row count.
    void calcLayoutFirstItem(int &first, double &y, int from, int to);
    void resetAreas();
    void doLayout();
    void doMousePress(QGraphicsSceneMouseEvent *event);
    void doMouseRelease(QGraphicsSceneMouseEvent *event);
    void doMouseDbClick(QGraphicsSceneMouseEvent *event);
    void doMouseWheel(QGraphicsSceneWheelEvent *event);
    int findOneIndexByText(const QString &text) const;
    QList<int> findAllIndexByText(const QString &text) const;
    bool tryToSetAction(int index, int action, const QVariant &in, QVariant &out);

    int rowCount() const;
    int rowHeight(int index) const;
    // Sizes and tints the widget for row index at y, shows it and makes it live.
    void placeRow(KListItem *item, int index, double &y);
    // Pools the first few widgets no longer needed and deletes the rest.
    void retire(const QList<QPointer<KListItem>> &surplus);
    KListItem *liveRowAt(const QPointF &pos) const;

    QBasicTimer layoutTimer;
    QBasicTimer areaTimer;
    int selectIndex = -1;
    int itemHeight = 20;
    int selectedItemHeight = 20;
    QVariant unselectBackground = QColor(255, 255, 255, 255);
    QVariant selectedBackground = QColor(250, 250, 176, 255);
    QVariant hoveredBackground = QColor(250, 250, 206, 255);
    QMargins itemMargins { 0, 0, 0, 0 };
    KListItemCreator *itemCreator = nullptr;
    int firstIndex = 0;
    QHash<int, QPointer<KListItem>> items;
    QRectF contentRect;
    QRectF scrollBarRect;
    int scrollValue = 0;
    int hiddenTop = 0;
    int hiddenBottom = 10;
    QPointer<KScrollBar> vscroll;
    int scrollBarReserve = 18;
    QVariant customVariant;
    QPointer<KAbstractListModel> model;
    // Rows moved or changed under the live widgets: the next layout binds every live widget
    // again.
    bool rebindLive = false;
};
