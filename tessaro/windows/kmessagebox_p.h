#pragma once

#include "kdialogbase_p.h"
#include "kmessagebox.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

class KPushButton;
class KTextItem;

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

    // The contrast ratio of two colours as screen-reading guidelines define it: 1 for equal
    // colours up to 21 for black on white.
    static qreal contrastRatio(const QColor &a, const QColor &b);
    // wanted where it reads on body at a ratio of at least 4.5, else black or white, whichever
    // reads better.
    static QColor readableOn(const QColor &wanted, const QColor &body);
    // The size the message takes: lines of about 25 characters of its font at most (never
    // wider than widest when that is positive), each line as long as the others, so that the
    // last line never holds one lone character. Leaves text wrapped at that width.
    static QSizeF messageTextSize(KTextItem *text, int widest);

    void initSkin();
    // Forgets every change the application made to the look of later boxes.
    static void resetSkin();
    // Message and title keep a readable contrast on the body, whatever colour a skin gave it.
    void keepTextReadable();
    // The window width that shows the whole title beside the title bar's buttons.
    int widthForTitle() const;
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
