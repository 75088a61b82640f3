#pragma once
// Whether transparent window pixels blend with what lies beneath. On X11 that takes a
// compositing manager, and many desktops run without one: there transparent pixels show
// black, so translucent windows must be shaped to their visible region instead. Every other
// platform composes by itself.

#include "tessaro_global.h"

#include <QtCore/QObject>

class TESSARO_AUTOTEST_EXPORT Compositor : public QObject {
    Q_OBJECT

public:
    // The process-wide watcher; null before the application object exists.
    static Compositor *instance();
    // True where translucent windows blend: any platform but X11, or an X11 screen whose
    // compositing selection has an owner.
    static bool translucencyAvailable();

Q_SIGNALS:
    // A compositing manager came or went.
    void translucencyChanged(bool available);

private:
    explicit Compositor(QObject *parent);
    ~Compositor() override;

    class Private;
    Private *d;
};
