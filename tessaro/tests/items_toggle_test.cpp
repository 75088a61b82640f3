/*
 * Checks KCheckButton, KRadioButton and KButtonGroup: how a list of images becomes eight states,
 * which image shows after a click, how the parts are laid out, and which radio button of a group
 * is checked. Several tests describe their widgets in XML, which build() creates inside the
 * fixture's root box and lays out. That has to come before click(), which aims at the centre of an
 * item's current geometry. The clicks pass through the scene to the button, and a group answers
 * its members' clicked signal.
 */
#include "items_support.h"

#include "kbuttongroup.h"
#include "kcheckbutton.h"
#include "kframeitem.h"
#include "klabel.h"
#include "kradiobutton.h"
#include "kspacer.h"
#include "kxmlui.h"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QGraphicsLinearLayout>

#include <gtest/gtest.h>

namespace {

class ToggleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    void SetUp() override
    {
        // Placed at 0,0 with the size of the scene, which owns it once it is added.
        root = new KSpacer;
        root->setLayoutType(KWidget::VBox);
        scene.addItem(root);
        root->setGeometry(QRectF(0, 0, 400, 300));
    }

    // Builds a description's widgets inside the root box and lays them out.
    void build(const char *uitree)
    {
        // A failed ASSERT_TRUE leaves only this helper, not the test, so the callers check the
        // widgets they look up before using them.
        ASSERT_TRUE(KXmlUI::widgetFromMemory(QByteArray("<uitree>") + uitree + "</uitree>", root));
        root->activateLayout();
        QCoreApplication::processEvents();
    }
    template <class T> T *find(const char *name)
    {
        return root->findChild<T *>(QString::fromLatin1(name));
    }
    void click(QGraphicsWidget *item) { pointer.click(item->mapToScene(item->rect().center())); }
    static KFrameItem *frameOf(KCheckButton *button)
    {
        // The cast is unchecked: it holds only as long as frame() returns a KFrameItem.
        return static_cast<KFrameItem *>(button->frame());
    }

    QGraphicsScene scene { 0, 0, 400, 300 };
    ScenePointer pointer { &scene };
    KSpacer *root = nullptr;
};

TEST_F(ToggleTest, ImageListsOfTwoThreeAndSixEntriesExpandToEight)
{
    // Slots 0 to 3 are normal, hover, down and disabled while unchecked, 4 to 7 the same while
    // checked. Of three images, the second serves hover and down and the third all checked slots.
    // Of six, the third of each half also fills the disabled slot. The other counts listed stay as
    // given.
    const struct {
        const char *given;
        const char *expanded;
    } cases[] = {
        { "a|b", "a|a|a|a|b|b|b|b" },
        { "a|b|c", "a|b|b|a|c|c|c|c" },
        { "a|b|c|d|e|f", "a|b|c|c|d|e|f|f" },
        { "a|", "a|a|a|a||||" }, // the checked states get an empty path
        { "%2|%1", "%2|%2|%2|%2|%1|%1|%1|%1" }, // paths are not patterns
        { "a", "a" },
        { "a|b|c|d", "a|b|c|d" },
        { "a|b|c|d|e", "a|b|c|d|e" },
        { "a|b|c|d|e|f|g", "a|b|c|d|e|f|g" },
        { "a|b|c|d|e|f|g|h", "a|b|c|d|e|f|g|h" },
    };
    // One button takes the lists in turn, so nothing of the previous list may linger. The row with
    // placeholders would come out altered if the paths were filled in by chained QString::arg()
    // calls.
    KCheckButton button;
    for (const auto &c : cases) {
        button.setProperty("imagePath", QString::fromLatin1(c.given));
        EXPECT_EQ(button.imagePath(), QString::fromLatin1(c.expanded)) << c.given;
    }
}

