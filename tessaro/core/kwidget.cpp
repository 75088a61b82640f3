/*
 * Implements the base widget for graphics scenes: it manages a layout chosen by kind, records
 * explicit size limits, paints a background that can follow the theme, and maps its rectangle to
 * view and screen. Its state sits in a private object that the widget owns and deletes. Two parent
 * chains matter: layout questions about the parent follow the QObject parent, while theme answers
 * and layout invalidation follow the graphics item tree. A layout has to be set before children
 * can be placed in it. Background changes are stored first, converted if a theme applies, and then
 * written to the palette.
 */
#include "kwidget.h"
#include "kwidget_p.h"

#include "ktheme.h"
#include "kutility.h"
#include "kxmlui.h"
#include "qgraphicsflowlayout.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaEnum>
#include <QtWidgets/QGraphicsAnchorLayout>
#include <QtWidgets/QGraphicsEffect>
#include <QtWidgets/QGraphicsLinearLayout>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>

namespace {

// The isWidget() test is what makes the static cast valid. Widgets of another class come back as
// null from qobject_cast.
KWidget *asKWidget(QGraphicsItem *item)
{
    if (!item || !item->isWidget())
        return nullptr;
    return qobject_cast<KWidget *>(static_cast<QGraphicsWidget *>(item));
}

// The stored kind and the real layout are both checked, because setLayout() can install a layout
// that does not match the kind. The widget must not be null.
QGraphicsLinearLayout *linearLayoutOf(const KWidget *widget)
{
    const int kind = widget->layoutType();
    if (kind != KWidget::VBox && kind != KWidget::HBox)
        return nullptr;
    return dynamic_cast<QGraphicsLinearLayout *>(widget->layout());
}

// A null layout is accepted and gives -1, so callers can pass on a failed lookup and test only the
// index.
int indexInLayout(const QGraphicsLayout *layout, const QGraphicsLayoutItem *item)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (layout->itemAt(i) == item)
            return i;
    }
    return -1;
}

// Relies on the order of Qt::AnchorPoint, where left, horizontal centre and right come before the
// vertical edges.
bool isHorizontalEdge(int point)
{
    return point >= Qt::AnchorLeft && point <= Qt::AnchorRight;
}

} // namespace

KWidgetPrivate::~KWidgetPrivate() = default;

// Sets the starting state. It runs inside KWidget's constructor, so virtual calls made from here
// do not reach a subclass.
void KWidgetPrivate::init()
{
    Q_Q(KWidget);
    dragPolicy = KWidget::AskParent;
    themePolicy = KWidget::ThemeWithParent;
    anchored = false;
    removePostedEvents = false;
    themeAnswerValid = false;
    grayEffect = nullptr;
    layoutType = KWidget::None;
    contextMenuPolicy = Qt::NoContextMenu;
    q->setFocusPolicy(Qt::ClickFocus);
    q->setContentsMargins(0, 0, 0, 0);
    // Gives the maximum a real value, so a new widget does not start in the size-to-child state.
    q->resetSizeHint();
    q->setAcceptHoverEvents(false);
    // The base version is called by name, so the drag policy chosen above is not touched.
    q->QGraphicsItem::setAcceptedMouseButtons(Qt::NoButton);
}

KWidget::KWidget(QGraphicsItem *parent)
    : QGraphicsWidget(parent)
    , kd_ptr(new KWidgetPrivate)
{
    // The back pointer must be set before init(), which reaches the widget through it.
    kd_ptr->q_ptr = this;
    kd_ptr->init();
}

// Takes over the private object of a subclass. It must come from new, because the destructor
// deletes it.
KWidget::KWidget(KWidgetPrivate &dd, QGraphicsItem *parent)
    : QGraphicsWidget(parent)
    , kd_ptr(&dd)
{
    kd_ptr->q_ptr = this;
    kd_ptr->init();
}

