/*
 * Checks the helper functions of KUtility: checksums, text conversion, image files and lookup of
 * objects by name or path. The image tests work on real files in a temporary folder and tell a
 * reused file from a rewritten one by altering it between two calls. The lookup tests build small
 * object trees, with names repeated on purpose, to pin down which match wins. Tests that need
 * widgets create the application on first use and share it afterwards.
 */
#include <tessaro/kutility.h>

#include "test_environment.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QGraphicsWidget>
#include <QtWidgets/QWidget>

#include <tessaro/kwidget.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

void ensureApplication()
{
    // Only one application object may exist, so later calls do nothing.
    if (!QCoreApplication::instance()) {
        // QApplication keeps a reference to argc and uses argv later, so both must outlive this
        // call; hence the statics. The application itself is left alive until the process ends.
        static int argc = 1;
        static char name[] = "tessaro_data_test";
        static char *argv[] = { name, nullptr };
        new QApplication(argc, argv);
    }
}

// Passing an earlier result as crc continues that checksum with more text; the default of 0 starts
// a new one.
unsigned int crcOf(const char *text, unsigned int crc = 0)
{
    return KUtility::crc32(
        crc, reinterpret_cast<const unsigned char *>(text), int(std::strlen(text)));
}

TEST(Crc32, MatchesTheCheckValuesAlsoInPieces)
{
    // The well-known check value of the common CRC-32, the one zlib computes.
    EXPECT_EQ(crcOf("123456789"), 0xCBF43926u);
    EXPECT_EQ(crcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    EXPECT_EQ(crcOf("a"), 0xE8B7BE43u);

    const char *text = "123456789";
    // Split 4, for example, feeds "1234" and then "56789". Splits 0 and 9 make one piece empty,
    // which must leave the checksum as it was.
    for (int split = 0; split <= 9; ++split) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(text);
        const unsigned int first = KUtility::crc32(0, bytes, split);
        EXPECT_EQ(KUtility::crc32(first, bytes + split, 9 - split), 0xCBF43926u) << split;
    }

    // With a length of zero or below, the checksum passed in comes back unchanged.
    EXPECT_EQ(KUtility::crc32(0, reinterpret_cast<const unsigned char *>(text), 0), 0u);
    EXPECT_EQ(KUtility::crc32(0x1234, reinterpret_cast<const unsigned char *>(text), -5), 0x1234u);
}

TEST(CodePage, ConvertsThroughTheLocalesEncoding)
{
    const std::u16string chinese = u"中文";
    std::string bytes;
    // A length of -1 means up to the terminating zero, so the caller need not count.
    EXPECT_NE(KUtility::WtoA(reinterpret_cast<const ushort *>(chinese.c_str()), -1, bytes), 0);
    // Holds only where the locale's encoding is UTF-8: two characters become six bytes.
    EXPECT_EQ(bytes, "\xe4\xb8\xad\xe6\x96\x87"); // UTF-8 needs three bytes a character

    std::basic_string<ushort> back;
    EXPECT_NE(KUtility::AtoW(bytes.c_str(), -1, back), 0);
    EXPECT_EQ(back, std::basic_string<ushort>(chinese.begin(), chinese.end()));

    // An explicit length stops early; nothing to convert gives 0 and an empty result.
    EXPECT_NE(KUtility::WtoA(reinterpret_cast<const ushort *>(u"abc"), 2, bytes), 0);
    EXPECT_EQ(bytes, "ab");
    // The three bytes make up exactly one character, so the x behind them must not be converted.
    EXPECT_NE(KUtility::AtoW("\xe4\xb8\xad"
                             "x",
                  3, back),
        0);
    EXPECT_EQ(back.size(), 1u);
    EXPECT_EQ(KUtility::WtoA(reinterpret_cast<const ushort *>(u""), -1, bytes), 0);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(KUtility::AtoW("", -1, back), 0);
    EXPECT_TRUE(back.empty());
    // A null pointer has to be noticed before the length of 4 is believed.
    EXPECT_EQ(KUtility::AtoW(nullptr, 4, back), 0);
}

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
    // Ends in a slash because the image functions append the file name directly to the folder they
    // are given.
    QString dir() const { return QString::fromStdString(m_temp.path()) + QLatin1Char('/'); }
    // A new fixture is built for each test, so the tests do not see each other's files.
    testsupport::TempDir m_temp;
};

