/*
 * Checks the theme colour table, the recolouring of colours and pictures, the change events, the
 * pixmap caches and the lookup of resource names. A picture goes from its file to a raw pixmap and
 * from there to one tinted for the current theme, and both stages can be cached. A theme change
 * makes the tinted stage stale and posts an event to the top-level widgets, while the raw stage
 * stays. Theme, caches and counters are shared by the whole process, so the fixture resets them
 * before and after a test. The expected counter values hold only from that clean start.
 */
#include "foundation_support.h"

#include "core/ktheme_p.h"
#include <tessaro/kresource.h>
#include <tessaro/ktheme.h>
#include <tessaro/kthemechangeevent.h>
#include <tessaro/xmlnode.h>

#include <gtest/gtest.h>

#include <test_environment.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QWidget>

#include <memory>

namespace {

// The application has to exist before pixmaps are made, so SetUp asks for it first. GoogleTest
// builds a new fixture object for each test, which gives every test its own temporary folder and
// keeps file names from clashing.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundationApp();
        KThemePrivate::resetForTest();
        folder = QString::fromStdString(tmp.path());
    }
    void TearDown() override { KThemePrivate::resetForTest(); }

    // PNG is lossless, so tests can compare exact pixel values after loading. The check is an
    // EXPECT because ASSERT macros return without a value and do not compile in a function that
    // returns one.
    QString writeImage(const QString &name, QRgb colour, QSize size = QSize(4, 4))
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    testsupport::TempDir tmp;
    QString folder;
};

// Counts theme events per widget.
class EventCounter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == KThemeChangeEvent::eventType())
            ++counts[watched];
        // Returning false lets the event go on to the widget; the filter counts without swallowing
        // anything.
        return false;
    }
    QHash<QObject *, int> counts;
};

TEST_F(ThemeTest, StartsWithTheFirstBuiltInTheme)
{
    EXPECT_EQ(KTheme::themeColor().rgba(), 0xff3a6ea5u);
    EXPECT_EQ(KTheme::themeIndex(), 0);
    EXPECT_EQ(KTheme::textColor().rgba(), 0xffffffffu);
    // Levels run from 0 to 4. An index on either side gives an invalid colour rather than the
    // nearest level.
    EXPECT_EQ(KTheme::levelColor(0).rgba(), 0xff010101u);
    EXPECT_EQ(KTheme::levelColor(4).rgba(), 0xff000000u);
    EXPECT_FALSE(KTheme::levelColor(5).isValid());
    EXPECT_FALSE(KTheme::levelColor(-1).isValid());
}

TEST_F(ThemeTest, NearestThemeByColour)
{
    struct Case {
        QRgb colour;
        int index;
    };
    // The index is found by distance from the given colour, so most entries need not equal a table
    // colour. Both 0xff0000aa and 0xff0000ff end at record 8. For the shared colour, a search that
    // let a later equal distance win would return 7 instead of 6.
    const Case cases[] = {
        { 0xff3a6ea5, 0 },
        { 0xff16c516, 6 }, // records 6 and 7 share a colour: the first wins
        { 0xff00c800, 6 },
        { 0xff0000aa, 8 },
        { 0xff0000ff, 8 },
        { 0xffbde594, 5 },
        { 0xff54b47d, 4 },
    };
    for (const Case &c : cases) {
        KTheme::setThemeColor(QColor::fromRgba(c.colour));
        EXPECT_EQ(KTheme::themeIndex(), c.index) << std::hex << c.colour;
        // The colour itself is kept, not the table's.
        EXPECT_EQ(KTheme::themeColor().rgba(), c.colour);
    }
}

// Setting an index replaces the theme colour with the table's, unlike setThemeColor(), which keeps
// the given colour and derives the index from it.
TEST_F(ThemeTest, ThemeIndexTakesTheTableColourAndIgnoresIndexesOutsideTheTable)
{
    KTheme::setThemeIndex(3);
    EXPECT_EQ(KTheme::themeIndex(), 3);
    EXPECT_EQ(KTheme::themeColor().rgba(), 0xff29ff95u);
    EXPECT_EQ(KTheme::levelColor(0).rgba(), 0xffffffffu);

    EventCounter counter;
    // The window is created after the change to index 3, so that change has posted nothing to it
    // and the expected count is zero.
    QWidget window;
    window.installEventFilter(&counter);
    // The table ends at index 8, which makes 9 the first index past it.
    for (int index : { -1, 9, 1000 }) {
        KTheme::setThemeIndex(index);
        EXPECT_EQ(KTheme::themeIndex(), 3);
        EXPECT_EQ(KTheme::themeColor().rgba(), 0xff29ff95u);
    }
    // Events are posted, so without running the loop the count would be zero even if a rejected
    // index had announced a change.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.counts.value(&window), 0);
}

