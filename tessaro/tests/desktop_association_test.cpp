// File-type association through a MIME package, a handler desktop entry and mimeapps.list,
// inside a sandbox of HOME and XDG folders.

#include "desktop_sandbox.h"

#include "kutility.h"
#include "platform/desktopentry.h"
#include "platform/xdgdesktop.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

namespace {

using desktopsandbox::path;
using desktopsandbox::readFile;
using desktopsandbox::validateDesktopFile;
using desktopsandbox::writeFile;

// The program id, the handler and package file names and the MIME type in these tests all derive
// from this extension. The round trip expects a type of its own for it, so no installed MIME
// database may know it. The literals "*.vxtest" and ":*.vxtest" further down have to change with
// it.
const QString Ext = QStringLiteral("vxtest");

QString progId()
{
    return KUtility::fileTypeProgId(Ext);
}

QString handlerFile()
{
    return path("data/applications/") + progId() + ".desktop";
}

QString packageFile()
{
    return path("data/mime/packages/") + progId() + ".xml";
}

// Reads the type back from the package file, so it gives a useful answer only between associating
// and unassociating. Tests that need the type later keep it in a local variable.
QString mimeType()
{
    return XdgDesktop::mimeTypeOfPackage(packageFile());
}

// Parses the file anew on each call, so a call made after a change sees what is on disk then. The
// result of the load is not reported.
DesktopEntry userList()
{
    DesktopEntry list;
    list.load(path("config/mimeapps.list"));
    return list;
}

class Association : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT has ended a test early. Tool folders and the desktop
    // variable are put back first, so that unassociating works with the usual tools and the
    // generic list. The lists go last because unassociating still edits them.
    void TearDown() override
    {
        XdgDesktop::setToolFolders({ "/usr/bin", "/bin" });
        qunsetenv("XDG_CURRENT_DESKTOP");
        KUtility::unassociateFileType(Ext);
        QFile::remove(path("config/mimeapps.list"));
        QFile::remove(path("config/testdesk-mimeapps.list"));
    }
};

TEST_F(Association, AssociateTestUnassociateRoundTrip)
{
    // Someone else's settings in the same list must survive us.
    ASSERT_TRUE(writeFile(path("config/mimeapps.list"),
        "# mine\n"
        "[Default Applications]\n"
        "text/plain=editor.desktop;\n"));
    EXPECT_FALSE(KUtility::isFileTypeAssociated(Ext));
    EXPECT_TRUE(KUtility::unassociateFileType(Ext)); // nothing to undo

    ASSERT_TRUE(KUtility::associateFileType(Ext, "Karaoke take", "Vocamix"));
    EXPECT_TRUE(KUtility::isFileTypeAssociated(Ext));
    EXPECT_TRUE(KUtility::fileTypeProgIdExists(progId()));

    // The handler starts this program with the file and is a valid desktop entry.
    EXPECT_EQ(validateDesktopFile(handlerFile()), QString());
    DesktopEntry handler;
    ASSERT_TRUE(handler.load(handlerFile()));
    QStringList exec;
    ASSERT_TRUE(DesktopEntry::splitExec(handler.value(DesktopEntry::MainGroup, "Exec"), &exec));
    // On Linux /proc/self/exe links to the running binary, here the test program itself. splitExec
    // drops the %f, so the path is the only argument left, and the next check needs the raw value
    // to see the field code.
    EXPECT_EQ(exec, QStringList(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()));
    EXPECT_TRUE(handler.value(DesktopEntry::MainGroup, "Exec").endsWith(" %f"));
    EXPECT_EQ(handler.value(DesktopEntry::MainGroup, "Name"), "Vocamix");

    // An extension nobody knows gets a type of our own, described by the description.
    const QString type = mimeType();
    EXPECT_TRUE(type.startsWith("application/x-")) << qPrintable(type);
    EXPECT_EQ(handler.listValue(DesktopEntry::MainGroup, "MimeType"), QStringList(type));
    EXPECT_TRUE(readFile(packageFile()).contains("<comment>Karaoke take</comment>"));
    EXPECT_TRUE(readFile(packageFile()).contains("*.vxtest"));
    // update-mime-database rebuilt the user's database from it.
    EXPECT_TRUE(readFile(path("data/mime/globs2")).contains(type.toUtf8() + ":*.vxtest"));

    DesktopEntry list = userList();
    // The list stores the handler's file name without its folder, which is how mimeapps.list
    // refers to desktop entries.
    EXPECT_EQ(list.listValue("Default Applications", type), QStringList(progId() + ".desktop"));
    EXPECT_EQ(list.listValue("Default Applications", "text/plain"), QStringList("editor.desktop"));

    // Associating again writes nothing.
    const QByteArray before = readFile(path("config/mimeapps.list"));
    // The description and program name are left out this time, yet the list must stay the same
    // byte for byte.
    ASSERT_TRUE(KUtility::associateFileType(Ext));
    EXPECT_EQ(readFile(path("config/mimeapps.list")), before);

    ASSERT_TRUE(KUtility::unassociateFileType(Ext));
    EXPECT_FALSE(KUtility::isFileTypeAssociated(Ext));
    EXPECT_FALSE(KUtility::fileTypeProgIdExists(progId()));
    EXPECT_FALSE(QFileInfo::exists(handlerFile()));
    EXPECT_FALSE(QFileInfo::exists(packageFile()));
    // No default is left pointing at the removed handler.
    const QByteArray after = readFile(path("config/mimeapps.list"));
    // Searching the raw bytes finds a leftover handler name in any group, not just among the
    // defaults.
    EXPECT_FALSE(after.contains(progId().toUtf8())) << after.constData();
    EXPECT_TRUE(after.startsWith("# mine\n"));
    EXPECT_EQ(
        userList().listValue("Default Applications", "text/plain"), QStringList("editor.desktop"));
}