TEST_F(ToggleTest, CheckButtonClickMovesBetweenTheImageGroups)
{
    build(R"(<KCheckButton objectName="check" text="Mute" fixSize="80,20"/>)");
    auto *check = find<KCheckButton>("check");
    ASSERT_TRUE(check);
    KFrameItem *frame = frameOf(check);
    EXPECT_EQ(frame->frameCount(), 8);
    EXPECT_EQ(frame->frameIndex(), KFrameItem::Normal);
    EXPECT_EQ(check->imageWidth(), int(frame->pixmapSize().width()));

    int indexAtPress = -1;
    // click() sends press and release together, so the down image is gone when it returns. The
    // lambda records the index while the press is being handled.
    QObject::connect(
        check, &KAbstractButton::pressed, [&](QPointF &) { indexAtPress = frame->frameIndex(); });
    pointer.move(check->mapToScene(check->rect().center()));
    EXPECT_EQ(frame->frameIndex(), KFrameItem::Hover);
    click(check);
    EXPECT_EQ(indexAtPress, KFrameItem::Down); // the old group on the press
    EXPECT_TRUE(check->checked());
    // The release shows the normal image of the new group; the scene's following hover move
    // the hover one.
    EXPECT_EQ(frame->frameIndex(), KFrameItem::CheckHover);
    click(check);
    EXPECT_EQ(indexAtPress, KFrameItem::CheckDown);
    EXPECT_FALSE(check->checked());

    // A disabled button shows its disabled image, in either group.
    check->setChecked(true);
    // Setting the state in code still works while the button is disabled, and the image has to
    // follow at once in both directions.
    check->setEnabled(false);
    EXPECT_EQ(frame->frameIndex(), KFrameItem::CheckDisable);
    check->setChecked(false);
    EXPECT_EQ(frame->frameIndex(), KFrameItem::Disable);

    // Four images: the checked states fall back to the first.
    check->setEnabled(true);
    // Four images are not expanded, so slots 4 to 7 do not exist for the checked states. The frame
    // item fetched at the start must survive the new list, as it is read again below.
    check->setImagePath(QStringLiteral(":/image/theme/checkbox_default_normal.png|"
                                       ":/image/theme/checkbox_default_hover.png|"
                                       ":/image/theme/checkbox_default_pressdown.png|"
                                       ":/image/theme/checkbox_default_disable.png"));
    check->setChecked(true);
    EXPECT_EQ(frame->frameIndex(), 0);
}

TEST_F(ToggleTest, PartsAndLayoutOfTheCheckButton)
{
    KCheckButton *button = new KCheckButton;
    scene.addItem(button);
    EXPECT_TRUE(button->flags() & QGraphicsItem::ItemHasNoContents);
    EXPECT_EQ(button->label(), nullptr);
    // Margins need the label.
    button->setTextMargins(QMargins(5, 5, 5, 5));
    EXPECT_EQ(button->textMargins(), QMargins(0, 0, 0, 0));
    button->setText(QStringLiteral("静音"));
    auto *label = qobject_cast<KLabel *>(button->label());
    ASSERT_TRUE(label);
    // The 5-pixel margins set without a label were dropped, not kept for later: the new label
    // starts with 3 on the left.
    EXPECT_EQ(button->textMargins(), QMargins(3, 0, 0, 0));
    auto *row = static_cast<QGraphicsLinearLayout *>(button->layout());
    ASSERT_EQ(row->count(), 2);
    EXPECT_EQ(row->itemAt(0), frameOf(button));
    EXPECT_EQ(button->margins(), QMargins(2, 0, 0, 0));

    // Reversed: the text before the image, and back; the flag reads what was stored.
    button->setProperty("reverse", true);
    EXPECT_TRUE(button->reverseOrder());
    EXPECT_EQ(row->itemAt(0), label);
    // Setting the same value twice must not swap the parts back.
    button->setReverseOrder(true);
    EXPECT_EQ(row->itemAt(0), label);
    button->setReverseOrder(false);
    EXPECT_FALSE(button->reverseOrder());
    EXPECT_EQ(row->itemAt(0), frameOf(button));

    // Reversed before the text exists: the label made later still comes first.
    KCheckButton early;
    early.setReverseOrder(true);
    early.setText(QStringLiteral("x"));
    auto *earlyRow = static_cast<QGraphicsLinearLayout *>(early.layout());
    EXPECT_EQ(earlyRow->itemAt(0), qobject_cast<KLabel *>(early.label()));
    EXPECT_EQ(earlyRow->itemAt(1), frameOf(&early));

    button->setVertical(true);
    EXPECT_TRUE(button->vertical());
    EXPECT_EQ(row->orientation(), Qt::Vertical);

    // autoAdjust(false) still lets the width follow the parts.
    button->setFixWidth(300);
    // The image width expected below is that of the frame's pixmap, not the 40 asked for here.
    button->setImageWidth(40);
    button->setAutoAdjust(false);
    EXPECT_TRUE(button->widthToChild());
    EXPECT_EQ(button->imageWidth(), int(frameOf(button)->pixmapSize().width()));
}

