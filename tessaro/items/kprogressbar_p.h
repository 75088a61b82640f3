#pragma once

#include "core/kwidget_p.h"
#include "kprogressbar.h"

#include <QtGui/QColor>

class KFrameItem;
class KLabel;

class TESSARO_AUTOTEST_EXPORT KProgressBarPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KProgressBar)

public:
    ~KProgressBarPrivate() override;

    // Places the fill and writes the number for the current value.
    void updateProgress();

    KFrameItem *frameItem = nullptr;
    KFrameItem *progressItem = nullptr;
    // Made at the first update that shows text.
    KLabel *textLabel = nullptr;
    int value = 0;
    int minimum = 0;
    int maximum = 100;
    int minSize = 2;
    bool textVisible = true;
    int numberTextStyle = 0;
    int orientation = Qt::Horizontal;
    QColor textColors[2] { QColor(Qt::black), QColor(Qt::black) };
};
