#include "kaction.h"
#include "kutility.h"

#include <QtCore/QFileInfo>
#include <QtGui/QFontInfo>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {

// Read before any application object exists: the library set these when it was loaded.
const QByteArray anchorSetting = qgetenv("QT_ANCHORLAYOUT_NO_SIMPLIFICATION");
const QByteArray appdirSetting = qgetenv("appdir");

QApplication *application()
{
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
    KAction *asBase = &sized;
    EXPECT_EQ(asBase->itemSize(), QSize(120, 24));
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QRectF rect(0, 0, 10, 10);
    asBase->paintItem(&painter, rect, 20, 60, 20, 30);
    painter.end();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
}

} // namespace
