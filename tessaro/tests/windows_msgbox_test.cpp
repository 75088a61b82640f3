/*
 * Runs modal message boxes from start to answer and checks what they show, how they look and which
 * number they return. A static call such as KMessageBox::information() blocks until its box is
 * answered, so a case hands whenShown() a callback before that call. The callback runs while the
 * box is open, copies what it needs into local variables and then ends the box, or leaves that to
 * the countdown. The checks on those copies follow once the call has returned. Some cases build a
 * box from its XML description without running it, or test the colour arithmetic with no window.
 * The skin setters change state shared by later boxes, so the fixture resets it after its cases.
 */
#include "windows_support.h"

#include "kcreator.h"
#include "kcreator_p.h"
#include "kdialog.h"
#include "kframeitem.h"
#include "klabel.h"
#include "kmessagebox.h"
#include "kmessagebox_p.h"
#include "kpushbutton.h"
#include "kspacer.h"
#include "ktextitem.h"
#include "ktitlebar.h"
#include "ktoolbar.h"
#include "kxmlui.h"
#include "platform/nativewindow.h"

#include <QtCore/QFile>
#include <QtGui/QCloseEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QScreen>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsTextItem>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Cases that load this directly get the box as described, before a call such as information() has
// put a title, message or button texts into it.
const char *const description = ":/xml/theme/xml/msgbox.xml";

