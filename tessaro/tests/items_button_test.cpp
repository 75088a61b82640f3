/*
 * Drives buttons in a graphics scene with scripted pointer events and checks the states, frame
 * images, layout and signals that result. The first fixture holds a bare scene and a pointer bound
 * to it; a probe subclass logs the states it is asked to show, and a recorder turns signals into a
 * string of letters. The second fixture writes an XML description to a temporary folder, loads it
 * as a window and compares pixels of its grab with theme images put through the same tinting. The
 * theme index is global, so that fixture sets it to 0 before and after each test.
 */
#include "items_support.h"

#include "kabstractbutton.h"
#include "kframeitem.h"
#include "kimageitem.h"
#include "klabel.h"
#include "kpushbutton.h"
#include "kspacer.h"
#include "ktheme.h"
#include "kwindow.h"
#include "kxmlui.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QGraphicsLinearLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using State = KAbstractButton::ButtonState;

// Records every state the button is asked to show.
class ProbeButton : public KAbstractButton {
public:
    explicit ProbeButton(ButtonType type)
        : KAbstractButton(nullptr, type)
    {
        // The size decides what the pointer hits: (5, 5) and (6, 6) fall inside 40 by 20, (300,
        // 200) falls outside.
        resize(40, 20);
    }
    // Every state shown, repeats of the same state collapsed (the scene adds a hover move to
    // each hover enter).
    std::vector<int> shown;
    // Counts the collapsed repeats too, so a test can tell a state shown again from a state not
    // shown at all.
    int calls = 0;

protected:
    void updateLayout() override { }
    // Compares with the last entry only: hover, hover, normal is stored as two entries, but hover,
    // normal, hover stays three.
    void updateState(ButtonStates state) override
    {
        ++calls;
        if (shown.empty() || shown.back() != int(state))
            shown.push_back(int(state));
    }
};

class ButtonTest : public ::testing::Test {
protected:
    // Runs once, before any fixture object exists, so the application call precedes the first
    // scene and widget.
    static void SetUpTestSuite() { itemsTestApplication(); }

    // Hands the item back with its concrete type, so a test can create and add it in one
    // expression. The scene takes ownership and deletes whatever is still in it when the fixture
    // ends.
    template <class T> T *add(T *item)
    {
        scene.addItem(item);
        return item;
    }

    QGraphicsScene scene { 0, 0, 400, 300 };
    // Takes the address of the scene, so it must stay declared after it: members are built in this
    // order and destroyed in reverse.
    ScenePointer pointer { &scene };
};

// Counts the signals of an abstract button; its point signals take references, which a
// signal spy cannot record.
struct ButtonSignals {
    // The lambdas capture this and the connections have no context object, so they last as long as
    // the button does. Keep the recorder in place, neither copied nor moved, while the button can
    // still emit.
    explicit ButtonSignals(KAbstractButton *button)
    {
        QObject::connect(button, &KAbstractButton::pressed, [this](QPointF &pt) {
            order.push_back('p');
            lastPoint = pt;
        });
        QObject::connect(button, &KAbstractButton::released, [this](QPointF &pt) {
            order.push_back('r');
            lastPoint = pt;
        });
        // This signal brings no point, so after a full click lastPoint still holds the release
        // position.
        QObject::connect(button, &KAbstractButton::clicked, [this] { order.push_back('c'); });
    }
    // One letter per signal in order of arrival; a complete click reads "prc".
    std::string order;
    QPointF lastPoint;
};