KWidget::~KWidget()
{
    Q_D(KWidget);
    if (d->removePostedEvents)
        QCoreApplication::removePostedEvents(this);
    // The base destructors take the children apart after the private part is gone; no signal
    // of a child may reach a slot of ours then.
    QList<QGraphicsItem *> pending = childItems();
    // Walks the whole item tree, not only the direct children: each item taken off the list adds
    // its own children. Plain items have no signals, but objects may hang below them.
    while (!pending.isEmpty()) {
        QGraphicsItem *item = pending.takeLast();
        if (QGraphicsObject *object = item->toGraphicsObject())
            QObject::disconnect(object, nullptr, this, nullptr);
        pending += item->childItems();
    }
    // Covers children known only through QObject, such as those given to addObjectItem(), which
    // the item walk does not meet.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // This signal is the widget's own, so the loops over the children do not cut it. Its slot
    // reads the private part that is about to go.
    if (d->grayEffect)
        disconnect(this, &QGraphicsObject::enabledChanged, this, &KWidget::on_enabledChanged);
    kd_ptr = nullptr;
    delete d;
}

void KWidget::setData(const XMLNode *) { }

void KWidget::setData(const QVariant &) { }

KWidget *KWidget::layoutWidget()
{
    return this;
}

void KWidget::addItem(KWidget *item)
{
    if (!item)
        return;
    // Both parents are needed: the QObject parent is how the child finds its layout through
    // parentKWidget(), and the item parent decides where it is drawn.
    item->setParent(this);
    item->setParentItem(this);
    addLayoutItem(item);
}

// The index counts only in a vertical or horizontal box. With other layouts the child gets its
// parents but no place in the layout.
void KWidget::insertItem(KWidget *item, int index)
{
    if (!item)
        return;
    item->setParent(this);
    item->setParentItem(this);
    insertLayoutItem(item, index);
}

void KWidget::removeItem(KWidget *item)
{
    if (!item)
        return;
    // The item leaves the layout before it loses its parents. It is not deleted, and it stays in
    // its scene as a top-level item.
    removeLayoutItem(item);
    item->setParentItem(nullptr);
    item->setParent(nullptr);
}

// By default the whole widget answers alike, so the point is ignored and the stored policy is
// returned.
KWidget::DragPolicy KWidget::hitTest(const QPointF &)
{
    return dragPolicy();
}

void KWidget::construct() { }

void KWidget::doThemeChange()
{
    updateBackgroundBrush();
}

KWidget::LayoutType KWidget::layoutType() const
{
    Q_D(const KWidget);
    return LayoutType(d->layoutType);
}

void KWidget::setLayoutType(LayoutType type)
{
    Q_D(KWidget);
    // The kind must be stored before the layout is installed, because setLayout() reads it to
    // decide whether to clear the spacing.
    d->layoutType = type;
    QGraphicsLayout *layout = nullptr;
    switch (type) {
    case VBox:
        layout = new QGraphicsLinearLayout(Qt::Vertical, this);
        break;
    case HBox:
        layout = new QGraphicsLinearLayout(Qt::Horizontal, this);
        break;
    case Anchor:
        layout = new QGraphicsAnchorLayout(this);
        break;
    default:
        // None and every unknown kind get a flow layout; only Flow adds children to it.
        layout = new QGraphicsFlowLayout(this);
        break;
    }
    // Replacing a layout deletes the former one. Children that were in it remain children of the
    // widget but are not moved to the new layout.
    setLayout(layout);
}

// This hook and the two after it do nothing here. itemChange() calls them when the visibility has
// changed, this one first.
void KWidget::visibleEvent(bool) { }

void KWidget::showEvent() { }

void KWidget::hideEvent() { }

void KWidget::setLayout(QGraphicsLayout *layout)
{
    QGraphicsWidget::setLayout(layout);
    if (!layout)
        return;
    // The flow layout takes its margins as one QMargins value, so it needs its own call.
    if (QGraphicsFlowLayout *flow = dynamic_cast<QGraphicsFlowLayout *>(layout))
        flow->setContentsMargins(QMargins(0, 0, 0, 0));
    else
        layout->setContentsMargins(0, 0, 0, 0);
    // Replaces the spacing a linear layout would otherwise take from the style.
    if (QGraphicsLinearLayout *linear = linearLayoutOf(this))
        linear->setSpacing(0);
}

// --- Size rules

qreal KWidget::fixWidth() const
{
    return preferredWidth();
}

void KWidget::setFixWidth(qreal width)
{
    // Minimum and maximum go through KWidget's own setters, which record them for the
    // size-to-child questions.
    setMinimumWidth(width);
    setPreferredWidth(width);
    setMaximumWidth(width);
}

