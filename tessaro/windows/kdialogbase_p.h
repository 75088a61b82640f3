#pragma once

#include "kdialogbase.h"
#include "kpopupwindow_p.h"

class QEventLoop;
class QWidget;
class QWindow;

class TESSARO_AUTOTEST_EXPORT KDialogBasePrivate : public KPopupWindowPrivate {
    Q_DECLARE_PUBLIC(KDialogBase)

public:
    // The window a modal run blocks and belongs to: the parent's window, else the
    // application's active window; null when there is none.
    QWidget *ownerWindow() const;
    // Makes the dialog transient for owner, so that the window manager keeps it above the
    // window it blocks; null owner undoes what an earlier run set.
    void setOwner(QWidget *owner);
    // Claims the owner on the native window, which Qt leaves out for plain windows.
    void claimNativeOwner(QWidget *owner);
    // Whether window is one that the running dialog blocks: its owner or an owner of that.
    bool blocks(const QWindow *window) const;
    // Hands the keyboard back to the running dialog when the window system gave it to a
    // window the dialog blocks.
    void reclaimFocus(QWindow *focused);

    // The loop of a running doModal (on its stack), null while idle.
    QEventLoop *loop = nullptr;
    int result = 0;
};