// Each case goes through enter, hover move, press, release and leave, yet expects only three
// states: the release already ends in a normal state, and whatever the leave shows repeats it and
// is collapsed.
TEST_F(ButtonTest, PointerTransitionsFollowTheButtonType)
{
    struct Case {
        KAbstractButton::ButtonType type;
        bool checkedFirst;
        std::vector<int> expected; // hover, press, release, leave
    };
    // Being an int, it makes each combined state a plain integer, the type the probe records.
    const int C = KAbstractButton::StateChecked;
    // A toggle flips its check on release: started unchecked it ends as normal plus checked,
    // started checked it ends as plain normal. The push button is set checked beforehand as well,
    // and none of its states carries the flag.
    const Case cases[] = {
        { KAbstractButton::TypeToggle, false,
            { State::StateHover, State::StatePressed, State::StateNormal | C } },
        { KAbstractButton::TypeToggle, true,
            { State::StateHover | C, State::StatePressed | C, State::StateNormal } },
        { KAbstractButton::TypePush, true,
            { State::StateHover, State::StatePressed, State::StateNormal } },
    };
    for (const Case &c : cases) {
        ProbeButton *button = add(new ProbeButton(c.type));
        button->setPos(0, 0);
        if (c.checkedFirst)
            button->setChecked(true);
        // Drops what setChecked() showed. The call counter is not reset, which is why the hover
        // check below compares it with a value taken after the enter.
        button->shown.clear();
        ButtonSignals signals_(button);
        pointer.move(QPointF(5, 5));
        const int afterEnter = button->calls;
        pointer.move(QPointF(6, 6));
        EXPECT_GT(button->calls, afterEnter); // every hover move is shown, changed or not
        pointer.press(QPointF(6, 6));
        pointer.release(QPointF(300, 200)); // released outside still counts
        pointer.move(QPointF(310, 210));
        EXPECT_EQ(button->shown, c.expected) << "type " << c.type << " checked " << c.checkedFirst;
        EXPECT_EQ(signals_.order, "prc");
        EXPECT_EQ(signals_.lastPoint, QPointF(300, 200));
        // The next button goes to the same position, so this one must leave the scene first or
        // both would lie under the pointer. The pointer has ended outside, so the next round
        // begins with a real enter again.
        delete button;
    }
}

// The button lives on the stack and never enters a scene; the setters alone have to trigger the
// state updates.
TEST_F(ButtonTest, CheckAndEnableUpdateTheStateWord)
{
    ProbeButton button(KAbstractButton::TypeToggle);
    button.setChecked(false); // nothing changes, nothing shown
    EXPECT_TRUE(button.shown.empty());
    button.setEnabled(true); // shown even without a change
    EXPECT_EQ(button.shown.size(), 1u);
    button.setChecked(true);
    EXPECT_TRUE(button.checked());
    button.setEnabled(false);
    EXPECT_FALSE(button.enabled());
    EXPECT_FALSE(button.isEnabled());
    // The flags add up: disabling keeps the check, and normal stays the base state beneath both.
    EXPECT_EQ(button.shown.back(),
        State::StateNormal | KAbstractButton::StateChecked | KAbstractButton::StateDisable);
    // Read while the button is disabled: the drag policy, hover events and left button setting are
    // in force in that state too.
    EXPECT_EQ(button.dragPolicy(), KWidget::Nothing);
    EXPECT_TRUE(button.acceptHoverEvents());
    EXPECT_EQ(button.acceptedMouseButtons(), Qt::LeftButton);
    // The properties of descriptions reach the same flags.
    button.setProperty("check", false);
    button.setProperty("enable", true);
    // Clearing the check and enabling again removes both flags, which leaves the bare normal
    // state.
    EXPECT_EQ(int(button.buttonState()), int(State::StateNormal));
}

// Reaches the box that holds icon and text by way of the label's parent. A text must be set first,
// because buttonText() is null until then and would be dereferenced here. The result is null if
// the parent is not a KSpacer.
KSpacer *contentBoxOf(KPushButton *button)
{
    return dynamic_cast<KSpacer *>(static_cast<KLabel *>(button->buttonText())->parentItem());
}