qreal KWidget::fixHeight() const
{
    return preferredHeight();
}

void KWidget::setFixHeight(qreal height)
{
    setMinimumHeight(height);
    setPreferredHeight(height);
    setMaximumHeight(height);
}

QSizeF KWidget::fixSize() const
{
    return preferredSize();
}

void KWidget::setFixSize(const QSizeF &size)
{
    setMinimumSize(size);
    setPreferredSize(size);
    setMaximumSize(size);
}

void KWidget::setFixSize(qreal width, qreal height)
{
    setFixSize(QSizeF(width, height));
}

// Makes the size practically unlimited: a virtual screen of 1920 by 1080 gives 5760 by 3240 for
// both preferred and maximum. The minimum is left as it was.
void KWidget::resetSizeHint()
{
    const QSizeF size = QSizeF(KTheme::virtualScreenSize()) * 3.0;
    setPreferredSize(size);
    setMaximumSize(size);
}

// A size of -1 is Qt's mark for "not set", so the layout item goes back to its size hints. The
// recorded maximum turns invalid, which sizeToChild() looks for.
void KWidget::clearSizeHint()
{
    setFixSize(QSizeF(-1, -1));
}

void KWidget::setMinimumSize(const QSizeF &size)
{
    Q_D(KWidget);
    // The value is kept as given, because Qt's getter returns the effective minimum and could not
    // show whether one was set.
    d->explicitMinimum = size;
    QGraphicsLayoutItem::setMinimumSize(size);
}

void KWidget::setMinimumWidth(qreal width)
{
    Q_D(KWidget);
    d->explicitMinimum.setWidth(width);
    QGraphicsLayoutItem::setMinimumWidth(width);
}

void KWidget::setMinimumHeight(qreal height)
{
    Q_D(KWidget);
    d->explicitMinimum.setHeight(height);
    QGraphicsLayoutItem::setMinimumHeight(height);
}

void KWidget::setMaximumSize(const QSizeF &size)
{
    Q_D(KWidget);
    d->explicitMaximum = size;
    QGraphicsLayoutItem::setMaximumSize(size);
}

void KWidget::setMaximumWidth(qreal width)
{
    Q_D(KWidget);
    d->explicitMaximum.setWidth(width);
    QGraphicsLayoutItem::setMaximumWidth(width);
}

void KWidget::setMaximumHeight(qreal height)
{
    Q_D(KWidget);
    d->explicitMaximum.setHeight(height);
    QGraphicsLayoutItem::setMaximumHeight(height);
}

bool KWidget::sizeToChild() const
{
    Q_D(const KWidget);
    // A minimum that was never set is the normal state; a cleared maximum means the size
    // follows the children.
    return !d->explicitMaximum.isValid();
}

void KWidget::setSizeToChild(bool on)
{
    if (on)
        clearSizeHint();
    else
        resetSizeHint();
}

bool KWidget::widthToChild() const
{
    Q_D(const KWidget);
    // Stricter than sizeToChild(): minimum and maximum must both be cleared on this axis, and a
    // set minimum alone makes the answer false.
    return d->explicitMinimum.width() == -1 && d->explicitMaximum.width() == -1;
}

void KWidget::setWidthToChild(bool)
{
    setPreferredWidth(-1);
    setMaximumWidth(-1);
    setMinimumWidth(-1);
}

bool KWidget::heightToChild() const
{
    Q_D(const KWidget);
    return d->explicitMinimum.height() == -1 && d->explicitMaximum.height() == -1;
}

void KWidget::setHeightToChild(bool)
{
    setPreferredHeight(-1);
    setMaximumHeight(-1);
    setMinimumHeight(-1);
}

// Measures how small the widget can be with its present content. The size rules are cleared for
// this and not put back, so a widget with a fixed size must be given it again afterwards.
QSizeF KWidget::calcIdealSize()
{
    clearSizeHint();
    // Sizes cached in the layouts below would otherwise enter the result.
    invalidateLayout();
    return minimumSize();
}

qreal KWidget::width() const
{
    return size().width();
}

qreal KWidget::height() const
{
    return size().height();
}

// --- The widget's own layout

