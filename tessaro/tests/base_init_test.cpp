/*
 * Checks what the library sets up at load time: environment variables, the default font and the
 * family that stands in for it, and then how actions measure and paint items. Two variables are
 * copied during static initialisation, so they show the values from before main() runs. The
 * application object is made by the first call of application(), and the tests that need it call
 * that function themselves, so they can run alone or in any order.
 */
#include "kaction.h"
#include "klabel.h"
#include "kutility.h"
#include "platform/fontsubstitution.h"

#include <QtCore/QFileInfo>
#include <QtGui/QFontInfo>
#include <QtGui/QGlyphRun>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {

// Read before any application object exists: the library set these when it was loaded.
const QByteArray anchorSetting = qgetenv("QT_ANCHORLAYOUT_NO_SIMPLIFICATION");
const QByteArray appdirSetting = qgetenv("appdir");

QApplication *application()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all of
    // these are static.
    static int argc = 1;
    static char name[] = "tessaro_base_init_test";
    static char *argv[] = { name, nullptr };
    static QApplication *app = new QApplication(argc, argv);
    return app;
}

TEST(LoadTimeSetupTest, EnvironmentIsSetBeforeTheProgramRuns)
{
    EXPECT_EQ(anchorSetting, QByteArray("1"));
    ASSERT_FALSE(appdirSetting.isEmpty());
    application();
    // Canonical paths compare equal even when one goes through a symbolic link; the check after
    // this one wants the exact text.
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(appdirSetting)).canonicalFilePath(),
        QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
    EXPECT_EQ(QString::fromLocal8Bit(appdirSetting), KUtility::osExeInstancePath());
}

TEST(LoadTimeSetupTest, ApplicationMadeLaterUsesTheDefaultFont)
{
    application();
    const QFont font = QApplication::font();
    EXPECT_EQ(font.family(), QStringLiteral("SimSun"));
    EXPECT_EQ(font.pixelSize(), 12);
    // There is no SimSun here; fontconfig gives an installed font in its place.
    const QFontInfo used(font);
    EXPECT_FALSE(used.family().isEmpty());
    EXPECT_EQ(used.pixelSize(), 12);
}

TEST(LoadTimeSetupTest, OneFamilyDrawsLatinAndChineseInTheDefaultFont)
{
    application();
    if (FontSubstitution::isInstalled(QStringLiteral("SimSun")))
        GTEST_SKIP() << "SimSun is installed here; nothing stands in for it";
    const QString expected
        = FontSubstitution::preferredCjkUiFamily(FontSubstitution::cjkUiFamilies());
    if (expected.isEmpty())
        GTEST_SKIP() << "no font here covers both Chinese and Latin";

    KLabel label;
    label.setText(QString::fromUtf8("播放卡拉OK"));
    EXPECT_EQ(label.font().family(), QStringLiteral("SimSun"));
    EXPECT_EQ(QFontInfo(label.font()).family().toLower(), expected.toLower());

    QTextLayout layout(label.text(), label.font());
    // glyphRuns() reads from finished lines, so the text has to be laid out first.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    int glyphs = 0;
    // A glyph run has a single font, so a character drawn from a fallback font would show up as a
    // run of another family.
    for (const QGlyphRun &run : runs) {
        EXPECT_EQ(run.rawFont().familyName().toLower(), expected.toLower())
            << run.glyphIndexes().size() << " glyphs from another family";
        glyphs += run.glyphIndexes().size();
    }
    // Four Chinese characters and two Latin letters, each one UTF-16 unit, make six glyphs.
    EXPECT_EQ(glyphs, label.text().size());
}

TEST(LoadTimeSetupTest, CommonCjkUiFamiliesAreChosenFirst)
{
    // Preference beats list order: WenQuanYi Micro Hei wins from last place. Case is ignored in
    // matching, and the result has the usual spelling. Without a common family the first entry is
    // chosen, and an empty list gives an empty name.
    const struct {
        QStringList installed;
        QString chosen;
    } cases[] = {
        { { "AR PL UMing CN", "Noto Sans CJK SC", "WenQuanYi Micro Hei" }, "WenQuanYi Micro Hei" },
        { { "AR PL UMing CN", "noto sans cjk sc" }, "Noto Sans CJK SC" },
        { { "AR PL UMing CN", "AR PL UKai CN" }, "AR PL UMing CN" },
        { {}, QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(FontSubstitution::preferredCjkUiFamily(c.installed), c.chosen)
            << c.installed.join(QLatin1Char(',')).toStdString();
}

class SizedAction : public KAction {
public:
    using KAction::KAction;
    QSize itemSize() override { return QSize(120, 24); }
    void paintItem(QPainter *painter, QRectF &itemRect, int, int, int, int) override
    {
        painter->fillRect(itemRect, Qt::red);
    }
};

TEST(LoadTimeSetupTest, ActionsMeasureAndPaintTheirOwnItems)
{
    application();
    KAction plain;
    EXPECT_FALSE(plain.itemSize().isValid());
    SizedAction sized;
    // Calling through the base pointer shows that both methods are virtual.
    KAction *asBase = &sized;
    EXPECT_EQ(asBase->itemSize(), QSize(120, 24));
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QRectF rect(0, 0, 10, 10);
    asBase->paintItem(&painter, rect, 20, 60, 20, 30);
    // Painting has to end before the image is read.
    painter.end();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
}

} // namespace