// Frame index 0 is the normal image, 1 the hover image and 2 the pressed one. While pressed, the
// content box also moves by the click offset, (1, 1) unless set otherwise, and the frame stays
// put.
TEST_F(ButtonTest, PushButtonShowsHoverPressAndReleaseOnItsFrame)
{
    KPushButton *button = add(new KPushButton);
    button->setText(QStringLiteral("Record"));
    // In the scene the button covers x 10 to 90 and y 10 to 40, so (30, 20) hits it; the frame and
    // the box are placed in the button's own coordinates and so start at (0, 0).
    button->setGeometry(QRectF(10, 10, 80, 30));
    auto *frame = static_cast<KFrameItem *>(button->buttonFrame());
    KSpacer *box = contentBoxOf(button);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(frame->geometry(), QRectF(0, 0, 80, 30));
    EXPECT_EQ(box->geometry(), QRectF(0, 0, 80, 30));
    // What the release itself shows, seen from inside its clicked(); the scene then sends a
    // hover move, since the pointer is still over the button.
    int clicks = 0;
    // No real image has index -1, so a click that never arrives fails the check for 0.
    int indexAtClick = -1;
    QPointF boxAtClick;
    QObject::connect(button, &KPushButton::clicked, [&] {
        ++clicks;
        indexAtClick = frame->frameIndex();
        boxAtClick = box->pos();
    });

    // The second round starts with the pointer still over the button, so it also shows that a
    // finished click leaves neither the pressed image nor the shifted box behind.
    for (int round = 1; round <= 2; ++round) {
        pointer.move(QPointF(30, 20));
        EXPECT_EQ(frame->frameIndex(), 1);
        EXPECT_EQ(box->pos(), QPointF(0, 0));
        pointer.press(QPointF(30, 20));
        EXPECT_EQ(frame->frameIndex(), 2);
        EXPECT_EQ(box->pos(), QPointF(1, 1));
        pointer.release(QPointF(30, 20));
        EXPECT_EQ(indexAtClick, 0);
        EXPECT_EQ(boxAtClick, QPointF(0, 0));
        EXPECT_EQ(frame->frameIndex(), 1);
        EXPECT_EQ(box->pos(), QPointF(0, 0));
        EXPECT_EQ(clicks, round);
    }
    pointer.move(QPointF(300, 200));
    EXPECT_EQ(frame->frameIndex(), 0);

    button->setClickOffset(QPoint(3, 2));
    pointer.press(QPointF(30, 20));
    EXPECT_EQ(box->pos(), QPointF(3, 2));
    pointer.release(QPointF(30, 20));

    // A two-image list: the press falls back to the first image.
    button->setImagePath(QStringLiteral(":/image/theme/pushbutton_normal.png|"
                                        ":/image/theme/pushbutton_hover.png"));
    // Hover still finds its image at index 1, but a list of two has no index 2 for the press, so
    // index 0 is shown.
    pointer.move(QPointF(30, 20));
    EXPECT_EQ(frame->frameIndex(), 1);
    pointer.press(QPointF(30, 20));
    EXPECT_EQ(frame->frameIndex(), 0);
    pointer.release(QPointF(30, 20));
}

TEST_F(ButtonTest, DisabledButtonShowsItsDisabledImageAndEmitsNothing)
{
    KPushButton *button = add(new KPushButton);
    button->setGeometry(QRectF(0, 0, 60, 24));
    auto *frame = static_cast<KFrameItem *>(button->buttonFrame());
    ButtonSignals seen(button);
    pointer.move(QPointF(5, 5));
    // Disabled while the pointer is over it, so image 3 has to replace the hover image at once and
    // withstand the move and click that follow.
    button->setEnabled(false);
    EXPECT_EQ(frame->frameIndex(), 3);
    pointer.move(QPointF(6, 6));
    pointer.click(QPointF(6, 6));
    EXPECT_EQ(frame->frameIndex(), 3);
    EXPECT_EQ(seen.order, "");
    button->setEnabled(true);
    pointer.move(QPointF(300, 200));
    pointer.click(QPointF(6, 6));
    // Nothing was recorded before, so this exact string means one click and no signal left over
    // from the disabled time.
    EXPECT_EQ(seen.order, "prc");
}