void KWidget::addLayoutItem(KWidget *item)
{
    if (!item || !layout())
        return;
    // The stored kind picks the branch, and the cast then confirms the real layout. If they
    // disagree, the item is not added.
    switch (layoutType()) {
    case VBox:
    case HBox:
        if (QGraphicsLinearLayout *linear = linearLayoutOf(this))
            linear->addItem(item);
        break;
    case Flow:
        if (QGraphicsFlowLayout *flow = dynamic_cast<QGraphicsFlowLayout *>(layout()))
            flow->addItem(item);
        break;
    default:
        // Nothing for None; anchored items join through setAnchor.
        break;
    }
}

void KWidget::insertLayoutItem(KWidget *item, int index)
{
    if (!item)
        return;
    if (QGraphicsLinearLayout *linear = linearLayoutOf(this))
        linear->insertItem(index, item);
}

void KWidget::removeLayoutItem(KWidget *item)
{
    if (!item || !layout())
        return;
    // Cleared even when the item is not found, so that a later setAnchor() does not try to remove
    // it again.
    item->d_func()->anchored = false;
    const int index = indexInLayout(layout(), item);
    // Takes the item out of the layout without deleting it.
    if (index >= 0)
        layout()->removeAt(index);
}

// Goes down the item tree through the KWidget children. It returns at a widget without a layout,
// so the branch below that one is not visited.
void KWidget::invalidateLayout()
{
    QGraphicsLayout *own = layout();
    if (!own)
        return;
    own->invalidate();
    for (QGraphicsItem *child : childItems()) {
        if (KWidget *widget = asKWidget(child))
            widget->invalidateLayout();
    }
}

void KWidget::activateLayout()
{
    if (QGraphicsLayout *own = layout())
        own->activate();
}

int KWidget::spacing() const
{
    const QGraphicsLinearLayout *linear = linearLayoutOf(this);
    // Fractions are cut off, and widgets without a linear layout report 0.
    return linear ? int(linear->spacing()) : 0;
}

void KWidget::setSpacing(int spacing)
{
    if (QGraphicsLinearLayout *linear = linearLayoutOf(this))
        linear->setSpacing(spacing);
}

QMargins KWidget::margins() const
{
    const QGraphicsLayout *own = layout();
    if (!own)
        return QMargins();
    qreal left = 0, top = 0, right = 0, bottom = 0;
    own->getContentsMargins(&left, &top, &right, &bottom);
    // Margins are truncated, not rounded: 2.7 is reported as 2.
    return QMargins(int(left), int(top), int(right), int(bottom));
}

void KWidget::setMargins(const QMargins &margins)
{
    QGraphicsLayout *own = layout();
    if (!own)
        return;
    if (QGraphicsFlowLayout *flow = dynamic_cast<QGraphicsFlowLayout *>(own))
        flow->setContentsMargins(margins);
    else
        own->setContentsMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
}

// --- Place in the parent's layout

KWidget *KWidget::parentKWidget() const
{
    // Uses the QObject parent, so a widget attached only through addGraphicsItem() does not find
    // its visual parent here.
    return qobject_cast<KWidget *>(QObject::parent());
}

QGraphicsLayout *KWidget::parentLayout() const
{
    const KWidget *parent = parentKWidget();
    return parent ? parent->layout() : nullptr;
}

KWidget::LayoutType KWidget::parentLayoutType() const
{
    const KWidget *parent = parentKWidget();
    return parent ? parent->layoutType() : None;
}

bool KWidget::bylayout() const
{
    return indexInLayout(parentLayout(), this) >= 0;
}

// Taking part in the layout is separate from being a child: both parents stay as they are. In an
// anchor layout, switching on has no effect, since items join there through setAnchor().
void KWidget::setByLayout(bool on)
{
    KWidget *parent = parentKWidget();
    if (!parent)
        return;
    if (on)
        parent->addLayoutItem(this);
    else
        parent->removeLayoutItem(this);
}

int KWidget::itemSpacing() const
{
    const KWidget *parent = parentKWidget();
    const QGraphicsLinearLayout *linear = parent ? linearLayoutOf(parent) : nullptr;
    // An index of 0 or more proves that the layout is not null, so it can be used without a
    // further check.
    const int index = indexInLayout(linear, this);
    return index >= 0 ? int(linear->itemSpacing(index)) : 0;
}

