#pragma once

#include "kpopupwindow.h"

class KDialogBasePrivate;

// A popup window that can run modally: doModal shows it, runs a local event loop until the
// dialog closes, however it closes, and returns its integer result. 1 means accepted and 0
// rejected; other values are the caller's own.
class TESSARO_EXPORT KDialogBase : public KPopupWindow {
    Q_OBJECT

public:
    explicit KDialogBase(QWidget *parent = nullptr);
    // A dialog destroyed while its loop runs ends the loop with 0.
    ~KDialogBase() override;

    // Centres the dialog on center (or its parent window, or the screen), shows it and waits
    // until it closes. With deleteLater the dialog deletes itself through the event loop after
    // returning; the caller must not touch it then. Returns 0 when the dialog is destroyed
    // while it runs, or when a loop of the same dialog already runs.
    int doModal(KWidget *center = nullptr, bool activate = true, bool deleteLater = false);
    void endDialog(int result);

    bool accepted() const;
    bool rejected() const;
    int result() const;

public Q_SLOTS:
    virtual void setAccepted();
    virtual void setRejected();
    // Keeps result and closes the dialog.
    virtual void done(int result);

Q_SIGNALS:
    void dialogShow();

protected Q_SLOTS:
    // For button signals: the result is the sender's object name read as a number (0 when it
    // is none); called directly it accepts.
    void exit();

protected:
    KDialogBase(KDialogBasePrivate &dd, QWidget *parent);

    // Ends a running loop with the current result; a window manager's close that the window
    // refuses (closeOnF4 off) leaves the dialog open.
    void closeEvent(QCloseEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KDialogBase)
    Q_DISABLE_COPY(KDialogBase)
};