TEST_F(ImageFiles, SavesUnderTheDigestOfThePixelsOnce)
{
    // At four bytes a pixel a row takes 40 bytes and needs no padding, so the digest below covers
    // 40 * 7 = 280 bytes of pixels and nothing undefined.
    QImage image(10, 7, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()),
        QCryptographicHash::Md5)
                                                   .toHex());

    // None of these three levels exists yet; saving has to create them.
    const QString folder = dir() + QStringLiteral("made/on/demand/");
    const QString path = KUtility::saveImageToMd5File(image, folder);
    EXPECT_EQ(path, folder + digest + QStringLiteral(".jpg"));
    QImage stored(path);
    ASSERT_FALSE(stored.isNull());
    // Only the size is compared, since JPEG does not keep the pixels exactly.
    EXPECT_EQ(stored.size(), image.size());

    // An existing file is not written again.
    {
        // The marker replaces the image, so a second save that wrote the file again would be
        // noticed. The inner block closes the file before that save.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("marker");
    }
    EXPECT_EQ(KUtility::saveImageToMd5File(image, folder), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("marker"));

    // A changed image gets a file of its own.
    image.setPixel(0, 0, qRgb(0, 0, 0));
    // The name comes from the pixels, so changing a single one gives another digest and another
    // file.
    EXPECT_NE(KUtility::saveImageToMd5File(image, folder), path);

    // Without a trailing separator the name continues the folder's name.
    const QString beside = KUtility::saveImageToMd5File(image, dir() + QStringLiteral("pics"));
    EXPECT_TRUE(QFileInfo(beside).fileName().startsWith(QStringLiteral("pics")));
    EXPECT_EQ(QFileInfo(beside).absolutePath(), QFileInfo(dir()).absolutePath());
    EXPECT_TRUE(QFileInfo::exists(beside));

    // A null image yields a null string, which a caller can tell from a path.
    EXPECT_TRUE(KUtility::saveImageToMd5File(QImage(), folder).isNull());
}

// A 16x16 red single-frame GIF and an 8x4 animation of three frames (red, green, blue).
const unsigned char oneFrameGif[] = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x10, 0x00, 0x10, 0x00,
    0xf0, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00, 0x02, 0x0e, 0x84, 0x8f, 0xa9,
    0xcb, 0xed, 0x0f, 0xa3, 0x9c, 0xb4, 0xda, 0x8b, 0xb3, 0x3e, 0x05, 0x00, 0x3b };
const unsigned char threeFrameGif[] = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x08, 0x00, 0x04, 0x00,
    0xf0, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00,
    0x00, 0x21, 0xff, 0x0b, 0x4e, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2e, 0x30, 0x03,
    0x01, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x04, 0x00, 0x00, 0x02, 0x05,
    0x84, 0x8f, 0xa9, 0x8b, 0x05, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x2c, 0x00,
    0x00, 0x00, 0x00, 0x08, 0x00, 0x04, 0x00, 0x80, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x02, 0x05,
    0x84, 0x8f, 0xa9, 0x8b, 0x05, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x2c, 0x00,
    0x00, 0x00, 0x00, 0x08, 0x00, 0x04, 0x00, 0x80, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x02, 0x05,
    0x84, 0x8f, 0xa9, 0x8b, 0x05, 0x00, 0x3b };

// Returns the path it was given, so a call can stand directly in the argument of the converter.
// The file is closed before the function returns.
QString writeFile(const QString &path, const unsigned char *data, int size)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char *>(data), size);
    return path;
}

