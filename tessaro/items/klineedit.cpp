/*
 * Places a QLineEdit-based widget in a graphics scene through a proxy and presents its state as
 * the item's own. That widget holds the text, font, palette and validator, so most accessors
 * simply forward to it, and its signals are passed on by the item. A frame item is made on demand
 * beneath the proxy, and updateLayout keeps frame, proxy and widget on the item's rectangle. When
 * the widget loses focus, text that differs from the last check is tested against the validator,
 * and a rejection queues a message box.
 */
#include "klineedit.h"
#include "klineedit_p.h"

#include "kframeitem.h"
#include "kmessagebox.h"
#include "kpassingproxy_p.h"
#include "kwindow.h"
#include "qlineeditex.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QValidator>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QGraphicsSceneContextMenuEvent>
#include <QtWidgets/QGraphicsView>

#include <cmath>

namespace {

const char BuiltInFrameImage[] = ":/image/theme/lineedit.png";

void showRejectedInputMessage(KWidget *parent, const QString &message)
{
    KMessageBox::information(
        parent, QStringLiteral("提示"), message, QStringLiteral("确认"), QString(), QString(), -1);
}

// Picks the text by the validator's kind and falls back to a general sentence for other kinds. An
// integer range of 1 to 99 gives "输入[1-99]区间的整数".
QString builtInMessage(const QValidator *validator)
{
    if (auto *ints = qobject_cast<const QIntValidator *>(validator)) {
        // As doubles, the bounds print with six significant digits, so 1000000 reads 1e+06.
        return QStringLiteral("输入[%1-%2]区间的整数")
            .arg(double(ints->bottom()))
            .arg(double(ints->top()));
    }
    if (auto *doubles = qobject_cast<const QDoubleValidator *>(validator))
        return QStringLiteral("输入[%1-%2]区间的浮点数").arg(doubles->bottom()).arg(doubles->top());
    if (auto *pattern = qobject_cast<const QRegularExpressionValidator *>(validator))
        return QStringLiteral("输入的合法的格式：%1").arg(pattern->regularExpression().pattern());
    return QStringLiteral("输入的字符不符合要求，请检查。");
}

} // namespace

KLineEdit::KLineEdit(QGraphicsItem *parent)
    : KWidget(*new KLineEditPrivate, parent)
{
    Q_D(KLineEdit);
    setDragPolicy(KWidget::Nothing);

    // Made without a parent, because setWidget below needs a top-level widget and passes its
    // ownership to the proxy.
    d->edit = new QLineEditEx;
    d->edit->setFrame(false);
    d->edit->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = d->edit->palette();
    // A fully transparent base lets the item's background and the frame show through the text
    // field.
    palette.setColor(QPalette::Base, QColor(255, 255, 255, 0));
    d->edit->setPalette(palette);

    d->proxy = new KPassingProxy(this);
    d->proxy->setWidget(d->edit);
    d->proxy->setFocusPolicy(Qt::StrongFocus);
    // Above the frame, which setFrameImage puts at 0.0, so the text is drawn over the frame
    // picture.
    d->proxy->setZValue(1.0);

    connect(d->edit, &QLineEditEx::clicked, this, &KLineEdit::clicked);
    connect(d->edit, &QLineEdit::textChanged, this, &KLineEdit::textChanged);
    connect(d->edit, &QLineEdit::textEdited, this, &KLineEdit::textEdited);
    connect(d->edit, &QLineEdit::cursorPositionChanged, this, &KLineEdit::cursorPositionChanged);
    connect(d->edit, &QLineEdit::returnPressed, this, &KLineEdit::returnPressed);
    connect(d->edit, &QLineEdit::editingFinished, this, &KLineEdit::editingFinished);
    connect(d->edit, &QLineEdit::selectionChanged, this, &KLineEdit::selectionChanged);
    // Losing focus starts the validator check; the other connections only pass signals on.
    connect(d->edit, &QLineEditEx::focusOut, this, &KLineEdit::on_edit_focusOut);
}

KLineEdit::~KLineEdit() = default;

bool KLineEdit::readOnly() const
{
    Q_D(const KLineEdit);
    return d->edit->isReadOnly();
}

void KLineEdit::setReadOnly(bool readOnly)
{
    Q_D(KLineEdit);
    d->edit->setReadOnly(readOnly);
}

bool KLineEdit::focus() const
{
    Q_D(const KLineEdit);
    return d->edit->hasFocus();
}

