#pragma once

#include "kbubbletip.h"

#include <QtCore/QScopedPointer>

class KLabel;
class KTextItem;
class KTextBubbleTipData;

// A bubble tip with a text and, below it, the close link "关闭". It may close itself after a
// number of seconds, counting down in the link ("关闭(3)", "关闭(2)", ...). Clicking the link
// emits clicked() and closes the tip; a closed tip is deleted.
class TESSARO_EXPORT KTextBubbleTip : public KBubbleTip {
    Q_OBJECT

public:
    explicit KTextBubbleTip(QWidget *parent = nullptr);
    ~KTextBubbleTip() override;

    // Rich text when the text looks like rich text, plain text otherwise.
    void setText(const QString &text);
    QString text() const;
    // The wrapping width of the text; 0 lays it out at its natural width.
    void setTextWidth(qreal width);
    qreal textWidth() const;
    // Seconds to count down from, read when the tip is shown; 0 or less: no countdown.
    void setElapseTime(int seconds);
    int elapseTime() const;
    // Vertical: the link below the text; horizontal: the link to the right of it.
    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const;

    KLabel *labelObject() const;
    KTextItem *textObject() const;

Q_SIGNALS:
    // Emitted from inside the tip's own mouse handling: a receiver that wants the tip gone
    // leaves it to the close that follows, or calls deleteLater(), rather than deleting it.
    void clicked();

protected Q_SLOTS:
    void on_clicked();
    void on_elapse_timeout();

protected:
    void updateTextLayout();
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showCountdown();

    QScopedPointer<KTextBubbleTipData> m_data;
    Q_DISABLE_COPY(KTextBubbleTip)
};
