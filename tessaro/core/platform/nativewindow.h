#pragma once
// Native windows of other programs on the X11 window system: hosting Qt widgets inside them,
// their place on the screen, the keyboard focus, activation, stacking and input blocking.
// Every call does nothing (or answers "none") where no X11 connection exists, as on the
// offscreen platform; a window id that does not name a live window is treated the same way.

#include "tessaro_global.h"

#include <QtCore/QRect>
#include <QtGui/QWindow>

class QWidget;

namespace NativeWindow {

// Whether an X11 connection is there to act on.
TESSARO_AUTOTEST_EXPORT bool available();
// Whether window names a live window.
TESSARO_AUTOTEST_EXPORT bool exists(WId window);
// Makes the widget's own native window a child of parent. Returns the wrapper of the parent
// that Qt keeps for it (the caller owns it and must outlive the widget's native window with
// it), or null when the parent does not exist or the window system refused.
TESSARO_AUTOTEST_EXPORT QWindow *embed(QWidget *widget, WId parent);
// The parent in the window tree; 0 for none or an unknown window.
TESSARO_AUTOTEST_EXPORT WId parentOf(WId window);
// The window's rectangle in screen coordinates (right and bottom exclusive, as native
// rectangles are); empty for an unknown window.
TESSARO_AUTOTEST_EXPORT QRect screenRect(WId window);
// The window with the keyboard focus; 0 when no window has it.
TESSARO_AUTOTEST_EXPORT WId focusWindow();
// Gives the keyboard focus to window; nothing when it is not shown.
TESSARO_AUTOTEST_EXPORT void setFocus(WId window);
// Asks the window manager to activate the top-level window holding window, and focuses it.
TESSARO_AUTOTEST_EXPORT void activate(WId window);
// Stacks the top-level window holding window above its siblings.
TESSARO_AUTOTEST_EXPORT void raise(WId window);
// Names owner as the window that window belongs to (WM_TRANSIENT_FOR): the window manager
// keeps window above owner and raises the two together. 0 for owner removes the claim.
TESSARO_AUTOTEST_EXPORT void setTransientFor(WId window, WId owner);
// The window that window is transient for; 0 for none or an unknown window.
TESSARO_AUTOTEST_EXPORT WId transientFor(WId window);
// The window system knows no disabled windows: a disabled window gets an input-only cover
// that swallows the pointer until it is enabled again.
TESSARO_AUTOTEST_EXPORT void setEnabled(WId window, bool enabled);
TESSARO_AUTOTEST_EXPORT bool isEnabled(WId window);
// Whether a native event (QWidget::nativeEvent) tells that window has received the keyboard
// focus from the window system.
TESSARO_AUTOTEST_EXPORT bool isFocusIn(const QByteArray &eventType, void *message, WId window);

} // namespace NativeWindow