void KWidget::setItemSpacing(int spacing)
{
    KWidget *parent = parentKWidget();
    QGraphicsLinearLayout *linear = parent ? linearLayoutOf(parent) : nullptr;
    const int index = indexInLayout(linear, this);
    if (index >= 0)
        linear->setItemSpacing(index, spacing);
}

Qt::Alignment KWidget::alignment() const
{
    const KWidget *parent = parentKWidget();
    QGraphicsLinearLayout *linear = parent ? linearLayoutOf(parent) : nullptr;
    // Outside a linear layout the answer is AlignRight, which a placed widget can report as well.
    if (indexInLayout(linear, this) < 0)
        return Qt::AlignRight;
    return linear->alignment(const_cast<KWidget *>(this));
}

void KWidget::setAlignment(Qt::Alignment alignment)
{
    KWidget *parent = parentKWidget();
    QGraphicsLinearLayout *linear = parent ? linearLayoutOf(parent) : nullptr;
    if (indexInLayout(linear, this) >= 0)
        linear->setAlignment(this, alignment);
}

QString KWidget::anchor() const
{
    return QString();
}

// Reads up to four entries parted by "|", in the order left, top, right, bottom, each written as
// edge:offset. A first entry of "Left:10" ties the widget's left edge to the Left edge of the
// parent's layout with a spacing of 10. Nothing happens unless the parent has an anchor layout.
void KWidget::setAnchor(const QString &anchor)
{
    Q_D(KWidget);
    KWidget *parent = parentKWidget();
    QGraphicsAnchorLayout *anchors
        = parent ? dynamic_cast<QGraphicsAnchorLayout *>(parent->layout()) : nullptr;
    if (!anchors)
        return;
    // Removing the item also drops its old anchors, which would otherwise stay in force beside the
    // new ones.
    if (d->anchored)
        parent->removeLayoutItem(this);

    const QMetaEnum points = QMetaEnum::fromType<AnchorPoint>();
    // An entry that is missing or has no colon keeps these defaults, Left and 0.
    int edge[4] = { Left, Left, Left, Left };
    int offset[4] = { 0, 0, 0, 0 };
    const QStringList parts = anchor.split(QLatin1Char('|'));
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        const QStringList pieces = parts.at(i).split(QLatin1Char(':'));
        if (pieces.size() < 2)
            continue;
        bool found = false;
        // An unknown name yields -1, which is no edge, so the found flag decides and Left takes
        // its place. An offset that is not a number becomes 0.
        const int value = points.keyToValue(pieces.at(0).toLatin1().constData(), &found);
        edge[i] = found ? value : Left;
        offset[i] = pieces.at(1).toInt();
    }

    // The layout refuses an anchor between a horizontal and a vertical edge; such an entry has
    // no effect, so it is not asked for.
    auto tie = [&](QGraphicsLayoutItem *first, int firstEdge, QGraphicsLayoutItem *second,
                   int secondEdge, int spacing) {
        if (isHorizontalEdge(firstEdge) != isHorizontalEdge(secondEdge))
            return;
        if (QGraphicsAnchor *a = anchors->addAnchor(
                first, Qt::AnchorPoint(firstEdge), second, Qt::AnchorPoint(secondEdge)))
            a->setSpacing(spacing);
    };
    tie(anchors, edge[0], this, Qt::AnchorLeft, offset[0]);
    tie(anchors, edge[1], this, Qt::AnchorTop, offset[1]);
    // The order is turned round for the right and bottom edges, so a positive offset moves the
    // widget inwards from the matching side on all four.
    tie(this, Qt::AnchorRight, anchors, edge[2], offset[2]);
    tie(this, Qt::AnchorBottom, anchors, edge[3], offset[3]);
    d->anchored = true;
}

// --- Children

void KWidget::addChild(KWidget *child)
{
    if (!child)
        return;
    // Sets both parents like addItem(), but leaves the layout alone.
    child->setParentItem(this);
    child->setParent(this);
}

void KWidget::removeChild(KWidget *child)
{
    if (!child)
        return;
    child->setParentItem(nullptr);
    child->setParent(nullptr);
}

void KWidget::addGraphicsItem(KWidget *ctrl)
{
    // Only the item parent changes: the widget is drawn inside this one, but its layout functions
    // do not see this one as parent.
    if (ctrl)
        ctrl->setParentItem(this);
}

