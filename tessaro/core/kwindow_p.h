#pragma once

#include "kwindow.h"

#include <QtCore/QMargins>
#include <QtCore/QTimer>

class QGraphicsScene;

class TESSARO_AUTOTEST_EXPORT KWindowPrivate {
    Q_DECLARE_PUBLIC(KWindow)

public:
    KWindowPrivate();
    virtual ~KWindowPrivate();

    KWindow *q_ptr = nullptr;
    QGraphicsScene *scene = nullptr;
    KWidget *root = nullptr;
    QMargins sceneMargins;
    bool closeAborted = false;
    QTimer viewportTimer;
    bool closing = false;
    bool skipCloseHandling = false;
    // The maximize hint was taken away for a fixed size.
    bool maximizeWithheld = false;

    // Matches the maximize hint to whether the window can be resized.
    void offerMaximizeBySize();
};
