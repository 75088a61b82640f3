/*
 * Tests the theme pictures stored under one resource prefix. The tests compare each picture's size
 * with a table, probe the alpha outline of the mask, compare the stored files with what
 * paintThemeImages() draws, and load one picture through the KResource and KTheme calls. The
 * fixture sets up the application before each test body, because pixmaps cannot be made without
 * one.
 */
#include "foundation_support.h"

#include "themeimages.h"

#include <tessaro/kresource.h>
#include <tessaro/ktheme.h>

#include <gtest/gtest.h>

#include <QtCore/QDirIterator>

namespace {

// The trailing slash matters: file names are appended directly, and its length is also used to
// strip the folder from listed paths.
const QString bundle = QStringLiteral(":/image/theme/");

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override { foundationApp(); }
};

TEST_F(BundleTest, ImagesHaveTheSizesTheControlsExpect)
{
    struct Case {
        const char *names; // "|"-separated
        QSize size;
    };
    const Case cases[] = {
        { "vscrollbar_lineadd_normal|vscrollbar_lineadd_hover|vscrollbar_lineadd_down|"
          "vscrollbar_linesub_normal|vscrollbar_linesub_hover|vscrollbar_linesub_down",
            QSize(15, 14) },
        { "hscrollbar_lineadd_normal|hscrollbar_lineadd_hover|hscrollbar_lineadd_down|"
          "hscrollbar_linesub_normal|hscrollbar_linesub_hover|hscrollbar_linesub_down",
            QSize(14, 15) },
        { "vscrollbar_bkg", QSize(15, 4) },
        { "hscrollbar_bkg", QSize(5, 15) },
        { "vscrollbar_thumb_normal|vscrollbar_thumb_hover|vscrollbar_thumb_down", QSize(15, 16) },
        { "hscrollbar_thumb_normal|hscrollbar_thumb_hover|hscrollbar_thumb_down", QSize(16, 15) },
        { "vscrollbar_thumbico", QSize(5, 7) },
        { "hscrollbar_thumbico", QSize(7, 5) },
        { "hslider_bkg", QSize(33, 11) },
        { "vslider_bkg", QSize(11, 33) },
        { "slider_select", QSize(9, 9) },
        { "hsliderthumb_normal|hsliderthumb_hover|hsliderthumb_down", QSize(9, 15) },
        { "vsliderthumb_normal|vsliderthumb_hover|vsliderthumb_down", QSize(15, 9) },
        { "maskimage", QSize(32, 72) },
        { "frameimage", QSize(32, 93) },
        { "framemin_normal|framemin_hover|framemin_down|framemax_normal|framemax_hover|"
          "framemax_down|framerestore_normal|framerestore_hover|framerestore_down",
            QSize(28, 22) },
        { "frameclose_normal|frameclose_hover|frameclose_down", QSize(43, 22) },
        { "titleicon", QSize(38, 37) },
        { "messagbox_error|messagebox_warning|messagebox_question|messagebox_infomation",
            QSize(36, 36) },
        // One row of eight frames.
        { "anijuhua", QSize(256, 32) },
    };
    for (const Case &c : cases) {
        for (const QString &name : QString::fromLatin1(c.names).split(QLatin1Char('|'))) {
            // A null image has size (0, 0), so a picture that fails to load is reported by the
            // size check under its own name.
            const QImage image = KResource::loadImage(bundle + name + QStringLiteral(".png"));
            EXPECT_EQ(image.size(), c.size) << name.toStdString();
        }
    }
}

TEST_F(BundleTest, MaskBodyHasCutCornersInsideATransparentBand)
{
    const QImage mask = KResource::loadImage(bundle + QStringLiteral("maskimage.png"));
    ASSERT_FALSE(mask.isNull());
    // Only alpha 255 counts, so a half-transparent pixel is treated like an empty one.
    const auto opaque = [&](int x, int y) { return qAlpha(mask.pixel(x, y)) == 255; };
    // In row 30 the opaque run is columns 8 to 23, which leaves 8 clear pixels on each side of the
    // 32.
    EXPECT_FALSE(opaque(7, 30));
    EXPECT_TRUE(opaque(8, 30));
    EXPECT_TRUE(opaque(23, 30));
    EXPECT_FALSE(opaque(24, 30));
    // First body row: two pixels cut at each end; second row: one.
    EXPECT_FALSE(opaque(9, 8));
    EXPECT_TRUE(opaque(10, 8));
    EXPECT_FALSE(opaque(8, 9));
    EXPECT_TRUE(opaque(9, 9));
    // Row 63 is the last body row and is cut like row 8: the body ends at column 23, so 22 and 23
    // are clear and 21 is opaque.
    EXPECT_FALSE(opaque(22, 63));
    EXPECT_TRUE(opaque(21, 63));
}

TEST_F(BundleTest, CommittedImagesAreThePaintersOutput)
{
    const QMap<QString, QImage> painted = paintThemeImages();
    QStringList inBundle;
    QDirIterator it(bundle);
    while (it.hasNext())
        inBundle << it.next().mid(bundle.size());
    // A directory listing has no promised order, while QMap::keys() is ascending, so the lists can
    // only be compared after sorting.
    inBundle.sort();
    EXPECT_EQ(inBundle, painted.keys());

    for (auto i = painted.cbegin(); i != painted.cend(); ++i) {
        const QImage stored = QImage(bundle + i.key()).convertToFormat(QImage::Format_ARGB32);
        // A size mismatch must end the test here, since the loops below use the stored size to
        // read both images.
        ASSERT_EQ(stored.size(), i.value().size()) << i.key().toStdString();
        int worst = 0;
        for (int y = 0; y < stored.height(); ++y) {
            for (int x = 0; x < stored.width(); ++x) {
                const QRgb a = stored.pixel(x, y), b = i.value().pixel(x, y);
                // Keeps the largest difference of a single channel over the whole picture: 200
                // against 203 gives 3, which is over the limit of 2.
                worst = std::max(
                    { worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) });
            }
        }
        EXPECT_LE(worst, 2) << i.key().toStdString();
    }
}

TEST_F(BundleTest, LoadsThroughEveryEntryPoint)
{
    // One picture stands for the loaders here; the checks ask for a non-empty result and do not
    // compare pixels.
    const QString name = bundle + QStringLiteral("lineedit.png");
    EXPECT_FALSE(KResource::loadPixmap(name).isNull());
    EXPECT_FALSE(KResource::loadPixmap(name, true).isNull());
    EXPECT_FALSE(KTheme::getPixmap(name, true, true).isNull());
    EXPECT_FALSE(KTheme::getImage(name).isNull());
    EXPECT_FALSE(KResource::loadRawData(name).isEmpty());
    EXPECT_FALSE(KResource::pixmapCacheKey(name, false).isEmpty());
}

} // namespace