TEST_F(ImageFiles, TurnsAnimationsIntoStrips)
{
    const QString single = writeFile(dir() + "one.gif", oneFrameGif, sizeof oneFrameGif);
    const QString singleStrip = KUtility::convertGIFToPNG(single);
    // The number in the name is the count of frames, and a still image gets its strip as well.
    EXPECT_EQ(singleStrip, single + QStringLiteral(".1.png"));
    EXPECT_EQ(QImage(singleStrip).size(), QSize(16, 16));

    const QString three = writeFile(dir() + "three.gif", threeFrameGif, sizeof threeFrameGif);
    const QString strip = KUtility::convertGIFToPNG(three);
    ASSERT_EQ(strip, three + QStringLiteral(".3.png"));
    const QImage image(strip);
    // Frames stand side by side: 3 * 8 = 24 wide and one frame high.
    ASSERT_EQ(image.size(), QSize(24, 4));
    // The three samples are the same spot, x = 3, in each frame: 0 + 3, 8 + 3 and 16 + 3. Their
    // colours prove the order of the frames.
    EXPECT_EQ(image.pixelColor(3, 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(11, 2), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(19, 2), QColor(0, 0, 255));

    // An existing strip is returned as it is.
    QFile::remove(three);
    writeFile(three, threeFrameGif, sizeof threeFrameGif);
    // Empties the strip, so converting again would give it a size above zero.
    QFile(strip).resize(0);
    EXPECT_EQ(KUtility::convertGIFToPNG(three), strip);
    EXPECT_EQ(QFileInfo(strip).size(), 0);

    const unsigned char junk[] = { 'n', 'o', 't', ' ', 'g', 'i', 'f' };
    EXPECT_TRUE(
        KUtility::convertGIFToPNG(writeFile(dir() + "junk.gif", junk, sizeof junk)).isNull());
    EXPECT_TRUE(KUtility::convertGIFToPNG(dir() + "missing.gif").isNull());
}

// The parent owns the new object, so the root on the test's stack frees the whole tree.
QObject *child(QObject *parent, const QString &name)
{
    auto *o = new QObject(parent);
    o->setObjectName(name);
    return o;
}

TEST(ObjectLookup, FindsByNameBranchByBranch)
{
    // Two objects are named target: one under a/x and one directly under b.
    QObject root;
    root.setObjectName("root");
    QObject *a = child(&root, "a");
    QObject *x = child(a, "x");
    QObject *deep = child(x, "target");
    QObject *b = child(&root, "b");
    child(b, "target");
    QObject *direct = child(&root, "direct");

    EXPECT_EQ(KUtility::findObject(&root, "a"), a);
    EXPECT_EQ(KUtility::findObject(&root, "direct"), direct);
    // Within a branch, depth first: a's great-grandchild wins over b's child.
    EXPECT_EQ(KUtility::findObject(&root, "target"), deep);
    // An empty name does not fail but gives the first child, although that child has a name.
    EXPECT_EQ(KUtility::findObject(&root, QString()), a);
    // The search covers what is below the start, never the start itself, and it respects case.
    EXPECT_EQ(KUtility::findObject(&root, "root"), nullptr);
    EXPECT_EQ(KUtility::findObject(&root, "A"), nullptr);
    EXPECT_EQ(KUtility::findObject(nullptr, "a"), nullptr);
}

TEST(ObjectLookup, FollowsPaths)
{
    // The search starts at root, so other and its child can be reached only by a path that begins
    // with a colon.
    QObject top;
    QObject *root = child(&top, "root");
    QObject *a = child(root, "a");
    // Sits two levels below a, while root has a direct child of the same name. The path "a/b" must
    // skip over mid, so a step searches descendants too; the path "b" must give the direct child,
    // which therefore wins over the deeper one.
    QObject *ab = child(child(a, "mid"), "b");
    QObject *b = child(root, "b");
    QObject *other = child(&top, "other");
    QObject *otherOk = child(other, "ok");

    struct Case {
        const char *path;
        QObject *expected;
    };
    // Both slashes separate steps, spaces around a step are dropped and a leading dot stays at the
    // start. A step that finds nothing ends the search, so "missing/b" fails although there is a
    // b.
    const Case cases[] = {
        { "a", a },
        { "./a", a },
        { ".\\a", a },
        { "a/b", ab },
        { "a\\b", ab },
        { "a \\ b", ab },
        { " a / mid / b ", ab },
        { "b", b },
        { "a/missing", nullptr },
        { "missing/b", nullptr },
        { "", nullptr },
        // ":" starts at the top-most ancestor of a plain object.
        { ":/other/ok", otherOk },
        { ":/root/a/b", ab },
    };
    // The path is printed on failure, as the line number is the same for all cases.
    for (const auto &c : cases)
        EXPECT_EQ(KUtility::findObjectByPath(root, QString::fromLatin1(c.path)), c.expected)
            << c.path;
    EXPECT_EQ(KUtility::findObjectByPath(nullptr, "a"), nullptr);
}

TEST(ObjectLookup, ColonKeepsAWidgetRoot)
{
    ensureApplication();
    QWidget top;
    auto *panel = new QWidget(&top);
    panel->setObjectName("panel");
    auto *ok = new QWidget(panel);
    ok->setObjectName("ok");
    auto *outside = new QWidget(&top);
    outside->setObjectName("outside");

    // For a widget the colon stays at the widget the search was given and does not climb to its
    // parent, so the sibling asked for next is out of reach.
    EXPECT_EQ(KUtility::findObjectByPath(panel, ":/ok"), ok);
    EXPECT_EQ(KUtility::findObjectByPath(panel, ":/outside"), nullptr);
    EXPECT_EQ(KUtility::findObjectByPath(&top, ":/panel/ok"), ok);
}

TEST(ObjectLookup, ColonStartsAtTheViewOfAnItem)
{
    ensureApplication();
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    // Belongs to the view, not to the scene, so a search from the item finds it only by going
    // through the view that shows the scene.
    auto *panel = new QWidget(&view);
    panel->setObjectName("panel");
    auto *ok = new QWidget(panel);
    ok->setObjectName("ok");
    auto *item = new KWidget(nullptr);
    scene.addItem(item);

    EXPECT_EQ(KUtility::findObjectByPath(item, ":/panel/ok"), ok);
    // An item in no scene has no view to start from, so the path gives nullptr.
    KWidget lonely(nullptr);
    EXPECT_EQ(KUtility::findObjectByPath(&lonely, ":/panel/ok"), nullptr);
}

} // namespace
