/*
 * Builds and runs modal message boxes from an XML window description and returns the answer as a
 * number. The functions critical() to information() differ only in the kind they hand to
 * KMessageBoxPrivate::run(), which loads the window, applies the skin, fills in texts and buttons,
 * centres the box and runs it with doModal(). Buttons, Enter, Esc, the close button and the
 * countdown end in answer(), which stops the timer and finishes the dialog with 1, 2 or 3. The
 * look setters write to one shared skin record that is read while a box is built, so they affect
 * later boxes and not one already open.
 */
#include "kmessagebox.h"
#include "kmessagebox_p.h"

#include "kframeitem.h"
#include "kpushbutton.h"
#include "ktextitem.h"
#include "ktitlebar.h"
#include "ktoolbar.h"
#include "kxmlui.h"

#include <QtCore/QGlobalStatic>
#include <QtCore/QtMath>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QGraphicsView>

namespace {

// What the application changed of the look of all later message boxes.
struct KMessageBoxSkin {
    QString frameImage;
    QString maskImage;
    // Margins need a flag of their own because margins of zero are a valid choice. The strings and
    // the colour show by being empty or invalid that the application set nothing.
    bool maskMarginsSet = false;
    QMargins maskMargins;
    QColor backgroundColor;
    QString buttonImage;
    QString closeButtonImage;
    QString warningSymbol;
    QString criticalSymbol;
    QString questionSymbol;
    QString infomationSymbol;
};

// Created on first access, so setters may be called before any box exists and no strings are built
// at program start.
Q_GLOBAL_STATIC(KMessageBoxSkin, messageBoxSkin)

const QMargins buttonContentMargins(10, 0, 10, 0);

QString builtInSymbol(int kind)
{
    switch (kind) {
    case KMessageBoxPrivate::Critical:
        return QStringLiteral(":/image/theme/messagbox_error.png");
    case KMessageBoxPrivate::Warning:
        return QStringLiteral(":/image/theme/messagebox_warning.png");
    case KMessageBoxPrivate::Question:
        return QStringLiteral(":/image/theme/messagebox_question.png");
    case KMessageBoxPrivate::Information:
        return QStringLiteral(":/image/theme/messagebox_infomation.png");
    default:
        return QString();
    }
}

// An empty result means that the application chose no symbol for this kind; initSkin() then takes
// builtInSymbol().
QString skinSymbol(const KMessageBoxSkin &skin, int kind)
{
    switch (kind) {
    case KMessageBoxPrivate::Critical:
        return skin.criticalSymbol;
    case KMessageBoxPrivate::Warning:
        return skin.warningSymbol;
    case KMessageBoxPrivate::Question:
        return skin.questionSymbol;
    case KMessageBoxPrivate::Information:
        return skin.infomationSymbol;
    default:
        return QString();
    }
}

// A message wider than this wraps, so that a long line never pushes the box off the screen.
int widestText(const QWidget *window)
{
    const QScreen *screen = window->screen();
    // On a screen with 1920 usable pixels the limit is 1280. Without a screen it is 0, which
    // messageTextSize() reads as no limit.
    return screen ? screen->availableGeometry().width() * 2 / 3 : 0;
}

} // namespace

const char *const KMessageBoxPrivate::descriptionPath = ":/xml/theme/xml/msgbox.xml";

int KMessageBoxPrivate::run(int kind, KWidget *parent, const QString &title, const QString &text,
    const QString &button0, const QString &button1, const QString &button2, int seconds,
    Qt::TextFormat format)
{
    KWindow *window = KXmlUI::windowFromFile(descriptionPath, parent ? parent->view() : nullptr);
    // The cast gives null both when nothing was loaded and when the description's root is another
    // kind of window. The delete below covers both cases, as deleting null does nothing.
    auto *box = qobject_cast<KMessageBox *>(window);
    if (!box) {
        qWarning("KMessageBox: %s builds no message box", descriptionPath);
        delete window;
        return 0;
    }
    KMessageBoxPrivate *d = box->d_func();
    // Must be set before initSkin(), which picks the symbol by kind.
    d->kind = kind;
    // The skin comes before the texts: it settles the button images and the scene margins, and
    // initMessageBox() measures the window with them.
    d->initSkin();
    if (!d->initMessageBox(title, text, button0, button1, button2, seconds, format)) {
        qWarning("KMessageBox: %s has no button tool bar with a first button", descriptionPath);
        delete box;
        return 0;
    }
    // Centring needs the final size, so it follows initMessageBox(). The false places the box at
    // once instead of through the event queue, before doModal() starts.
    box->moveCenter(parent, false);
    return box->doModal(nullptr, true, true);
}