TEST_F(ButtonTest, PartsAreMadeOnFirstUseAndStyledOnlyOnceTheyExist)
{
    KPushButton *button = add(new KPushButton);
    EXPECT_EQ(button->buttonIcon(), nullptr);
    EXPECT_EQ(button->buttonText(), nullptr);
    // With neither part made, the getters answer with defaults: an empty text, an invalid colour
    // and font size 0.
    EXPECT_EQ(button->text(), QString());
    EXPECT_FALSE(button->textColor().isValid());
    EXPECT_EQ(button->fontSize(), 0);

    // Styled before the label exists: the colour is lost, the margins only stored.
    button->setTextColor(Qt::red);
    button->setTextMargins(QMargins(4, 0, 4, 0));
    // Unlike the text margins, icon margins set ahead of time do reach the icon once it is made.
    button->setIconMargins(QMargins(2, 2, 2, 2));
    button->setIconPath(QStringLiteral(":/image/theme/pushbutton_normal.png"));
    button->setText(QStringLiteral("Go"));
    auto *icon = static_cast<KImageItem *>(button->buttonIcon());
    auto *label = static_cast<KLabel *>(button->buttonText());
    ASSERT_TRUE(icon && label);
    EXPECT_FALSE(label->textColor().isValid());
    EXPECT_EQ(button->textMargins(), QMargins(4, 0, 4, 0));
    EXPECT_EQ(label->textMargins(), QMargins());
    EXPECT_EQ(icon->imageMargins(), QMargins(2, 2, 2, 2));
    EXPECT_EQ(icon->fixWidth(), 11.0); // the image's width
    EXPECT_EQ(label->textAlignment(), Qt::AlignCenter);

    // Icon first, then text, in the box's layout.
    auto *box = static_cast<QGraphicsLinearLayout *>(contentBoxOf(button)->layout());
    // One entry for each part and nothing else, so the two indexes below are the whole order.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemAt(0), icon);
    EXPECT_EQ(box->itemAt(1), label);

    // Styled after: applied.
    button->setTextColor(Qt::blue);
    button->setTextMargins(QMargins(1, 1, 1, 1));
    button->setTextBold(true);
    button->setFontSize(15);
    EXPECT_EQ(label->textColor(), QColor(Qt::blue));
    EXPECT_EQ(label->textMargins(), QMargins(1, 1, 1, 1));
    EXPECT_TRUE(button->textBold());
    EXPECT_EQ(button->fontSize(), 15);
    // A second icon of another size keeps the first width.
    button->setIconPath(QStringLiteral(":/image/theme/colorselect.png"));
    // The width of 11 was taken from the first icon and stays until setIconSize() names another.
    EXPECT_EQ(icon->fixWidth(), 11.0);
    button->setIconSize(20);
    EXPECT_EQ(icon->fixWidth(), 20.0);

    // Text first gives text then icon; a vertical box sizes the icon by height.
    KPushButton *stacked = add(new KPushButton);
    // Set before the icon exists, the size is kept and applied when setIconPath() makes it, here
    // to the height since the box is vertical.
    stacked->setIconSize(16);
    stacked->setOrientation(Qt::Vertical);
    EXPECT_EQ(stacked->orientation(), Qt::Vertical);
    stacked->setText(QStringLiteral("Up"));
    stacked->setIconPath(QStringLiteral(":/image/theme/pushbutton_normal.png"));
    auto *stackedBox = static_cast<QGraphicsLinearLayout *>(contentBoxOf(stacked)->layout());
    EXPECT_EQ(stackedBox->itemAt(0), static_cast<KLabel *>(stacked->buttonText()));
    EXPECT_EQ(static_cast<KImageItem *>(stacked->buttonIcon())->fixHeight(), 16.0);
}

