/*
 * Tests dialogs, frame windows and their title bars in windows that are really shown, mostly
 * loaded from short XML descriptions. Since doModal() blocks until its loop ends, the modal tests
 * first queue the closing action with a zero timer and then check the value returned. The title
 * bar tests send clicks through the view, so that they take the same route as user input, and read
 * the outcome from the window state and from the buttons. The fixture flushes deferred deletions
 * after every test.
 */
#include "windows_support.h"

#include "kdialog.h"
#include "kdialogbase.h"
#include "kframewindow.h"
#include "kimageitem.h"
#include "kpushbutton.h"
#include "kspacer.h"
#include "ktitlebar.h"
#include "ktitlebar_p.h"
#include "ktooltip.h"
#include "kxmlui.h"

#include <QtCore/QEventLoop>
#include <QtGui/QCloseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Searches all levels below root and gives null if no object has both the type and the name.
template <class T> T *named(QObject *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// Appends the address of the window as a decimal number: a window at address 4096 would give
// "titlebar4096". Names built this way differ between windows that exist at the same time.
QString withAddress(const char *prefix, const QObject *window)
{
    return QString::fromLatin1(prefix) + QString::number(qint64(reinterpret_cast<qintptr>(window)));
}

// A button that reports clicked() when asked, with the object name the dialog reads.
class NamedSender : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    // Connected by its string form below, which needs Q_OBJECT here and the moc output included at
    // the end of this source.
    void clicked();
};

// A click from a sender of that name, connected to the dialog's exit().
void clickSenderNamed(KDialog *dialog, const QString &name)
{
    // Parented to the dialog, so it is freed with it.
    auto *sender = new NamedSender(dialog);
    sender->setObjectName(name);
    // Sender and dialog live on the same thread, so exit() runs inside the emit below and is
    // finished when this function returns.
    QObject::connect(sender, SIGNAL(clicked()), dialog, SLOT(exit()));
    Q_EMIT sender->clicked();
}

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { windowsTestApplication(); }
    void TearDown() override
    {
        // processEvents() leaves deferred deletions alone, so they are sent explicitly; otherwise
        // windows closed by one test could live on into the next.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The first window of a description, owned by the caller.
template <class T> std::unique_ptr<T> load(const char *xml)
{
    KWindow *window = KXmlUI::windowFromMemory(QByteArray(xml));
    // A window of another class is deleted and the result is empty, which the callers check for.
    T *typed = qobject_cast<T *>(window);
    if (!typed)
        delete window;
    return std::unique_ptr<T>(typed);
}

// A template because both window classes bring their own titlebar() and rootWidget(). A failed
// ASSERT leaves only this function, not the calling test.
template <class Window> void expectTitledBody(Window *window)
{
    KTitlebar *titlebar = window->titlebar();
    ASSERT_NE(titlebar, nullptr);
    EXPECT_EQ(titlebar->objectName(), withAddress("titlebar", window));
    // The window also publishes its title bar as a property. The template keyword is needed
    // because the type of window depends on the parameter.
    EXPECT_EQ(window->property("titlebar").template value<QObject *>(), titlebar);
    KWidget *content = window->rootWidget();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->objectName(), withAddress("content", window));
    // The window's own rootWidget() yields the content box; the qualified call reaches the outer
    // widget that holds both the bar and that box.
    EXPECT_NE(content, window->KWindow::rootWidget());
    EXPECT_EQ(content->parentItem(), window->KWindow::rootWidget());
    EXPECT_EQ(titlebar->title(), QStringLiteral("Caption"));

    auto *inside = named<KSpacer>(window, QStringLiteral("inside"));
    ASSERT_NE(inside, nullptr);
    // Widgets described inside the window go into the content box, not beside the title bar.
    EXPECT_EQ(inside->parentItem(), content);

    window->resize(300, 200);
    window->show();
    QCoreApplication::processEvents();
    // Both rectangles are brought into scene coordinates so that they can be compared whatever
    // their parents are.
    const QRectF bar = titlebar->mapRectToScene(titlebar->rect());
    const QRectF box = content->mapRectToScene(content->rect());
    EXPECT_EQ(bar.height(), 20);
    EXPECT_LE(bar.bottom(), box.top());
    EXPECT_EQ(bar.width(), box.width());
    window->hide();
}

