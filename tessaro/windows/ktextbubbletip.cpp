/*
 * Fills a bubble tip with a text item and a clickable close label that can count down to closing
 * the tip. The constructor puts both into the root widget, and later calls reach them through
 * shared data that also holds the text width and the seconds left. Showing the tip starts the
 * timer, then sizes and places the window; a tick lowers the seconds, and hiding clears them, so a
 * countdown has to be set again before the next show that needs one.
 */
#include "ktextbubbletip.h"

#include "klabel.h"
#include "ktextitem.h"
#include "kwidget.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QGraphicsLinearLayout>

namespace {

const char *const kCloseText = "关闭";
// %1 takes the seconds left, so 3 reads 关闭(3).
const char *const kCountdownText = "关闭(%1)";

// Gives null for a null widget and for a layout of another kind, so callers test the result.
QGraphicsLinearLayout *linearLayoutOf(KWidget *widget)
{
    return widget ? dynamic_cast<QGraphicsLinearLayout *>(widget->layout()) : nullptr;
}

} // namespace

class KTextBubbleTipData {
public:
    // Guarded pointers: they turn null when the item is destroyed, and the methods below test them
    // before use.
    QPointer<KTextItem> text;
    QPointer<KLabel> label;
    qreal textWidth = 0;
    int remainingSeconds = 0;
    QTimer countdown;
};

KTextBubbleTip::KTextBubbleTip(QWidget *parent)
    : KBubbleTip(parent)
    , m_data(new KTextBubbleTipData)
{
    KWidget *root = rootWidget();
    KLabel *label = new KLabel(root);
    KTextItem *text = new KTextItem(root);
    text->setTextFormat(Qt::AutoText);
    m_data->text = text;
    m_data->label = label;
    label->setFixHeight(20);
    root->addItem(text);
    root->addItem(label);
    label->setText(QString::fromUtf8(kCloseText));
    label->setTextColor(QColor("blue"));
    label->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAcceptClick(true);
    label->setUnderlineOnHover(true);
    label->setTextMargins(QMargins(10, 0, 10, 0));
    connect(label, &KLabel::clicked, this, &KTextBubbleTip::on_clicked);
    connect(&m_data->countdown, &QTimer::timeout, this, &KTextBubbleTip::on_elapse_timeout);
}

KTextBubbleTip::~KTextBubbleTip()
{
    m_data->countdown.stop();
}

void KTextBubbleTip::setText(const QString &text)
{
    if (m_data->text)
        m_data->text->setText(text);
    updateTextLayout();
}

QString KTextBubbleTip::text() const
{
    return m_data->text ? m_data->text->toText() : QString();
}

void KTextBubbleTip::setTextWidth(qreal width)
{
    m_data->textWidth = width;
    updateTextLayout();
}

qreal KTextBubbleTip::textWidth() const
{
    return m_data->textWidth;
}

void KTextBubbleTip::setElapseTime(int seconds)
{
    // Stored only; showEvent starts the timer when the number is above zero. Ticks lower this same
    // field, so elapseTime() gives what is left, not what was set.
    m_data->remainingSeconds = seconds;
}

int KTextBubbleTip::elapseTime() const
{
    return m_data->remainingSeconds;
}

void KTextBubbleTip::setOrientation(Qt::Orientation orientation)
{
    QGraphicsLinearLayout *layout = linearLayoutOf(rootWidget());
    if (layout)
        layout->setOrientation(orientation);
    KLabel *label = m_data->label;
    if (!label)
        return;
    if (orientation == Qt::Horizontal) {
        label->setAutoAdjust(true);
        label->setFixHeight(-1);
    } else {
        // Same height as in the constructor, so going to horizontal and back restores the label's
        // starting height.
        label->setAutoAdjust(false);
        label->setFixHeight(20);
    }
}

Qt::Orientation KTextBubbleTip::orientation() const
{
    QGraphicsLinearLayout *layout
        = linearLayoutOf(const_cast<KTextBubbleTip *>(this)->rootWidget());
    return layout ? layout->orientation() : Qt::Vertical;
}

KLabel *KTextBubbleTip::labelObject() const
{
    return m_data->label;
}

KTextItem *KTextBubbleTip::textObject() const
{
    return m_data->text;
}

void KTextBubbleTip::updateTextLayout()
{
    KTextItem *text = m_data->text;
    if (!text)
        return;
    // Exactly 0 means no width was set and the text takes its ideal size. Any other width is cut
    // to a whole number, 150.8 to 150, before the text is measured.
    if (m_data->textWidth == 0)
        text->setFixSize(text->idealSize());
    else
        text->setFixSize(text->hitTextSize(int(m_data->textWidth)));
}

void KTextBubbleTip::showCountdown()
{
    if (m_data->label)
        m_data->label->setText(QString::fromUtf8(kCountdownText).arg(m_data->remainingSeconds));
}

void KTextBubbleTip::showEvent(QShowEvent *event)
{
    if (m_data->remainingSeconds > 0) {
        m_data->countdown.start(1000);
        showCountdown();
    } else if (m_data->label) {
        m_data->label->setText(QString::fromUtf8(kCloseText));
    }
    // Follows the label change above, because the countdown and the plain text differ in length
    // and the window is sized from its content.
    setWindowSize(calcWindowPreferSize().toSize());
    resetGeometry();
    KBubbleTip::showEvent(event);
}

void KTextBubbleTip::hideEvent(QHideEvent *event)
{
    KBubbleTip::hideEvent(event);
    m_data->countdown.stop();
    m_data->remainingSeconds = 0;
}

void KTextBubbleTip::on_clicked()
{
    // A receiver may delete the tip itself.
    QPointer<KTextBubbleTip> alive(this);
    Q_EMIT clicked();
    if (alive)
        close();
}

// With 3 seconds set, the tip opens showing 3, two ticks bring 2 and 1, and the third reaches 0
// and closes it.
void KTextBubbleTip::on_elapse_timeout()
{
    --m_data->remainingSeconds;
    if (m_data->remainingSeconds < 1) {
        // Stopped before close(), since a close event can be refused and the ticks would then go
        // on below zero.
        m_data->countdown.stop();
        close();
    }
    showCountdown();
}
