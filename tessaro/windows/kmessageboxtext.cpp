// How a message box sets its text: its width and its colours.
#include "kmessagebox_p.h"

#include "klabel.h"
#include "kpushbutton.h"
#include "ktextitem.h"
#include "ktitlebar.h"

#include <QtCore/QtMath>
#include <QtGui/QFontMetricsF>

namespace {

// About this many characters of a line make a short message box that is easy to read.
constexpr int kLineCharacters = 25;

// Turns a gamma-encoded sRGB component from 0 to 1 into linear light, for example 0.5 into about
// 0.214.
qreal channel(qreal value)
{
    return value <= 0.03928 ? value / 12.92 : qPow((value + 0.055) / 1.055, 2.4);
}

qreal luminance(const QColor &color)
{
    // Colours may be stored as HSV or another model, so they are converted first. The weights add
    // up to 1: black gives 0 and white 1. Alpha plays no part.
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF())
        + 0.0722 * channel(rgb.blueF());
}

} // namespace

qreal KMessageBoxPrivate::contrastRatio(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a), lb = luminance(b);
    // The added 0.05 keeps the divisor above zero: white on black is 1.05 / 0.05 = 21. The order
    // of the arguments does not matter.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor KMessageBoxPrivate::readableOn(const QColor &wanted, const QColor &body)
{
    if (!body.isValid() || (wanted.isValid() && contrastRatio(wanted, body) >= 4.5))
        return wanted;
    const QColor black(Qt::black), white(Qt::white);
    // On mid grey (128, 128, 128) black reaches about 5.3 and white about 3.9, so black is taken.
    return contrastRatio(black, body) >= contrastRatio(white, body) ? black : white;
}

QSizeF KMessageBoxPrivate::messageTextSize(KTextItem *text, int widest)
{
    // A wide CJK character stands for a character of either script.
    const qreal character = QFontMetricsF(text->font()).horizontalAdvance(QChar(0x4E2D));
    int limit = qMax(1, qCeil(character * kLineCharacters));
    if (widest > 0)
        limit = qMin(limit, widest);
    const qreal height = text->hitTextSize(limit).height();
    // The narrowest width that still takes no more lines than limit does.
    int fits = limit, tooNarrow = 0;
    // Binary search that relies on text never growing taller as it gets wider. fits always keeps
    // the height and tooNarrow never does, so the loop ends with neighbouring widths. From 300 it
    // tries 150, then 75 or 225.
    while (fits - tooNarrow > 1) {
        const int middle = (fits + tooNarrow) / 2;
        if (text->hitTextSize(middle).height() <= height)
            fits = middle;
        else
            tooNarrow = middle;
    }
    // Measured again because the last width tried may have been one that was too narrow.
    return text->hitTextSize(fits);
}

void KMessageBoxPrivate::keepTextReadable()
{
    Q_Q(KMessageBox);
    // The colour is invalid while a background image is used; readableOn() then leaves both text
    // colours alone.
    const QColor body = q->backgroundColor();
    if (auto *text = q->findChild<KTextItem *>(QStringLiteral("textShower")))
        text->setTextColor(readableOn(text->textColor(), body));
    if (KTitlebar *titlebar = q->titlebar())
        titlebar->setTitleColor(readableOn(titlebar->titleColor(), body));
}

int KMessageBoxPrivate::widthForTitle() const
{
    Q_Q(const KMessageBox);
    KTitlebar *titlebar = q->titlebar();
    auto *label = titlebar ? titlebar->findChild<KLabel *>() : nullptr;
    if (!label || label->text().isEmpty())
        return 0;
    const QMargins text = label->textMargins();
    const QMargins bar = titlebar->margins();
    const QMargins scene = q->sceneMargins();
    qreal width = QFontMetricsF(label->font()).horizontalAdvance(label->text()) + text.left()
        + text.right() + bar.left() + bar.right() + scene.left() + scene.right();
    // A negative fixWidth() must not shrink the sum, so it counts as 0.
    for (const KPushButton *button : titlebar->findChildren<KPushButton *>())
        width += qMax<qreal>(button->fixWidth(), 0);
    return qCeil(width);
}
