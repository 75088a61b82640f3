#pragma once

#include "core/kwidget_p.h"
#include "kflipwidget.h"

#include <QtCore/QParallelAnimationGroup>
#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtStateMachine/QSignalTransition>
#include <QtStateMachine/QState>
#include <QtStateMachine/QStateMachine>
#include <QtWidgets/QGraphicsTransform>
#include <QtWidgets/QGraphicsView>

// Every object is owned elsewhere (the widget, a group, the machine or a state): the pointers
// only guard, and nothing is deleted here.
class TESSARO_AUTOTEST_EXPORT KFlipWidgetPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KFlipWidget)

public:
    ~KFlipWidgetPrivate() override;

    void setup();
    void placePages(const QSizeF &size);
    void buildExample();

    QPointer<QGraphicsRotation> flipRotation;
    QPointer<QGraphicsRotation> spareRotationY;
    QPointer<QGraphicsRotation> spareRotationX;
    QPointer<KWidget> front;
    QPointer<KWidget> back;
    QPointer<QPropertyAnimation> flipAnimation;
    QPointer<QPropertyAnimation> scaleAnimation;
    QPointer<QPropertyAnimation> spareAnimationY;
    QPointer<QPropertyAnimation> spareAnimationX;
    QPointer<QParallelAnimationGroup> flipGroup;
    QPointer<QState> frontState;
    QPointer<QState> backState;
    QPointer<QStateMachine> stateMachine;
    QPointer<QSignalTransition> toBackTransition;
    QPointer<QSignalTransition> toFrontTransition;
    // The view whose settings were changed for a running turn, and those settings; the update
    // mode is -1 while nothing is saved.
    QPointer<QGraphicsView> savedView;
    int savedUpdateMode = -1;
    int savedRenderHints = 0;
    // activate() waits for the machine to stop before starting it again.
    bool restartPending = false;
};