void KLineEdit::setFocus(bool focus)
{
    Q_D(KLineEdit);
    if (focus) {
        // QLineEdit selects all its text on tab or shortcut focus; a mouse reason leaves the
        // selection alone.
        d->edit->setFocus(Qt::MouseFocusReason);
        return;
    }
    // Through the proxy, which tells the edit it lost the focus; clearing the edit's own focus
    // first would leave the proxy without a widget to tell.
    d->proxy->clearFocus();
}

QString KLineEdit::styleSheet() const
{
    Q_D(const KLineEdit);
    return d->edit->styleSheet();
}

void KLineEdit::setStyleSheet(const QString &sheet)
{
    Q_D(KLineEdit);
    d->edit->setStyleSheet(sheet);
}

QString KLineEdit::text() const
{
    Q_D(const KLineEdit);
    return d->edit->text();
}

// A change made here raises textChanged but not textEdited, and it clears the modified state.
void KLineEdit::setText(const QString &text)
{
    Q_D(KLineEdit);
    d->edit->setText(text);
}

void KLineEdit::setAdjustText(const QString &text)
{
    Q_D(KLineEdit);
    d->edit->setText(text);
    // The width is fixed from the content at this moment. Later setText calls don't adjust it
    // again.
    setFixWidth(d->edit->contentSize().width());
}

// Works at the cursor and replaces selected text, unlike setText, which replaces the whole
// content.
void KLineEdit::insert(const QString &text)
{
    Q_D(KLineEdit);
    d->edit->insert(text);
}

bool KLineEdit::modified() const
{
    Q_D(const KLineEdit);
    return d->edit->isModified();
}

QColor KLineEdit::textColor() const
{
    Q_D(const KLineEdit);
    return d->edit->palette().color(QPalette::Text);
}

// Changes one role in a copy of the current palette, so the transparent base set by the
// constructor is kept.
void KLineEdit::setTextColor(const QColor &color)
{
    Q_D(KLineEdit);
    QPalette palette = d->edit->palette();
    palette.setColor(QPalette::Text, color);
    d->edit->setPalette(palette);
}

// Gives -1 when the font's size was set in points, for instance through setFont.
int KLineEdit::fontSize() const
{
    Q_D(const KLineEdit);
    return d->edit->font().pixelSize();
}

void KLineEdit::setFontSize(int pixelSize)
{
    Q_D(KLineEdit);
    QFont font = d->edit->font();
    font.setPixelSize(pixelSize);
    d->edit->setFont(font);
}

QFont KLineEdit::font() const
{
    Q_D(const KLineEdit);
    return d->edit->font();
}

void KLineEdit::setFont(const QFont &font)
{
    Q_D(KLineEdit);
    d->edit->setFont(font);
}

QSize KLineEdit::contentSize() const
{
    Q_D(const KLineEdit);
    return d->edit->contentSize();
}

int KLineEdit::maxLength() const
{
    Q_D(const KLineEdit);
    return d->edit->maxLength();
}

// Text already longer than the new limit is cut to it.
void KLineEdit::setMaxLength(int length)
{
    Q_D(KLineEdit);
    d->edit->setMaxLength(length);
}

QLineEdit::EchoMode KLineEdit::echoMode() const
{
    Q_D(const KLineEdit);
    return d->edit->echoMode();
}

void KLineEdit::setEchoMode(QLineEdit::EchoMode mode)
{
    Q_D(KLineEdit);
    d->edit->setEchoMode(mode);
}

Qt::Alignment KLineEdit::textAlignment() const
{
    Q_D(const KLineEdit);
    return d->edit->alignment();
}

void KLineEdit::setTextAlignment(Qt::Alignment alignment)
{
    Q_D(KLineEdit);
    d->edit->setAlignment(alignment);
}

QMargins KLineEdit::textMargins() const
{
    Q_D(const KLineEdit);
    return d->edit->textMargins();
}

void KLineEdit::setTextMargins(const QMargins &margins)
{
    Q_D(KLineEdit);
    d->edit->setTextMargins(margins);
}

QString KLineEdit::inputMask() const
{
    Q_D(const KLineEdit);
    return d->edit->inputMask();
}

void KLineEdit::setInputMask(const QString &mask)
{
    Q_D(KLineEdit);
    d->edit->setInputMask(mask);
}

bool KLineEdit::hasFrame() const
{
    Q_D(const KLineEdit);
    // Also false while the item itself is hidden, since a child is not visible under a hidden
    // parent.
    return d->frame && d->frame->isVisible();
}

