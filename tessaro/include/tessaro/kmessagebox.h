#pragma once

#include "kdialog.h"

#include <QtCore/QMargins>
#include <QtGui/QColor>

class KMessageBoxPrivate;

// A short message with an icon and up to three buttons, run modally from the built-in
// description ":/xml/theme/xml/msgbox.xml". The static functions answer 1, 2 or 3 for the
// first, second and third button; Enter answers 1, Esc, the close button and the window
// manager's close 2. A countdown on the first button answers 1 by itself when it runs out.
// The skin setters change every message box built after them.
class TESSARO_EXPORT KMessageBox : public KDialog {
    Q_OBJECT

public:
    explicit KMessageBox(QWidget *parent = nullptr);
    ~KMessageBox() override;

    // parent may be null; the box is a child window of the view that shows parent. An empty
    // button1 or button2 hides that button. seconds > 0 counts down on the first button. The
    // text is plain text unless format asks for rich text. Answers 0 when the built-in
    // description yields no usable message box.
    static int critical(KWidget *parent, const QString &title, const QString &text,
        const QString &button0, const QString &button1 = QString(),
        const QString &button2 = QString(), int seconds = -1,
        Qt::TextFormat format = Qt::PlainText);
    static int warning(KWidget *parent, const QString &title, const QString &text,
        const QString &button0, const QString &button1 = QString(),
        const QString &button2 = QString(), int seconds = -1,
        Qt::TextFormat format = Qt::PlainText);
    static int question(KWidget *parent, const QString &title, const QString &text,
        const QString &button0, const QString &button1 = QString(),
        const QString &button2 = QString(), int seconds = -1,
        Qt::TextFormat format = Qt::PlainText);
    static int information(KWidget *parent, const QString &title, const QString &text,
        const QString &button0, const QString &button1 = QString(),
        const QString &button2 = QString(), int seconds = -1,
        Qt::TextFormat format = Qt::PlainText);

    static void setMaskMargins(const QMargins &margins);
    static void setFrameImage(const QString &path);
    static void setBackgroundColor(const QColor &color);
    static void setMaskImage(const QString &path);
    static void setCriticalSymbol(const QString &path);
    static void setWarningSymbol(const QString &path);
    static void setQuestionSymbol(const QString &path);
    static void setInfomationSymbol(const QString &path);
    static void setButtonImage(const QString &path);
    static void setCloseButtonImage(const QString &path);

protected Q_SLOTS:
    void onCloseClick() override;

protected:
    void onEnterPressed(Qt::KeyboardModifiers modifiers) override;
    // Answers 2 whatever closeOnEscape says.
    void onEscPressed(Qt::KeyboardModifiers modifiers) override;
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void on_elapse_timeout();
    void button0Clicked();
    void button1Clicked();
    void button2Clicked();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KMessageBox)
    Q_DISABLE_COPY(KMessageBox)
};