TEST_F(DialogTest, DialogAndFrameWindowPutTheTitleBarAboveTheContentBox)
{
    auto dialog = load<KDialog>("<uitree><KDialog titlebar.title=\"Caption\">"
                                "<KSpacer objectName=\"inside\"/></KDialog></uitree>");
    ASSERT_NE(dialog, nullptr);
    expectTitledBody(dialog.get());
    auto frame = load<KFrameWindow>("<uitree><KFrameWindow titlebar.title=\"Caption\">"
                                    "<KSpacer objectName=\"inside\"/></KFrameWindow></uitree>");
    ASSERT_NE(frame, nullptr);
    expectTitledBody(frame.get());

    // Each finds its own title bar, never another window's.
    KDialog other;
    // Three windows exist at this point, so a lookup by a fixed name or through shared state would
    // show up here.
    EXPECT_NE(other.titlebar(), nullptr);
    EXPECT_NE(other.titlebar(), dialog->titlebar());
    EXPECT_NE(other.rootWidget(), dialog->rootWidget());
}

TEST_F(DialogTest, CreatableByClassName)
{
    EXPECT_NE(load<KDialogBase>("<uitree><KDialogBase/></uitree>"), nullptr);
    auto dialog = load<KDialog>("<uitree><KDialog/></uitree>");
    EXPECT_NE(dialog, nullptr);
    EXPECT_NE(load<KFrameWindow>("<uitree><KFrameWindow/></uitree>"), nullptr);
    // Creates a second bar inside a dialog that already has one; the object name tells them apart.
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree><KTitlebar objectName=\"made\" title=\"T\" titlebarHeight=\"24\"/></uitree>",
        dialog->rootWidget()));
    auto *made = named<KTitlebar>(dialog.get(), QStringLiteral("made"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->title(), QStringLiteral("T"));
    EXPECT_EQ(made->titlebarHeight(), 24);
}

TEST_F(DialogTest, DoneEndsTheLoopWithItsResult)
{
    ModalGuard<KDialogBase> guard;
    KDialog dialog;
    QSignalSpy shown(&dialog, &KDialogBase::dialogShow);
    // Fires once the loop inside doModal() runs. Having the dialog as context drops the call if
    // the dialog is destroyed before.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.done(7); });
    EXPECT_EQ(dialog.doModal(nullptr, true, false), 7);
    EXPECT_EQ(dialog.result(), 7);
    // Only 1 counts as accepted and 0 as rejected; a result of 7 is neither.
    EXPECT_FALSE(dialog.accepted());
    EXPECT_FALSE(dialog.rejected());
    EXPECT_EQ(shown.count(), 1);
    // Hidden, non-modal, alive and ready to run again.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_ShowModal));
    EXPECT_EQ(dialog.windowModality(), Qt::NonModal);
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_DeleteOnClose));

    QTimer::singleShot(0, &dialog, [&dialog] { dialog.setAccepted(); });
    // The same dialog runs again, and the new result replaces the 7.
    EXPECT_EQ(dialog.doModal(), 1);
    EXPECT_TRUE(dialog.accepted());
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.endDialog(0); });
    EXPECT_EQ(dialog.doModal(), 0);
    EXPECT_TRUE(dialog.rejected());
}