void KWidget::removeGraphicsItem(KWidget *ctrl)
{
    if (ctrl)
        ctrl->setParentItem(nullptr);
}

void KWidget::addObjectItem(KWidget *item)
{
    // Only the QObject parent changes: the item is owned and finds this widget's layout, but it is
    // not drawn as its child.
    if (item)
        item->setParent(this);
}

void KWidget::removeObjectItem(KWidget *item)
{
    if (item)
        item->setParent(nullptr);
}

// --- Mouse, drag and flags

KWidget::DragPolicy KWidget::dragPolicy() const
{
    Q_D(const KWidget);
    return DragPolicy(d->dragPolicy);
}

void KWidget::setDragPolicy(DragPolicy policy)
{
    Q_D(KWidget);
    d->dragPolicy = policy;
}

void KWidget::setAcceptedMouseButtons(Qt::MouseButtons buttons)
{
    Q_D(KWidget);
    QGraphicsItem::setAcceptedMouseButtons(buttons);
    // A widget that takes the left button itself stops passing the drag question to its parent.
    // Policies set to something else are kept, and giving up the button later does not bring
    // AskParent back.
    if ((buttons & Qt::LeftButton) && d->dragPolicy == AskParent)
        d->dragPolicy = Nothing;
}

KWidget::WidgetFlags KWidget::widgetFlags() const
{
    // The mask hides item flags that have no counterpart in WidgetFlag. The casts work only while
    // both enums use the same bit values.
    return WidgetFlags(int(flags()) & All);
}

void KWidget::setWidgetFlags(WidgetFlags widgetFlags)
{
    static const WidgetFlag bits[] = { Moveable, ClipsToShape, ClipsChildrenToShape,
        IgnoresParentOpacity, HasNoContents, ScenePosition };
    // Each listed flag is set or cleared, so a call replaces the whole set instead of adding to
    // it. Item flags outside the list keep their state.
    for (WidgetFlag bit : bits)
        setFlag(GraphicsItemFlag(int(bit)), widgetFlags.testFlag(bit));
}

bool KWidget::hasContent() const
{
    return !(flags() & ItemHasNoContents);
}

void KWidget::enableContent(bool on)
{
    setFlag(ItemHasNoContents, !on);
}

bool KWidget::itemPanel() const
{
    // True only while both halves of setItemPanel() hold, so turning off hover events alone makes
    // it false.
    return (flags() & ItemIsPanel) && acceptHoverEvents();
}

void KWidget::setItemPanel(bool on)
{
    setFlag(ItemIsPanel, on);
    setAcceptHoverEvents(on);
}

Qt::ContextMenuPolicy KWidget::contextMenuPolicy() const
{
    Q_D(const KWidget);
    return Qt::ContextMenuPolicy(d->contextMenuPolicy);
}

void KWidget::setContextMenuPolicy(Qt::ContextMenuPolicy policy)
{
    Q_D(KWidget);
    d->contextMenuPolicy = policy;
}

QString KWidget::toolTip() const
{
    Q_D(const KWidget);
    return d->toolTip;
}

void KWidget::setToolTip(const QString &tip)
{
    Q_D(KWidget);
    d->toolTip = tip;
}

void KWidget::removeBadEventWhenDelete()
{
    Q_D(KWidget);
    // Only noted here; the destructor acts on it.
    d->removePostedEvents = true;
}

bool KWidget::isUnderMouseEx() const
{
    const QRectF screenRect = rectToScreen();
    // Without a view the rectangle is empty and the answer is false. The test is purely geometric,
    // so a window lying on top does not change it.
    return !screenRect.isEmpty() && screenRect.contains(QCursor::pos());
}

// --- Theme and background

KWidget::ThemePolicy KWidget::themePolicy() const
{
    Q_D(const KWidget);
    return ThemePolicy(d->themePolicy);
}

void KWidget::setThemePolicy(ThemePolicy policy)
{
    Q_D(KWidget);
    d->themePolicy = policy;
    // Descendants may have taken their answer from this widget, so theirs are dropped too.
    clearThemeCheckFlag();
}

