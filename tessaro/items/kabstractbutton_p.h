#pragma once

#include "core/kwidget_p.h"
#include "kabstractbutton.h"

#include <QtCore/QPoint>

class QGraphicsSceneHoverEvent;
class QWidget;

class TESSARO_AUTOTEST_EXPORT KAbstractButtonPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KAbstractButton)

public:
    explicit KAbstractButtonPrivate(KAbstractButton::ButtonType buttonType)
        : type(buttonType)
    {
    }

    // Whether the pointer, as the window system has it now, is over the button in the view
    // whose viewport is given.
    bool pointerOver(QWidget *viewport) const;
    // Whether a hover event is the scene's echo of a release whose click handler lost the
    // pointer meanwhile (a menu or a box it opened), with the pointer elsewhere by now.
    bool isStaleHover(const QGraphicsSceneHoverEvent *event);

    int type;
    int state = KAbstractButton::StateNormal;
    // Set while the click of a release is being handled.
    bool releasing = false;
    // The pointer left the button while its click was being handled.
    bool leftWhileReleasing = false;
    // After such a click: the screen point of the release, which the scene hovers again.
    bool echoPending = false;
    QPoint releasePoint;
};
