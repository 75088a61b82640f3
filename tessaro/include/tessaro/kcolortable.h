#pragma once

#include "kwidget.h"

#include <QtGui/QColor>

class KColorTablePrivate;

// A colour picker of two areas: a field with hue across and lightness down at the present
// saturation, and below it a 15-pixel strip with saturation across. Pressing or dragging picks
// a colour; after connectToTheme() every pick becomes the application's theme colour.
class TESSARO_EXPORT KColorTable : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit KColorTable(QGraphicsItem *parent = nullptr);
    ~KColorTable() override;

    // Opaque.
    QColor color() const;
    // Moves the markers; never emits colorChanged.
    void setColor(const QColor &color);

    // Hue in degrees, saturation and lightness in percent.
    float hue() const;
    float saturation() const;
    float lightness() const;

    // From then on every picked colour re-themes every top-level window.
    Q_INVOKABLE void connectToTheme();

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

Q_SIGNALS:
    // A press or drag picked the colour.
    void colorChanged(QColor clr);

public Q_SLOTS:
    void on_colorChanged(QColor clr);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KColorTable)
    Q_DISABLE_COPY(KColorTable)
    QRectF hueLightRect() const;
    QRectF satuationRect() const;
    void pick(QPointF pos);
    void drawSelector(QPainter *painter, QPointF centre);
};