TEST_F(ToggleTest, GroupKeepsExactlyTheClickedRadioChecked)
{
    build(R"(
<KButtonGroup objectName="group" layout="VBox">
  <KRadioButton objectName="r0" text="System" fixSize="100,20" check="true"/>
  <KRadioButton objectName="r1" text="Player" fixSize="100,20" check="true"/>
  <KRadioButton objectName="r2" text="Microphone" fixSize="100,20"/>
  <KSpacer layout="HBox" fixHeight="20">
    <KRadioButton objectName="nested" text="Nested" fixSize="100,20"/>
    <KCheckButton objectName="check" text="Loop" fixSize="100,20"/>
  </KSpacer>
</KButtonGroup>)");
    auto *group = find<KButtonGroup>("group");
    ASSERT_TRUE(group);
    KRadioButton *r[3]
        = { find<KRadioButton>("r0"), find<KRadioButton>("r1"), find<KRadioButton>("r2") };
    auto *nested = find<KRadioButton>("nested");
    auto *check = find<KCheckButton>("check");
    ASSERT_TRUE(r[0] && r[1] && r[2] && nested && check);
    // Members come in document order and include the one inside the spacer. The check button is
    // left out, although a radio button is a KCheckButton too.
    EXPECT_EQ(group->buttons(), (QList<KRadioButton *> { r[0], r[1], r[2], nested }));
    // Checked by their attributes, both stay so until the first click.
    EXPECT_TRUE(r[0]->checked());
    EXPECT_TRUE(r[1]->checked());
    EXPECT_EQ(frameOf(r[0])->imagePath().split(QLatin1Char('|')).at(4),
        QStringLiteral(":/image/theme/radiobox_selected_normal.png"));

    QSignalSpy selected(group, &KButtonGroup::radioSelected);
    // Clicking the checked member leaves it checked and still sends radioSelected, so the count
    // goes 1, 2. The click on nested later makes it 3.
    for (int round = 0; round < 2; ++round) { // the second click hits the checked member
        click(r[2]);
        EXPECT_FALSE(r[0]->checked());
        EXPECT_FALSE(r[1]->checked());
        EXPECT_TRUE(r[2]->checked());
        EXPECT_FALSE(nested->checked());
        ASSERT_EQ(selected.count(), round + 1);
        EXPECT_EQ(selected.at(round).at(0).value<QObject *>(), r[2]);
    }
    click(nested);
    EXPECT_TRUE(nested->checked());
    EXPECT_FALSE(r[2]->checked());

    // The check button toggles on its own and selects nothing.
    click(check);
    EXPECT_TRUE(check->checked());
    EXPECT_TRUE(nested->checked());
    EXPECT_EQ(selected.count(), 3);
}

TEST_F(ToggleTest, MembershipAfterConstruction)
{
    build(R"(<KButtonGroup objectName="group" layout="VBox">
  <KRadioButton objectName="first" fixSize="100,20"/>
  <KSpacer objectName="box" layout="VBox">
    <KRadioButton objectName="deep" fixSize="100,20"/>
  </KSpacer>
</KButtonGroup>)");
    auto *group = find<KButtonGroup>("group");
    auto *first = find<KRadioButton>("first");
    auto *deep = find<KRadioButton>("deep");
    ASSERT_TRUE(group && first && deep);

    auto *late = new KRadioButton;
    late->setFixSize(QSizeF(100, 20));
    group->addItem(late);
    auto *lateBox = new KSpacer;
    lateBox->setLayoutType(KWidget::VBox);
    auto *inLateBox = new KRadioButton;
    lateBox->addItem(inLateBox);
    // The box already holds its radio button when it joins the group, and that button does not
    // become a member. late, added directly, does.
    group->addItem(lateBox);
    EXPECT_EQ(group->buttons(), (QList<KRadioButton *> { first, deep, late }));

    // Taken out of the layout, still a member.
    group->removeItem(first);
    first->setParentItem(group);
    EXPECT_TRUE(group->buttons().contains(first));
    // Reparented away: no longer a member.
    late->setParent(nullptr);
    EXPECT_FALSE(group->buttons().contains(late));
    // The group is its parent again, but that alone does not restore membership: the list checked
    // below holds only first.
    late->setParent(group);

    // A member below a container dies without telling the group: it leaves no dangling entry.
    delete find<KSpacer>("box");
    EXPECT_EQ(group->buttons(), (QList<KRadioButton *> { first }));
    root->activateLayout();
    // Starting unchecked and sending the signal by hand, without a click, shows that the group
    // itself checks the sender. It also makes the group act on its members after one of them was
    // deleted.
    first->setChecked(false);
    Q_EMIT first->clicked();
    EXPECT_TRUE(first->checked());
}

TEST_F(ToggleTest, RadioButtonAloneTogglesLikeACheckBox)
{
    auto *radio = new KRadioButton;
    scene.addItem(radio);
    // No layout places this button, so it gets its geometry here. Added to the scene after root,
    // it lies above root and receives the click.
    radio->setGeometry(QRectF(300, 250, 60, 20));
    radio->setChecked(true);
    click(radio);
    // Inside a group the same click would have left it checked.
    EXPECT_FALSE(radio->checked());
}

} // namespace