// Searches the whole tree below root and gives null when no object has both this name and type T.
// Many callers use the result unchecked, so renaming an item in the description crashes them
// instead of failing a check.
template <class T> T *named(QObject *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

// Clicks through the view instead of calling the button, so the item must really lie under the
// pointer and accept the press.
void click(KWidget *item)
{
    QGraphicsView *view = item->view();
    // ASSERT_NE leaves only this helper, and the calling case goes on without the click.
    ASSERT_NE(view, nullptr);
    // The centre goes from item to scene to viewport coordinates, because the mouse event is sent
    // to the viewport.
    const QPoint at = view->mapFromScene(item->mapToScene(item->rect().center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

// A close request as the window system delivers it, outside any close() of the program.
void systemClose(QWidget *window)
{
    QCloseEvent event;
    // The event goes to the QWindow and not to the widget. windowHandle() is null until the native
    // window exists, so this works only on a box that has been shown.
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// Gives a case its own shown parent window. The window is a member, so it outlives TearDown(), and
// boxes waiting for deletion go before their parent does.
class MessageBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { windowsTestApplication(); }
    void SetUp() override
    {
        parentWindow = std::make_unique<KWindow>();
        parentWindow->resize(400, 300);
        parentWindow->show();
    }
    // Every case leaves the look of later boxes as it found it, whatever the order.
    void TearDown() override
    {
        QCoreApplication::processEvents();
        // processEvents() does not reliably deliver deferred deletions outside a running event
        // loop, so they are sent explicitly. Otherwise a finished box could live on into the next
        // case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KMessageBoxPrivate::resetSkin();
    }
    // Dereferences parentWindow, so it must not be called after a case has reset that pointer.
    KWidget *root() { return parentWindow->rootWidget(); }

    std::unique_ptr<KWindow> parentWindow;
};

TEST_F(MessageBoxTest, BuiltInDescriptionBuildsAMessageBoxOfRealItems)
{
    QFile file(QString::fromLatin1(description));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without QIODevice::Text, which would turn CRLF into LF. The two checks
    // below therefore see the stored bytes, and the load after them shows that the parser copes
    // with a byte order mark and Windows line ends.
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("\r\n"));

    std::unique_ptr<KWindow> window(KXmlUI::windowFromFile(description, nullptr));
    // windowFromFile() returns a plain KWindow pointer. The cast proves that the description made
    // the real class, while the unique_ptr keeps ownership.
    auto *box = qobject_cast<KMessageBox *>(window.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), QStringLiteral("topLevelWindow"));
    EXPECT_EQ(box->windowStyle(), KPopupWindow::Dialog);
    ASSERT_NE(box->titlebar(), nullptr);
    EXPECT_EQ(box->titlebar()->fixHeight(), 26);
    EXPECT_EQ(box->titlebar()->margins(), QMargins(10, 4, 2, 0));
    EXPECT_TRUE(box->titlebar()->iconPath().isEmpty());

    KWidget *content = box->rootWidget();
    ASSERT_NE(content, nullptr);
    auto *measure = named<KSpacer>(box, "objMeasure");
    ASSERT_NE(measure, nullptr);
    // named() searched from the box itself. This also proves that the spacer sits inside the
    // content and not in some other branch, such as the title bar.
    EXPECT_TRUE(content->isAncestorOf(measure));
    auto *icon = named<KFrameItem>(box, "iconShower");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->frameType(), KFrameItem::OneHCenter);
    auto *text = named<KTextItem>(box, "textShower");
    ASSERT_NE(text, nullptr);
    // This is sample text from the description. A box that is run shows the caller's message in
    // this same item.
    EXPECT_EQ(text->toText(), QStringLiteral("MyTest"));
    auto *toolbar = named<KToolBar>(box, "buttonToolbar");
    ASSERT_NE(toolbar, nullptr);
    const char *names[] = { "button0", "button1", "button2" };
    const char *texts[] = { "OK", "Cancel", "Abort" };
    for (int i = 0; i < 3; ++i) {
        auto *button = qobject_cast<KPushButton *>(toolbar->findButton(QLatin1String(names[i])));
        ASSERT_NE(button, nullptr) << names[i];
        EXPECT_EQ(button->text(), QLatin1String(texts[i]));
        EXPECT_EQ(button->fixWidth(), 60);
    }
}

// information(root, "提示", text, "确定", "", "", -1): one button; every way of answering.
TEST_F(MessageBoxTest, OneButtonBoxAnswersEachWay)
{
    struct Case {
        const char *name;
        std::function<void(KMessageBox *)> act;
        int expected;
    };
    // Both Enter keys count as the first button and give 1. The ways of dismissing the box give 2,
    // even though this box shows no second button.
    const Case cases[] = {
        { "button click", [](KMessageBox *box) { click(named<KPushButton>(box, "button0")); }, 1 },
        { "Enter", [](KMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); }, 1 },
        { "keypad Enter", [](KMessageBox *box) { QTest::keyClick(box, Qt::Key_Enter); }, 1 },
        { "Esc", [](KMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, 2 },
        { "Esc without closeOnEscape",
            [](KMessageBox *box) {
                // Switching this off does not disable Esc for a message box: the answer is still
                // 2.
                box->setCloseOnEscape(false);
                QTest::keyClick(box, Qt::Key_Escape);
            },
            2 },
        { "close button",
            [](KMessageBox *box) { click(named<KPushButton>(box->titlebar(), "closeButton")); },
            2 },
        { "window manager close", [](KMessageBox *box) { systemClose(box); }, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModalGuard<KDialogBase> guard;
        QString title, shownText;
        bool oneButton = false;
        // A QPointer turns null when its object is destroyed, which lets the checks below tell a
        // finished box from a deleted one.
        QPointer<KMessageBox> seen;
        // Must be registered before the blocking call. Capturing by reference is sound because the
        // call returns within the same pass of the loop, while these variables still exist.
        whenShown<KMessageBox>([&](KMessageBox *box) {
            seen = box;
            title = box->titlebar()->title();
            shownText = named<KTextItem>(box, "textShower")->toText();
            auto *button0 = named<KPushButton>(box, "button0");
            // Empty texts hide their buttons. The width of button1 is checked too, since a hidden
            // item could still take up room in the toolbar. The exact match on button0 also shows
            // that a timeout of -1 adds no countdown such as "(30)".
            oneButton = button0->isVisible() && button0->text() == QString::fromUtf8("确定")
                && !named<KPushButton>(box, "button1")->isVisible()
                && !named<KPushButton>(box, "button2")->isVisible()
                && named<KPushButton>(box, "button1")->width() == 0;
            // Comes last because it may end the box, so everything to be read has been copied by
            // now.
            c.act(box);
        });
        // Literal arguments, as the program passes them.
        const int answer = KMessageBox::information(
            root(), "提示", QStringLiteral("Line one"), "确定", "", "", -1);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(title, QString::fromUtf8("提示"));
        EXPECT_EQ(shownText, QStringLiteral("Line one"));
        EXPECT_TRUE(oneButton);
        // The box is a child window of the parent's view and deletes itself afterwards.
        ASSERT_FALSE(seen.isNull());
        EXPECT_EQ(seen->parentWidget(), parentWindow.get());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(seen.isNull());
    }
}

TEST_F(MessageBoxTest, SecondAndThirdButtonsAnswerTwoAndThreeAndStopTheCountdown)
{
    for (const char *name : { "button1", "button2" }) {
        ModalGuard<KDialogBase> guard;
        bool counting = false;
        whenShown<KMessageBox>([&](KMessageBox *box) {
            // The count is visible as soon as the box opens. If the click did not stop it, the
            // countdown would end with answer 1 and not with 2 or 3.
            counting = named<KPushButton>(box, "button0")->text() == QStringLiteral("Yes(30)");
            click(named<KPushButton>(box, name));
        });
        const int answer = KMessageBox::question(
            nullptr, QStringLiteral("Q"), QStringLiteral("?"), "Yes", "No", "Later", 30);
        EXPECT_TRUE(counting);
        // name[6] is the digit after "button": '1' expects 2 and '2' expects 3, one more than the
        // button's index.
        EXPECT_EQ(answer, name[6] == '1' ? 2 : 3) << name;
    }
}

TEST_F(MessageBoxTest, CountdownShowsTheSecondsLeftAndAnswersOne)
{
    ModalGuard<KDialogBase> guard;
    QStringList texts;
    whenShown<KMessageBox>([&](KMessageBox *box) {
        auto *button0 = named<KPushButton>(box, "button0");
        texts << button0->text();
        // Kept to show that the button does not change width as the number in its text changes.
        const qreal widthAtFive = button0->fixWidth();
        // Tick by hand, so the test needs no five seconds.
        for (int i = 0; i < 4; ++i) {
            // The slot is looked up by name at run time, so renaming it breaks this without a
            // compile error. It runs at once in this thread, and since the loop handles no events,
            // the real timer cannot add a tick in between.
            QMetaObject::invokeMethod(box, "on_elapse_timeout");
            texts << button0->text();
        }
        EXPECT_EQ(button0->fixWidth(), widthAtFive);
        // Four ticks took the text from 5 to 1. This fifth one uses up the count and must end the
        // box with answer 1, since nothing else here answers it.
        QMetaObject::invokeMethod(box, "on_elapse_timeout");
    });
    EXPECT_EQ(KMessageBox::information(root(), QString::fromUtf8("提示"), QStringLiteral("t"),
                  QString::fromUtf8("确定"), QString(), QString(), 5),
        1);
    EXPECT_EQ(texts,
        QStringList({ QString::fromUtf8("确定(5)"), QString::fromUtf8("确定(4)"),
            QString::fromUtf8("确定(3)"), QString::fromUtf8("确定(2)"),
            QString::fromUtf8("确定(1)") }));

    // The real timer: one second, untouched.
    QElapsedTimer clock;
    clock.start();
    // No callback is registered, so only the timer can end this box. Two buttons are shown, and
    // the timeout still picks the first.
    EXPECT_EQ(KMessageBox::warning(
                  root(), QStringLiteral("W"), QStringLiteral("t"), "OK", "Cancel", QString(), 1),
        1);
    // The bound lies below 1000 ms because Qt's default timers may fire about 5 percent early,
    // near 950 ms for one second.
    EXPECT_GE(clock.elapsed(), 900);
}

TEST_F(MessageBoxTest, TextIsPlainUnlessRichTextIsAsked)
{
    // Holds a tag, an entity and a link, so the two formats read differently. As plain text it
    // comes back unchanged; as rich text the tags vanish and the entity becomes "&", which leaves
    // "bold & x".
    const QString markup = QStringLiteral("<b>bold</b> &amp; <a href=\"file:///etc\">x</a>");
    for (Qt::TextFormat format : { Qt::PlainText, Qt::RichText }) {
        ModalGuard<KDialogBase> guard;
        QString shown;
        QSizeF textSize, boxSize;
        whenShown<KMessageBox>([&](KMessageBox *box) {
            auto *text = named<KTextItem>(box, "textShower");
            shown = text->toText();
            textSize = text->size();
            boxSize = box->size();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        KMessageBox::critical(root(), "E", markup, "OK", QString(), QString(), 0, format);
        EXPECT_EQ(shown, format == Qt::PlainText ? markup : QStringLiteral("bold & x"));
        // The box grows with the message.
        EXPECT_GT(boxSize.width(), textSize.width());
        EXPECT_GT(boxSize.height(), textSize.height());
    }
}

TEST_F(MessageBoxTest, LongMessageWrapsInsideTheScreen)
{
    ModalGuard<KDialogBase> guard;
    QRect boxRect, screenRect;
    whenShown<KMessageBox>([&](KMessageBox *box) {
        boxRect = box->geometry();
        screenRect = box->screen()->availableGeometry();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // A run of 400 letters without a space has no word boundary to wrap at, so the text must break
    // inside the word to stay on the screen.
    KMessageBox::information(nullptr, "I", QString(400, QLatin1Char('w')), "OK");
    EXPECT_LE(boxRect.width(), screenRect.width());
    // Without a parent the box is centred on the screen's available area.
    EXPECT_LE((boxRect.center() - screenRect.center()).manhattanLength(), 2);
}

TEST_F(MessageBoxTest, SkinSymbolChangesOnlyItsKind)
{
    const QString custom = QStringLiteral(":/image/theme/titleicon.png");
    KMessageBox::setInfomationSymbol(custom);
    struct Seen {
        QString path;
        QSizeF size;
    };
    // Only registers the callback, so it has to be called right before the box it should inspect.
    // The callback runs after look() has returned, but seen refers to the caller's variable, which
    // is still there.
    auto look = [](Seen &seen) {
        whenShown<KMessageBox>([&seen](KMessageBox *box) {
            auto *icon = named<KFrameItem>(box, "iconShower");
            seen = { icon->imagePath(), icon->size() };
            QTest::keyClick(box, Qt::Key_Escape);
        });
    };
    ModalGuard<KDialogBase> guard;
    Seen information, warning;
    look(information);
    KMessageBox::information(root(), "I", "t", "OK");
    look(warning);
    KMessageBox::warning(root(), "W", "t", "OK");
    KMessageBox::setInfomationSymbol(QStringLiteral(":/image/theme/messagebox_infomation.png"));

    EXPECT_EQ(information.path, custom);
    // The icon's size goes with its picture: 38 by 37 for the custom one, while the untouched
    // warning icon below stays 36 by 36.
    EXPECT_EQ(information.size, QSizeF(38, 37));
    EXPECT_EQ(warning.path, QStringLiteral(":/image/theme/messagebox_warning.png"));
    EXPECT_EQ(warning.size, QSizeF(36, 36));
}

struct PressCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a press and 0 for other events. Returning false lets the event
        // go on to its target, so counting does not itself block the click.
        count += event->type() == QEvent::MouseButtonPress;
        return false;
    }
};

// A box must stay above the window it blocks: it is transient for that window, whether the
// caller names a parent or leaves the box to the active window.
TEST_F(MessageBoxTest, BoxBelongsToTheWindowItBlocks)
{
    for (const bool withParent : { true, false }) {
        SCOPED_TRACE(withParent ? "parent given" : "no parent");
        parentWindow->activateWindow();
        // Without a parent the box attaches to the active window, so the case cannot go on until
        // this window really is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(parentWindow.get()));
        ModalGuard<KDialogBase> guard;
        QWindow *transientParent = nullptr;
        WId nativeOwner = 0;
        bool blocksOwner = false;
        QPointer<KMessageBox> seen;
        whenShown<KMessageBox>([&](KMessageBox *box) {
            seen = box;
            // Read while the box is open, because a borrowed owner is cleared again by the time
            // the call returns.
            transientParent = box->windowHandle()->transientParent();
            nativeOwner = NativeWindow::transientFor(box->winId());
            // A click on the owner, as the window system delivers it, does not reach it.
            PressCounter presses;
            // The counter dies at the end of this callback, and Qt drops a destroyed event filter
            // by itself.
            parentWindow->viewport()->installEventFilter(&presses);
            // Sent to the QWindow so that it passes Qt's modal check on the way. An event sent
            // straight to the viewport would bypass the blocking under test.
            QTest::mouseClick(parentWindow->windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
            blocksOwner = presses.count == 0;
            box->done(1);
        });
        EXPECT_EQ(KMessageBox::information(withParent ? root() : nullptr, "提示", "t", "确定"), 1);
        // The box is used once more below, which works only because its deletion is still queued.
        ASSERT_FALSE(seen.isNull());
        EXPECT_EQ(transientParent, parentWindow->windowHandle());
        EXPECT_TRUE(blocksOwner);
        if (NativeWindow::available()) {
            EXPECT_EQ(nativeOwner, parentWindow->winId());
        }
        // A borrowed owner is given back once the box is done.
        if (!withParent) {
            EXPECT_EQ(seen->windowHandle()->transientParent(), nullptr);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MessageBoxTest, ParentViewDestroyedWhileTheBoxRunsAnswersZero)
{
    ModalGuard<KDialogBase> guard;
    whenShown<KMessageBox>([this](KMessageBox *) { parentWindow.reset(); });
    auto *standIn = new KWindow;
    standIn->show();
    // The caller's parent is an item deep in the window, not its root, and it is destroyed along
    // with the window.
    KWidget *inside = new KSpacer;
    standIn->rootWidget()->addItem(inside);
    parentWindow.reset(standIn);
    EXPECT_EQ(KMessageBox::information(inside, "I", "t", "OK"), 0);
    // Null only if the callback ran, so the 0 above comes from the destroyed parent and not from a
    // box that failed to open.
    EXPECT_EQ(parentWindow, nullptr);
}

TEST_F(MessageBoxTest, DescriptionThatBuildsNoMessageBoxAnswersZero)
{
    // Starts at -1 so that the expected 0 can only come from the call.
    int answer = -1;
    {
        // Another class under the name replaces the real one for a moment.
        KCreator<KDialog, KWindow, QWidget, KWindowCreatorBase> impostor("KMessageBox");
        // The description still asks for KMessageBox but now gets a plain KDialog. The call must
        // notice the wrong class and answer 0 instead of running it.
        answer = KMessageBox::information(root(), "I", "t", "OK");
    }
    // The impostor took the name with it: a creator of the real class takes it back, replacing
    // the one an earlier run of this case put there.
    using RealCreator = KCreator<KMessageBox, KWindow, QWidget, KWindowCreatorBase>;
    // Static because a creator's name goes when the creator is destroyed. Later cases still build
    // boxes under this name, so it must outlive this one.
    static std::unique_ptr<RealCreator> restored;
    restored = std::make_unique<RealCreator>("KMessageBox");
    // On a repeated run the new creator is built before the old one is destroyed. This confirms
    // that the name still leads to the real class afterwards.
    EXPECT_EQ(metaObjectByName("KMessageBox"), &KMessageBox::staticMetaObject);
    EXPECT_EQ(answer, 0);
}

TEST_F(MessageBoxTest, SkinAppliesToEveryLaterBox)
{
    const QString buttonImage = QStringLiteral(":/image/theme/rectframe_normal.png");
    const QString closeImage = QStringLiteral(":/image/theme/framemin_normal.png");
    KMessageBox::setBackgroundColor(QColor(10, 20, 30));
    KMessageBox::setMaskMargins(QMargins(4, 5, 6, 7));
    KMessageBox::setButtonImage(buttonImage);
    KMessageBox::setCloseButtonImage(closeImage);
    // The second round shows that the settings stay in force and are not used up by the first box.
    for (int round = 0; round < 2; ++round) {
        ModalGuard<KDialogBase> guard;
        QColor background;
        QMargins frame, scene;
        QStringList buttonImages;
        QString closePath;
        whenShown<KMessageBox>([&](KMessageBox *box) {
            background = box->backgroundColor();
            frame = box->frameMargins();
            scene = box->sceneMargins();
            for (const char *name : { "button0", "button1", "button2" })
                buttonImages << named<KPushButton>(box, name)->imagePath();
            closePath = box->titlebar()->closePath();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        // Three texts bring all three buttons into use, and Esc still answers 2.
        EXPECT_EQ(KMessageBox::question(root(), "Q", "t", "A", "B", "C"), 2);
        EXPECT_EQ(background, QColor(10, 20, 30));
        EXPECT_EQ(frame, QMargins(4, 5, 6, 7));
        // The one setting for mask margins reaches both the frame and the scene, so the contents
        // stay clear of the frame.
        EXPECT_EQ(scene, frame);
        EXPECT_EQ(buttonImages, QStringList({ buttonImage, buttonImage, buttonImage }));
        EXPECT_EQ(closePath, closeImage);
    }
}

// The lengths of the lines a text item shows, in characters.
QList<int> lineLengths(KTextItem *text)
{
    QList<int> lengths;
    // A text item drawn by another kind of graphics item yields an empty list, which the caller's
    // check on the number of lines then catches.
    auto *item = qobject_cast<QGraphicsTextItem *>(text->graphicsText());
    if (!item)
        return lengths;
    // A block is one paragraph and its layout holds the wrapped lines, so 30 characters on two
    // lines give two lengths. A layout has no lines until the text is laid out, so the box must be
    // showing.
    for (QTextBlock block = item->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            lengths << layout->lineAt(i).textLength();
    }
    return lengths;
}

TEST(MessageBoxColoursTest, ContrastFollowsTheReadingGuidelines)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance: 1.05 / 0.05 = 21 for
    // black and white, and 1 for equal colours.
    EXPECT_NEAR(KMessageBoxPrivate::contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(KMessageBoxPrivate::contrastRatio(Qt::white, Qt::white), 1.0, 0.01);
    // Black on the steel blue that boxes used to have reads at less than 4.5.
    EXPECT_LT(KMessageBoxPrivate::contrastRatio(Qt::black, QColor(70, 130, 180)), 6.0);
    const struct {
        QColor wanted, body, shown;
    } cases[] = {
        { QColor("#1f2933"), QColor("#f7f8fa"), QColor("#1f2933") }, // readable: kept
        { QColor("#1f2933"), QColor(10, 20, 30), Qt::white }, // dark on dark
        { Qt::white, QColor(240, 240, 200), Qt::black }, // light on light
        { QColor(), QColor(10, 20, 30), Qt::white }, // none set
    };
    for (const auto &c : cases) {
        // A wanted colour that reads well is kept; otherwise black or white takes its place. White
        // on (240, 240, 200) reaches only about 1.2, while black reaches about 18.
        const QColor shown = KMessageBoxPrivate::readableOn(c.wanted, c.body);
        EXPECT_EQ(shown, c.shown) << c.wanted.name().toStdString() << " on "
                                  << c.body.name().toStdString();
        EXPECT_GE(KMessageBoxPrivate::contrastRatio(shown, c.body), 4.5);
    }
}

TEST_F(MessageBoxTest, BuiltInBoxIsDarkTextOnALightBody)
{
    std::unique_ptr<KWindow> window(KXmlUI::windowFromFile(description, nullptr));
    auto *box = qobject_cast<KMessageBox *>(window.get());
    ASSERT_NE(box, nullptr);
    const QColor body = box->backgroundColor();
    const QColor text = named<KTextItem>(box, "textShower")->textColor();
    const QColor title = box->titlebar()->titleColor();
    // Lightness runs from 0 to 1, so this asks for a clearly light body and not merely for enough
    // contrast with the text.
    EXPECT_GT(body.lightnessF(), 0.8);
    EXPECT_GE(KMessageBoxPrivate::contrastRatio(text, body), 4.5) << text.name().toStdString();
    EXPECT_GE(KMessageBoxPrivate::contrastRatio(title, body), 4.5) << title.name().toStdString();
    // The close button is drawn dark as well: the frame's own is white.
    EXPECT_TRUE(box->titlebar()->closePath().startsWith(
        QStringLiteral(":/image/theme/msgbox_close_normal.png|")));
}

TEST_F(MessageBoxTest, MessagesTakeEvenLinesAndTheTitleLinesUpWithThem)
{
    const QString sentence = QString::fromUtf8("无法捕获伴奏的声音，所选的播放器程序没有在运行");
    const struct {
        QString text;
        int lines;
    } cases[] = {
        { sentence + QString::fromUtf8("，请先启动它。"), 2 }, // 30 characters
        // 76: in lines of 25 the last would hold one character.
        { sentence + sentence + sentence + QString::fromUtf8("，请先启动它。"), 4 },
        { QStringLiteral("OK"), 1 },
    };
    // The expected line counts hold only for these lengths: 23 + 7 = 30 and 3 * 23 + 7 = 76.
    // Editing the sentence fails here first, with a clear cause.
    ASSERT_EQ(cases[0].text.size(), 30);
    ASSERT_EQ(cases[1].text.size(), 76);
    for (const auto &c : cases) {
        ModalGuard<KDialogBase> guard;
        QList<int> lines;
        QColor body, textColor, titleColor;
        // The starting values contradict the checks below (-1 against -2, 0 against 1), so a
        // callback that did not run cannot pass as a match.
        qreal titleLeft = -1, iconLeft = -2, titleWidth = 0, titleNeeds = 1;
        QSize boxSize;
        whenShown<KMessageBox>([&](KMessageBox *box) {
            auto *text = named<KTextItem>(box, "textShower");
            lines = lineLengths(text);
            body = box->backgroundColor();
            textColor = text->textColor();
            titleColor = box->titlebar()->titleColor();
            auto *label = box->titlebar()->findChild<KLabel *>();
            // The text begins at the label's left margin, not at its edge. Both positions are
            // taken in scene coordinates, because label and icon have different parents.
            titleLeft = label->mapToScene(QPointF(label->textMargins().left(), 0)).x();
            titleWidth = label->size().width();
            // The full width of the title in the label's own font. A narrower label would have to
            // cut it.
            titleNeeds = QFontMetricsF(label->font()).horizontalAdvance(label->text());
            iconLeft = named<KFrameItem>(box, "iconShower")->mapToScene(QPointF()).x();
            boxSize = box->size();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        KMessageBox::information(root(), QString::fromUtf8("设置错误"), c.text,
            QString::fromUtf8("确定"), QString(), QString(), -1);
        SCOPED_TRACE(c.text.toStdString());
        // Must stop the case on a mismatch, since last() below may not be called on an empty list.
        ASSERT_EQ(lines.size(), c.lines);
        const int average = c.text.size() / c.lines;
        // The last line needs at least half the average length. For 76 characters on 4 lines the
        // average is 19, so 9 are enough; a greedy split into 25, 25, 25 and 1 would fail.
        EXPECT_GE(lines.last(), average / 2) << "last line " << lines.last() << " of " << average;
        EXPECT_GE(KMessageBoxPrivate::contrastRatio(textColor, body), 4.5);
        EXPECT_GE(KMessageBoxPrivate::contrastRatio(titleColor, body), 4.5);
        // The title starts where the message's column starts, and is shown whole.
        EXPECT_EQ(titleLeft, iconLeft);
        EXPECT_GE(titleWidth, titleNeeds);
        // A long message has to add lines instead of stretching the box across the screen.
        EXPECT_LT(boxSize.width(), 480);
    }
}

} // namespace
