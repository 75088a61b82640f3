#include "kmenu.h"
#include "kmenu_p.h"

#include "kmenustylehandler.h"
#include "kwidget.h"
#include "translucentshaper_p.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QActionEvent>
#include <QtGui/QCursor>
#include <QtGui/QScreen>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionMenuItem>

namespace {

// The registered styles and the built-in one. Menus only borrow them, so they live until the
// library unloads; the built-in one is made and filled on first use.
class MenuStyleRegistry {
public:
    ~MenuStyleRegistry()
    {
        qDeleteAll(m_styles);
        delete m_builtIn;
    }

    KMenuStyleHandler *find(int id)
    {
        if (KMenuStyleHandler *style = m_styles.value(id))
            return style;
        if (!m_builtIn)
            m_builtIn = new KMenuStyleHandler(KMenuStyleHandler::builtInData());
        return m_builtIn;
    }

    bool add(int id, const MenuStyleData &data)
    {
        if (m_styles.contains(id))
            return false;
        m_styles.insert(id, new KMenuStyleHandler(data));
        return true;
    }

private:
    QHash<int, KMenuStyleHandler *> m_styles;
    KMenuStyleHandler *m_builtIn = nullptr;
};

MenuStyleRegistry &menuStyles()
{
    static MenuStyleRegistry registry;
    return registry;
}

// The painted body of a menu of its present size: what a window shape keeps.
QRegion menuBodyShape(const KMenu *menu)
{
    if (const auto *style = dynamic_cast<const KMenuStyleHandler *>(menu->style()))
        return style->backgroundShape(menu->rect());
    return QRegion(menu->rect());
}

} // namespace

KMenuPrivate::~KMenuPrivate() = default;

void KMenuPrivate::clearPlacement()
{
    anchor = nullptr;
    direction = KMenu::UnderCursor;
    offset = QPoint();
}

KMenu::KMenu(QWidget *parent)
    : QMenu(parent)
    , kd_ptr(new KMenuPrivate)
{
    kd_ptr->q_ptr = this;
    // The style paints a shaped body with its own shadow inside transparent margins; the
    // window manager must add neither a frame nor a shadow of its own.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a compositing manager the transparent margins would show black.
    new TranslucentShaper(this, [this] { return menuBodyShape(this); });
}

KMenu::~KMenu()
{
    delete kd_ptr;
}

KMenu *KMenu::createPopupMenu(int style)
{
    KMenu *menu = new KMenu(nullptr);
    KMenuStyleHandler *handler = menuStyles().find(style);
    menu->setStyle(handler);
    menu->setContentsMargins(handler->styleData().margins);
    return menu;
}

bool KMenu::addMenuStyle(int style, const MenuStyleData &data)
{
    return menuStyles().add(style, data);
}

QAction *KMenu::exec()
{
    // A slot of the chosen action may run a loop of its own (a message box) that serves the
    // menu's deferred delete before this returns.
    QPointer<KMenu> alive(this);
    QAction *chosen = QMenu::exec(QCursor::pos());
    if (!alive)
        return nullptr;
    d_func()->clearPlacement();
    return chosen;
}

QAction *KMenu::exec(KWidget *anchor, Direction direction, const QPoint &offset)
{
    Q_D(KMenu);
    // Without an anchor on screen there is nothing to place the menu around.
    if (direction == UnderCursor || !anchor || !anchor->view())
        return exec();
    d->anchor = anchor;
    d->direction = direction;
    d->offset = offset;
    // Qt places the menu first; showEvent then moves it around the anchor.
    QPointer<KMenu> alive(this);
    QAction *chosen = QMenu::exec();
    if (!alive)
        return nullptr;
    d->clearPlacement();
    return chosen;
}

void KMenu::setBackgroundColor(const QColor &color)
{
    Q_D(KMenu);
    d->backgroundColor = color;
}

QColor KMenu::backgroundColor() const
{
    Q_D(const KMenu);
    return d->backgroundColor;
}

void KMenu::setTextColor(const QColor &color)
{
    Q_D(KMenu);
    d->textColor = color;
}

QColor KMenu::textColor() const
{
    Q_D(const KMenu);
    return d->textColor;
}

void KMenu::setTextDisableColor(const QColor &color)
{
    Q_D(KMenu);
    d->textDisableColor = color;
}

QColor KMenu::textDisableColor() const
{
    Q_D(const KMenu);
    return d->textDisableColor;
}

void KMenu::setTextAlignCenter(bool on)
{
    Q_D(KMenu);
    d->textAlignCenter = on;
}

bool KMenu::textAlignCenter() const
{
    Q_D(const KMenu);
    return d->textAlignCenter;
}

KWidget *KMenu::anchor() const
{
    Q_D(const KMenu);
    return d->anchor;
}

KMenu::Direction KMenu::direction() const
{
    Q_D(const KMenu);
    return d->direction;
}

