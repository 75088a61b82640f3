/*
 * Draws a QIcon over the whole rectangle of a widget. The icon comes either from a name, which
 * setIconPath resolves to a file, or directly from setIcon, and each of these two setters replaces
 * what the other left. Mode, state and alignment are stored as plain integers, and paint turns
 * them into Qt's values when it draws.
 */
#include "kicon.h"
#include "kicon_p.h"

#include "kresource.h"

#include <QtGui/QPainter>

namespace {

QIcon::Mode iconMode(int mode)
{
    switch (mode) {
    case KIcon::Disabled:
        return QIcon::Disabled;
    case KIcon::Active:
        return QIcon::Active;
    case KIcon::Selected:
        return QIcon::Selected;
    default:
        return QIcon::Normal;
    }
}

QIcon::State iconState(int state)
{
    return state == KIcon::Off ? QIcon::Off : QIcon::On;
}

} // namespace

KIcon::KIcon(QGraphicsItem *parent)
    : KWidget(*new KIconPrivate, parent)
{
}

KIcon::~KIcon() = default;

QString KIcon::iconPath() const
{
    // After setIcon no path is kept, so the icon's own theme name is returned, which may be empty.
    Q_D(const KIcon);
    return d->path.isEmpty() ? d->icon.name() : d->path;
}

void KIcon::setIconPath(const QString &path)
{
    Q_D(KIcon);
    // An empty or unresolved name gives a null icon, but an unresolved name is still stored and
    // iconPath goes on reporting it.
    const QString file = path.isEmpty() ? QString() : KResource::resolve(path);
    d->icon = file.isEmpty() ? QIcon() : QIcon(file);
    d->path = path;
    update();
}

QIcon KIcon::icon() const
{
    Q_D(const KIcon);
    return d->icon;
}

void KIcon::setIcon(const QIcon &icon)
{
    Q_D(KIcon);
    d->icon = icon;
    d->path.clear();
    update();
}

KIcon::Mode KIcon::mode() const
{
    Q_D(const KIcon);
    return Mode(d->mode);
}

void KIcon::setMode(Mode mode)
{
    Q_D(KIcon);
    d->mode = mode;
}

KIcon::State KIcon::state() const
{
    Q_D(const KIcon);
    return State(d->state);
}

void KIcon::setState(State state)
{
    Q_D(KIcon);
    d->state = state;
}

Qt::Alignment KIcon::iconAlignment() const
{
    Q_D(const KIcon);
    return Qt::Alignment(d->iconAlignment);
}

void KIcon::setIconAlignment(Qt::Alignment alignment)
{
    Q_D(KIcon);
    d->iconAlignment = int(alignment);
}

QSize KIcon::actualSize(const QSize &size, Mode mode, State state) const
{
    Q_D(const KIcon);
    return d->icon.actualSize(size, QIcon::Mode(mode), QIcon::State(state));
}

void KIcon::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Q_D(KIcon);
    d->icon.paint(painter, rect().toRect(), Qt::Alignment(d->iconAlignment), iconMode(d->mode),
        iconState(d->state));
}
