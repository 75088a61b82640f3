#pragma once

#include "kwidget.h"

class KSplitWidgetExtPrivate;

// Any number of widgets in one row or column with a bar between each two neighbours. Dragging
// a bar moves size from the widgets on one side to those on the other, nearest first; resizing
// spreads the change over all widgets in proportion to their sizes. Each widget's limits are
// its own minimum and maximum sizes. Widgets are never deleted by the container.
class TESSARO_EXPORT KSplitWidgetExt : public KWidget {
    Q_OBJECT
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(QString splitbarImage READ splitBarImage WRITE setSplitBarImage)
    Q_PROPERTY(int splitbarSize READ splitBarSize WRITE setSplitBarSize)

public:
    explicit KSplitWidgetExt(QGraphicsItem *parent = nullptr);
    // Paints the KWidget background, unlike the first constructor.
    explicit KSplitWidgetExt(Qt::Orientation orientation, QGraphicsItem *parent = nullptr);
    ~KSplitWidgetExt() override;

    Qt::Orientation orientation() const;
    // Existing bars keep their cursor and drawing; the next layout uses the new direction.
    void setOrientation(Qt::Orientation orientation);
    // Both apply to bars created from now on.
    QString splitBarImage() const;
    void setSplitBarImage(const QString &images);
    int splitBarSize() const;
    void setSplitBarSize(int size);

    void addItem(KWidget *item) override;
    // index -1 appends; an index past the last widget is refused.
    void insertItem(KWidget *item, int index) override;
    // Takes the widget and its bar out; the widget is neither deleted nor reparented.
    void removeItem(KWidget *item) override;
    void removeItem(int index);
    KWidget *itemByIndex(int index) const;
    int itemIndex(KWidget *item) const;
    int itemCount() const;
    // The preferred size of the bar after widget index; false when there is none.
    bool getSpliterPreferredSize(int index, int &width, int &height);
    // Sets one widget's extent, taking the difference from the widgets after it and then from
    // those before it; false when nothing changed.
    bool setItemPrefferredSize(KWidget *item, double size);
    Q_INVOKABLE void relayout();

Q_SIGNALS:
    // On every move while a bar is dragged: the bar's list position (1, 3, 5, ...) and the
    // pointer in the container's coordinates.
    void splited(int splitIndex, const QPointF &pos);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    using KWidget::showEvent;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private Q_SLOTS:
    void onItemDestroyed(QObject *obj);

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KSplitWidgetExt)
    Q_DISABLE_COPY(KSplitWidgetExt)
};
