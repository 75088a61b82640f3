/*
 * Sets or clears a window's mask, with apply() making the decision each time. It runs when the
 * compositor's translucency changes and, through the event filter, when the window is resized or
 * shown. The constructor shapes nothing itself.
 */
#include "translucentshaper_p.h"

#include "core/platform/compositor.h"

#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

TranslucentShaper::TranslucentShaper(QWidget *window, std::function<QRegion()> visibleRegion)
    : QObject(window)
    , m_window(window)
    , m_visibleRegion(std::move(visibleRegion))
{
    window->installEventFilter(this);
    if (Compositor *compositor = Compositor::instance())
        connect(compositor, &Compositor::translucencyChanged, this, &TranslucentShaper::apply);
}

void TranslucentShaper::apply()
{
    if (!m_window->testAttribute(Qt::WA_TranslucentBackground)
        || Compositor::translucencyAvailable()) {
        if (!m_window->mask().isEmpty())
            m_window->clearMask();
        return;
    }
    const QRegion region = m_visibleRegion();
    // Both branches compare with the present mask first, so repeated events do not set or clear it
    // needlessly.
    if (m_window->mask() != region)
        m_window->setMask(region);
}

bool TranslucentShaper::eventFilter(QObject *watched, QEvent *event)
{
    // The shape goes on before the window is first painted and follows every new size.
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        apply();
    return QObject::eventFilter(watched, event);
}
