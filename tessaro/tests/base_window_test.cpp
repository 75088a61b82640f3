/*
 * Checks how a KWindow, a graphics view with its own scene and one root widget, behaves from
 * construction to destruction. A call on the window is followed by a look at what reached the
 * scene, the root widget or a signal spy. The tests share one application, which the fixture sets
 * up before the first window is built. Where deletion matters, a QPointer watches the window while
 * the test delivers posted events by hand, first the ordinary ones and then the deferred deletes.
 * The last test instead counts slot calls in static members, which can still be read after the
 * window is gone.
 */
#include "base_app.h"

#include "kspacer.h"
#include "kthemechangeevent.h"
#include "kwidget.h"
#include "kwindow.h"
#include "kwindow_p.h"

#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtGui/QMoveEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsScene>

#include <gtest/gtest.h>

#include <memory>

namespace {

class WindowTest : public ::testing::Test {
protected:
    // Runs once, ahead of the first test, because Qt allows no widget to be built before the
    // application object exists.
    static void SetUpTestSuite() { baseTestApplication(); }
};

// Counts theme passes over the window's widgets.
class ThemeCountingWidget : public KWidget {
public:
    using KWidget::KWidget;
    int themeChanges = 0;
    void doThemeChange() override
    {
        // Counted before the base call and then forwarded, so the widget still goes through
        // KWidget's own theme handling.
        ++themeChanges;
        KWidget::doThemeChange();
    }
};

TEST_F(WindowTest, NewWindowHasABareViewAndAVerticalRoot)
{
    KWindow window;
    EXPECT_EQ(window.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window.viewportUpdateMode(), QGraphicsView::BoundingRectViewportUpdate);
    EXPECT_EQ(window.styleSheet(), QStringLiteral("QGraphicsView { border-style: none}"));
    ASSERT_NE(window.scene(), nullptr);
    EXPECT_EQ(window.scene()->parent(), &window);

    const QList<QGraphicsItem *> items = window.scene()->items();
    ASSERT_EQ(items.size(), 1);
    KSpacer *root = qobject_cast<KSpacer *>(window.rootWidget());
    ASSERT_NE(root, nullptr);
    // The list holds QGraphicsItem pointers, so root is converted to that base for the comparison;
    // comparing raw addresses could fail with several base classes.
    EXPECT_EQ(items.first(), root);
    EXPECT_EQ(root->parent(), window.scene());
    EXPECT_EQ(root->layoutType(), KWidget::VBox);
    EXPECT_EQ(root->dragPolicy(), KWidget::WindowMove);
    EXPECT_TRUE(root->flags() & QGraphicsItem::ItemClipsChildrenToShape);
    EXPECT_EQ(window.sceneMargins(), QMargins());
    // An application-wide flag rather than a window property, so it stays set for windows built
    // later.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings));
}

TEST_F(WindowTest, RootCoversTheViewLessTheSceneMargins)
{
    KWindow window;
    // Attached before show(), so resizes caused by showing count too; that is why the check below
    // asks for at least one and not for an exact number.
    QSignalSpy resized(&window, &KWindow::resized);
    window.setSceneMargins(QMargins(10, 5, 10, 5));
    window.show();
    window.resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_GE(resized.count(), 1);

    KWidget *root = window.rootWidget();
    // The margins come off both sides: 300 - 10 - 10 = 280 wide and 200 - 5 - 5 = 190 high,
    // starting at the left and top margin.
    EXPECT_EQ(root->geometry(), QRectF(10, 5, 280, 190));
    EXPECT_EQ(root->fixSize(), QSizeF(280, 190));
    // The scene keeps the full size of the view and only the root shrinks, so scene and view
    // coordinates coincide and (10, 5) maps to itself.
    EXPECT_EQ(window.scene()->sceneRect(), QRectF(0, 0, 300, 200));
    EXPECT_EQ(window.mapFromScene(QPointF(10, 5)), QPoint(10, 5));

    // New margins re-fit at once.
    window.setSceneMargins(QMargins(0, 0, 0, 0));
    EXPECT_EQ(root->geometry(), QRectF(0, 0, 300, 200));

    // Children of the root follow its vertical box.
    KWidget *top = new KWidget;
    // Only the height is fixed. The box stretches both widgets to the width of 300 and leaves the
    // second one 200 - 50 = 150 in height, from y = 50.
    top->setFixHeight(50);
    root->addItem(top);
    KWidget *rest = new KWidget;
    root->addItem(rest);
    // The geometries are read next without a turn of the event loop, so the layout has to be run
    // here.
    root->activateLayout();
    EXPECT_EQ(top->geometry(), QRectF(0, 0, 300, 50));
    EXPECT_EQ(rest->geometry(), QRectF(0, 50, 300, 150));
}

TEST_F(WindowTest, PreferredSizeComesFromTheContent)
{
    KWindow window;
    window.setSceneMargins(QMargins(3, 4, 5, 6));
    KWidget *a = new KWidget;
    a->setFixSize(100, 20);
    window.rootWidget()->addItem(a);
    KWidget *b = new KWidget;
    b->setFixSize(60, 30);
    window.rootWidget()->addItem(b);
    // In a vertical box the widest child sets the width and the heights add up: max(100, 60) + 3 +
    // 5 = 108 and 20 + 30 + 4 + 6 = 60.
    EXPECT_EQ(window.calcWindowPreferSize(), QSizeF(100 + 8, 50 + 10));
    EXPECT_TRUE(window.rootWidget()->sizeToChild());
}

// A window whose own close handling refuses every close.
class RefusingWindow : public KWindow {
protected:
    // The base handler runs first, so its whole close handling has taken place before ignore()
    // overrides its answer. An ignored event makes close() return false.
    void closeEvent(QCloseEvent *event) override
    {
        KWindow::closeEvent(event);
        event->ignore();
    }
};

TEST_F(WindowTest, ARefusedCloseKeepsTheWindowOpen)
{
    // Refused by a receiver of aboutToClose(), then by the window's own closeEvent().
    for (const bool ownRefusal : { false, true }) {
        SCOPED_TRACE(ownRefusal ? "closeEvent" : "aboutToClose");
        // The pointer owns the window even though WA_DeleteOnClose is set; this holds only as long
        // as the refused close deletes nothing.
        std::unique_ptr<KWindow> window(ownRefusal ? new RefusingWindow : new KWindow);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QPointer<KWindow> guard(window.get());
        // The abort comes from inside the signal, while close() is still running. RefusingWindow
        // needs no receiver, as it refuses by itself.
        if (!ownRefusal)
            QObject::connect(window.get(), &KWindow::aboutToClose, window.get(),
                [&] { window->abortCloseWindow(); });
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        // The refusal must leave the attribute in place, or a later close that is accepted would
        // no longer delete the window.
        EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
        QCoreApplication::sendPostedEvents(); // a queued deleteLater would be posted now
        // Outside a running event loop a deferred delete is delivered only when its event type is
        // asked for, so the call above is not enough.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (guard.isNull()) {
            // Without the release the unique_ptr would delete the window a second time. The
            // failure is not fatal, so the other kind of refusal still gets its turn.
            window.release(); // already deleted
            ADD_FAILURE() << "the refused window was deleted";
        }
    }
}

