/*
 * Checks how KProgressBar turns its range, value, orientation and number style into a fill
 * rectangle and a text. The fixture searches the bar's child items for the fill frame and the
 * label, so the tests judge what is shown and not just the stored numbers. The bars need no scene
 * and no event loop run: what is checked has to be in place when the last setter returns.
 */
#include "items_support.h"

#include "kframeitem.h"
#include "klabel.h"
#include "kprogressbar.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace {

class ProgressBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }

    static QRectF fill(const KProgressBar &bar)
    {
        for (QGraphicsItem *child : bar.childItems()) {
            auto *frame = dynamic_cast<KFrameItem *>(child);
            // The image path tells the fill from other frame children. Without a match the result
            // is an empty rectangle, which differs from an empty fill such as QRectF(0, 0, 0, 12)
            // by its height.
            if (frame && frame->imagePath() == bar.progressImage())
                return frame->geometry();
        }
        return QRectF();
    }
    static KLabel *label(const KProgressBar &bar)
    {
        for (QGraphicsItem *child : bar.childItems()) {
            if (auto *text = dynamic_cast<KLabel *>(child))
                return text;
        }
        return nullptr;
    }
    static QString text(const KProgressBar &bar)
    {
        KLabel *l = label(bar);
        return l ? l->text() : QStringLiteral("<no label>");
    }
};

TEST_F(ProgressBarTest, FillAndTextCountFromTheMinimum)
{
    struct Case {
        int minimum, maximum, value, minSize;
        qreal fillWidth;
        const char *text;
    };
    // A bar 200 by 12.
    const Case cases[] = {
        { 0, 100, 50, 2, 100, "50" }, { 0, 100, 1, 2, 2, "1" }, // the computed 2 equals minSize
        { 0, 100, 1, 5, 5, "1" }, { 0, 100, 0, 2, 0, "0" },
        { 0, 100, 150, 2, 300, "150" }, // beyond the maximum: as it is
        { 50, 150, 100, 2, 100, "50" },
        { 50, 150, 50, 2, 0, "0" }, // at the minimum: empty, no minSize
        { 50, 150, 150, 2, 200, "100" }, { 50, 150, 51, 5, 5, "1" }, { -100, 100, 0, 2, 100, "50" },
        { 50, 150, 0, 2, 2, "-50" }, // below the minimum: raised to minSize
    };
    // The width is (value - minimum) x 200 / (maximum - minimum) and the text is the percentage: 0
    // in -100..100 gives 100 x 200 / 200 = 100 and "50".
    for (const Case &c : cases) {
        KProgressBar bar;
        bar.setRange(c.minimum, c.maximum);
        bar.setMinSize(c.minSize);
        bar.setValue(c.value);
        bar.resize(200, 12);
        EXPECT_EQ(fill(bar), QRectF(0, 0, c.fillWidth, 12))
            << c.minimum << ".." << c.maximum << " at " << c.value;
        EXPECT_EQ(text(bar), QString::fromLatin1(c.text))
            << c.minimum << ".." << c.maximum << " at " << c.value;
    }
}

TEST_F(ProgressBarTest, EmptyRangeShowsNoFillAndZero)
{
    struct Case {
        int minimum, maximum, value;
    };
    // Only reachable through the single bound setters.
    const Case cases[] = { { 100, 100, 100 }, { 100, 100, 150 }, { 100, 50, 70 } };
    for (const Case &c : cases) {
        KProgressBar bar;
        bar.resize(200, 12);
        // setRange drops such ranges, so the bounds go in one at a time; for { 100, 50, 70 } the
        // maximum becomes 50 before the minimum becomes 100.
        bar.setMaximum(c.maximum);
        bar.setMinimum(c.minimum);
        bar.setValue(c.value);
        EXPECT_EQ(fill(bar).width(), 0.0) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(text(bar), QStringLiteral("0"));
        bar.setNumberTextStyle(2);
        bar.setValue(c.value);
        EXPECT_EQ(text(bar), QString::number(c.value));
    }
}

TEST_F(ProgressBarTest, NumberStyleChoosesRawValueOrPercentage)
{
    KProgressBar bar;
    bar.resize(200, 12);
    // With a maximum of 200 the two styles differ for the value 50: "50" raw, "25" as a
    // percentage.
    bar.setRange(0, 200);
    bar.setNumberTextStyle(2);
    bar.setValue(50);
    EXPECT_EQ(text(bar), QStringLiteral("50"));
    bar.setNumberTextStyle(0);
    bar.setValue(50);
    EXPECT_EQ(text(bar), QStringLiteral("25"));
    // The 0 passed above reads back as 1, the percentage style.
    EXPECT_EQ(bar.numberTextStyle(), 1);
    EXPECT_EQ(label(bar)->textAlignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(label(bar)->geometry(), QRectF(0, 0, 200, 12));
}

TEST_F(ProgressBarTest, SetValueSignalsEveryCall)
{
    KProgressBar bar;
    QSignalSpy spy(&bar, &KProgressBar::valueChanged);
    bar.setValue(30);
    bar.setValue(30);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 30);
    // Unlike setValue, reset changes the value from 30 to 0 without a signal.
    bar.reset();
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(ProgressBarTest, SetRangeIgnoresEmptyInvertedAndZeroMaximum)
{
    KProgressBar bar;
    // The range -10..0 is refused for its zero maximum alone, since -10..10 below is accepted with
    // the same minimum.
    for (const QPoint range : { QPoint(10, 5), QPoint(-10, 0), QPoint(5, 5) }) {
        bar.setRange(range.x(), range.y());
        EXPECT_EQ(bar.minimum(), 0);
        EXPECT_EQ(bar.maximum(), 100);
    }
    bar.setRange(-10, 10);
    EXPECT_EQ(bar.minimum(), -10);
    EXPECT_EQ(bar.maximum(), 10);
}

TEST_F(ProgressBarTest, VerticalBarFillsFromTheBottom)
{
    KProgressBar bar;
    bar.setOrientation(Qt::Vertical);
    EXPECT_EQ(bar.frameImage(), QStringLiteral(":/image/theme/vslider_bkg.png"));
    bar.setValue(30);
    bar.resize(20, 100);
    // 30 of 100 pixels are filled, so the top edge lies at 100 - 30 = 70.
    EXPECT_EQ(fill(bar), QRectF(0, 70, 20, 30));
}

TEST_F(ProgressBarTest, HiddenTextMakesNoLabelAndHidesAnExistingOne)
{
    KProgressBar quiet;
    quiet.setTextVisible(false);
    quiet.resize(200, 12);
    quiet.setValue(40);
    EXPECT_EQ(label(quiet), nullptr);

    KProgressBar bar;
    bar.resize(200, 12);
    ASSERT_TRUE(label(bar));
    EXPECT_TRUE(label(bar)->isVisible());
    bar.setTextVisible(false);
    // The label stays until the next setValue, which applies the new setting.
    EXPECT_TRUE(label(bar)->isVisible());
    bar.setValue(10);
    EXPECT_FALSE(label(bar)->isVisible());
}

} // namespace
