/*
 * Checks three animated graphics items: one that steps through a sheet of frames, one that plays a
 * movie file and one that draws a turning ring. Most tests advance time by hand, calling the timer
 * slot or sending a timer event, so that the frame or angle after a known number of ticks can be
 * compared exactly. A few wait on the real timer to show that it is connected. What an item draws
 * is checked by painting it into an image and reading single pixels. The fixtures share one
 * application and a temporary folder, and the movie and ring fixtures build on the frame sheet's.
 */
#include "shapes_support.h"

#include "kanimationitem.h"
#include "kloadingitem.h"
#include "ksequentimageitem.h"

#include <QtCore/QFile>
#include <QtGui/QMovie>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

const QRgb red = 0xffff0000u;
const QRgb green = 0xff00ff00u;
const QRgb blue = 0xff0000ffu;
const QRgb yellow = 0xffffff00u;

// Three 50 x 25 frames, red, green and blue, 30 ms each, looping forever.
const QString gifPath = QStringLiteral(SHAPES_FIXTURE_DIR "/rgb3.gif");

// Two rows of two 10 x 10 frames: red, green / blue, yellow.
QImage frameSheet()
{
    // A new QImage has undefined content, but the four squares cover the sheet completely, so no
    // clearing is needed.
    QImage sheet(20, 20, QImage::Format_ARGB32);
    QPainter painter(&sheet);
    painter.fillRect(0, 0, 10, 10, QColor(red));
    painter.fillRect(10, 0, 10, 10, QColor(green));
    painter.fillRect(0, 10, 10, 10, QColor(blue));
    painter.fillRect(10, 10, 10, 10, QColor(yellow));
    return sheet;
}

// The slot is called by its name through the meta-object, so it need not be public. Item and
// caller are in the same thread, so the slot has run when this returns.
void tick(QObject *item)
{
    QMetaObject::invokeMethod(item, "on_timeout");
}

// The application is made once per suite, before any test body creates an item. The folder and the
// saved sheet are new for each test.
class SequenceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        sheetPath = savedImage(folder, QStringLiteral("sheet.png"), frameSheet());
    }

    QTemporaryDir folder;
    QString sheetPath;
};

TEST_F(SequenceTest, ShowingStartsAndHidingStopsAnAutoStartItem)
{
    QGraphicsScene scene;
    auto *item = new KSequentImageItem;
    scene.addItem(item);
    EXPECT_TRUE(item->autoStart());
    EXPECT_TRUE(item->playLoop());
    EXPECT_FALSE(item->isRunning());

    item->setImagePath(sheetPath);
    item->setRowColumn(2, 2);
    // A new item is already visible, and setVisible(true) alone would change nothing. Hiding it
    // first makes the next call a real change.
    item->setVisible(false);
    item->setVisible(true);
    EXPECT_TRUE(item->isRunning());
    // The interval is 1000 / 24 ms cut to whole milliseconds, from 41.67 to 41.
    EXPECT_EQ(item->interval(), 41);
    EXPECT_EQ(item->currentFrame(), 0);

    // The timer drives the frames.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->currentFrame() > 0; }, 2000));

    item->setVisible(false);
    EXPECT_FALSE(item->isRunning());
    // These ticks arrive while the item is stopped. Whatever they do to the frame, showing it
    // again must start at frame 0.
    tick(item);
    tick(item);
    item->setVisible(true);
    EXPECT_TRUE(item->isRunning());
    EXPECT_EQ(item->currentFrame(), 0);

    // Without autoStart visibility changes nothing; turning it on while visible starts.
    item->stop();
    item->setAutoStart(false);
    item->setVisible(false);
    item->setVisible(true);
    EXPECT_FALSE(item->isRunning());
    // The item is already visible and no visibility change will follow, so the setter has to start
    // it itself.
    item->setAutoStart(true);
    EXPECT_TRUE(item->isRunning());
}