// NoTheme means no, and any other policy except ThemeWithParent means yes. With ThemeWithParent
// the nearest ancestor that has a policy of its own decides, and the answer is kept until
// clearThemeCheckFlag().
bool KWidget::hasTheme() const
{
    Q_D(const KWidget);
    if (d->themePolicy == NoTheme)
        return false;
    if (d->themePolicy != ThemeWithParent)
        return true;
    if (d->themeAnswerValid)
        return d->themeAnswer;
    d->themeAnswerValid = true;
    // Stays false when the walk meets NoTheme or reaches the top without finding a decision.
    d->themeAnswer = false;
    for (QGraphicsItem *item = parentItem(); item; item = item->parentItem()) {
        const KWidget *ancestor = asKWidget(item);
        // Items that are not a KWidget have no policy, so the search passes over them to their
        // parents.
        if (!ancestor)
            continue;
        const int policy = ancestor->d_func()->themePolicy;
        if (policy == NoTheme)
            break;
        if (policy != ThemeWithParent) {
            d->themeAnswer = true;
            break;
        }
    }
    return d->themeAnswer;
}

void KWidget::clearThemeCheckFlag()
{
    Q_D(KWidget);
    d->themeAnswerValid = false;
    for (QGraphicsItem *child : childItems()) {
        if (KWidget *widget = asKWidget(child))
            widget->clearThemeCheckFlag();
    }
}

void KWidget::changeTheme()
{
    // A widget without a theme is left alone, so overrides of doThemeChange() run from here only
    // where a theme applies.
    if (hasTheme())
        doThemeChange();
}

QColor KWidget::backgroundColor() const
{
    // This is the colour as painted, after any theme conversion, and can differ from the one
    // passed to setBackgroundColor().
    return palette().color(QPalette::Window);
}

void KWidget::setBackgroundColor(const QColor &color)
{
    setBackgroundBrush(QBrush(color));
}

void KWidget::setBackgroundColor(int r, int g, int b, int a)
{
    setBackgroundColor(QColor(r, g, b, a));
}

QBrush KWidget::backgroundBrush() const
{
    return palette().brush(QPalette::Window);
}

void KWidget::setBackgroundBrush(const QBrush &brush)
{
    Q_D(KWidget);
    if (brush == d->background)
        return;
    // The brush is stored unconverted, so that each theme change can start from it again.
    d->background = brush;
    updateBackgroundBrush();
}

Qt::BrushStyle KWidget::backgroundStyle() const
{
    Q_D(const KWidget);
    // Reads the stored brush, not the palette, so it reports what was asked for.
    return d->background.style();
}

void KWidget::setBackgroundStyle(Qt::BrushStyle style)
{
    Q_D(KWidget);
    if (style == d->background.style())
        return;
    d->background.setStyle(style);
    updateBackgroundBrush();
}

QtGradient KWidget::backgroundGradient() const
{
    return QtGradient();
}

void KWidget::setBackgroundGradient(const QtGradient &gradient)
{
    setBackgroundBrush(gradient.toBrush());
}

void KWidget::unsetBackgroundBrush()
{
    Q_D(KWidget);
    // Filling is switched off as well, since updateBackgroundBrush() turned it on. The stored
    // brush is cleared so that a later theme change does not paint it again.
    setAutoFillBackground(false);
    d->background = QBrush();
    QPalette p = palette();
    p.setBrush(QPalette::Window, QBrush());
    setPalette(p);
}

void KWidget::updateBackgroundBrush()
{
    Q_D(KWidget);
    // With no brush the palette stays as it is; unsetBackgroundBrush() is the call that clears it.
    if (d->background.style() == Qt::NoBrush)
        return;
    // Converting the stored brush instead of the palette's keeps repeated theme changes from
    // piling up.
    const QBrush painted = hasTheme() ? KTheme::convertToThemeBrush(d->background) : d->background;
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setBrush(QPalette::Window, painted);
    setPalette(p);
}

bool KWidget::grayToDisable() const
{
    Q_D(const KWidget);
    return d->grayEffect != nullptr;
}

