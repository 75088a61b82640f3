#pragma once

#include "kfollowwindow.h"

#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>

class KBubbleTipPrivate;

// A following window drawn as a speech bubble: a rounded rectangle with an arrow on the side
// that faces the target, with a drop shadow, on a translucent window. The caller puts the
// content into the root widget, which lies inside the band that carries arrow and shadow.
class TESSARO_EXPORT KBubbleTip : public KFollowWindow {
    Q_OBJECT
    Q_PROPERTY(bool shadow READ shadowEnabled WRITE setShadowEnable)
    Q_PROPERTY(qreal shadowBlur READ shadowBlurRadius WRITE setShadowBlurRadius)
    Q_PROPERTY(QPointF shadowOffset READ shadowOffset WRITE setShadowOffset)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor)
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor)

public:
    explicit KBubbleTip(QWidget *parent = nullptr);
    ~KBubbleTip() override;

    // The setters store only; the next repaint uses them.
    void setPen(const QPen &pen);
    void setBrush(const QBrush &brush);
    bool shadowEnabled() const;
    void setShadowEnable(bool on);
    qreal shadowBlurRadius() const;
    void setShadowBlurRadius(qreal radius);
    QPointF shadowOffset() const;
    void setShadowOffset(const QPointF &offset);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    QColor brushColor() const { return backgroundColor(); }
    void setBrushColor(const QColor &color) { setBackgroundColor(color); }
    QColor penColor() const;
    void setPenColor(const QColor &color);

    // The bubble's outline in window coordinates; empty until the first placement against a
    // target in one of the twelve side directions.
    QPainterPath bubblePath() const;

    // Follows w from now on: stops listening to the previous target.
    void setTarget(KWidget *w) override;
    // Bubble tips keep their own look: no theme is applied after a description is built.
    void construct() override;

protected:
    void resetGeometry() override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KBubbleTip)
    Q_DISABLE_COPY(KBubbleTip)
};