TEST_F(SequenceTest, FramesAdvanceRowByRowAndStopAfterTheLastUnlessLooping)
{
    KSequentImageItem item;
    item.resize(20, 20);
    item.setImagePath(sheetPath);
    item.setRowColumn(QSize(2, 2));
    EXPECT_EQ(item.rowcolumn(), QSize(2, 2));
    EXPECT_EQ(item.frameCount(), 4);
    EXPECT_EQ(item.frameSize(), QSize(10, 10));
    item.setPlayLoop(false);
    item.start();

    // Frames are numbered along the rows: frame 1 is row 0 column 1, and frame 2 is row 1 column
    // 0, which is blue.
    const QRgb expected[] = { red, green, blue, yellow };
    for (QRgb colour : expected) {
        const QImage image = paintedItem(item);
        EXPECT_EQ(image.pixel(10, 10), colour) << item.currentFrame();
        // Centred at the natural size.
        EXPECT_EQ(qAlpha(image.pixel(4, 4)), 0);
        // A 10 x 10 frame in a 20 x 20 item starts at (20 - 10) / 2 = 5, so (5, 5) is its first
        // pixel and (4, 4) is still outside.
        EXPECT_EQ(image.pixel(5, 5), colour);
        tick(&item);
    }
    EXPECT_FALSE(item.isRunning());
    // The fourth tick moves past the last frame and stops the timer. The index stays at 4, one
    // beyond the end, and painting must cope with it: it shows the first frame again.
    EXPECT_EQ(item.currentFrame(), 4);
    EXPECT_EQ(paintedItem(item).pixel(10, 10), red);

    item.setPlayLoop(true);
    item.start();
    for (int i = 0; i < 4; ++i)
        tick(&item);
    EXPECT_TRUE(item.isRunning());
    // After start() has gone back to frame 0, four ticks with looping wrap round to 0 and the
    // timer keeps running.
    EXPECT_EQ(item.currentFrame(), 0);
}

TEST_F(SequenceTest, AFrameLargerThanTheItemIsCentredAndClipped)
{
    KSequentImageItem item;
    EXPECT_TRUE(item.flags() & QGraphicsItem::ItemClipsToShape);
    item.resize(10, 10);
    item.setImagePath(sheetPath); // one 20 x 20 frame
    const QImage image = paintedItem(item);
    // The 20 x 20 frame is placed at (-5, -5), so item pixel (2, 2) shows sheet pixel (7, 7) in
    // the red square, and (7, 2) shows (12, 7) in the green one.
    EXPECT_EQ(image.pixel(2, 2), red);
    EXPECT_EQ(image.pixel(7, 2), green);
    EXPECT_EQ(image.pixel(2, 7), blue);
    EXPECT_EQ(image.pixel(7, 7), yellow);
}

TEST_F(SequenceTest, ARateChangeWaitsForTheNextStart)
{
    KSequentImageItem item;
    item.start();
    EXPECT_EQ(item.interval(), 41);
    item.setFps(10);
    // The running timer keeps its period. The new rate is turned into 1000 / 10 = 100 ms by the
    // next start().
    EXPECT_EQ(item.interval(), 41);
    item.start();
    EXPECT_EQ(item.interval(), 100);
    item.stop();
    EXPECT_FALSE(item.isRunning());
}

TEST_F(SequenceTest, ZeroRatesAndGridsNeverDivideByZero)
{
    KSequentImageItem item;
    item.resize(20, 20);
    item.setImagePath(sheetPath);
    for (const int fps : { 0, -5 }) {
        item.setFps(fps);
        item.start();
        // A rate of zero or below gives no usable period, so start() leaves the item stopped.
        EXPECT_FALSE(item.isRunning()) << fps;
    }
    item.setFps(24);
    // Both the frame size and the wrap round the frame count divide by the grid, so a grid with no
    // cells must count as zero frames. Starting, ticking and painting still have to run, and they
    // draw nothing.
    for (const QSize grid : { QSize(0, 2), QSize(2, 0), QSize(-1, -1) }) {
        item.setRowColumn(grid);
        EXPECT_EQ(item.frameCount(), 0);
        EXPECT_TRUE(item.frameSize().isEmpty());
        item.start();
        tick(&item);
        EXPECT_EQ(qAlpha(paintedItem(item).pixel(10, 10)), 0);
    }
}