// Puts the same caption and the same calls on two buttons, one in an HBox row and one loose in the
// scene. The loose one must keep its preferred size.
TEST_F(ButtonTest, SizeRulesApplyOnlyInsideALinearLayout)
{
    KWidget *row = add(new KWidget);
    row->setLayoutType(KWidget::HBox);
    row->setGeometry(QRectF(0, 0, 400, 40));
    KPushButton *inRow = new KPushButton;
    row->addItem(inRow);
    inRow->setText(QStringLiteral("A fairly long caption"));

    KPushButton *loose = add(new KPushButton);
    loose->setText(QStringLiteral("A fairly long caption"));
    const QSizeF looseBefore = loose->preferredSize();
    loose->setSizeToContent(QMargins(10, 0, 10, 0));
    loose->setSizeToFrameImage();
    EXPECT_EQ(loose->preferredSize(), looseBefore);

    auto *label = static_cast<KLabel *>(inRow->buttonText());
    inRow->setSizeToContent(QMargins(10, 0, 10, 0));
    EXPECT_TRUE(label->autoAdjust());
    const qreal textWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
    // The left and right margins of 10 each add 20 to the measured width of the caption.
    EXPECT_EQ(inRow->fixWidth(), textWidth + 20);
    EXPECT_EQ(inRow->minimumWidth(), inRow->maximumWidth());

    // This rule replaces the previous one: the button shrinks to the 11 by 11 frame image although
    // the caption is much wider.
    inRow->setSizeToFrameImage();
    EXPECT_EQ(inRow->fixSize(), QSizeF(11, 11));
}

TEST_F(ButtonTest, DescriptionChildrenLandInTheContentBox)
{
    KPushButton *button = add(new KPushButton);
    // The text makes the label first, which contentBoxOf() needs and which puts the added widget
    // at index 1.
    button->setText(QStringLiteral("x"));
    KWidget *extra = new KWidget;
    button->addItem(extra);
    auto *box = static_cast<QGraphicsLinearLayout *>(contentBoxOf(button)->layout());
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemAt(1), extra);
    button->removeItem(extra);
    EXPECT_EQ(box->count(), 1);
    // removeItem() only takes the widget out of the box, so the test still has to delete it.
    delete extra;
}

// The window of a description, shown offscreen.
class ButtonWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    void SetUp() override
    {
        KTheme::setThemeIndex(0);
        // A failed ASSERT in SetUp() makes googletest skip the test body, so the tests use the
        // window and its parts without checking them again.
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("window.xml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(<?xml version="1.0" encoding="utf-8"?>
<uitree>
  <KWindow objectName="main" size="300,60">
    <KSpacer layout="HBox" themePolicy="HasTheme">
      <KPushButton objectName="btnRecord" text="Record" textColor="200,0,0" fixSize="90,30"/>
      <KPushButton objectName="btnStop" text="Stop" textColor="200,0,0" fixSize="90,30"/>
      <KLabel objectName="frameCount" text="12345" textColor="0,120,0" fontSize="16" fixSize="100,30"/>
    </KSpacer>
  </KWindow>
</uitree>
)");
        // Flushes the description to disk before the loader opens the same path.
        file.close();
        window.reset(KXmlUI::windowFromFile(path));
        ASSERT_TRUE(window);
        window->show();
        // Lets the pending show and layout events run, so the items have their final rectangles
        // before pixels are read.
        QCoreApplication::processEvents();
        record = window->findChild<KPushButton *>(QStringLiteral("btnRecord"));
        stop = window->findChild<KPushButton *>(QStringLiteral("btnStop"));
        label = window->findChild<KLabel *>(QStringLiteral("frameCount"));
        ASSERT_TRUE(record && stop && label);
    }
    void TearDown() override { KTheme::setThemeIndex(0); }

    // Pixels of the grab inside an item's scene rectangle.
    static QRect sceneRectOf(QGraphicsWidget *item)
    {
        // The result is used directly as pixel coordinates in the grab, so the window has to show
        // its scene unscaled and from the origin.
        return item->mapRectToScene(item->rect()).toRect();
    }
    // Adds up the differences of the three channels and counts a pixel if the sum is below the
    // tolerance. Against (200, 0, 0) with tolerance 30, (190, 10, 5) differs by 25 and counts; a
    // sum of exactly 30 does not. This allows for softened glyph edges.
    int countNear(const QImage &image, QRect area, QColor colour, int tolerance = 60)
    {
        int n = 0;
        // QRect's bottom() and right() are the last row and column inside it, hence <= in both
        // loops.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green())
                        + qAbs(c.blue() - colour.blue())
                    < tolerance)
                    ++n;
            }
        }
        return n;
    }
    // Tints with the theme in force at the time of the call, so call it after setThemeIndex() when
    // the new look is expected.
    static QImage themed(const QString &path)
    {
        return KTheme::convertToThemeImage(QImage(path).convertToFormat(QImage::Format_ARGB32));
    }
    QImage grab() { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QTemporaryDir dir;
    // Owns the whole item tree; the three pointers below are borrowed from it. Declared after dir,
    // it is destroyed before the folder is removed.
    std::unique_ptr<KWindow> window;
    KPushButton *record = nullptr;
    KPushButton *stop = nullptr;
    KLabel *label = nullptr;
};