TEST_F(ThemeTest, ConvertsColoursAndBrushes)
{
    // White and black keep their values under the first theme, while mid-grey 0x80 takes on the
    // theme's hue. This makes grey the useful test colour in the cache tests too.
    EXPECT_EQ(KTheme::convertToThemeColor(QColor(0xff, 0xff, 0xff)).rgba(), 0xffffffffu);
    EXPECT_EQ(KTheme::convertToThemeColor(QColor(0, 0, 0)).rgba(), 0xff000000u);
    EXPECT_EQ(KTheme::convertToThemeColor(QColor::fromRgba(0xff808080)).rgba(), 0xff3b71aau);

    const QBrush none(Qt::NoBrush);
    // A brush that paints nothing comes back equal to the original. A solid brush keeps its style
    // and has its colour converted, and a textured one has the pixels of its image converted.
    EXPECT_EQ(KTheme::convertToThemeBrush(none), none);
    const QBrush solid = KTheme::convertToThemeBrush(QBrush(QColor::fromRgba(0xff808080)));
    EXPECT_EQ(solid.style(), Qt::SolidPattern);
    EXPECT_EQ(solid.color().rgba(), 0xff3b71aau);
    QImage texture(2, 2, QImage::Format_ARGB32);
    texture.fill(0xff808080);
    const QBrush textured = KTheme::convertToThemeBrush(QBrush(texture));
    EXPECT_EQ(textured.style(), Qt::TexturePattern);
    EXPECT_EQ(textured.textureImage().pixel(1, 1), 0xff3b71aau);

    // Null input gives null output instead of an empty coloured picture.
    EXPECT_TRUE(KTheme::convertToThemeImage(QImage()).isNull());
    EXPECT_TRUE(KTheme::convertToThemePixmap(QPixmap()).isNull());
    EXPECT_TRUE(KTheme::getThemePixmap(QStringLiteral(":/image/theme/lineedit.png")).isNull());
    EXPECT_TRUE(KTheme::getRawPixmap(QStringLiteral(":/image/theme/lineedit.png")).isNull());
}

// Two of the three windows are never shown, so delivery must not depend on visibility. The child
// has the same filter but is not a top-level widget and gets nothing from the theme itself.
TEST_F(ThemeTest, ThemeChangeReachesEveryTopLevelWidgetOnce)
{
    EventCounter counter;
    std::unique_ptr<QWidget> windows[3];
    for (auto &window : windows) {
        window = std::make_unique<QWidget>();
        window->installEventFilter(&counter);
    }
    windows[2]->show();
    QWidget *child = new QWidget(windows[0].get());
    child->installEventFilter(&counter);

    // The change is announced through the event queue, so a widget reacts only when control is
    // back in the event loop, not inside the setter.
    KTheme::setThemeColor(QColor(200, 40, 40));
    // Posted, not sent: nothing arrives before the event loop runs.
    EXPECT_TRUE(counter.counts.isEmpty());
    QCoreApplication::processEvents();
    for (auto &window : windows)
        EXPECT_EQ(counter.counts.value(window.get()), 1);
    EXPECT_EQ(counter.counts.value(child), 0);

    KTheme::setThemeIndex(2);
    QCoreApplication::processEvents();
    // The first change was already delivered, so this hidden window's total rises from one to two.
    EXPECT_EQ(counter.counts.value(windows[1].get()), 2);
}

TEST_F(ThemeTest, ThemeChangeEventIsCopyableAndCarriesTheRegisteredType)
{
    const KThemeChangeEvent event;
    EXPECT_EQ(event.type(), KThemeChangeEvent::eventType());
    // Qt reserves the types below QEvent::User for itself, so a type of the program's own has to
    // lie at or above it.
    EXPECT_GE(int(event.type()), int(QEvent::User));
    const KThemeChangeEvent copy(event);
    EXPECT_EQ(copy.type(), event.type());
    // clone() returns a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<QEvent> clone(event.clone());
    EXPECT_EQ(clone->type(), event.type());
}