void KMessageBoxPrivate::initSkin()
{
    Q_Q(KMessageBox);
    const KMessageBoxSkin &skin = *messageBoxSkin();
    bool frameChanged = false;
    // The calls are qualified because KMessageBox has functions of the same names that write to
    // the shared skin and hide those of the window.
    if (skin.backgroundColor.isValid())
        q->KPopupWindow::setBackgroundColor(skin.backgroundColor);
    if (!skin.maskImage.isEmpty()) {
        q->KPopupWindow::setMaskImage(skin.maskImage);
        frameChanged = true;
    }
    if (skin.maskMarginsSet) {
        q->KPopupWindow::setMaskMargins(skin.maskMargins);
        frameChanged = true;
    }
    if (!skin.frameImage.isEmpty()) {
        q->KPopupWindow::setFrameImage(skin.frameImage);
        frameChanged = true;
    }
    if (!skin.buttonImage.isEmpty()) {
        if (auto *toolbar = q->findChild<KToolBar *>(QStringLiteral("buttonToolbar"))) {
            for (const char *name : { "button0", "button1", "button2" }) {
                if (auto *button = toolbar->findChild<KPushButton *>(QLatin1String(name)))
                    button->setImagePath(skin.buttonImage);
            }
        }
    }
    if (!skin.closeButtonImage.isEmpty()) {
        if (KTitlebar *titlebar = q->titlebar())
            titlebar->setClosePath(skin.closeButtonImage);
    }
    // The kind stays -1 for a box that was not made by run(); such a box keeps the icon of its
    // description.
    if (kind >= Critical && kind <= Information) {
        if (auto *icon = q->findChild<KFrameItem *>(QStringLiteral("iconShower"))) {
            const QString symbol = skinSymbol(skin, kind);
            icon->setImagePath(symbol.isEmpty() ? builtInSymbol(kind) : symbol);
            // The size is taken from the pixmap, so the image path has to be set first.
            icon->setFixSizeByPixmapSize();
        }
    }
    // The three setters above only store their values. One resetFrame() after all of them loads
    // the images and derives margins and window shape.
    if (frameChanged)
        q->resetFrame();
    // Comes last because it compares the text colours with the background colour the skin may just
    // have changed.
    keepTextReadable();
}

void KMessageBoxPrivate::resetSkin()
{
    *messageBoxSkin() = KMessageBoxSkin();
}

bool KMessageBoxPrivate::initMessageBox(const QString &title, const QString &text,
    const QString &button0Text, const QString &button1Text, const QString &button2Text, int seconds,
    Qt::TextFormat format)
{
    Q_Q(KMessageBox);
    if (KTitlebar *titlebar = q->titlebar())
        titlebar->setTitle(title);

    auto *toolbar = q->findChild<KToolBar *>(QStringLiteral("buttonToolbar"));
    button0 = toolbar ? toolbar->findChild<KPushButton *>(QStringLiteral("button0")) : nullptr;
    // The first button is the only one a box cannot do without. Leaving here happens before
    // anything is connected or the timer runs, so run() can simply delete the box.
    if (!button0)
        return false;
    QObject::connect(button0, &KPushButton::clicked, q, &KMessageBox::button0Clicked);
    button0->setText(button0Text);
    button0->setSizeToContent(buttonContentMargins);

    // The table refers to the caller's strings without copying them, which holds because it lives
    // no longer than this call.
    const struct {
        const char *name;
        const QString &text;
        void (KMessageBox::*slot)();
    } others[] = {
        { "button1", button1Text, &KMessageBox::button1Clicked },
        { "button2", button2Text, &KMessageBox::button2Clicked },
    };
    for (const auto &other : others) {
        const QString name = QLatin1String(other.name);
        // An empty text means that the caller does not want this button. The first button is shown
        // even with an empty text.
        if (other.text.isEmpty()) {
            toolbar->hideButton(name);
            continue;
        }
        if (auto *button = toolbar->findChild<KPushButton *>(name)) {
            button->setText(other.text);
            button->setSizeToContent(buttonContentMargins);
            QObject::connect(button, &KPushButton::clicked, q, other.slot);
        }
    }

    if (seconds > 0) {
        QObject::connect(&timer, &QTimer::timeout, q, &KMessageBox::on_elapse_timeout);
        countdownText = button0Text;
        remaining = seconds;
        // Shows the full time at once instead of after the first second, and widens the button
        // before the window size is computed below.
        showCountdown();
        timer.start(1000);
    }

    if (auto *textShower = q->findChild<KTextItem *>(QStringLiteral("textShower"))) {
        textShower->setTextFormat(format);
        textShower->setText(text);
        // Format, text and measuring go in this order, since the item is measured with what it
        // holds at that moment.
        textShower->setFixSize(messageTextSize(textShower, widestText(q)));
        // Rounded up: a window a fraction too narrow would wrap the last word of the text.
        const QSizeF prefer = q->calcWindowPreferSize();
        // widthForTitle() is 0 without a title, and the preferred width then decides alone.
        q->resize(qMax(qCeil(prefer.width()), widthForTitle()), qCeil(prefer.height()));
    }
    return true;
}

void KMessageBoxPrivate::showCountdown()
{
    // The pointer is a QPointer, so it is null before initMessageBox() and again once the button
    // is destroyed.
    if (!button0)
        return;
    button0->setText(QStringLiteral("%1(%2)").arg(countdownText).arg(remaining));
    button0->setSizeToContent(buttonContentMargins);
}

