#pragma once

#include "kwidget.h"

class KAbstractButtonPrivate;

// Base of the clickable buttons: one word of state flags driven by hover and the left mouse
// button according to the button's type; subclasses show each new state in updateState().
class TESSARO_EXPORT KAbstractButton : public KWidget {
    Q_OBJECT
    Q_PROPERTY(bool check READ checked WRITE setChecked)
    Q_PROPERTY(bool enable READ enabled WRITE setEnabled)

public:
    enum ButtonType {
        TypeToggle = 0, // a release toggles the checked flag
        TypePush = 1 // pointer events replace the whole state word
    };
    enum ButtonState {
        StateNormal = 1,
        StateHover = 2,
        StatePressed = 4,
        StateChecked = 256,
        StateDisable = 512,
        CheckMask = 0xFF00
    };
    Q_ENUM(ButtonState)
    Q_DECLARE_FLAGS(ButtonStates, ButtonState)
    Q_FLAG(ButtonStates)

    explicit KAbstractButton(QGraphicsItem *parent = nullptr, ButtonType type = TypePush);
    KAbstractButton(KAbstractButtonPrivate &dd, QGraphicsItem *parent);
    ~KAbstractButton() override;

    ButtonType buttonType() const;
    ButtonStates buttonState() const;

    bool checked() const;
    // Changes no signal; shows the new state when it changed.
    void setChecked(bool checked);
    bool enabled() const;
    // Enables or disables the item and its children and shows the state, changed or not.
    void setEnabled(bool enabled);

Q_SIGNALS:
    void pressed(QPointF &pt);
    void released(QPointF &pt);
    void clicked();

protected:
    // Places the button's parts in its current rectangle.
    virtual void updateLayout() = 0;
    // Shows the given state; called with the new state word after every change.
    virtual void updateState(ButtonStates state) = 0;

    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KAbstractButton)
    Q_DISABLE_COPY(KAbstractButton)
    void init();
    void moveTo(int pointerState, bool toggle = false);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KAbstractButton::ButtonStates)
