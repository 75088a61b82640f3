/*
 * Checks the behaviour of KWidget and, briefly, KSpacer: defaults, size rules, the layout kinds,
 * anchors, theme inheritance, background, graying, flags and teardown. The layout tests build a
 * small tree with parentWith() and childOf(), have it placed at once with settle() where needed,
 * and compare positions. Items put under the fixture's scene are deleted with it, while
 * removeItem() hands a child back to the test. The last test uses a widget with a derived private
 * part to show that no slot reaches that part once destruction has begun.
 */
#include "base_app.h"

#include "kspacer.h"
#include "ktheme.h"
#include "kwidget.h"
#include "kwidget_p.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QGraphicsAnchorLayout>
#include <QtWidgets/QGraphicsLinearLayout>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <QtCore/QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens the protected parts a test looks at.
class ProbeWidget : public KWidget {
public:
    using KWidget::hasTheme;
    using KWidget::KWidget;
    int paletteChanges = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            ++paletteChanges;
        KWidget::changeEvent(event);
    }
};

class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { baseTestApplication(); }

    // A parent of fixed size with the layout kind, and children of fixed sizes in it.
    KWidget *parentWith(KWidget::LayoutType kind, QSizeF size = QSizeF(100, 100))
    {
        KWidget *parent = new KWidget;
        scene.addItem(parent);
        parent->setLayoutType(kind);
        parent->setFixSize(size);
        parent->setGeometry(QRectF(QPointF(0, 0), size));
        return parent;
    }
    KWidget *childOf(KWidget *parent, QSizeF size)
    {
        KWidget *child = new KWidget;
        child->setFixSize(size);
        child->resize(size);
        parent->addItem(child);
        return child;
    }
    static void settle(KWidget *parent)
    {
        // Qt normally postpones layout work to a posted event, and these tests run no event loop,
        // so the layout is activated and given the parent's rectangle directly.
        parent->activateLayout();
        if (parent->layout())
            parent->layout()->setGeometry(parent->rect());
    }

    QGraphicsScene scene;
};