TEST_F(Association, OtherDesktopSoftwareSeesTheDefault)
{
    const QString tool = QStandardPaths::findExecutable("xdg-mime");
    if (tool.isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";
    ASSERT_TRUE(KUtility::associateFileType(Ext, "Karaoke take", QString()));
    QProcess query;
    // The child process inherits the sandbox's XDG variables, so it answers from the same
    // mimeapps.list that was just written.
    query.start(tool, { "query", "default", mimeType() });
    ASSERT_TRUE(query.waitForFinished(10000));
    EXPECT_EQ(
        QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed(), progId() + ".desktop");
}

TEST_F(Association, KnownTypeKeepsItsSystemName)
{
    const QString known = XdgDesktop::knownMimeTypeForExtension("mp3");
    if (known.isEmpty())
        GTEST_SKIP() << "no MIME database knows *.mp3 here";
    ASSERT_TRUE(KUtility::associateFileType("mp3", "Should not rename audio/mpeg", QString()));
    const QString package = path("data/mime/packages/") + KUtility::fileTypeProgId("mp3") + ".xml";
    // The package is written for a known type too, but it refers to the system's type and carries
    // no comment, so the description passed above has no effect on the type's name.
    EXPECT_EQ(XdgDesktop::mimeTypeOfPackage(package), known);
    EXPECT_FALSE(readFile(package).contains("<comment>"));
    EXPECT_TRUE(KUtility::isFileTypeAssociated("mp3"));
    // TearDown undoes only Ext, so this extension has to be cleaned up here.
    ASSERT_TRUE(KUtility::unassociateFileType("mp3"));
    EXPECT_FALSE(KUtility::isFileTypeAssociated("mp3"));
}

TEST_F(Association, DesktopSpecificChoiceWinsUntilAssociatingResetsIt)
{
    ASSERT_TRUE(KUtility::associateFileType(Ext));
    const QString type = mimeType();
    // The user picked another installed program in a list that takes precedence.
    ASSERT_TRUE(writeFile(path("data/applications/other.desktop"),
        "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\n"));
    ASSERT_TRUE(writeFile(path("config/testdesk-mimeapps.list"),
        "[Default Applications]\n" + type.toUtf8() + "=other.desktop;\n"));
    // The lower-cased desktop name is the prefix of the list's file name: TestDesk selects
    // testdesk-mimeapps.list, which is consulted before mimeapps.list.
    qputenv("XDG_CURRENT_DESKTOP", "TestDesk");
    EXPECT_FALSE(KUtility::isFileTypeAssociated(Ext));

    ASSERT_TRUE(KUtility::associateFileType(Ext));
    EXPECT_TRUE(KUtility::isFileTypeAssociated(Ext));
    DesktopEntry desktopList;
    ASSERT_TRUE(desktopList.load(path("config/testdesk-mimeapps.list")));
    // Associating has to drop the type from the desktop's own list, or other.desktop would go on
    // hiding our default in the general one.
    EXPECT_FALSE(desktopList.contains("Default Applications", type));
    QFile::remove(path("data/applications/other.desktop"));
}

TEST_F(Association, MissingToolsDoNotStopTheAssociation)
{
    // Looking only in a folder that does not exist makes the tools count as missing even where
    // they are installed.
    XdgDesktop::setToolFolders({ path("no-tools-here") });
    EXPECT_EQ(XdgDesktop::runTool("update-mime-database", {}), XdgDesktop::ToolResult::Missing);
    ASSERT_TRUE(KUtility::associateFileType(Ext));
    EXPECT_TRUE(KUtility::isFileTypeAssociated(Ext));
    EXPECT_TRUE(QFileInfo::exists(packageFile()));
    ASSERT_TRUE(KUtility::unassociateFileType(Ext));
    EXPECT_FALSE(QFileInfo::exists(handlerFile()));
}

TEST_F(Association, BadExtensionsAndProgIdsAreRefused)
{
    for (const char *bad : { "", ".vxtest", "vx/test", "..", "vx test", "vx*" }) {
        EXPECT_TRUE(KUtility::fileTypeProgId(bad).isNull()) << bad;
        EXPECT_FALSE(KUtility::associateFileType(bad)) << bad;
        EXPECT_FALSE(KUtility::isFileTypeAssociated(bad)) << bad;
        // For a valid extension with nothing to undo this returns true, so false here marks a
        // refused name.
        EXPECT_FALSE(KUtility::unassociateFileType(bad)) << bad;
        EXPECT_FALSE(KUtility::resetFileTypeUserChoice(bad)) << bad;
    }
    // Handlers live in data/applications, so "../app.vxtest" would end up as
    // data/app.vxtest.desktop, the file checked for after the loop.
    for (const char *bad : { "", "../app.vxtest", "a/b", ".." }) {
        EXPECT_FALSE(KUtility::registerFileTypeProgId(bad, QString(), QString())) << bad;
        EXPECT_FALSE(KUtility::fileTypeProgIdExists(bad)) << bad;
    }
    EXPECT_FALSE(QFileInfo::exists(path("data/app.vxtest.desktop")));
}

} // namespace
