/*
 * Drives a button toolbar through hiding, showing and connecting its buttons, and checks the
 * widths, gaps and signal counts that result. The fixture's load() builds one shared XML row,
 * looks up the bar and its three buttons and lets the layout settle; the last two tests build
 * their bars by hand. Showing a button again relies on the width and spacing the bar has recorded
 * for it, and settle() must run before geometry is read.
 */
#include "items_support.h"

#include "kpushbutton.h"
#include "ktoolbar.h"
#include "kwindow.h"
#include "kxmlui.h"

#include <QtWidgets/QGraphicsLinearLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the slots that connectSignalToSlot finds by name.
class Receiver : public QObject {
    Q_OBJECT
public:
    int button0 = 0;
    int button2 = 0;
public Q_SLOTS:
    void on_button0_triggered() { ++button0; }
    void on_button2_triggered() { ++button2; }
};

// The button row of a message box: three buttons of width 60, the first two with spacing 10,
// centred between two flexible boxes.
const char *const messageBoxRow = R"(<?xml version="1.0"?>
<uitree>
  <KWindow size="400,60">
    <KSpacer layout="HBox" fixHeight="25">
      <KSpacer/>
      <KToolBar objectName="buttonToolbar" layout="HBox" sizeToChild="true">
        <KPushButton objectName="button0" text="OK" fixWidth="60" itemSpacing="10"/>
        <KPushButton objectName="button1" text="Cancel" fixWidth="60" itemSpacing="10"/>
        <KPushButton objectName="button2" text="Abort" fixWidth="60" %1/>
      </KToolBar>
      <KSpacer/>
    </KSpacer>
  </KWindow>
</uitree>)";

class ToolBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    void load(const char *button2Attributes = "")
    {
        // The attribute text takes the place of %1 inside button2's tag, so it must be well-formed
        // XML attributes; the empty default leaves the tag as it stands.
        const QByteArray xml
            = QString::fromUtf8(messageBoxRow).arg(QString::fromUtf8(button2Attributes)).toUtf8();
        window.reset(KXmlUI::windowFromMemory(xml));
        ASSERT_TRUE(window);
        bar = window->findChild<KToolBar *>(QStringLiteral("buttonToolbar"));
        ASSERT_TRUE(bar);
        for (int i = 0; i < 3; ++i) {
            button[i] = bar->findChild<KPushButton *>(QStringLiteral("button%1").arg(i));
            ASSERT_TRUE(button[i]);
        }
        window->show();
        settle();
    }
    void settle()
    {
        // The first pass delivers events already posted, activateLayout() then applies pending
        // layout work at once, and the second pass delivers what that work posted.
        QCoreApplication::processEvents();
        window->rootWidget()->activateLayout();
        QCoreApplication::processEvents();
    }
    qreal barWidth() { return bar->effectiveSizeHint(Qt::PreferredSize).width(); }
    // Gap between the right edge of one button and the left edge of the next.
    qreal gapAfter(int i) { return button[i + 1]->x() - (button[i]->x() + button[i]->width()); }

    // Owns the whole tree; bar and button[] below point into it and dangle once the window is
    // replaced or reset.
    std::unique_ptr<KWindow> window;
    KToolBar *bar = nullptr;
    KPushButton *button[3] = {};
};

TEST_F(ToolBarTest, HidingButton2CollapsesItsPlaceAndShowingRestoresIt)
{
    load();
    // Three widths of 60 and two gaps of 10: 60 + 10 + 60 + 10 + 60 = 200.
    EXPECT_EQ(barWidth(), 200);
    const QPointF centreBefore = bar->mapToScene(bar->rect().center());

    bar->hideButton(QStringLiteral("button2"));
    settle();
    EXPECT_FALSE(button[2]->isVisible());
    EXPECT_EQ(button[2]->fixWidth(), 0);
    EXPECT_EQ(button[1]->itemSpacing(), 0); // no gap stays at the right end
    // 60 + 10 + 60: both button2's width and the spacing button1 had towards it are gone.
    EXPECT_EQ(barWidth(), 130);
    EXPECT_EQ(bar->size().width(), 130);
    EXPECT_EQ(gapAfter(0), 10);
    // Still centred in its row.
    EXPECT_NEAR(bar->mapToScene(bar->rect().center()).x(), centreBefore.x(), 1);

    bar->showButton(QStringLiteral("button2"));
    settle();
    EXPECT_TRUE(button[2]->isVisible());
    EXPECT_EQ(button[2]->fixWidth(), 60);
    EXPECT_EQ(button[1]->itemSpacing(), 10);
    EXPECT_EQ(barWidth(), 200);
    EXPECT_EQ(gapAfter(0), 10);
    EXPECT_EQ(gapAfter(1), 10);

    // Hiding the middle button keeps the gap after the first.
    bar->hideButton(QStringLiteral("button1"));
    settle();
    EXPECT_EQ(barWidth(), 130);
    // gapAfter() compares neighbours by index, so the gap that now spans the hidden button1 is
    // measured directly from button0 to button2.
    EXPECT_EQ(button[2]->x() - (button[0]->x() + button[0]->width()), 10);
}