TEST_F(SequenceTest, TheBuiltInSheetHasEightFramesInOneRow)
{
    KSequentImageItem item;
    // Writing this property acts as a command that loads the built-in sheet. It stores no state,
    // so it reads back false.
    item.setProperty("useDefault", true);
    EXPECT_FALSE(item.property("useDefault").toBool());
    EXPECT_EQ(item.imagePath(), QStringLiteral(":/image/theme/anijuhua.png"));
    // The QSize holds rows in its width and columns in its height, so this is one row of eight.
    EXPECT_EQ(item.rowcolumn(), QSize(1, 8));
    EXPECT_EQ(item.frameCount(), 8);
    const QImage sheet(QStringLiteral(":/image/theme/anijuhua.png"));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(item.frameSize(), QSize(sheet.width() / 8, sheet.height()));

    // Switching the example off clears the path and returns the grid to a single frame.
    item.playExample(false);
    EXPECT_TRUE(item.imagePath().isEmpty());
    EXPECT_EQ(item.rowcolumn(), QSize(1, 1));
}

// Stops at once if the movie file is missing, so that the tests do not fail later with misleading
// frame or size errors.
class AnimationTest : public SequenceTest {
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        ASSERT_TRUE(QFile::exists(gifPath));
    }
};

TEST_F(AnimationTest, TheGifDecodesAndItsPathReadsEmpty)
{
    KAnimationItem item;
    // Without an animation the size is (0, 0), not the default QSize(), which is (-1, -1).
    EXPECT_EQ(item.getMovieSize(true), QSize(0, 0)); // no animation yet
    item.setImagePath(gifPath);
    // Reading the path gives an empty string even though the movie has loaded, so success is
    // judged from the movie.
    EXPECT_TRUE(item.imagePath().isEmpty());
    ASSERT_TRUE(item.movie()->isValid());
    EXPECT_EQ(item.movie()->frameCount(), 3);
    EXPECT_EQ(item.getMovieSize(true), QSize(50, 25));
    EXPECT_EQ(item.getMovieSize(false), QSize(50, 25));
    EXPECT_EQ(item.movie()->currentFrameNumber(), 0);
}

TEST_F(AnimationTest, PlayPoliciesDecideWhenTheMovieRuns)
{
    QGraphicsScene scene(0, 0, 200, 200);
    ScenePointer pointer(&scene);
    auto *item = new KAnimationItem;
    scene.addItem(item);
    item->resize(100, 100);
    item->setImagePath(gifPath);
    // The pointer stays usable through this test because the path is not set again; setting it
    // makes a new movie.
    QMovie *movie = item->movie();

    // NoDefine: only start() runs it; hiding still rewinds.
    item->setVisible(false);
    item->setVisible(true);
    EXPECT_EQ(movie->state(), QMovie::NotRunning);
    item->start();
    EXPECT_EQ(movie->state(), QMovie::Running);
    EXPECT_TRUE(QTest::qWaitFor([&] { return movie->currentFrameNumber() > 0; }, 2000));
    // Hiding stops and rewinds the movie under any policy shown here, so the next start begins
    // with frame 0.
    item->setVisible(false);
    EXPECT_EQ(movie->state(), QMovie::NotRunning);
    EXPECT_EQ(movie->currentFrameNumber(), 0);

    // PlayToVisible: showing starts from the first frame.
    item->setPlayPolicy(KAnimationItem::PlayToVisible);
    EXPECT_FALSE(item->acceptHoverEvents());
    item->setVisible(true);
    EXPECT_EQ(movie->state(), QMovie::Running);
    // Rewound: the first frame was shown, the movie moves on from it.
    EXPECT_LE(movie->currentFrameNumber(), 1);
    item->setVisible(false);

    // PlayOnHover: only while the mouse is over the item.
    item->setPlayPolicy(KAnimationItem::PlayOnHover);
    EXPECT_TRUE(item->acceptHoverEvents());
    item->setVisible(true);
    EXPECT_EQ(movie->state(), QMovie::NotRunning);
    // The first move places the pointer outside the 100 x 100 item, so that the second one crosses
    // into it and counts as entering.
    pointer.move(QPointF(150, 150));
    pointer.move(QPointF(50, 50));
    EXPECT_EQ(movie->state(), QMovie::Running);
    EXPECT_TRUE(QTest::qWaitFor([&] { return movie->currentFrameNumber() > 0; }, 2000));
    pointer.move(QPointF(150, 150));
    EXPECT_EQ(movie->state(), QMovie::NotRunning);
    EXPECT_EQ(movie->currentFrameNumber(), 0);
}

