#pragma once

#include "core/kwindow_p.h"
#include "kfollowwindow.h"
#include "kwidget.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtGui/QRegion>

class TranslucentShaper;

class TESSARO_AUTOTEST_EXPORT KFollowWindowPrivate : public KWindowPrivate {
    Q_DECLARE_PUBLIC(KFollowWindow)

public:
    // The top-left corner of a width x height window placed against target (screen
    // coordinates) in direction; false for directions that are not placed against the target.
    static bool placementFor(KFollowWindow::Direction direction, const QRectF &target,
        const QSizeF &size, QPointF *topLeft);

    void init();
    // What the window paints, in its own coordinates: the shape it takes where transparent
    // pixels would show black. The content area inside the scene margins unless a kind of
    // window knows better.
    virtual QRegion visibleRegion() const;
    // Chooses the hide flag an event on a watched viewport stands for; NotDefine for none.
    KFollowWindow::HideFlag hideFlagFor(QObject *watched, QEvent *event) const;
    void requestHide(KFollowWindow::HideFlag flag);

    // Viewport listening is kept per widget, so that targets sharing a view do not take the
    // filter from each other, and a widget that is in no view yet gets it once it is shown.
    void listenViewport(KWidget *w, bool on);
    void refreshViewports();
    void unfilterViewport(QWidget *viewport);

    QPointer<KWidget> target;
    KFollowWindow::Direction direction = KFollowWindow::BottomCenter;
    QPointF offset;
    QPointF lastScenePosition;
    int hideFlags = KFollowWindow::NotDefine;
    QSize windowSize { 100, 50 };
    TranslucentShaper *shaper = nullptr;

    struct ViewportListen {
        QPointer<KWidget> widget;
        QPointer<QWidget> viewport;
    };
    QList<ViewportListen> viewportListens;
};
