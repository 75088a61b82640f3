#pragma once

#include "kfollowwindow.h"

class KToolTipPrivate;

// A tip for any number of registered widgets: when the mouse rests on one of them the tip
// shows below the cursor with the widget's tool tip text in a small framed box, and it hides
// when the mouse leaves the widget or moves away. textTipInstance() is the one text tip the
// whole application shares.
class TESSARO_EXPORT KToolTip : public KFollowWindow {
    Q_OBJECT

public:
    // TextStyle: a framed box with the target's text. Any other style: an empty window whose
    // content the caller puts into the root widget; the tip then keeps content and size.
    // Fixed underlying type: an unknown style value stays defined and falls back to text.
    enum TipStyle : int { TextStyle = 0 };
    // ShowOnHover: as soon as the mouse enters a target. ShowOnRest: once it rests on it.
    // Any other value never shows the tip on hover.
    enum TipTrigger { ShowOnHover = 1, ShowOnRest = 2 };

    explicit KToolTip(TipStyle style = TextStyle);
    ~KToolTip() override;

    // The shared text tip; made again after the previous one was destroyed.
    static KToolTip *textTipInstance();

    // False for a widget already registered and for one without a parent item (such as a
    // window's root). Registering does not make the widget accept hover events.
    bool addTarget(KWidget *w);
    void removeTarget(KWidget *w);
    void removeAllTarget();
    void setTrigger(TipTrigger trigger);

private Q_SLOTS:
    void on_tipTimeout();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resetGeometry() override;

    Q_DECLARE_PRIVATE_D(kd_ptr, KToolTip)
    Q_DISABLE_COPY(KToolTip)
};