TEST_F(ThemeTest, ThemedLoadDecodesOnceAndThemeChangeOnlyRecolours)
{
    const QString path = writeImage(QStringLiteral("gray.png"), 0xff808080);
    // This is a reference to the live counters, so later loads show up in it without another call.
    const auto &counts = KThemePrivate::counters();

    const QPixmap first = KResource::loadPixmap(path, true, true);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.toImage().pixel(0, 0), 0xff3b71aau);
    // The second load is served from the themed cache, so neither counter moves.
    KResource::loadPixmap(path, true, true);
    EXPECT_EQ(counts.decoded, 1);
    EXPECT_EQ(counts.tinted, 1);
    // The raw pixmap of a themed load is cached as well.
    EXPECT_EQ(KResource::loadPixmap(path, false, true).toImage().pixel(0, 0), 0xff808080u);
    EXPECT_EQ(counts.decoded, 1);

    // The tinted pixmap no longer fits the theme, but the raw one does. The next load tints again
    // from the cached raw pixmap: tinted goes to 2 and decoded stays at 1.
    KTheme::setThemeIndex(8);
    const QPixmap retinted = KResource::loadPixmap(path, true, true);
    EXPECT_NE(retinted.toImage().pixel(0, 0), 0xff3b71aau);
    EXPECT_EQ(counts.decoded, 1);
    EXPECT_EQ(counts.tinted, 2);

    // Resetting the theme drops the tinted pixmaps as well, so a third tint follows, again without
    // reading the file.
    KTheme::resetTheme();
    KResource::loadPixmap(path, true, true);
    EXPECT_EQ(counts.decoded, 1);
    EXPECT_EQ(counts.tinted, 3);
}

TEST_F(ThemeTest, UseCacheOnlyDecidesWhetherNewPixmapsAreStored)
{
    const QString path = writeImage(QStringLiteral("a.png"), 0xff204060);
    const auto &counts = KThemePrivate::counters();
    // The second argument asks for tinting and the third for storing. With nothing stored, two
    // loads decode twice.
    KResource::loadPixmap(path, false, false);
    KResource::loadPixmap(path, false, false);
    EXPECT_EQ(counts.decoded, 2);
    EXPECT_EQ(KThemePrivate::rawCacheCount(), 0);

    KResource::loadPixmap(path, true, false); // stores the raw pixmap, not the themed one
    EXPECT_EQ(KThemePrivate::rawCacheCount(), 1);
    EXPECT_EQ(KThemePrivate::themedCacheCount(), 0);
    // The themed load before this one was the third decode and left its raw pixmap behind. This
    // load finds it, so the count stays at 3.
    KResource::loadPixmap(path, false, false); // a cached pixmap is used whatever the flag
    EXPECT_EQ(counts.decoded, 3);
}