void KWidget::setGrayToDisable(bool on)
{
    Q_D(KWidget);
    if (on) {
        if (d->grayEffect)
            return;
        d->grayEffect = new QGraphicsColorizeEffect(this);
        d->grayEffect->setColor(Qt::gray);
        // The effect is active only while the widget is disabled; on_enabledChanged() keeps the
        // two opposite from then on.
        d->grayEffect->setEnabled(!isEnabled());
        setGraphicsEffect(d->grayEffect);
        connect(this, &QGraphicsObject::enabledChanged, this, &KWidget::on_enabledChanged,
            Qt::UniqueConnection);
    } else {
        disconnect(this, &QGraphicsObject::enabledChanged, this, &KWidget::on_enabledChanged);
        // The item owns its effect and deletes it here, so the stored pointer must be cleared
        // afterwards.
        setGraphicsEffect(nullptr);
        d->grayEffect = nullptr;
    }
}

void KWidget::on_enabledChanged()
{
    Q_D(KWidget);
    if (d->grayEffect)
        d->grayEffect->setEnabled(!isEnabled());
}

// --- Transforms

void KWidget::setxRotateAngle(qreal angle)
{
    // The turn is added to the present transform, so repeated calls build on each other.
    setTransform(QTransform(transform()).rotate(angle, Qt::XAxis));
}

void KWidget::setyRotateAngle(qreal angle)
{
    setTransform(QTransform(transform()).rotate(angle, Qt::YAxis));
}

void KWidget::setzRotateAngle(qreal angle)
{
    // Two calls with 30 leave the widget turned by 60.
    setTransform(QTransform(transform()).rotate(angle, Qt::ZAxis));
}

// --- Loading

void KWidget::setXmlPath(const QString &path)
{
    if (!path.isEmpty())
        KXmlUI::widgetFromFile(path, this);
}

void KWidget::setSkinName(const QString &name)
{
    KTheme::setSkinName(this, name);
}

bool KWidget::setPropertyEx(const char *name, const char *value)
{
    return KXmlUI::setPropertyEx(this, name, value);
}

QObject *KWidget::findObject(const QString &name)
{
    return KUtility::findObject(this, name);
}

// --- Views and geometry

QGraphicsView *KWidget::view() const
{
    const QGraphicsScene *owner = scene();
    if (!owner)
        return nullptr;
    const QList<QGraphicsView *> views = owner->views();
    // A scene may be shown in several views; the view and screen rectangles below refer to the
    // first.
    return views.isEmpty() ? nullptr : views.first();
}

QWidget *KWidget::viewport() const
{
    const QGraphicsView *shownIn = view();
    return shownIn ? shownIn->viewport() : nullptr;
}

QRectF KWidget::rectToScene() const
{
    const QRectF r = rect();
    // Only the top left corner is mapped. The size stays in the widget's own units, even under a
    // scaled or rotated transform.
    return QRectF(mapToScene(r.topLeft()), r.size());
}

QRectF KWidget::rectToView() const
{
    const QGraphicsView *shownIn = view();
    if (!shownIn)
        return QRectF();
    const QRectF r = rect();
    return QRectF(shownIn->mapFromScene(mapToScene(r.topLeft())), r.size());
}

QRectF KWidget::rectToScreen() const
{
    const QGraphicsView *shownIn = view();
    // The empty result is what isUnderMouseEx() relies on when there is no view.
    if (!shownIn)
        return QRectF();
    const QRectF r = rect();
    const QPoint inView = shownIn->mapFromScene(mapToScene(r.topLeft()));
    return QRectF(shownIn->mapToGlobal(inView), r.size());
}

QRect KWidget::geometryToScreen() const
{
    // The mapping takes a non-const widget but only reads it. The result is rounded to whole
    // pixels, unlike that of rectToScreen().
    return KUtility::mapWidgetToScreen(const_cast<KWidget *>(this));
}

// --- Item changes

QVariant KWidget::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    // The first notice comes while the old parent is still set, so a theme question asked between
    // the two could store an outdated answer. Clearing again on the second removes it.
    case ItemParentChange:
    case ItemParentHasChanged:
        clearThemeCheckFlag();
        break;
    case ItemScenePositionHasChanged:
        // Qt sends this change only while ItemSendsScenePositionChanges is set on the item.
        Q_EMIT scenePosition(value.toPointF());
        break;
    case ItemVisibleHasChanged: {
        const bool visible = isVisible();
        visibleEvent(visible);
        if (visible)
            showEvent();
        else
            hideEvent();
        break;
    }
    default:
        break;
    }
    // The base class does its own work on these changes, so it must receive each of them,
    // including those handled above.
    return QGraphicsWidget::itemChange(change, value);
}