TEST_F(WindowTest, DeleteOnCloseWaitsForTheEventLoop)
{
    // A raw pointer, because the accepted close makes the window delete itself and an owning
    // pointer would delete it again.
    KWindow *window = new KWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<KWindow> guard(window);
    int closesInside = 0;
    // A close from inside the close handling does nothing.
    QObject::connect(window, &KWindow::aboutToClose, window, [&] {
        // The nested close() must not emit aboutToClose() again, as that would call this receiver
        // without end; hence the expected count of exactly 1.
        ++closesInside;
        window->close();
    });
    EXPECT_TRUE(window->close());
    EXPECT_EQ(closesInside, 1);
    EXPECT_FALSE(guard.isNull()); // still here after close() returned
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::sendPostedEvents(); // the queued deleteLater
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(WindowTest, SkippedCloseHandlingIsAPlainClose)
{
    auto window = std::make_unique<KWindow>();
    window->show();
    window->skipMyCloseExecution();
    QSignalSpy closing(window.get(), &KWindow::aboutToClose);
    // Cleared so that closing does not delete an object the unique_ptr owns. The signal is still
    // expected once although the handling is skipped.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, MovesVisibilityAndTheUpdateTimer)
{
    KWindow window;
    QSignalSpy moved(&window, &KWindow::posChanged);
    // The event is sent straight to the hidden window, so the check does not depend on a window
    // system really moving it.
    QMoveEvent move(QPoint(10, 10), QPoint(0, 0));
    EXPECT_TRUE(QCoreApplication::sendEvent(&window, &move));
    EXPECT_EQ(moved.count(), 1);

    QSignalSpy visible(&window, &KWindow::visibleChanged);
    window.show();
    EXPECT_EQ(visible.count(), 1);

    // Shown, the window asks itself for an update about every 512 ms.
    class UpdateCounter : public QObject {
    public:
        int requests = 0;
        // Returning false lets the event travel on to the window, so counting does not swallow its
        // updates.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::UpdateRequest)
                ++requests;
            return false;
        }
    } counter;
    window.installEventFilter(&counter);
    // 1200 ms spans two periods of about 512 ms, while one request is enough to pass, which leaves
    // room for a slow machine.
    QTest::qWait(1200);
    EXPECT_GE(counter.requests, 1);
    window.hide();
    EXPECT_EQ(visible.count(), 2);
    // Delivers requests posted before hide(), so the number taken next can grow only through new
    // ones. The 700 ms wait is longer than one period and would show a timer that still runs.
    QCoreApplication::processEvents();
    const int afterHide = counter.requests;
    QTest::qWait(700);
    EXPECT_EQ(counter.requests, afterHide);
}

TEST_F(WindowTest, FontsAndThemeEvents)
{
    KWindow window;
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPixelSize(12);
    base.setBold(true);
    window.setFont(base);
    // Changes the size alone: the family and the bold flag set through setFont() must survive, and
    // the result must reach the scene's font.
    window.setFontSize(14);
    EXPECT_EQ(window.fontSize(), 14);
    EXPECT_EQ(window.fontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(window.bold());
    EXPECT_EQ(window.scene()->font().pixelSize(), 14);
    window.setBold(false);
    EXPECT_FALSE(window.scene()->font().bold());

    // A child window takes its parent's font into its scene.
    KWindow child(&window);
    // The child was declared after its parent and is destroyed first, which takes it off the
    // parent's list before the parent could delete an object on the stack.
    EXPECT_EQ(child.scene()->font().pixelSize(), 14);

    ThemeCountingWidget *widget = new ThemeCountingWidget;
    window.rootWidget()->addItem(widget);
    KThemeChangeEvent event;
    EXPECT_TRUE(QCoreApplication::sendEvent(&window, &event));
    // The spied count adds up over the test: one pass from the event, then a second one from
    // construct().
    EXPECT_EQ(widget->themeChanges, 1);
    window.construct();
    EXPECT_EQ(widget->themeChanges, 2);
}

TEST_F(WindowTest, DeletedWhenTheApplicationQuits)
{
    QPointer<KWindow> window = new KWindow;
    window->setAutoDeleteWhenAppQuit(true);
    // Emits the signal by name without really quitting, so the application lives on for later
    // tests. No events are processed before the check, so the window must be deleted at once.
    QMetaObject::invokeMethod(qApp, "aboutToQuit");
    EXPECT_TRUE(window.isNull());

    QPointer<KWindow> kept = new KWindow;
    kept->setAutoDeleteWhenAppQuit(true);
    // The later call withdraws the earlier one, which leaves the window to the test to delete.
    kept->setAutoDeleteWhenAppQuit(false);
    QMetaObject::invokeMethod(qApp, "aboutToQuit");
    EXPECT_FALSE(kept.isNull());
    delete kept;
}

// A window whose private part has state of its own that a slot reads.
class NotingWindowPrivate : public KWindowPrivate {
public:
    QList<int> seen;
};

class NotingWindow : public KWindow {
    Q_OBJECT
public:
    // Hands its own private object to the base constructor, which is what makes the cast of kd_ptr
    // in note() valid.
    NotingWindow()
        : KWindow(*new NotingWindowPrivate, nullptr)
    {
    }
    // Runs before the KWindow destructor, so a note() that arrives while the base tears down its
    // widgets already sees a count above zero.
    ~NotingWindow() override { ++destroying; }
    // Calls of note() that came once destruction had begun.
    static int lateNotes;
    static int destroying;
public Q_SLOTS:
    void note()
    {
        // The counter is tested first, so a late call returns without reading kd_ptr, which may be
        // gone by then.
        if (destroying > 0 || !kd_ptr) {
            ++lateNotes;
            return;
        }
        static_cast<NotingWindowPrivate *>(kd_ptr)->seen.append(1);
    }
};

int NotingWindow::lateNotes = 0;
int NotingWindow::destroying = 0;

TEST_F(WindowTest, WidgetsGoingAwayNeverReachAFreedPrivatePart)
{
    // Every widget tells the window when it is destroyed; by then the window is on its way
    // out, so none of them may reach it.
    NotingWindow::lateNotes = 0;
    // Statics keep their values between runs in one process; a leftover 1 would make calls on a
    // living window count as late.
    NotingWindow::destroying = 0;
    NotingWindow *window = new NotingWindow;
    QList<QPointer<KWidget>> widgets;
    for (int i = 0; i < 3; ++i) {
        KWidget *widget = new KWidget;
        window->rootWidget()->addItem(widget);
        QObject::connect(widget, &QObject::destroyed, window, &NotingWindow::note);
        QObject::connect(widget, &KWidget::visibleChanged, window, &NotingWindow::note);
        widgets << widget;
    }
    // The root is watched like its three children, so four objects can report their destruction to
    // the window.
    QObject::connect(window->rootWidget(), &QObject::destroyed, window, &NotingWindow::note);
    widgets << window->rootWidget();
    window->show();
    delete window;
    EXPECT_EQ(NotingWindow::lateNotes, 0);
    for (const QPointer<KWidget> &widget : widgets)
        EXPECT_TRUE(widget.isNull()); // they all went with the window
}

} // namespace

#include "base_window_test.moc"
