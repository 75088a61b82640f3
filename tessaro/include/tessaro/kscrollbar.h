#pragma once

#include "kwidget.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QPointF>
#include <QtWidgets/QStyle>

class KFrameItem;
class KIcon;
class KPushButton;
class QGraphicsSceneWheelEvent;

// A scroll bar built from child items: two arrow buttons, a groove, a thumb and an icon on the
// thumb. It holds a floating-point value inside [minimum, maximum] and changes it through the
// arrow buttons, presses on the groove (repeated while held), thumb dragging and the wheel.
// The thumb length shows pageStep against the range. All looks are state images that the
// image properties replace; changing the orientation re-installs the built-in ones.
class TESSARO_EXPORT KScrollBar : public KWidget {
    Q_OBJECT
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY valueChanged USER true)
    Q_PROPERTY(qreal minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(qreal maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(qreal singleStep READ singleStep WRITE setSingleStep)
    Q_PROPERTY(qreal pageStep READ pageStep WRITE setPageStep)
    Q_PROPERTY(qreal deltaFactor READ deltaFactor WRITE setDeltaFactor)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(qreal buttonHeight READ buttonHeight WRITE setButtonHeight)
    Q_PROPERTY(qreal sliderMinimumHeight READ sliderMinimumHeight WRITE setSliderMinimumHeight)
    Q_PROPERTY(QString lineAddImage READ lineAddImage WRITE setLineAddImage)
    Q_PROPERTY(QString lineSubImage READ lineSubImage WRITE setLineSubImage)
    Q_PROPERTY(QString thumbImage READ thumbImage WRITE setThumbImage)
    Q_PROPERTY(QString thumbIcon READ thumbIcon WRITE setThumbIcon)
    Q_PROPERTY(QPointF thumbIconOffset READ thumbIconOffset WRITE setThumbIconOffset)
    Q_PROPERTY(QString backgroundImage READ backgroundImage WRITE setBackgroundImage)
    Q_PROPERTY(qreal frameThickness READ frameThickness WRITE setFrameThickness)
    Q_PROPERTY(bool showFullOnHover READ showFullOnHover WRITE setShowFullOnHover)
    Q_PROPERTY(QObject *lineAdd READ lineAdd)
    Q_PROPERTY(QObject *lineSub READ lineSub)
    Q_PROPERTY(QObject *icon READ sliderIcon)
    Q_PROPERTY(QObject *slider READ slider)

public:
    explicit KScrollBar(QGraphicsItem *parent = nullptr);
    ~KScrollBar() override;

    qreal value() const { return m_value; }
    qreal minimum() const { return m_minimum; }
    // Both bound setters re-apply the value to the new range.
    void setMinimum(qreal minimum);
    qreal maximum() const { return m_maximum; }
    void setMaximum(qreal maximum);
    // Emits minimumChanged and maximumChanged only for the bound that changed.
    void setRange(qreal minimum, qreal maximum);
    qreal singleStep() const { return m_singleStep; }
    void setSingleStep(qreal step);
    qreal pageStep() const { return m_pageStep; }
    // Also the visible extent that sets the thumb length.
    void setPageStep(qreal step);
    qreal deltaFactor() const { return m_deltaFactor; }
    // One wheel notch moves the value by this much.
    void setDeltaFactor(qreal factor);

    Qt::Orientation orientation() const { return m_orientation; }
    // Installs the built-in images of the new orientation; the children move at the next
    // resize.
    void setOrientation(Qt::Orientation orientation);
    qreal buttonHeight() const { return m_buttonHeight; }
    void setButtonHeight(qreal height);
    qreal sliderMinimumHeight() const { return m_sliderMinimumHeight; }
    void setSliderMinimumHeight(qreal height);
    qreal frameThickness() const { return m_frameThickness; }
    void setFrameThickness(qreal thickness);
    bool showFullOnHover() const { return m_showFullOnHover; }
    // Background and arrow buttons then show only while the pointer is over the bar; the
    // flag takes effect at the next hover change.
    void setShowFullOnHover(bool on);

    QString lineAddImage() const;
    void setLineAddImage(const QString &path);
    QString lineSubImage() const;
    void setLineSubImage(const QString &path);
    QString thumbImage() const;
    void setThumbImage(const QString &path);
    QString thumbIcon() const;
    void setThumbIcon(const QString &path);
    QPointF thumbIconOffset() const { return m_thumbIconOffset; }
    // Takes effect when the thumb next moves.
    void setThumbIconOffset(const QPointF &offset);
    QString backgroundImage() const;
    void setBackgroundImage(const QString &path);

    QObject *lineAdd() const;
    QObject *lineSub() const;
    QObject *sliderIcon() const;
    QObject *slider() const;

public Q_SLOTS:
    // Clamps to the range; emits valueChanged only for a value that differs exactly.
    void setValue(qreal value);
    void increase();
    void decrease();
    // For views that own a bar and pass their wheel events on; changes show only through
    // valueChanged.
    void handleMouseWheelEvent(QGraphicsSceneWheelEvent *event);

Q_SIGNALS:
    void valueChanged(qreal value);
    void minimumChanged(qreal minimum);
    void maximumChanged(qreal maximum);
    void thicknessChanged();

protected:
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;

private Q_SLOTS:
    void on_linebutton_clicked();
    void on_value_changed(qreal value);

private:
    Q_DISABLE_COPY(KScrollBar)
    QRect subControlRect(QStyle::SubControl control) const;
    QStyle::SubControl hitTestComplexControl(const QPoint &point) const;
    int sliderPixels() const;
    int grooveLength() const;
    void resetLayout();
    void updateSliderPosition();
    void performSubControlAction(QStyle::SubControl control);
    void displayFullOnHover(bool show);
    // Stores a value already clamped to the range and announces it when it changed.
    void applyValue(qreal value);

    qreal m_value = 0;
    qreal m_minimum = 0;
    qreal m_maximum = 1;
    qreal m_singleStep = 1;
    qreal m_pageStep = 1;
    Qt::Orientation m_orientation = Qt::Horizontal;
    qreal m_buttonHeight = 14;
    qreal m_sliderMinimumHeight = 16;
    qreal m_frameThickness = 15;
    qreal m_dragStartValue = 0;
    // A separate flag, so that a thumb pressed at the value -1 still drags.
    bool m_dragArmed = false;
    qreal m_pageTarget = 0;
    qreal m_deltaFactor = 1;
    int m_hoveredControl = QStyle::SC_None;
    int m_pressedControl = QStyle::SC_None;
    QBasicTimer m_repeatDelayTimer;
    QBasicTimer m_repeatTimer;
    int m_repeatDelay = 250;
    int m_repeatInterval = 50;
    QPointF m_thumbIconOffset { 0, 0 };
    KFrameItem *m_background = nullptr;
    KFrameItem *m_slider = nullptr;
    KIcon *m_icon = nullptr;
    KPushButton *m_lineAdd = nullptr;
    KPushButton *m_lineSub = nullptr;
    bool m_showFullOnHover = false;
};