TEST_F(DialogTest, EveryWayOfClosingEndsTheLoopWithTheCurrentResult)
{
    struct Case {
        const char *name;
        std::function<void(KDialog *)> act;
        int expected;
    };
    // Closing without an answer gives 0. With exit() the name of the sender decides: "2" gives 2,
    // "ok" is not a number and gives 0, and a direct call, which has no sender, gives 1.
    const Case cases[] = {
        { "Esc", [](KDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }, 0 },
        { "close()", [](KDialog *d) { d->close(); }, 0 },
        { "title bar close button",
            [](KDialog *d) {
                auto *button = named<KPushButton>(d->titlebar(), QStringLiteral("closeButton"));
                // The mouse event goes to the viewport, so the centre of the button is mapped to
                // the scene and from there to the view.
                const QPoint at = d->mapFromScene(button->mapToScene(button->rect().center()));
                QTest::mouseClick(d->viewport(), Qt::LeftButton, {}, at);
            },
            0 },
        { "window manager close",
            [](KDialog *d) {
                // Sent to the native window object rather than to the widget, as a close request
                // from the desktop would be.
                QCloseEvent event;
                QCoreApplication::sendEvent(d->windowHandle(), &event);
            },
            0 },
        { "refused by aboutToClose",
            [](KDialog *d) {
                // The handler refuses the close, yet the modal loop must still end and the dialog
                // must be hidden.
                QObject::connect(d, &KWindow::aboutToClose, d, &KWindow::abortCloseWindow);
                d->close();
            },
            0 },
        { "sender named 2", [](KDialog *d) { clickSenderNamed(d, QStringLiteral("2")); }, 2 },
        { "sender named ok", [](KDialog *d) { clickSenderNamed(d, QStringLiteral("ok")); }, 0 },
        { "exit() called directly",
            [](KDialog *d) { QMetaObject::invokeMethod(d, "exit", Qt::DirectConnection); }, 1 },
    };
    for (const Case &c : cases) {
        // Names the case in the message of any failure below.
        SCOPED_TRACE(c.name);
        ModalGuard<KDialogBase> guard;
        KDialog dialog;
        dialog.resize(200, 120);
        // Capturing by reference is sound because doModal() doesn't return before the action has
        // run.
        QTimer::singleShot(0, &dialog, [&] { c.act(&dialog); });
        EXPECT_EQ(dialog.doModal(), c.expected);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(DialogTest, DestroyedDialogOrParentEndsTheLoopWithZero)
{
    {
        ModalGuard<KDialogBase> guard;
        auto *dialog = new KDialog;
        QPointer<KDialog> alive(dialog);
        // Without this, done() could delete the dialog through its close, and the delete below
        // would be a second one.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        QTimer::singleShot(0, [dialog] {
            dialog->done(5); // answered, then destroyed before the loop returns
            delete dialog;
        });
        // The answer outlives the dialog, so doModal() can't read it from the destroyed object on
        // its way out.
        EXPECT_EQ(dialog->doModal(), 5);
        EXPECT_TRUE(alive.isNull());
    }
    {
        ModalGuard<KDialogBase> guard;
        auto *dialog = new KDialog;
        QTimer::singleShot(0, [dialog] { delete dialog; });
        // Destroyed before any answer was given, which counts as 0.
        EXPECT_EQ(dialog->doModal(), 0);
    }
    {
        ModalGuard<KDialogBase> guard;
        auto *parent = new KWindow;
        parent->show();
        auto *dialog = new KDialog(parent);
        QPointer<KDialog> alive(dialog);
        // The dialog is a child of this window and is destroyed with it, in the middle of its own
        // loop.
        QTimer::singleShot(0, [parent] { delete parent; });
        // Deletion after the run was asked for as well; as the dialog is already gone, it must not
        // be deleted again.
        EXPECT_EQ(dialog->doModal(nullptr, true, true), 0);
        EXPECT_TRUE(alive.isNull());
    }
}

TEST_F(DialogTest, DialogClosedWhileItShowsRunsNoLoopAndSecondLoopIsRefused)
{
    ModalGuard<KDialogBase> guard;
    KDialog dialog;
    // Answers while the dialog is being shown, before the loop starts. A loop entered after that
    // would have nothing left to end it.
    QObject::connect(&dialog, &KDialogBase::dialogShow, &dialog, [&dialog] { dialog.done(4); });
    EXPECT_EQ(dialog.doModal(), 4);
    // Otherwise the next run would be ended with 4 as well.
    QObject::disconnect(&dialog, &KDialogBase::dialogShow, nullptr, nullptr);

    // Starts at a value doModal() doesn't give here, so the 0 below proves that the inner call
    // returned.
    int nested = -1;
    QTimer::singleShot(0, &dialog, [&] {
        // The dialog is already running, so this call returns 0 at once and leaves the outer loop
        // to finish with 6.
        nested = dialog.doModal();
        dialog.done(6);
    });
    EXPECT_EQ(dialog.doModal(), 6);
    EXPECT_EQ(nested, 0);
}

