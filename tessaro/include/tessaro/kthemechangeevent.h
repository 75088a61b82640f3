#pragma once

#include "tessaro_global.h"

#include <QtCore/QEvent>

// Posted to every top-level widget when the application theme changes; windows re-apply the
// theme to their widgets when they receive it. Its type is registered once, when the library
// loads.
class TESSARO_EXPORT KThemeChangeEvent : public QEvent {
public:
    KThemeChangeEvent();
    KThemeChangeEvent(const KThemeChangeEvent &other);
    KThemeChangeEvent &operator=(const KThemeChangeEvent &other);
    ~KThemeChangeEvent() override;

    KThemeChangeEvent *clone() const override;

    // The registered event type that every KThemeChangeEvent carries.
    static QEvent::Type eventType();
};
