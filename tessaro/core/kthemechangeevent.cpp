#include "kthemechangeevent.h"

namespace {

// Registering at load time keeps the type the same in every process that loads the library in
// the same order, and gets it before any event is built.
[[maybe_unused]] const QEvent::Type registeredAtLoad = KThemeChangeEvent::eventType();

} // namespace

KThemeChangeEvent::KThemeChangeEvent()
    : QEvent(eventType())
{
}

KThemeChangeEvent::KThemeChangeEvent(const KThemeChangeEvent &other) = default;

KThemeChangeEvent &KThemeChangeEvent::operator=(const KThemeChangeEvent &other) = default;

KThemeChangeEvent::~KThemeChangeEvent() = default;

KThemeChangeEvent *KThemeChangeEvent::clone() const
{
    return new KThemeChangeEvent(*this);
}

QEvent::Type KThemeChangeEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType(-1));
    return type;
}