TEST_F(WidgetTest, StartsWithoutLayoutMouseOrHoverAndWillingToGrow)
{
    KWidget widget;
    // Three times the virtual screen, as both preferred and maximum size: with a screen of
    // 1920x1080 that is 5760x3240.
    const QSizeF huge = QSizeF(KTheme::virtualScreenSize()) * 3.0;
    EXPECT_EQ(widget.layout(), nullptr);
    EXPECT_EQ(widget.layoutType(), KWidget::None);
    EXPECT_EQ(widget.preferredSize(), huge);
    EXPECT_EQ(widget.maximumSize(), huge);
    EXPECT_EQ(widget.dragPolicy(), KWidget::AskParent);
    EXPECT_EQ(widget.themePolicy(), KWidget::ThemeWithParent);
    EXPECT_EQ(widget.acceptedMouseButtons(), Qt::NoButton);
    EXPECT_FALSE(widget.acceptHoverEvents());
    EXPECT_EQ(widget.focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(widget.view(), nullptr);
    EXPECT_EQ(widget.viewport(), nullptr);
    EXPECT_TRUE(widget.rectToView().isNull());
    EXPECT_TRUE(widget.rectToScreen().isNull());
    EXPECT_FALSE(widget.isUnderMouseEx());
}

TEST_F(WidgetTest, AcceptingTheLeftButtonEndsAskingTheParent)
{
    KWidget asking;
    // Only the left button matters here: accepting the right one leaves AskParent, accepting the
    // left turns it into Nothing.
    asking.setAcceptedMouseButtons(Qt::RightButton);
    EXPECT_EQ(asking.dragPolicy(), KWidget::AskParent);
    asking.setAcceptedMouseButtons(Qt::LeftButton);
    EXPECT_EQ(asking.dragPolicy(), KWidget::Nothing);
    EXPECT_EQ(asking.acceptedMouseButtons(), Qt::LeftButton);

    KWidget moving;
    // A policy of WindowMove, set beforehand, survives accepting the left button, and hitTest()
    // reports it.
    moving.setDragPolicy(KWidget::WindowMove);
    moving.setAcceptedMouseButtons(Qt::LeftButton);
    EXPECT_EQ(moving.dragPolicy(), KWidget::WindowMove);
    EXPECT_EQ(moving.hitTest(QPointF(3, 3)), KWidget::WindowMove);
}

TEST_F(WidgetTest, SizeRules)
{
    KWidget widget;
    widget.setFixWidth(40);
    EXPECT_EQ(widget.minimumWidth(), 40);
    EXPECT_EQ(widget.maximumWidth(), 40);
    EXPECT_EQ(widget.fixWidth(), 40);
    EXPECT_FALSE(widget.widthToChild());

    // Whatever the value, the width hints are cleared.
    widget.setWidthToChild(false);
    // The answer depends on the size hints, not on the value passed in: false while the width was
    // fixed at 40, true once that is cleared.
    EXPECT_TRUE(widget.widthToChild());
    EXPECT_TRUE(widget.sizeToChild());

    widget.setFixSize(30, 20);
    EXPECT_EQ(widget.fixSize(), QSizeF(30, 20));
    EXPECT_FALSE(widget.sizeToChild());
    widget.setSizeToChild(false);
    EXPECT_EQ(widget.minimumSize(), QSizeF(30, 20));
    EXPECT_EQ(widget.preferredSize(), QSizeF(KTheme::virtualScreenSize()) * 3.0);

    // Sized by its children: a vertical box of 30x10 and 50x15 needs 50x25.
    KWidget *box = parentWith(KWidget::VBox);
    childOf(box, QSizeF(30, 10));
    childOf(box, QSizeF(50, 15));
    // Widths take the larger, max(30, 50), and heights add up, 10 + 15, with no margins or spacing
    // set. The 100x100 fixed by parentWith() does not limit the result, and afterwards the box
    // counts as sized by its children.
    EXPECT_EQ(box->calcIdealSize(), QSizeF(50, 25));
    EXPECT_TRUE(box->sizeToChild());
}

TEST_F(WidgetTest, BoxLayoutsStackTheirChildren)
{
    KWidget *vbox = parentWith(KWidget::VBox);
    KWidget *a = childOf(vbox, QSizeF(30, 10));
    KWidget *b = childOf(vbox, QSizeF(30, 20));
    // QMargins takes left, top, right, bottom, so the first child starts at y 4. It is 10 high and
    // a gap of 3 follows, which puts the second at 17.
    vbox->setMargins(QMargins(5, 4, 0, 0));
    vbox->setSpacing(3);
    settle(vbox);
    EXPECT_EQ(vbox->margins(), QMargins(5, 4, 0, 0));
    EXPECT_EQ(vbox->spacing(), 3);
    EXPECT_EQ(a->pos().y(), 4);
    EXPECT_EQ(b->pos().y(), 4 + 10 + 3);
    EXPECT_EQ(a->pos().x(), b->pos().x());
    EXPECT_TRUE(a->bylayout());

    KWidget *hbox = parentWith(KWidget::HBox);
    KWidget *c = childOf(hbox, QSizeF(30, 10));
    KWidget *d = childOf(hbox, QSizeF(25, 10));
    KWidget *first = new KWidget;
    first->setFixSize(10, 10);
    hbox->insertItem(first, 0);
    // The item spacing applies after c only. With no gap before c, first takes 0 to 10, c takes 10
    // to 40, and d starts at 47.
    c->setItemSpacing(7);
    EXPECT_EQ(c->itemSpacing(), 7);
    settle(hbox);
    EXPECT_EQ(first->pos().x(), 0);
    EXPECT_EQ(c->pos().x(), 10);
    EXPECT_EQ(d->pos().x(), 10 + 30 + 7);

    c->setAlignment(Qt::AlignBottom);
    EXPECT_EQ(c->alignment(), Qt::AlignBottom);

    // Out of the layout, the child keeps its parent and stops taking part.
    c->setByLayout(false);
    EXPECT_FALSE(c->bylayout());
    EXPECT_EQ(c->parentItem(), hbox);
    // With the child out of the layout, the getters return fallbacks, 0 and Qt::AlignRight, and
    // not the 7 and Qt::AlignBottom set before.
    EXPECT_EQ(c->itemSpacing(), 0);
    EXPECT_EQ(c->alignment(), Qt::AlignRight);
    // removeItem() clears both the parent item and the QObject parent, so the box no longer
    // deletes d and the test does it.
    hbox->removeItem(d);
    EXPECT_EQ(d->parentItem(), nullptr);
    EXPECT_EQ(d->parent(), nullptr);
    delete d;
}

TEST_F(WidgetTest, FlowLayoutWrapsAndNoneOnlyParents)
{
    // As a description builds them: each child joins first, then takes its size, and every
    // change of a child's size hints places the flow anew.
    KWidget *flow = parentWith(KWidget::Flow);
    // Gives the flow its width of 100 before children arrive. The checks below come without
    // another settle(), so the positions result from the flow placing itself when a size hint
    // changes.
    settle(flow);
    KWidget *a = childOf(flow, QSizeF(40, 20));
    KWidget *b = childOf(flow, QSizeF(40, 20));
    KWidget *c = new KWidget;
    flow->addItem(c);
    c->resize(40, 20);
    c->setFixSize(40, 20);
    EXPECT_EQ(a->pos(), QPointF(0, 0));
    EXPECT_EQ(b->pos(), QPointF(40, 0));
    // a and b fill 0 to 80; c would end at 120, beyond the 100 available, so it starts a new row
    // at y 20.
    EXPECT_EQ(c->pos(), QPointF(0, 20));
    EXPECT_EQ(flow->spacing(), 0); // flow spacing is not a box spacing

    KWidget *none = parentWith(KWidget::None);
    // A new widget also reports None but has no layout object; setting None explicitly creates
    // one. addItem() then only sets the parent and leaves the layout empty.
    ASSERT_NE(none->layout(), nullptr); // a flow layout, set explicitly
    KWidget *child = childOf(none, QSizeF(10, 10));
    EXPECT_EQ(child->parentItem(), none);
    EXPECT_EQ(none->layout()->count(), 0);
    EXPECT_FALSE(child->bylayout());
}

TEST_F(WidgetTest, AnchorsTieTheEdgesToTheParent)
{
    KWidget *parent = parentWith(KWidget::Anchor, QSizeF(200, 100));
    KWidget *child = new KWidget;
    child->setMinimumSize(0, 0);
    parent->addItem(child);
    EXPECT_EQ(parent->layout()->count(), 0); // anchors place it, not addItem

    child->setAnchor(QStringLiteral("Left:10|Top:5|Right:10|Bottom:5"));
    settle(parent);
    // The offsets are taken off both sides: width 200 - 10 - 10 = 180, height 100 - 5 - 5 = 90.
    EXPECT_EQ(child->geometry(), QRectF(10, 5, 180, 90));
    EXPECT_EQ(child->anchor(), QString());

    // A second anchor text replaces the first.
    child->setAnchor(QStringLiteral("Left:20|Top:0|Right:30|Bottom:50"));
    settle(parent);
    EXPECT_EQ(child->geometry(), QRectF(20, 0, 150, 50));

    // An unknown key counts as Left.
    child->setAnchor(QStringLiteral("Nowhere:10|Top:5|Right:10|Bottom:5"));
    settle(parent);
    EXPECT_EQ(child->geometry(), QRectF(10, 5, 180, 90));

    // Missing edges count as Left with offset 0: the right edge is tied to the parent's left
    // edge, and the bottom anchor (a vertical edge to a horizontal one) is not made.
    KWidget *partial = new KWidget;
    partial->setMinimumSize(0, 0);
    // Supplies the height of 30, as no bottom anchor does. The width is 0 because the left and
    // right edges both sit on the parent's left edge.
    partial->setPreferredSize(0, 30);
    parent->addItem(partial);
    partial->setAnchor(QStringLiteral("Left:0|Top:7"));
    settle(parent);
    EXPECT_EQ(partial->geometry(), QRectF(0, 7, 0, 30));

    // Without an anchor layout in the parent nothing happens.
    KWidget *boxParent = parentWith(KWidget::VBox);
    KWidget *boxChild = childOf(boxParent, QSizeF(10, 10));
    boxChild->setAnchor(QStringLiteral("Left:10|Top:5|Right:10|Bottom:5"));
    EXPECT_TRUE(boxChild->bylayout());
}

TEST_F(WidgetTest, ThemeAnswerFollowsReparenting)
{
    KWidget *themed = new KWidget;
    themed->setThemePolicy(KWidget::HasTheme);
    KWidget *plain = new KWidget;
    plain->setThemePolicy(KWidget::NoTheme);
    KWidget *middle = new KWidget; // ThemeWithParent, passes the question on
    scene.addItem(themed);
    scene.addItem(plain);
    middle->setParentItem(themed);
    ProbeWidget *probe = new ProbeWidget;
    probe->setParentItem(middle);

    // From here on probe itself is not moved: the moves happen to middle, one level up, and the
    // first policy change to themed, two levels up. The answer of probe has to follow all of them.
    EXPECT_TRUE(probe->hasTheme());
    middle->setParentItem(plain);
    EXPECT_FALSE(probe->hasTheme());
    middle->setParentItem(nullptr);
    EXPECT_FALSE(probe->hasTheme()); // no ancestor decides
    middle->setParentItem(themed);
    EXPECT_TRUE(probe->hasTheme());
    themed->setThemePolicy(KWidget::NoTheme);
    EXPECT_FALSE(probe->hasTheme());
    probe->setThemePolicy(KWidget::HasTheme);
    EXPECT_TRUE(probe->hasTheme());
    delete middle;
}

TEST_F(WidgetTest, BackgroundFollowsTheThemeWhenTheWidgetDoes)
{
    ProbeWidget widget;
    const QColor gray(0x80, 0x80, 0x80);
    widget.setBackgroundColor(gray);
    EXPECT_TRUE(widget.autoFillBackground());
    EXPECT_EQ(widget.backgroundColor(), gray); // follows no theme: as set
    const int changes = widget.paletteChanges;
    widget.setBackgroundColor(gray);
    EXPECT_EQ(widget.paletteChanges, changes);

    widget.setThemePolicy(KWidget::HasTheme);
    widget.changeTheme();
    EXPECT_EQ(widget.backgroundColor(), KTheme::convertToThemeColor(gray));
    EXPECT_EQ(widget.backgroundStyle(), Qt::SolidPattern);

    KWidget gradientWidget;
    gradientWidget.setBackgroundGradient(
        QtGradient { QGradient::LinearGradient, 0, 0, 1, 1, { { 0, Qt::red }, { 1, Qt::blue } } });
    EXPECT_EQ(gradientWidget.backgroundBrush().style(), Qt::LinearGradientPattern);
    // The getter gives NoGradient even while the brush is a linear gradient; backgroundBrush() is
    // the way to read it.
    EXPECT_EQ(gradientWidget.backgroundGradient().type, QGradient::NoGradient);
    gradientWidget.unsetBackgroundBrush();
    EXPECT_FALSE(gradientWidget.autoFillBackground());
    EXPECT_EQ(gradientWidget.backgroundStyle(), Qt::NoBrush);
}

// Draws the given scene area at a scale of 1 into an image and returns its middle pixel. The image
// starts white, so an area where nothing is drawn reads as white.
QColor centreOf(QGraphicsScene &scene, const QRectF &area)
{
    QImage image(area.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    painter.end();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST_F(WidgetTest, DisabledWidgetTurnsGray)
{
    KWidget *widget = new KWidget;
    scene.addItem(widget);
    widget->setGeometry(QRectF(0, 0, 40, 40));
    widget->setBackgroundColor(QColor(255, 0, 0));
    widget->setGrayToDisable(true);
    EXPECT_TRUE(widget->grayToDisable());
    EXPECT_EQ(centreOf(scene, widget->geometry()), QColor(255, 0, 0));

    widget->setEnabled(false);
    const QColor disabled = centreOf(scene, widget->geometry());
    EXPECT_LT(disabled.hsvSaturation(), 30) << disabled.name().toStdString();

    widget->setEnabled(true);
    EXPECT_EQ(centreOf(scene, widget->geometry()), QColor(255, 0, 0));

    // Off and on again installs a fresh effect that grays at once.
    widget->setGrayToDisable(false);
    EXPECT_FALSE(widget->grayToDisable());
    EXPECT_EQ(widget->graphicsEffect(), nullptr);
    widget->setEnabled(false);
    EXPECT_EQ(centreOf(scene, widget->geometry()), QColor(255, 0, 0));
    // The widget is already disabled here, so no change of state comes to trigger the graying;
    // switching it on has to be enough.
    widget->setGrayToDisable(true);
    EXPECT_LT(centreOf(scene, widget->geometry()).hsvSaturation(), 30);
}

TEST_F(WidgetTest, FlagsRotationsAndWriteOnlyProperties)
{
    KWidget widget;
    widget.setWidgetFlags(KWidget::Moveable | KWidget::ScenePosition);
    EXPECT_TRUE(widget.flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_TRUE(widget.flags() & QGraphicsItem::ItemSendsScenePositionChanges);
    EXPECT_EQ(widget.widgetFlags(), KWidget::Moveable | KWidget::ScenePosition);
    // This flag is not among those that setWidgetFlags() manages; Default clears Moveable and
    // ScenePosition and must leave it alone.
    widget.setFlag(QGraphicsItem::ItemIsFocusable, true);
    widget.setWidgetFlags(KWidget::Default);
    EXPECT_TRUE(widget.flags() & QGraphicsItem::ItemIsFocusable); // other flags stay
    EXPECT_EQ(widget.widgetFlags(), KWidget::Default);

    widget.enableContent(false);
    EXPECT_FALSE(widget.hasContent());
    widget.setItemPanel(true);
    EXPECT_TRUE(widget.itemPanel());
    EXPECT_TRUE(widget.acceptHoverEvents());

    // Each call adds to the current transform, so twice 10 gives 20 degrees, and the x rotation is
    // then applied on top. The angle getters stay at 0.
    widget.setzRotateAngle(10);
    widget.setzRotateAngle(10);
    EXPECT_TRUE(qFuzzyCompare(widget.transform(), QTransform().rotate(20)));
    widget.setxRotateAngle(10);
    EXPECT_TRUE(qFuzzyCompare(widget.transform(), QTransform().rotate(20).rotate(10, Qt::XAxis)));
    EXPECT_EQ(widget.xRotateAngle(), 0);
    EXPECT_EQ(widget.zRotateAngle(), 0);

    widget.setProperty("anchor", QStringLiteral("Left:1"));
    widget.setProperty("skinName", QStringLiteral("any"));
    widget.setProperty("xmlPath", QString());
    EXPECT_EQ(widget.property("anchor").toString(), QString());
    EXPECT_EQ(widget.property("skinName").toString(), QString());
    EXPECT_EQ(widget.property("xmlPath").toString(), QString());

    widget.setToolTip(QStringLiteral("tip"));
    EXPECT_EQ(widget.toolTip(), QStringLiteral("tip"));
    EXPECT_EQ(widget.QGraphicsItem::toolTip(), QString()); // the widget does not show it
}

TEST_F(WidgetTest, ScenePositionSignalAndVisibilityHooks)
{
    KWidget *widget = new KWidget;
    scene.addItem(widget);
    QSignalSpy moved(widget, &KWidget::scenePosition);
    // Without the ScenePosition flag a move is silent. With it, one setPos() gives one signal with
    // the scene position, which equals pos() for an item without a parent.
    widget->setPos(5, 5);
    EXPECT_EQ(moved.count(), 0);
    widget->setWidgetFlags(KWidget::ScenePosition);
    widget->setPos(7, 9);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toPointF(), QPointF(7, 9));
}

TEST_F(WidgetTest, SpacerPassesMouseEventsOn)
{
    KSpacer *spacer = new KSpacer;
    scene.addItem(spacer);
    EXPECT_FALSE(spacer->hasContent());
    EXPECT_FALSE(spacer->acceptClick());
    spacer->setAcceptClick(true);
    EXPECT_EQ(spacer->acceptedMouseButtons(), Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(spacer->dragPolicy(), KWidget::Nothing);
    spacer->setAcceptHover(true);
    EXPECT_TRUE(spacer->acceptHover());

    QSignalSpy events(spacer, &KSpacer::mouseEvent);
    for (QEvent::Type type : { QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseMove,
             QEvent::GraphicsSceneMouseRelease, QEvent::GraphicsSceneMouseDoubleClick }) {
        QGraphicsSceneMouseEvent event(type);
        event.setButton(Qt::LeftButton);
        // Sent straight to the spacer, past the scene's own choice of a receiver; each of the four
        // types comes out as one mouseEvent signal.
        scene.sendEvent(spacer, &event);
    }
    EXPECT_EQ(events.count(), 4);
}

// A widget whose private part has state of its own that a slot reads.
class CountingWidgetPrivate : public KWidgetPrivate {
public:
    QList<int> seen;
};

class CountingWidget : public KWidget {
    Q_OBJECT
public:
    // Hands the derived private part to the base, so kd_ptr points to it; the cast in note()
    // depends on this.
    explicit CountingWidget(QGraphicsItem *parent = nullptr)
        : KWidget(*new CountingWidgetPrivate, parent)
    {
    }
    // Runs before the base destructors, which destroy the children, so the count is up before the
    // first child goes.
    ~CountingWidget() override { ++destroying; }
    // Calls of note() that came once destruction had begun, when the private part is
    // going or gone.
    static int lateNotes;
    static int destroying;
public Q_SLOTS:
    void note()
    {
        // A late call is only counted and returns before the private part is touched, so the test
        // can report it and does not read freed memory.
        if (destroying > 0 || !kd_ptr) {
            ++lateNotes;
            return;
        }
        static_cast<CountingWidgetPrivate *>(kd_ptr)->seen.append(1);
    }
};

int CountingWidget::lateNotes = 0;
int CountingWidget::destroying = 0;

TEST_F(WidgetTest, ChildrenGoingAwayNeverReachAFreedPrivatePart)
{
    // Each child tells its parent when it is destroyed; the parent's private part is gone by
    // then, so the parent must no longer listen.
    CountingWidget::lateNotes = 0;
    CountingWidget::destroying = 0;
    CountingWidget *parent = new CountingWidget;
    QList<QPointer<KWidget>> children;
    for (int i = 0; i < 3; ++i) {
        KWidget *child = new KWidget;
        parent->addItem(child);
        // Qt by itself drops the connections to a receiver only in ~QObject, the last of these
        // destructors to run, when the child items are already gone. Until then this slot could
        // still be called, unless the widget cuts the connection earlier.
        QObject::connect(child, &QObject::destroyed, parent, &CountingWidget::note);
        KWidget *grandChild = new KWidget;
        child->addItem(grandChild);
        QObject::connect(grandChild, &QObject::destroyed, parent, &CountingWidget::note);
        QObject::connect(grandChild, &KWidget::enabledChanged, parent, &CountingWidget::note);
        children << child << grandChild;
    }
    KWidget *graphicsOnly = new KWidget;
    parent->addGraphicsItem(graphicsOnly);
    QObject::connect(graphicsOnly, &QObject::destroyed, parent, &CountingWidget::note);
    children << graphicsOnly;
    parent->setGrayToDisable(true);
    delete parent;
    EXPECT_EQ(CountingWidget::lateNotes, 0);
    // Makes the zero above meaningful: the children really were destroyed, so their signals did
    // not merely fail to come.
    for (const QPointer<KWidget> &child : children)
        EXPECT_TRUE(child.isNull()); // they all went with their parent
}

} // namespace

#include "base_widget_test.moc"
