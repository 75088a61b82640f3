#pragma once
// Shared pieces of the following-window tests: one application, and a shown framework window
// holding a target widget at a known place on the screen.

#include "kfollowwindow.h"
#include "kwidget.h"
#include "kwindow.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsView>
#include <gtest/gtest.h>

#include <memory>

inline QApplication *followingTestApplication()
{
    static int argc = 1;
    static char name[] = "tessaro_following_test";
    static char *argv[] = { name, nullptr };
    static QApplication *app = new QApplication(argc, argv);
    return app;
}

// Runs the queued calls (hiding, scene-position and visibility notifications) once or twice.
inline void runQueued()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A window at (150, 80), 300 x 200, with the target at window point (50, 20), 60 x 20: the
// target's screen rectangle is (200, 100, 60, 20).
struct TargetScene {
    std::unique_ptr<KWindow> window;
    KWidget *target = nullptr;

    explicit TargetScene(const QRectF &targetRect = QRectF(50, 20, 60, 20))
    {
        followingTestApplication();
        window = std::make_unique<KWindow>();
        // Without a frame the window's position is its content's position.
        window->setWindowFlags(Qt::FramelessWindowHint);
        window->setGeometry(150, 80, 300, 200);
        target = new KWidget;
        window->rootWidget()->addChild(target);
        target->setGeometry(targetRect);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QWidget *viewport() const { return window->viewport(); }

    // A viewport point over the target, and one beside it.
    QPoint onTarget() const
    {
        return window->mapFromScene(target->mapToScene(target->rect().center()));
    }
    QPoint besideTarget() const { return QPoint(250, 150); }
};

// The protected listening and target operations, opened up for the tests.
class Follower : public KFollowWindow {
public:
    using KFollowWindow::KFollowWindow;
    using KFollowWindow::listenEvent;
    using KFollowWindow::setTarget;
};