TEST_F(AnimationTest, WithoutLoopTheGifStopsAfterItsLastFrameOnTheFirst)
{
    KAnimationItem item;
    item.resize(50, 25);
    item.setImagePath(gifPath);
    QMovie *movie = item.movie();
    QSignalSpy frames(movie, &QMovie::frameChanged);

    // Looping (the GIF loops forever): it keeps running past the last frame.
    item.start();
    // Six frame changes are more than one pass through three frames, so the movie must have gone
    // round.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames.size() >= 6; }, 3000));
    EXPECT_EQ(movie->state(), QMovie::Running);

    item.stop();
    // Changes from the looping run, and from the rewind on stopping, would otherwise be mixed with
    // those of the next run.
    frames.clear();
    item.setPlayLoop(false);
    item.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return movie->state() == QMovie::NotRunning; }, 3000));
    QList<int> shown;
    // The signal's first argument is the number of the frame being shown.
    for (const QList<QVariant> &frame : frames)
        shown.append(frame.at(0).toInt());
    EXPECT_TRUE(shown.contains(1));
    EXPECT_TRUE(shown.contains(2));
    // The movie has been through frames 1 and 2 and still rests on frame 0, so it was rewound
    // after finishing.
    EXPECT_EQ(movie->currentFrameNumber(), 0);
    EXPECT_EQ(paintedItem(item).pixel(25, 12), red);

    // The slot meant for connections by name rewinds a non-looping movie too.
    movie->jumpToFrame(2);
    QMetaObject::invokeMethod(&item, "on_finished");
    EXPECT_EQ(movie->currentFrameNumber(), 0);
}

TEST_F(AnimationTest, ANewAnimationTakesOverTheRunningOrPausedState)
{
    KAnimationItem item;
    item.setImagePath(gifPath);
    // QPointer turns null when its object is destroyed, which lets the test see the moment the old
    // movie goes away.
    QPointer<QMovie> first = item.movie();
    item.start();
    item.setImagePath(gifPath);
    QPointer<QMovie> second = item.movie();
    EXPECT_NE(first, second);
    EXPECT_EQ(second->state(), QMovie::Running);
    EXPECT_FALSE(first.isNull()); // deleted from the event loop
    QCoreApplication::processEvents();
    // A deferred delete is not carried out by processEvents() when no event loop is running, so it
    // has to be asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    second->setPaused(true);
    item.setImagePath(gifPath);
    EXPECT_EQ(item.movie()->state(), QMovie::Paused);

    // An empty path leaves the movie without data: nothing is drawn.
    item.resize(60, 30);
    item.setImagePath(QString());
    EXPECT_EQ(qAlpha(paintedItem(item).pixel(30, 15)), 0);
}

TEST_F(AnimationTest, StretchFitsTheFrameInsideTheBorder)
{
    KAnimationItem item;
    item.resize(100, 100);
    item.setImagePath(gifPath);
    // Unstretched, the 50 x 25 frame is centred: (100 - 50) / 2 = 25 and (100 - 25) / 2 = 37.5.
    EXPECT_EQ(item.frameRect(), QRectF(25, 37.5, 50, 25));
    item.setStretch(true);
    item.setBorderPixel(2);
    // The border takes 2 from each side and leaves 96 x 96. The factor is min(96 / 50, 96 / 25) =
    // 1.92, which keeps the proportions and gives 96 x 48.
    EXPECT_EQ(item.frameRect(), QRectF(2, 26, 96, 48));
    item.setPlayMargins(QMargins(10, 0, 0, 20));
    // Play area 90 x 80 at (10, 0): f = min(86 / 50, 76 / 25).
    EXPECT_EQ(item.frameRect(), QRectF(12, 18.5, 86, 43));

    item.setPlayMargins(QMargins());
    const QImage image = paintedItem(item);
    EXPECT_EQ(image.pixel(50, 50), red);
    EXPECT_EQ(image.pixel(2, 26), red);
    EXPECT_EQ(qAlpha(image.pixel(1, 50)), 0); // no border colour: no border
    EXPECT_EQ(qAlpha(image.pixel(50, 24)), 0);
}

