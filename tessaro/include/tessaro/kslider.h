#pragma once

#include "kwidget.h"

class KSliderPrivate;

// An image slider: a groove, a selection that fills the groove up to the thumb's centre, and a
// thumb. It keeps its position as a fraction in [0, 1] and reports values in [minimum, maximum].
// A click on the groove centres the thumb on the pointer; pressing the thumb drags it. All
// geometry is recomputed in one deferred pass, so several changes in one turn of the event
// loop cost one relayout.
class TESSARO_EXPORT KSlider : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString thumbImage READ thumbImage WRITE setThumbImage)
    Q_PROPERTY(QString frameImage READ frameImage WRITE setFrameImage)
    Q_PROPERTY(QString selectImage READ selectImage WRITE setSelectImage)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(QSizeF thumbSize READ thumbSize WRITE setThumbSize)
    Q_PROPERTY(qreal value READ value WRITE setValue)
    Q_PROPERTY(QSizeF range READ range WRITE setRange)
    Q_PROPERTY(qreal minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(qreal maximum READ maximum WRITE setMaximum)

public:
    explicit KSlider(QGraphicsItem *parent = nullptr);
    // For derived classes: dd is a KSliderPrivate or derived from it.
    KSlider(KWidgetPrivate &dd, QGraphicsItem *parent);
    ~KSlider() override;

    QString thumbImage() const;
    void setThumbImage(const QString &path);
    QString frameImage() const;
    void setFrameImage(const QString &path);
    QString selectImage() const;
    void setSelectImage(const QString &path);
    Qt::Orientation orientation() const;
    // Installs the built-in images of the orientation; any value but Qt::Horizontal is
    // vertical.
    void setOrientation(Qt::Orientation orientation);
    QSizeF thumbSize() const;
    // Empty: the thumb image's size, taken at the next relayout.
    void setThumbSize(const QSizeF &size);

    qreal value() const;
    // Clamps to the range; returns false and emits nothing when the position does not change.
    // An empty range keeps the thumb at the start.
    bool setValue(qreal value);
    // The bounds move neither the thumb nor the position: the value read back changes.
    QSizeF range() const;
    void setRange(const QSizeF &range);
    void setRange(qreal minimum, qreal maximum);
    qreal minimum() const;
    void setMinimum(qreal minimum);
    qreal maximum() const;
    void setMaximum(qreal maximum);

Q_SIGNALS:
    void valueChanged(qreal value);
    void mouseRelease();

protected:
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KSlider)
    Q_DISABLE_COPY(KSlider)
    void init();
    bool _setValue(double position);
    double _value() const;
    void relayout();
    void _relayout();
    // The position that puts the thumb's start at the given offset along the slider.
    double positionAt(qreal thumbStart) const;
};