TEST_F(ToolBarTest, RepeatedAndUnknownRequestsChangeNothing)
{
    load();
    bar->hideButton(QStringLiteral("button2"));
    // The second hide meets a width that is already 0, and button0 is shown without having been
    // hidden; neither may alter the 60 + 10 + 60 left by the first hide.
    bar->hideButton(QStringLiteral("button2"));
    bar->showButton(QStringLiteral("button0"));
    bar->hideButton(QStringLiteral("noSuchButton"));
    bar->showButton(QStringLiteral("noSuchButton"));
    settle();
    EXPECT_EQ(barWidth(), 130);
    EXPECT_EQ(button[0]->fixWidth(), 60);

    // A widget that joined after the description was built has no place to come back to.
    auto *late = new KPushButton;
    late->setObjectName(QStringLiteral("late"));
    bar->addItem(late);
    late->setFixWidth(40);
    late->hide();
    bar->showButton(QStringLiteral("late"));
    EXPECT_FALSE(late->isVisibleTo(bar));
}

TEST_F(ToolBarTest, ButtonHiddenInTheDescriptionTakesNoRoom)
{
    load("visible=\"false\"");
    EXPECT_EQ(button[2]->fixWidth(), 0);
    EXPECT_EQ(button[2]->itemSpacing(), 0);
    // Its recorded width was the description's.
    bar->showButton(QStringLiteral("button2"));
    settle();
    EXPECT_EQ(button[2]->fixWidth(), 60);
    EXPECT_EQ(barWidth(), 200);
}

TEST_F(ToolBarTest, ConnectSignalToSlotFollowsTheNamingPattern)
{
    load();
    Receiver receiver;
    bar->connectSignalToSlot(&receiver);
    Q_EMIT button[0]->clicked();
    Q_EMIT button[1]->clicked(); // no slot for it
    Q_EMIT button[2]->clicked();
    EXPECT_EQ(receiver.button0, 1);
    EXPECT_EQ(receiver.button2, 1);

    // A real click through the window's scene.
    ScenePointer pointer(window->scene());
    const QPointF centre = button[0]->mapToScene(button[0]->rect().center());
    pointer.click(centre);
    EXPECT_EQ(receiver.button0, 2);

    // Twice connects twice; invoked by name as a description's invocation would.
    ASSERT_TRUE(
        QMetaObject::invokeMethod(bar, "connectSignalToSlot", Q_ARG(const QObject *, &receiver)));
    Q_EMIT button[0]->clicked();
    // The second call added another connection for the same slot, so one emit counts twice: 2 + 2
    // = 4.
    EXPECT_EQ(receiver.button0, 4);
}

TEST_F(ToolBarTest, DeletedButtonsLeaveNoDanglingRecord)
{
    load();
    // button[1] dangles from here on and is not touched again; the bar has to cope with a recorded
    // button that no longer exists.
    delete button[1];
    bar->hideButton(QStringLiteral("button2"));
    bar->showButton(QStringLiteral("button2"));
    Receiver receiver;
    bar->connectSignalToSlot(&receiver);
    Q_EMIT button[2]->clicked();
    settle();
    EXPECT_EQ(receiver.button2, 1);
    EXPECT_EQ(barWidth(), 130);
}

TEST_F(ToolBarTest, BarWithoutLinearLayoutRecordsNothing)
{
    QGraphicsScene scene;
    // This local hides the fixture's bar, which stays null because load() is not called; the scene
    // owns the new one.
    auto *bar = new KToolBar;
    scene.addItem(bar);
    bar->setLayoutType(KWidget::Flow);
    auto *b0 = new KPushButton;
    b0->setObjectName(QStringLiteral("button0"));
    bar->addItem(b0);
    b0->hide();
    // The button has already joined and been hidden, so a linear layout would give construct()
    // something to record; Flow is what leaves showButton() and connectSignalToSlot() without an
    // entry for it.
    bar->construct();
    bar->showButton(QStringLiteral("button0"));
    EXPECT_FALSE(b0->isVisibleTo(bar));
    Receiver receiver;
    bar->connectSignalToSlot(&receiver);
    Q_EMIT b0->clicked();
    EXPECT_EQ(receiver.button0, 0);
}

TEST_F(ToolBarTest, PaintsNothingAndKeepsTheBaseFlags)
{
    KWidget plain;
    KToolBar bar;
    EXPECT_EQ(int(bar.flags()), int(plain.flags() | QGraphicsItem::ItemHasNoContents));
}

} // namespace

#include "items_toolbar_test.moc"