void KMessageBoxPrivate::answer(int result)
{
    Q_Q(KMessageBox);
    // A timeout arriving after the answer would otherwise finish the dialog a second time, with 1.
    timer.stop();
    q->done(result);
}

KMessageBox::KMessageBox(QWidget *parent)
    : KDialog(*new KMessageBoxPrivate, parent)
{
}

KMessageBox::~KMessageBox() = default;

// Returns 1 for the first button, 2 for the second, 3 for the third, and 0 when no box could be
// built. With seconds above 0 the first button is answered when the time runs out. The three
// functions below work alike.
int KMessageBox::critical(KWidget *parent, const QString &title, const QString &text,
    const QString &button0, const QString &button1, const QString &button2, int seconds,
    Qt::TextFormat format)
{
    return KMessageBoxPrivate::run(KMessageBoxPrivate::Critical, parent, title, text, button0,
        button1, button2, seconds, format);
}

int KMessageBox::warning(KWidget *parent, const QString &title, const QString &text,
    const QString &button0, const QString &button1, const QString &button2, int seconds,
    Qt::TextFormat format)
{
    return KMessageBoxPrivate::run(KMessageBoxPrivate::Warning, parent, title, text, button0,
        button1, button2, seconds, format);
}

int KMessageBox::question(KWidget *parent, const QString &title, const QString &text,
    const QString &button0, const QString &button1, const QString &button2, int seconds,
    Qt::TextFormat format)
{
    return KMessageBoxPrivate::run(KMessageBoxPrivate::Question, parent, title, text, button0,
        button1, button2, seconds, format);
}

int KMessageBox::information(KWidget *parent, const QString &title, const QString &text,
    const QString &button0, const QString &button1, const QString &button2, int seconds,
    Qt::TextFormat format)
{
    return KMessageBoxPrivate::run(KMessageBoxPrivate::Information, parent, title, text, button0,
        button1, button2, seconds, format);
}

void KMessageBox::setMaskMargins(const QMargins &margins)
{
    messageBoxSkin()->maskMarginsSet = true;
    messageBoxSkin()->maskMargins = margins;
}

void KMessageBox::setFrameImage(const QString &path)
{
    messageBoxSkin()->frameImage = path;
}

void KMessageBox::setBackgroundColor(const QColor &color)
{
    messageBoxSkin()->backgroundColor = color;
}

void KMessageBox::setMaskImage(const QString &path)
{
    messageBoxSkin()->maskImage = path;
}

void KMessageBox::setCriticalSymbol(const QString &path)
{
    messageBoxSkin()->criticalSymbol = path;
}

void KMessageBox::setWarningSymbol(const QString &path)
{
    messageBoxSkin()->warningSymbol = path;
}

void KMessageBox::setQuestionSymbol(const QString &path)
{
    messageBoxSkin()->questionSymbol = path;
}

void KMessageBox::setInfomationSymbol(const QString &path)
{
    messageBoxSkin()->infomationSymbol = path;
}

void KMessageBox::setButtonImage(const QString &path)
{
    messageBoxSkin()->buttonImage = path;
}

void KMessageBox::setCloseButtonImage(const QString &path)
{
    messageBoxSkin()->closeButtonImage = path;
}

// Closing gives the same 2 as the second button, even when that button is hidden, so the caller
// cannot tell the two apart.
void KMessageBox::onCloseClick()
{
    Q_D(KMessageBox);
    d->answer(2);
}

// Enter stands for the first button whatever the modifiers are, and replaces the enterPressed()
// signal of the base window.
void KMessageBox::onEnterPressed(Qt::KeyboardModifiers)
{
    Q_D(KMessageBox);
    d->answer(1);
}

void KMessageBox::onEscPressed(Qt::KeyboardModifiers)
{
    Q_D(KMessageBox);
    d->answer(2);
}

void KMessageBox::closeEvent(QCloseEvent *event)
{
    Q_D(KMessageBox);
    // The window manager's close is a "no", as Esc and the close button are.
    if (event->spontaneous() && closeOnF4()) {
        // The condition mirrors KPopupWindow::closeEvent(), which refuses such a close when
        // closeOnF4() is off; the countdown must then go on. The result is written directly
        // because the window is already closing. A close() from the program leaves the result
        // untouched.
        d->timer.stop();
        d->result = 2;
    }
    KDialog::closeEvent(event);
}

void KMessageBox::on_elapse_timeout()
{
    Q_D(KMessageBox);
    // With 3 seconds and the text "OK" the button shows OK(3) at the start, then OK(2), OK(1) and
    // OK(0); the third tick also answers 1.
    --d->remaining;
    d->showCountdown();
    if (d->remaining <= 0)
        d->answer(1);
}

void KMessageBox::button0Clicked()
{
    Q_D(KMessageBox);
    d->answer(1);
}

void KMessageBox::button1Clicked()
{
    Q_D(KMessageBox);
    d->answer(2);
}

void KMessageBox::button2Clicked()
{
    Q_D(KMessageBox);
    d->answer(3);
}