// Makes sure a frame exists before showing or hiding it, so even setFrame(false) creates one.
void KLineEdit::setFrame(bool visible)
{
    Q_D(KLineEdit);
    QString images = frameImage();
    if (images.isEmpty())
        images = QLatin1String(BuiltInFrameImage);
    // The path is never empty here, so setFrameImage leaves d->frame set, which the next line
    // relies on.
    setFrameImage(images);
    d->frame->setVisible(visible);
}

QString KLineEdit::frameImage() const
{
    Q_D(const KLineEdit);
    return d->frame ? d->frame->imagePath() : QString();
}

void KLineEdit::setFrameImage(const QString &imageList)
{
    Q_D(KLineEdit);
    // An empty path changes nothing: it neither removes an existing frame nor creates one.
    if (imageList.isEmpty())
        return;
    if (d->frame) {
        d->frame->setImagePath(imageList);
        return;
    }
    d->frame = new KFrameItem(imageList, KFrameItem::GridFour, this);
    d->frame->setZValue(0.0);
    // A new frame has no geometry of its own yet; an existing one already follows the item.
    updateLayout();
}

// The range travels in a QSize, with the bottom as width and the top as height. Without an integer
// validator the result is (-1, -1), which a real range of -1 to -1 would give too.
QSize KLineEdit::intValidator() const
{
    Q_D(const KLineEdit);
    if (auto *validator = qobject_cast<const QIntValidator *>(d->edit->validator()))
        return QSize(validator->bottom(), validator->top());
    return QSize(-1, -1);
}

void KLineEdit::setIntValidator(const QSize &range)
{
    Q_D(KLineEdit);
    const QValidator *current = d->edit->validator();
    // A validator of the right kind is kept and gets the new range.
    if (auto *validator = qobject_cast<QIntValidator *>(const_cast<QValidator *>(current))) {
        validator->setRange(range.width(), range.height());
        return;
    }
    // A validator of another kind is replaced, so the edit has one rule at a time. Deleting null
    // does nothing when there was none.
    delete current;
    d->edit->setValidator(new QIntValidator(range.width(), range.height(), d->edit));
}

QSizeF KLineEdit::doubleValidator() const
{
    Q_D(const KLineEdit);
    // Only the whole parts are reported: a validator from 1.5 to 9.9 reads as (1, 9), though it
    // still checks against 1.5 and 9.9.
    if (auto *validator = qobject_cast<const QDoubleValidator *>(d->edit->validator()))
        return QSizeF(std::trunc(validator->bottom()), std::trunc(validator->top()));
    return QSizeF(0, 0);
}

void KLineEdit::setDoubleValidator(const QSizeF &range)
{
    Q_D(KLineEdit);
    // More than five digits after the point are not acceptable, so 1.234567 fails.
    const int decimals = 5;
    const QValidator *current = d->edit->validator();
    if (auto *validator = qobject_cast<QDoubleValidator *>(const_cast<QValidator *>(current))) {
        validator->setRange(range.width(), range.height(), decimals);
        return;
    }
    delete current;
    d->edit->setValidator(new QDoubleValidator(range.width(), range.height(), decimals, d->edit));
}

// Empty both when no validator is set and when it is of another kind.
QString KLineEdit::regExpValidator() const
{
    Q_D(const KLineEdit);
    if (auto *validator = qobject_cast<const QRegularExpressionValidator *>(d->edit->validator()))
        return validator->regularExpression().pattern();
    return QString();
}

// The validator matches the whole text, so the pattern needs no anchors: "\\d+" does not accept
// "12a".
void KLineEdit::setRegExpValidator(const QString &pattern)
{
    Q_D(KLineEdit);
    const QRegularExpression expression(pattern);
    const QValidator *current = d->edit->validator();
    if (auto *validator
        = qobject_cast<QRegularExpressionValidator *>(const_cast<QValidator *>(current))) {
        validator->setRegularExpression(expression);
        return;
    }
    delete current;
    d->edit->setValidator(new QRegularExpressionValidator(expression, d->edit));
}

QString KLineEdit::validatorTip() const
{
    Q_D(const KLineEdit);
    return d->validatorTip;
}

// A non-empty tip replaces the built-in message for validators of all kinds.
void KLineEdit::setValidatorTip(const QString &tip)
{
    Q_D(KLineEdit);
    d->validatorTip = tip;
}

