#pragma once

#include "kwidget.h"

class KSplitWidgetPrivate;

// Two widgets on either side of a draggable bar. The bar's position (the value) is the extent
// of the first widget, kept within both sides' minimum and maximum extents. The container sizes
// both widgets itself and never uses a Qt layout; changes are laid out once, at the next return
// to the event loop.
class TESSARO_EXPORT KSplitWidget : public KWidget {
    Q_OBJECT
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(int leftTopMinSize READ leftTopMinSize WRITE setLeftTopMinSize)
    Q_PROPERTY(int leftTopMaxSize READ leftTopMaxSize WRITE setLeftTopMaxSize)
    Q_PROPERTY(int rightBotMinSize READ rightBotMinSize WRITE setRightBotMinSize)
    Q_PROPERTY(int rightBotMaxSize READ rightBotMaxSize WRITE setRightBotMaxSize)
    Q_PROPERTY(int splitbarSize READ splitBarSize WRITE setSplitBarSize)
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(QObject *splitbar READ splitbar)

public:
    explicit KSplitWidget(QGraphicsItem *parent = nullptr);
    ~KSplitWidget() override;

    Qt::Orientation orientation() const;
    void setOrientation(Qt::Orientation orientation);
    // The limits only store; they apply at the next layout something else schedules.
    int leftTopMinSize() const;
    void setLeftTopMinSize(int size);
    int leftTopMaxSize() const;
    // 0 or less: no maximum.
    void setLeftTopMaxSize(int size);
    int rightBotMinSize() const;
    void setRightBotMinSize(int size);
    int rightBotMaxSize() const;
    void setRightBotMaxSize(int size);
    int splitBarSize() const;
    void setSplitBarSize(int size);
    // Negative: half the extent at the next layout.
    int value() const;
    void setValue(int value);
    QObject *splitbar() const;

    Q_INVOKABLE void updateLayout();
    // Lays out at once.
    void _updateLayout();

    // The first two widgets become the panes; further ones are ignored.
    void addItem(KWidget *item) override;
    // The panes stay for the container's lifetime or until they are destroyed.
    void removeItem(KWidget *item) override;
    void construct() override;
    LayoutType layoutType() const override;
    void setLayoutType(LayoutType type) override;

protected:
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KSplitWidget)
    Q_DISABLE_COPY(KSplitWidget)
};
