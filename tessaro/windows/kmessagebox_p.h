#pragma once

#include "kdialogbase_p.h"
#include "kmessagebox.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

class KPushButton;

class TESSARO_AUTOTEST_EXPORT KMessageBoxPrivate : public KDialogBasePrivate {
    Q_DECLARE_PUBLIC(KMessageBox)

public:
    enum Kind { Critical = 0, Warning = 1, Question = 2, Information = 3 };

    static const char *const descriptionPath;

    // Builds a box of kind from the built-in description and runs it; 0 when the description
    // yields no usable box.
    static int run(int kind, KWidget *parent, const QString &title, const QString &text,
        const QString &button0, const QString &button1, const QString &button2, int seconds,
        Qt::TextFormat format);

    void initSkin();
    // Forgets every change the application made to the look of later boxes.
    static void resetSkin();
    // False when the description lacks the tool bar or the first button.
    bool initMessageBox(const QString &title, const QString &text, const QString &button0,
        const QString &button1, const QString &button2, int seconds, Qt::TextFormat format);
    void showCountdown();
    // Every way of answering stops the countdown first.
    void answer(int result);

    int kind = -1;
    int remaining = 0;
    QTimer timer;
    QString countdownText;
    QPointer<KPushButton> button0;
};
