#pragma once

#include "tessaro_global.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QWindow;

// Hosts Qt widgets inside a native window of another program. The widget's own native window
// becomes a child of the given parent window; top-level dialogs opened with the widget as
// their parent behave as modal dialogs of the native window: it takes no input while a modal
// one is shown, the focus goes back where it was when the dialog hides, and Tab and Shift+Tab
// move the keyboard focus between the native parent and the Qt widgets.
class TESSARO_EXPORT QWinWidget : public QWidget {
    Q_OBJECT

public:
    // parent, when given, owns the widget (the widget is deleted with it); it is no parent
    // widget.
    explicit QWinWidget(WId parentWindow, QObject *parent = nullptr, Qt::WindowFlags flags = {});
    ~QWinWidget() override;

    WId parentWindow() const;

    // Makes the widget's native window a child of the parent window.
    void init();
    void show();
    void showCentered();
    // Puts the widget, with size 0 x 0, at the centre of the parent window, so that dialogs
    // centred on it are centred on the native window.
    void center();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void childEvent(QChildEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    bool focusNextPrevChild(bool next) override;

private:
    void saveFocus();
    void resetFocus();
    void enableParent();
    void closeAccepted(QWidget *dialog);

    WId m_parentWindow = 0;
    WId m_previousFocus = 0;
    bool m_parentDisabled = false;
    // Qt's wrapper of the parent window, which holds the widget's native window.
    QPointer<QWindow> m_hostWindow;
    // A dialog whose close event is on its way; the close acts once the dialog hides.
    QPointer<QWidget> m_closingDialog;
};