TEST_F(AnimationTest, TheBorderIsARoundedOutlineInsetByItsWidth)
{
    KAnimationItem item;
    // No animation is set, so what appears here is the border alone.
    item.resize(40, 40);
    item.setBorderColor(Qt::blue);
    item.setBorderPixel(2);
    QImage image = paintedItem(item);
    EXPECT_EQ(image.pixel(2, 20), blue);
    EXPECT_EQ(image.pixel(2, 2), blue);
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 0); // no fill
    EXPECT_EQ(qAlpha(image.pixel(0, 20)), 0);
    item.setRoundPixel(8);
    image = paintedItem(item);
    EXPECT_EQ(image.pixel(2, 20), blue);
    // The rounded corner curves away from (2, 2), while the middle of the left edge keeps its
    // place.
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
}

TEST_F(AnimationTest, DataThatDoesNotDecodeDrawsNothing)
{
    QFile junk(folder.filePath(QStringLiteral("junk.gif")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The data begins with a GIF signature, so the file can be taken for one until decoding fails.
    junk.write("GIF89a this is not an animation");
    junk.close();

    KAnimationItem item;
    item.resize(40, 40);
    item.setStretch(true);
    item.setBorderColor(Qt::blue);
    item.setBorderPixel(1);
    item.setImagePath(junk.fileName());
    // There is no frame size to scale by, so stretching must yield an empty rectangle instead of
    // dividing by zero.
    EXPECT_TRUE(item.frameRect().isEmpty());
    item.start();
    const QImage image = paintedItem(item);
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 0);
    EXPECT_EQ(image.pixel(1, 20), blue); // the border still shows

    // A good animation after the bad one plays.
    item.setImagePath(gifPath);
    // The factor is min(38 / 50, 38 / 25) = 0.76, so the frame is 38 x 19 and spans y 10.5 to
    // 29.5, which takes in (20, 20).
    EXPECT_EQ(paintedItem(item).pixel(20, 20), red);
}

class SpinnerTest : public SequenceTest { };

// Sends the timer event straight to the item, which handles it before the call returns. The id 0
// is not that of the item's own timer, so the turn does not depend on the id.
void tickSpinner(KLoadingItem &item)
{
    QTimerEvent event(0);
    QCoreApplication::sendEvent(&item, &event);
}

TEST_F(SpinnerTest, ItRunsFromConstructionAndTurnsFifteenDegreesATick)
{
    KLoadingItem item;
    EXPECT_TRUE(item.isRunning());
    EXPECT_EQ(item.interval(), 41);
    // A full turn takes one second: 360 / 24 = 15 degrees per tick. Tick 23 reaches 345, and tick
    // 24 wraps from 360 to 0.
    EXPECT_EQ(item.step(), 15.0);
    EXPECT_EQ(item.angle(), 0);
    EXPECT_EQ(item.color(), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(item.ratio(), 0.3);
    for (int i = 1; i < 24; ++i) {
        tickSpinner(item);
        EXPECT_EQ(item.angle(), 15 * i);
    }
    tickSpinner(item);
    EXPECT_EQ(item.angle(), 0);

    // The real timer turns it as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item.angle() != 0; }, 2000));
}

TEST_F(SpinnerTest, TheStepFollowsTheRateAtOnceTheIntervalAtTheNextStart)
{
    KLoadingItem item;
    item.setFps(10);
    // The step changes with the rate immediately, 360 / 10 = 36, while the running timer keeps its
    // old period until start().
    EXPECT_EQ(item.step(), 36.0);
    EXPECT_EQ(item.interval(), 41);
    item.start();
    EXPECT_EQ(item.interval(), 100);

    item.setFps(7);
    // The step of 360 / 7 = 51.43 is cut to whole degrees on every tick: the third angle is 153,
    // not 154. The eighth tick gives 357 + 51 = 408, which wraps to 48.
    const int expected[] = { 51, 102, 153, 204, 255, 306, 357, 48 };
    for (int angle : expected) {
        tickSpinner(item);
        EXPECT_EQ(item.angle(), angle);
    }
}

TEST_F(SpinnerTest, HidingStopsShowingRestartsAndTheAngleSurvives)
{
    QGraphicsScene scene;
    auto *item = new KLoadingItem;
    scene.addItem(item);
    tickSpinner(*item);
    item->setVisible(false);
    EXPECT_FALSE(item->isRunning());
    // A stopped spinner reports an interval of 0, so the rate set while it is hidden shows up when
    // it restarts: 1000 / 12 cut to 83.
    EXPECT_EQ(item->interval(), 0);
    item->setFps(12);
    item->setVisible(true);
    EXPECT_TRUE(item->isRunning());
    EXPECT_EQ(item->interval(), 83);
    // Restarting does not reset the angle, unlike the frame sheet item, which goes back to its
    // first frame.
    EXPECT_EQ(item->angle(), 15);

    item->stop();
    item->stop(); // a stopped timer is not killed again
    EXPECT_FALSE(item->isRunning());
    EXPECT_EQ(item->angle(), 15);
    item->start();
    EXPECT_TRUE(item->isRunning());
}

TEST_F(SpinnerTest, ARateOfZeroOrBelowDoesNothing)
{
    KLoadingItem item;
    for (const qreal fps : { 0.0, -24.0 }) {
        item.setFps(fps);
        EXPECT_EQ(item.fps(), fps);
        // The rate is stored as given, but the step keeps its last usable value, so nothing is
        // divided by zero.
        EXPECT_EQ(item.step(), 15.0);
        item.start();
        // The spinner was running since construction, so start() with such a rate has to stop the
        // old timer and not merely skip the new one.
        EXPECT_FALSE(item.isRunning());
        item.setVisible(false);
        item.setVisible(true);
        EXPECT_FALSE(item.isRunning());
    }
    item.setFps(24);
    item.start();
    EXPECT_TRUE(item.isRunning());
}

TEST_F(SpinnerTest, TheRingIsCentredWithoutOutline)
{
    KLoadingItem item;
    item.stop();
    item.resize(100, 100);
    item.setColor(Qt::red);
    // The shorter side sets the diameter: 20 gives radius 10. The ratio 0.3 is the ring's share of
    // the radius, so the hole has radius 10 * (1 - 0.3) = 7.
    item.setAnimationSize(QSizeF(40, 20));
    // Outer radius 10, inner radius 7 about (50, 50).
    QImage image = paintedItem(item);
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0);
    EXPECT_EQ(qAlpha(image.pixel(54, 50)), 0);
    // The opacity varies round the ring, so these points are only required to show something.
    // Their centres lie about 8.5 from the middle, between 7 and 10.
    EXPECT_GT(qAlpha(image.pixel(50, 41)), 0);
    EXPECT_GT(qAlpha(image.pixel(41, 50)), 0);
    EXPECT_GT(qAlpha(image.pixel(50, 58)), 0);
    EXPECT_EQ(qAlpha(image.pixel(50, 38)), 0);
    EXPECT_EQ(qAlpha(image.pixel(62, 50)), 0);
    EXPECT_GT(qRed(image.pixel(50, 41)), 240);
    EXPECT_EQ(qGreen(image.pixel(50, 41)), 0);

    // Ratio 1: a full disc. Without an animation size the ring fills the item.
    item.setRatio(1.0);
    EXPECT_GT(qAlpha(paintedItem(item).pixel(50, 50)), 0);
    // With the whole 100 x 100 item the radii are 50 and 35; (50, 3) is about 46.5 from the middle
    // and falls on the ring.
    item.setAnimationSize(QSizeF());
    item.setRatio(0.3);
    image = paintedItem(item);
    EXPECT_GT(qAlpha(image.pixel(50, 3)), 0);
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0);

    // The bright end of the gradient turns clockwise with the angle: a quarter turn brings
    // it from just above the right-hand side to just right of the bottom.
    item.setAnimationSize(QSizeF(40, 40));
    item.setFps(4); // 90 degrees a tick
    // This pixel is about 19 from the centre, inside the ring between radii 14 and 20, and lies
    // halfway between right and bottom. It is faint at angle 0 and bright after the quarter turn.
    const QPoint lowerRight(63, 63);
    EXPECT_LT(qAlpha(paintedItem(item).pixel(lowerRight)), 120);
    tickSpinner(item);
    EXPECT_EQ(item.angle(), 90);
    EXPECT_GT(qAlpha(paintedItem(item).pixel(lowerRight)), 200);
}

} // namespace