TEST_F(ButtonWindowTest, GrabShowsEachButtonsFrameImageAndText)
{
    // The description's box follows the theme, so images and colours are tinted.
    const QImage normal = themed(QStringLiteral(":/image/theme/pushbutton_normal.png"));
    const QColor red = KTheme::convertToThemeColor(QColor(200, 0, 0));
    const QImage shot = grab();
    for (KPushButton *button : { record, stop }) {
        const QRect area = sceneRectOf(button);
        EXPECT_EQ(area.size(), QSize(90, 30));
        // The left edge column of the grid is the image's column 1, stretched down.
        EXPECT_EQ(shot.pixelColor(area.left() + 1, area.center().y()), normal.pixelColor(1, 5))
            << button->objectName().toStdString();
        // Centred text: its colour inside the button, none near the left edge.
        EXPECT_GT(countNear(shot, area, red, 30), 10);
        // Taking 70 off the right leaves the first 20 of the 90 pixels, which centred text does
        // not reach.
        EXPECT_EQ(countNear(shot, area.adjusted(0, 0, -70, 0), red, 30), 0);
    }
    EXPECT_GT(
        countNear(shot, sceneRectOf(label), KTheme::convertToThemeColor(QColor(0, 120, 0)), 30),
        10);

    stop->setEnabled(false);
    // Samples the same column and the same image pixel (1, 5) as before, so only the choice of
    // frame image can change the result.
    const QImage disabledShot = grab();
    const QImage disabled = themed(QStringLiteral(":/image/theme/pushbutton_disable.png"));
    const QRect area = sceneRectOf(stop);
    EXPECT_EQ(
        disabledShot.pixelColor(area.left() + 1, area.center().y()), disabled.pixelColor(1, 5));
}

TEST_F(ButtonWindowTest, ThemeChangeRetintsFramesAndLabelColours)
{
    const QImage before = grab();
    KTheme::setThemeIndex(4);
    // Delivers the theme change to the window before the second grab.
    QCoreApplication::processEvents();
    const QImage after = grab();

    const QRect area = sceneRectOf(record);
    const QPoint edge(area.left() + 1, area.center().y());
    const QImage tinted = themed(QStringLiteral(":/image/theme/pushbutton_normal.png"));
    EXPECT_EQ(after.pixelColor(edge), tinted.pixelColor(1, 5));
    // The match above would also hold if the tint had no effect; this check rules that out.
    EXPECT_NE(after.pixelColor(edge), before.pixelColor(edge));

    const QColor labelColour = KTheme::convertToThemeColor(QColor(0, 120, 0));
    // If both colours were equal, the two counts below would contradict each other, so the test
    // stops here instead.
    ASSERT_NE(labelColour, QColor(0, 120, 0));
    EXPECT_GT(countNear(after, sceneRectOf(label), labelColour, 30), 10);
    EXPECT_EQ(countNear(after, sceneRectOf(label), QColor(0, 120, 0), 30), 0);
}

} // namespace