bool KLineEdit::hasContextMenu() const
{
    Q_D(const KLineEdit);
    return d->hasContextMenu;
}

void KLineEdit::setHasContextMenu(bool on)
{
    Q_D(KLineEdit);
    d->hasContextMenu = on;
}

QObject *KLineEdit::realLineEdit() const
{
    Q_D(const KLineEdit);
    return d->edit;
}

// Null until setFrame or setFrameImage has created the frame.
QObject *KLineEdit::frame() const
{
    Q_D(const KLineEdit);
    return d->frame;
}

// Turns the field into plain text on screen: read-only, without background or frame. The proxy
// stops taking mouse buttons and hover, so these reach this item and, through AskParent, dragging
// is left to the parent.
void KLineEdit::setLabel()
{
    Q_D(KLineEdit);
    d->edit->setReadOnly(true);
    d->proxy->setAcceptedMouseButtons(Qt::NoButton);
    d->proxy->setAcceptHoverEvents(false);
    d->proxy->unsetCursor();
    setDragPolicy(KWidget::AskParent);
    setBackgroundColor(QColor(0, 0, 0, 0));
    setFrame(false);
}

// Undoes setLabel and goes further, as it also paints an opaque white background and takes the
// focus.
void KLineEdit::setEdit()
{
    Q_D(KLineEdit);
    d->proxy->setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    d->proxy->setAcceptHoverEvents(true);
    d->edit->setReadOnly(false);
    setDragPolicy(KWidget::Nothing);
    setFrame(true);
    setBackgroundColor(QColor(255, 255, 255, 255));
    setFocus(true);
}

void KLineEdit::updateLayout()
{
    Q_D(KLineEdit);
    // Widget geometry is in whole pixels, so the rectangle is rounded once and shared; a width of
    // 100.6 from 0 becomes 101.
    const QRect area = rect().toRect();
    if (d->frame)
        d->frame->setGeometry(QRectF(area));
    d->proxy->setGeometry(QRectF(area));
    d->edit->setGeometry(area);
}

bool KLineEdit::event(QEvent *event)
{
    const bool result = KWidget::event(event);
    // The base class handles the event first, and its result is returned unchanged; the repaint is
    // extra.
    if (event->type() == QEvent::KeyRelease)
        update();
    return result;
}

void KLineEdit::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    KWidget::resizeEvent(event);
    updateLayout();
}

void KLineEdit::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    Q_D(KLineEdit);
    if (d->hasContextMenu)
        d->edit->showContextMenu();
    // Ignored even after the edit's menu was shown, so the items below also get the request.
    event->ignore();
}

void KLineEdit::on_edit_focusOut()
{
    Q_D(KLineEdit);
    const QString text = d->edit->text();
    // The same text is reported once, not on each loss of focus. An untouched empty field is
    // skipped as well, because the stored text starts out empty.
    if (text == d->lastCheckedText)
        return;
    // Stored before looking for a validator, so text left without one counts as checked until it
    // changes.
    d->lastCheckedText = text;

    const QValidator *validator = d->edit->validator();
    if (!validator)
        return;
    // validate may alter its arguments, so it works on a copy and the field's text stays as typed.
    QString probe = text;
    int position = probe.size();
    // Intermediate is rejected too: with a range of 10 to 99, "5" can be typed but is reported on
    // leaving.
    if (validator->validate(probe, position) == QValidator::Acceptable)
        return;
    showValidatorMessage(d->validatorTip.isEmpty() ? builtInMessage(validator) : d->validatorTip);
}

void KLineEdit::showValidatorMessage(const QString &message)
{
    Q_D(KLineEdit);
    // A modal box inside the focus change would run a nested event loop while Qt is still
    // moving the focus; it waits until the change is done, and is dropped with the item.
    if (d->messagePending)
        return;
    d->messagePending = true;
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            Q_D(KLineEdit);
            // Cleared before the early return and before the box opens, so a later rejection can
            // queue its own message.
            d->messagePending = false;
            // The window may have been closed since the focus left the field.
            QGraphicsView *shownIn = view();
            // Only a hidden view drops the message; with no view at all it is still shown, without
            // a parent.
            if (shownIn && !shownIn->isVisible())
                return;
            auto *window = qobject_cast<KWindow *>(shownIn);
            showRejectedInputMessage(window ? window->rootWidget() : nullptr, message);
        },
        Qt::QueuedConnection);
}