QPoint KMenu::offset() const
{
    Q_D(const KMenu);
    return d->offset;
}

bool KMenuPrivate::submenuOpensLeft(const QMenu *parent, const QMenu *sub)
{
    if (!parent || !sub)
        return false;
    if (sub->isVisible())
        return sub->geometry().center().x() < parent->geometry().center().x();
    const QScreen *screen = parent->screen();
    if (!screen)
        return false;
    const int overlap = parent->style()->pixelMetric(QStyle::PM_SubMenuOverlap, nullptr, parent);
    const QRect entry = parent->actionGeometry(sub->menuAction());
    const int x = parent->mapToGlobal(QPoint(entry.right() + 1 + overlap, 0)).x();
    return x + sub->sizeHint().width() - 1 > screen->availableGeometry().right();
}

QMenu *KMenuPrivate::openingMenu(const QMenu *menu)
{
    QAction *entry = menu->menuAction();
    for (QObject *object : entry->associatedObjects()) {
        auto *parent = qobject_cast<QMenu *>(object);
        if (parent && parent != menu && parent->isVisible() && parent->activeAction() == entry)
            return parent;
    }
    return nullptr;
}

void KMenuPrivate::placeLeftSubmenu()
{
    Q_Q(KMenu);
    QMenu *parent = openingMenu(q);
    if (!parent || !submenuOpensLeft(parent, q))
        return;
    // Qt puts a left submenu against the entry's left edge, which leaves the transparent
    // margins of both menus between the bodies: mirror the right-hand place instead.
    const int overlap = parent->style()->pixelMetric(QStyle::PM_SubMenuOverlap, nullptr, parent);
    const QRect entry = parent->actionGeometry(q->menuAction());
    const int beyondRight = entry.right() + 1 + overlap - parent->width();
    q->move(parent->geometry().left() - beyondRight - q->width(), q->y());
    // The entry's arrow turns with it.
    parent->update();
}

void KMenu::showEvent(QShowEvent *event)
{
    QMenu::showEvent(event);
    Q_D(KMenu);
    if (!d->anchor)
        d->placeLeftSubmenu();
    resetGeometry();
}

void KMenu::resetGeometry()
{
    Q_D(KMenu);
    if (!d->anchor)
        return;
    bool handled = false;
    // A receiver may delete the menu.
    QPointer<KMenu> alive(this);
    emit aboutToAdjust(this, &handled);
    if (!alive || handled || !d->anchor)
        return;

    const QRectF r = d->anchor->rectToScreen();
    const qreal menuWidth = width();
    const qreal menuHeight = height();
    const QMargins m = contentsMargins();
    const qreal above = r.top() - menuHeight + m.bottom();
    const qreal below = r.bottom() - m.top();
    const qreal leftOf = r.left() - menuWidth + m.right();
    const qreal rightOf = r.right() - m.left();

    QPointF topLeft;
    switch (d->direction) {
    case TopLeft:
        topLeft = QPointF(r.left() - m.left(), above);
        break;
    case TopCenter:
        topLeft = QPointF(r.center().x() - menuWidth / 2, above);
        break;
    case TopRight:
        topLeft = QPointF(r.right() - menuWidth + m.right(), above);
        break;
    case BottomLeft:
        topLeft = QPointF(r.left() - m.left(), below);
        break;
    case BottomCenter:
        topLeft = QPointF(r.center().x() - menuWidth / 2, below);
        break;
    case BottomRight:
        topLeft = QPointF(r.right() - menuWidth + m.right(), below);
        break;
    case LeftTop:
        topLeft = QPointF(leftOf, r.top() - m.top());
        break;
    case LeftCenter:
        topLeft = QPointF(leftOf, r.center().y() - menuHeight / 2);
        break;
    case LeftBottom:
        topLeft = QPointF(leftOf, r.bottom() - menuHeight + m.bottom());
        break;
    case RightTop:
        topLeft = QPointF(rightOf, r.top() - m.top());
        break;
    case RightCenter:
        topLeft = QPointF(rightOf, r.center().y() - menuHeight / 2);
        break;
    case RightBottom:
        topLeft = QPointF(rightOf, r.bottom() - menuHeight + m.bottom());
        break;
    default:
        return;
    }
    move((topLeft + d->offset).toPoint());
}

void KMenu::actionEvent(QActionEvent *event)
{
    QMenu::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        adoptSubMenu(event->action());
}

void KMenu::adoptSubMenu(QAction *action)
{
    KMenu *sub = action->menu<KMenu *>();
    if (!sub || sub == this)
        return;
    // Qt closes a submenu each time the pointer leaves it; deleting it then would take the
    // entry out of the running parent.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!sub->parent())
        sub->setParent(this, sub->windowFlags());
}

void KMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    option->styleObject = const_cast<QAction *>(action);
}
