#pragma once

#include "kwidget.h"

#include <QtGui/QColor>

class KLoadingItemPrivate;

// A busy indicator drawn without images: a ring filled with a conical gradient of one colour
// whose opacity falls off around the ring, turned a step on every tick. It runs from
// construction on, stops when hidden and restarts when shown; the angle survives both.
class TESSARO_EXPORT KLoadingItem : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QSizeF animationSize READ animationSize WRITE setAnimationSize)
    Q_PROPERTY(qreal ratio READ ratio WRITE setRatio)
    Q_PROPERTY(qreal fps READ fps WRITE setFps)
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit KLoadingItem(QGraphicsItem *parent = nullptr);
    ~KLoadingItem() override;

    // The setters store only: nothing restarts the timer or repaints at once.
    // Empty: the item's size.
    QSizeF animationSize() const;
    void setAnimationSize(const QSizeF &size);
    // Thickness of the ring as a fraction of its outer radius.
    qreal ratio() const;
    void setRatio(qreal ratio);
    qreal fps() const;
    // Takes the new step at once; the running timer keeps its interval until the next start.
    // A rate of 0 or below is stored but neither steps nor starts the spinner.
    void setFps(qreal fps);
    QColor color() const;
    void setColor(const QColor &color);

    // Rotation in whole degrees, 0..359.
    int angle() const;
    // Degrees per tick.
    qreal step() const;
    bool isRunning() const;
    // Milliseconds between ticks of the running timer; 0 while stopped.
    int interval() const;

    // Restarts the timer at the present rate; the angle is kept.
    Q_INVOKABLE void start();
    // Freezes the spinner at its angle.
    Q_INVOKABLE void stop();

    void visibleEvent(bool visible) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KLoadingItem)
    Q_DISABLE_COPY(KLoadingItem)
};