TEST_F(ThemeTest, TouchingAFileInvalidatesItsEntry)
{
    const QString path = writeImage(QStringLiteral("touched.png"), 0xff808080);
    const auto &counts = KThemePrivate::counters();
    const QString before = KResource::pixmapCacheKey(path, true);
    KResource::loadPixmap(path, true, true);

    QFile file(path);
    // ReadWrite keeps the picture's bytes, whereas WriteOnly would truncate the file and the
    // second load would fail.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The modification time is part of the cache key. One millisecond ahead of now makes it differ
    // even when the file was written within the current millisecond.
    ASSERT_TRUE(file.setFileTime(
        QDateTime::currentDateTime().addMSecs(1), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_NE(KResource::pixmapCacheKey(path, true), before);
    KResource::loadPixmap(path, true, true);
    EXPECT_EQ(counts.decoded, 2);
}

TEST_F(ThemeTest, CacheKeyNamesFileTimeSizeAndFlag)
{
    const QString path = writeImage(QStringLiteral("k.png"), 0xff808080);
    const QFileInfo info(path);
    const QString key = KResource::pixmapCacheKey(path, true);
    EXPECT_TRUE(key.startsWith(QStringLiteral("kpixmap") + info.absoluteFilePath()));
    // The file size is followed by a single digit for the themed flag, so a themed key for an 80
    // byte file would end in 801. The flag keeps raw and themed pixmaps of the same file apart.
    EXPECT_TRUE(key.endsWith(QString::number(info.size()) + QStringLiteral("1")));
    EXPECT_NE(key, KResource::pixmapCacheKey(path, false));
    // A network name gets a null key.
    EXPECT_TRUE(KResource::pixmapCacheKey(QStringLiteral("//host/share/k.png"), true).isNull());
}

TEST_F(ThemeTest, CachesHoldAtMostOneHundredPixmaps)
{
    // Different names are needed because the path is part of the key; one file loaded repeatedly
    // would fill a single entry. Of the 105 pictures, five must have dropped out of both caches.
    for (int i = 0; i < KThemePrivate::CacheSize + 5; ++i)
        KResource::loadPixmap(writeImage(QStringLiteral("c%1.png").arg(i), 0xff808080), true);
    EXPECT_EQ(KThemePrivate::rawCacheCount(), KThemePrivate::CacheSize);
    EXPECT_EQ(KThemePrivate::themedCacheCount(), KThemePrivate::CacheSize);
}

TEST_F(ThemeTest, BrokenOrMissingFilesLoadNothing)
{
    // This file exists and opens but does not decode, unlike the missing one. Neither failure may
    // leave an entry in the cache.
    QFile broken(folder + QStringLiteral("/broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    EXPECT_TRUE(KResource::loadPixmap(broken.fileName(), true).isNull());
    EXPECT_TRUE(KResource::loadPixmap(folder + QStringLiteral("/missing.png")).isNull());
    EXPECT_TRUE(KResource::loadPixmap(QString()).isNull());
    EXPECT_EQ(KThemePrivate::rawCacheCount(), 0);
}

// --- Resources

class ResourceTest : public ThemeTest {
protected:
    QString makeFolder(const QString &name)
    {
        QDir(folder).mkpath(name);
        return folder + QLatin1Char('/') + name;
    }
    // A failed ASSERT here leaves just this helper, not the test that called it. The file is
    // closed by its destructor, so the text is on disk when the helper returns.
    static void writeText(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(ResourceTest, PrefixWithTwoFoldersFindsTheFirstFolderThatHasTheFile)
{
    const QString first = makeFolder(QStringLiteral("first"));
    const QString second = makeFolder(QStringLiteral("second"));
    writeText(first + QStringLiteral("/both.txt"), "first");
    writeText(second + QStringLiteral("/both.txt"), "second");
    writeText(second + QStringLiteral("/only.txt"), "only in second");
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(0xff112233);
    image.save(second + QStringLiteral("/picture.png"));

    const QString prefix = QStringLiteral("twofolders");
    // The order of these two calls is the search order. With both.txt in both folders the first
    // wins, and only.txt falls through to the second.
    KResource::addSearchPath(prefix, first);
    KResource::addSearchPath(prefix, second);
    EXPECT_EQ(KResource::searchPaths(prefix), QStringList({ first, second }));

    EXPECT_EQ(KResource::loadRawData(prefix + QStringLiteral(":both.txt")), "first");
    EXPECT_EQ(KResource::loadRawData(prefix + QStringLiteral(":only.txt")), "only in second");
    EXPECT_EQ(
        KResource::loadImage(prefix + QStringLiteral(":picture.png")).pixel(1, 1), 0xff112233u);
    // Pixmaps resolve prefixed names through the same folders as raw data and images.
    EXPECT_FALSE(KResource::loadPixmap(prefix + QStringLiteral(":picture.png")).isNull());
    EXPECT_TRUE(KResource::loadRawData(prefix + QStringLiteral(":none.txt")).isEmpty());

    EXPECT_EQ(KResource::absoluteFileName(prefix + QStringLiteral(":only.txt")),
        second + QStringLiteral("/only.txt"));
    EXPECT_EQ(KResource::absoluteFileName(prefix + QStringLiteral(":both.txt")),
        first + QStringLiteral("/both.txt"));
    // Not found anywhere: under the first folder.
    EXPECT_EQ(KResource::absoluteFileName(prefix + QStringLiteral(":none.txt")),
        first + QStringLiteral("/none.txt"));
}

TEST_F(ResourceTest, MissingFolderAddsNoPrefix)
{
    // A folder that does not exist is not registered, so the prefix stays unknown instead of
    // pointing nowhere. A null folder name is treated alike.
    KResource::addSearchPath(QStringLiteral("nosuchfolder"), folder + QStringLiteral("/absent"));
    EXPECT_TRUE(KResource::searchPaths(QStringLiteral("nosuchfolder")).isEmpty());
    KResource::addSearchPath(QStringLiteral("nosuchfolder"), QString());
    EXPECT_TRUE(KResource::searchPaths(QStringLiteral("nosuchfolder")).isEmpty());
}

TEST_F(ResourceTest, NamesOfEveryKind)
{
    // Absolute Linux paths load.
    writeText(folder + QStringLiteral("/plain.txt"), "plain");
    EXPECT_EQ(KResource::loadRawData(folder + QStringLiteral("/plain.txt")), "plain");
    EXPECT_EQ(KResource::absoluteFileName(folder + QStringLiteral("/plain.txt")),
        folder + QStringLiteral("/plain.txt"));

    // A relative name loads from the program's folder, whatever the current folder is.
    const QString name
        = QStringLiteral("foundation_relative_%1.txt").arg(QCoreApplication::applicationPid());
    const QString inProgramFolder
        = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    writeText(inProgramFolder, "relative");
    const QString previous = QDir::currentPath();
    // Moving the current folder away shows that it plays no part in the lookup. It belongs to the
    // whole process, so it is put back below; the checks in between are EXPECTs, which do not skip
    // the clean-up.
    QDir::setCurrent(folder);
    EXPECT_EQ(KResource::loadRawData(name), "relative");
    EXPECT_EQ(KResource::absoluteFileName(name), inProgramFolder);
    QDir::setCurrent(previous);
    QFile::remove(inProgramFolder);

    // Network names resolve to nothing.
    EXPECT_TRUE(KResource::loadRawData(QStringLiteral("//server/share/x.txt")).isEmpty());
    EXPECT_TRUE(KResource::loadImage(QStringLiteral("\\\\server\\share\\x.png")).isNull());

    // A drive-letter name has no search path and passes unchanged.
    EXPECT_EQ(
        KResource::absoluteFileName(QStringLiteral("C:/x/y.png")), QStringLiteral("C:/x/y.png"));
    EXPECT_EQ(KResource::absoluteFileName(QStringLiteral(":/image/theme/lineedit.png")),
        QStringLiteral(":/image/theme/lineedit.png"));
}

TEST_F(ResourceTest, LoadXml)
{
    const QString good = folder + QStringLiteral("/good.xml");
    // The text starts with a UTF-8 byte order mark and has CRLF line ends, and neither may disturb
    // the parser. The attribute's six bytes are two UTF-8 characters of three bytes each.
    writeText(good, "\xEF\xBB\xBF<ui>\r\n<label text=\"\xE6\x8F\x90\xE7\xA4\xBA\"/>\r\n</ui>");
    XMLNode node;
    ASSERT_TRUE(KResource::loadXml(good, node));
    // The loaded node is the document, so the path starts with the root element's name.
    const XMLNode label = node.childByPath("ui/label");
    ASSERT_FALSE(label.isNull());
    EXPECT_EQ(label.attributeString("text"), QString::fromUtf8("\xE6\x8F\x90\xE7\xA4\xBA"));

    const QString broken = folder + QStringLiteral("/broken.xml");
    // The label element is left open, so parsing fails after the reader has already built
    // something.
    writeText(broken, "<ui><label></ui>");
    XMLNode partial;
    EXPECT_FALSE(KResource::loadXml(broken, partial));
    EXPECT_FALSE(partial.isNull()); // the reader's document still arrives

    // When nothing can be read, the caller's node keeps its content. A parse error, by contrast,
    // returns false but still replaces the node.
    XMLNode untouched = node;
    EXPECT_FALSE(KResource::loadXml(folder + QStringLiteral("/missing.xml"), untouched));
    EXPECT_FALSE(KResource::loadXml(QStringLiteral("//server/share/a.xml"), untouched));
    EXPECT_EQ(untouched, node);
}

TEST_F(ResourceTest, DefaultSearchPaths)
{
    KResource::addDefaultSearchPath();
    EXPECT_TRUE(KResource::searchPaths(QStringLiteral("appdir"))
                    .contains(QCoreApplication::applicationDirPath()));
    EXPECT_FALSE(KResource::searchPaths(QStringLiteral("appdata")).isEmpty());
}

} // namespace