TEST_F(DialogTest, DeleteLaterDeletesTheDialogAfterReturning)
{
    ModalGuard<KDialogBase> guard;
    auto *dialog = new KDialogBase;
    QPointer<KDialogBase> alive(dialog);
    QTimer::singleShot(0, dialog, [dialog] { dialog->done(3); });
    EXPECT_EQ(dialog->doModal(nullptr, false, true), 3);
    // The deletion is only posted, so the caller may still use the dialog right after doModal()
    // returns. It goes once the deferred deletions are sent.
    EXPECT_FALSE(alive.isNull());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// ---------------------------------------------------------------------------------------------
// Title bar

class PeekTitlebar : public KTitlebar {
public:
    using KTitlebar::KTitlebar;
    // Unchecked cast: relies on kd_ptr holding a KTitlebarPrivate.
    KTitlebarPrivate *priv() { return static_cast<KTitlebarPrivate *>(kd_ptr); }
};

class TitlebarTest : public DialogTest {
protected:
    static KPushButton *button(KTitlebar *bar, const char *name)
    {
        return named<KPushButton>(bar, QString::fromLatin1(name));
    }
    static void doubleClick(KTitlebar *bar)
    {
        // The bar must already be in a window, as the click goes to the viewport of its view. A
        // third of the width at y = 10 is half the height of a bar 20 high.
        QGraphicsView *view = bar->view();
        // On the title, left of the buttons.
        const QPoint at = view->mapFromScene(bar->mapToScene(QPointF(bar->width() / 3, 10)));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    static void clickButton(KPushButton *button)
    {
        QGraphicsView *view = button->view();
        const QPoint at = view->mapFromScene(button->mapToScene(button->rect().center()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    // The attributes are pasted into the XML tag as they stand; an empty string leaves the window
    // with its defaults.
    static std::unique_ptr<KFrameWindow> shownFrame(const char *attributes)
    {
        const QByteArray xml = QByteArray("<uitree><KFrameWindow ") + attributes
            + " titlebar.title=\"Caption\"/></uitree>";
        auto frame = load<KFrameWindow>(xml.constData());
        // The returned pointer owns the frame, and tests still read it after closing it, so
        // closing must not delete it.
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        frame->resize(400, 240);
        frame->move(50, 50);
        frame->show();
        QCoreApplication::processEvents();
        return frame;
    }
};

TEST_F(TitlebarTest, ButtonsTheWindowDoesNotOfferTakeNoWidth)
{
    auto plain = shownFrame("");
    KTitlebar *bar = plain->titlebar();
    for (const char *name : { "minimumButton", "maximumButton" }) {
        // Hiding alone is not enough: the fixed width drops to 0 so that the layout leaves no gap.
        EXPECT_EQ(button(bar, name)->fixWidth(), 0) << name;
        EXPECT_FALSE(button(bar, name)->isVisible()) << name;
    }
    EXPECT_EQ(button(bar, "closeButton")->size(), QSizeF(43, 22));
    // Icon (a square of the bar's height), title, close button: nothing else takes room.
    const QRectF close = button(bar, "closeButton")->geometry();
    // The close button ends flush with the right edge of the bar.
    EXPECT_EQ(close.right(), bar->width());

    auto both = shownFrame("minimumButton=\"true\" maximumButton=\"true\"");
    bar = both->titlebar();
    EXPECT_EQ(button(bar, "minimumButton")->size().width(), 28);
    EXPECT_EQ(button(bar, "maximumButton")->size().width(), 28);
    EXPECT_TRUE(button(bar, "maximumButton")->isVisible());
    EXPECT_EQ(button(bar, "maximumButton")->imagePath(), bar->maximumPath());
    // The close button starts exactly where the maximise button ends, with no space between them.
    EXPECT_EQ(button(bar, "closeButton")->geometry().left(),
        button(bar, "maximumButton")->geometry().right());
}

TEST_F(TitlebarTest, DoubleClickMaximisesAndRestoresUnlessForbidden)
{
    auto frame = shownFrame("resizable=\"true\" maximumButton=\"true\"");
    KTitlebar *bar = frame->titlebar();
    // Taken before the first double click, so that restoring can be checked for position as well
    // as size.
    const QRect normal = frame->geometry();
    doubleClick(bar);
    ASSERT_TRUE(frame->isZoomed());
    // The button shows what a click would do next: the restore image while maximised, the maximise
    // image otherwise.
    EXPECT_EQ(button(bar, "maximumButton")->imagePath(), bar->restorePath());
    doubleClick(bar);
    EXPECT_FALSE(frame->isZoomed());
    EXPECT_EQ(frame->geometry(), normal);
    EXPECT_EQ(button(bar, "maximumButton")->imagePath(), bar->maximumPath());

    // Switches the gesture off on the bar itself, although the window could still be maximised.
    bar->setAcceptMouseDoubleClick(false);
    doubleClick(bar);
    EXPECT_FALSE(frame->isZoomed());

    auto fixed = shownFrame("resizable=\"false\"");
    doubleClick(fixed->titlebar());
    EXPECT_FALSE(fixed->isZoomed());
    // The window can't be resized, so the double click leaves it at the 400 by 240 given by
    // shownFrame().
    EXPECT_EQ(fixed->geometry().size(), QSize(400, 240));
}

// A bar put into an ordinary window has to work without the frame window class, so the result is
// read from the window state.
TEST_F(TitlebarTest, DoubleClickInAPlainWindowMaximises)
{
    KWindow window;
    window.resize(300, 200);
    auto *bar = new KTitlebar;
    window.rootWidget()->addItem(bar);
    window.show();
    QCoreApplication::processEvents();
    doubleClick(bar);
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
}

TEST_F(TitlebarTest, MaximiseButtonPutsTheBuiltInListBackIntoTheHiddenPath)
{
    auto frame = shownFrame("resizable=\"true\" maximumButton=\"true\"");
    KTitlebar *bar = frame->titlebar();
    const QString builtInMaximum = bar->maximumPath();
    // Stands for a path set by the application; it only has to differ from the built-in one.
    const QString custom = QStringLiteral(":/image/theme/framemin_normal.png");
    bar->setMaximumPath(custom);
    EXPECT_EQ(button(bar, "maximumButton")->imagePath(), custom);

    clickButton(button(bar, "maximumButton"));
    ASSERT_TRUE(frame->isZoomed());
    EXPECT_EQ(button(bar, "maximumButton")->imagePath(), bar->restorePath());
    clickButton(button(bar, "maximumButton"));
    EXPECT_FALSE(frame->isZoomed());
    // The first click shows the restore image and the second puts back the built-in maximise path,
    // so the custom path is lost after one round.
    EXPECT_EQ(bar->maximumPath(), builtInMaximum);
    EXPECT_EQ(button(bar, "maximumButton")->imagePath(), builtInMaximum);
}

TEST_F(TitlebarTest, CloseButtonClosesThroughTheWindowsOwnSlot)
{
    auto frame = shownFrame("");
    clickButton(button(frame->titlebar(), "closeButton"));
    // The frame is hidden but still exists, which lets the next line read the tip of its button.
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(button(frame->titlebar(), "closeButton")->toolTip(), QString::fromUtf8("关闭窗口"));

    // A view without that slot ignores the button.
    KWindow window;
    window.resize(300, 200);
    auto *bar = new KTitlebar;
    window.rootWidget()->addItem(bar);
    window.show();
    QCoreApplication::processEvents();
    clickButton(button(bar, "closeButton"));
    // The click has no effect and raises no error: the window stays open.
    EXPECT_TRUE(window.isVisible());
}

TEST_F(TitlebarTest, IconTakesTheBarsHeightOrNothing)
{
    auto frame = shownFrame("");
    KTitlebar *bar = frame->titlebar();
    auto *icon = bar->findChild<KImageItem *>();
    ASSERT_NE(icon, nullptr);
    // The icon is a square, as wide as the bar is high.
    EXPECT_EQ(icon->fixWidth(), 20);
    bar->setIconPath(QString());
    EXPECT_EQ(icon->fixWidth(), 0);
    bar->setIconPath(QStringLiteral(":/image/theme/no_such_icon.png"));
    // A path that yields no image counts like an empty one, so the title moves into the free
    // space.
    EXPECT_EQ(icon->fixWidth(), 0);
    bar->setIconPath(QStringLiteral(":/image/theme/titleicon.png"));
    EXPECT_EQ(icon->fixWidth(), 20);
}

TEST_F(TitlebarTest, BarOutsideAnyViewWaitsForOne)
{
    auto *bar = new PeekTitlebar;
    KTitlebarPrivate *d = bar->priv();
    bar->updateTitelbar(); // in no view: nothing to fit, nothing to crash
    // The tip is registered only once the bar is in a view, so a call before that leaves the flag
    // unset.
    EXPECT_FALSE(d->closeTipRegistered);
    auto *extra = new KSpacer;
    bar->appendButton(extra);
    // The added item takes index 2 of the layout, and the bar becomes its parent item.
    EXPECT_EQ(bar->layout()->itemAt(2), extra);
    EXPECT_EQ(extra->parentItem(), bar);

    KFrameWindow frame;
    // Entering the window is enough to register the tip, with no further call to updateTitelbar().
    // From here on the scene of the frame owns the bar and deletes it.
    frame.rootWidget()->addItem(bar);
    EXPECT_TRUE(d->closeTipRegistered);
    // The close button is already a target of the shared text tip.
    EXPECT_FALSE(KToolTip::textTipInstance()->addTarget(button(bar, "closeButton")));
}

} // namespace

#include "windows_dialog_test.moc"
