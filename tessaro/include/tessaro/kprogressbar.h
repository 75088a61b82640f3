#pragma once

#include "kwidget.h"

#include <QtGui/QColor>

class KProgressBarPrivate;

// An integer value inside an integer range, shown as a groove image with a fill image over
// it and, optionally, the value as a number centred over the bar: the percentage of the range
// covered from the minimum, or the raw value. Values outside the range are shown as they are.
class TESSARO_EXPORT KProgressBar : public KWidget {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool textVisible READ isTextVisible WRITE setTextVisible)
    Q_PROPERTY(QString frameImage READ frameImage WRITE setFrameImage)
    Q_PROPERTY(QString progressImage READ progressImage WRITE setProgressImage)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(int numberTextStyle READ numberTextStyle WRITE setNumberTextStyle)
    Q_PROPERTY(int minSize READ minSize WRITE setMinSize)

public:
    explicit KProgressBar(QGraphicsItem *parent = nullptr);
    ~KProgressBar() override;

    int minimum() const;
    void setMinimum(int minimum);
    int maximum() const;
    void setMaximum(int maximum);
    // Ignored unless maximum is above minimum and not 0.
    void setRange(int minimum, int maximum);
    int value() const;
    // Not clamped; emits valueChanged on every call, also for the same value.
    void setValue(int value);
    // Back to the minimum, without a signal.
    void reset();

    bool isTextVisible() const;
    // Takes effect at the next update.
    void setTextVisible(bool visible);
    // 2 shows the raw value; anything else the percentage (and reads back 1 once shown).
    int numberTextStyle() const;
    void setNumberTextStyle(int style);
    // Smallest fill length in pixels for a value above the minimum.
    int minSize() const;
    void setMinSize(int size);

    QString frameImage() const;
    void setFrameImage(const QString &path);
    QString progressImage() const;
    void setProgressImage(const QString &path);
    Qt::Orientation orientation() const;
    // A vertical bar fills from the bottom. Installs the built-in images; the fill moves at the
    // next update.
    void setOrientation(Qt::Orientation orientation);
    // Kept for callers that set them; the number label keeps its own colour.
    void setTextColor(const QColor &normal, const QColor &other);

Q_SIGNALS:
    void valueChanged(int value);

protected:
    void init();
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KProgressBar)
    Q_DISABLE_COPY(KProgressBar)
};
