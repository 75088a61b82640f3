// Folders, shortcuts, autostart entries, directories and the environment, all inside a
// sandbox of HOME and XDG folders.

#include "desktop_sandbox.h"

#include "kutility.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <unistd.h>

namespace {

using desktopsandbox::path;
using desktopsandbox::readFile;
using desktopsandbox::validateDesktopFile;
using desktopsandbox::writeFile;

TEST(DesktopFolders, FollowTheXdgVariables)
{
    EXPECT_EQ(KUtility::osAppDataPath(), path("config"));
    EXPECT_EQ(KUtility::loadProgramShortcutPath(), path("data/applications"));
    // The sandbox lists its own share folder before /usr/share in XDG_DATA_DIRS, and the shared
    // folder is expected below the first entry.
    EXPECT_EQ(KUtility::loadCommonProgramShortcutPath(), path("share/applications"));
    EXPECT_EQ(KUtility::loadDesktopShortcutPath(), path("home/Desktop"));
    EXPECT_EQ(KUtility::osDesktopPath(), path("home/Desktop"));
    // The temporary path ends with a slash while the program folder checked below does not, so
    // code that appends file names has to treat the two differently.
    EXPECT_TRUE(KUtility::osTempPath().endsWith(u'/'));

    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    EXPECT_EQ(KUtility::osExeInstancePath(), QFileInfo(exe).absolutePath());
    EXPECT_FALSE(KUtility::osExeInstancePath().endsWith(u'/'));
}

TEST(DesktopShortcuts, WrittenShortcutReadsBackItsTarget)
{
    // The blank in the folder name makes this exercise the quoting in Exec as well as the plain
    // value in Path.
    const QString target = path("programs/My App/app");
    ASSERT_TRUE(writeFile(target, "#!/bin/sh\n"));

    // Removing a shortcut that does not exist counts as success; only the has functions tell
    // whether there was one.
    EXPECT_TRUE(KUtility::removeDesktopShortcut("App")); // nothing there yet
    EXPECT_FALSE(KUtility::hasDesktopShortcut("App"));
    ASSERT_TRUE(KUtility::createDesktopShortcut(target, "App"));
    EXPECT_TRUE(KUtility::hasDesktopShortcut("App"));

    const QString file = path("home/Desktop/App.desktop");
    EXPECT_EQ(validateDesktopFile(file), QString());
    EXPECT_EQ(KUtility::loadSpecifiedShortcutTargetPath(file), target);
    // The same shortcut asked for in Windows spelling: the backslashes are read as slashes and
    // .lnk stands for .desktop.
    EXPECT_EQ(KUtility::loadSpecifiedShortcutTargetPath(path("home\\Desktop\\App.lnk")), target);
    // Path holds the target's folder without quotes, since quoting belongs to Exec alone. The line
    // breaks on both sides make sure that a whole line matches.
    EXPECT_TRUE(
        readFile(file).contains("\nPath=" + QFile::encodeName(path("programs/My App")) + "\n"));

    ASSERT_TRUE(KUtility::removeDesktopShortcut("App"));
    EXPECT_FALSE(KUtility::hasDesktopShortcut("App"));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(DesktopShortcuts, ProgramShortcutCreatesItsFolderAndQuotesTheTarget)
{
    // This file is never created, so neither writing the shortcut nor reading it back may depend
    // on the target's existence. The backslash is part of the file name here and must not turn
    // into a slash.
    const QString target = path("programs/odd \"name\" $HOME\\x/run");
    ASSERT_TRUE(KUtility::createProgramShortcut(target, "App", "Tools"));
    const QString file = path("data/applications/Tools/App.desktop");
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_TRUE(KUtility::hasProgramShortcut("App", "Tools"));
    // The subfolder is part of what identifies a shortcut: App inside Tools is not found at the
    // top level.
    EXPECT_FALSE(KUtility::hasProgramShortcut("App"));
    EXPECT_EQ(validateDesktopFile(file), QString());
    EXPECT_EQ(KUtility::loadSpecifiedShortcutTargetPath(file), target);
    EXPECT_TRUE(KUtility::removeProgramShortcut("App", "Tools"));
    EXPECT_FALSE(KUtility::hasProgramShortcut("App", "Tools"));

    ASSERT_TRUE(KUtility::createQuickLaunchShortcut(target, "Quick"));
    EXPECT_TRUE(KUtility::hasQuickLaunchShortcut("Quick"));
    EXPECT_EQ(KUtility::loadSpecifiedShortcutTargetPath(
                  KUtility::loadQuickLaunchShortcutPath() + "/Quick.desktop"),
        target);
    EXPECT_TRUE(KUtility::removeQuickLaunchShortcut("Quick"));
}

// How the program finds an installed player: a Start-menu text resolved under the all-users
// Programs folder to a desktop entry written by someone else.
TEST(DesktopShortcuts, HandWrittenEntryResolvesToItsProgram)
{
    const QString common = KUtility::loadCommonProgramShortcutPath();
    const QString player = path("opt/Kugou Music/kugou player");
    ASSERT_TRUE(writeFile(player, "#!/bin/sh\n"));
    // The first Exec belongs to another group and must be ignored. The real one has blanks around
    // the equals sign, a quoted path with a blank, an option and two field codes, of which only
    // the first argument is the program.
    ASSERT_TRUE(writeFile(common + "/酷狗音乐/酷狗音乐.desktop",
        "# installed by the player\n"
        "[Desktop Action New]\n"
        "Exec=/wrong/group\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=酷狗音乐\n"
        "Name[en]=Kugou\n"
        "Exec = \""
            + QFile::encodeName(player) + "\" --play %U %i\n"));
    EXPECT_EQ(
        KUtility::loadSpecifiedShortcutTargetPath(common + "\\酷狗音乐\\酷狗音乐.lnk"), player);

    // A bare program name is looked up on PATH.
    const QString bin = path("bin");
    ASSERT_TRUE(writeFile(bin + "/qqmusic", "#!/bin/sh\n"));
    // writeFile leaves the script without execute permission, which a program needs to be found on
    // PATH.
    QFile::setPermissions(bin + "/qqmusic", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This changes the PATH of the whole test process, and the folder stays on it for the tests
    // that follow.
    ASSERT_TRUE(KUtility::addPathToEnvironment(bin));
    // Written elsewhere: a byte-order mark and CRLF line ends.
    ASSERT_TRUE(writeFile(common + "/腾讯软件/QQ音乐/QQ音乐.desktop",
        "\xEF\xBB\xBF[Desktop Entry]\r\nType=Application\r\nName=QQ\r\n"
        "Exec=qqmusic %F\r\n"));
    // The byte-order mark must not hide the group header, nor a carriage return stick to the
    // value. The bare name comes back as a full path.
    EXPECT_EQ(KUtility::loadSpecifiedShortcutTargetPath(common + "\\腾讯软件\\QQ音乐\\QQ音乐.lnk"),
        bin + "/qqmusic");
}

TEST(DesktopShortcuts, UnusableShortcutGivesAnEmptyTarget)
{
    const QString common = KUtility::loadCommonProgramShortcutPath();
    struct Case {
        const char *name;
        QByteArray content; // empty: no file at all
    };
    // The rows stop at different steps: no file, no Exec key, no group header, a quote that never
    // closes, no argument left once the field codes are dropped, and a name that PATH does not
    // have. Each of them must give an empty target.
    const Case cases[] = {
        { "missing", {} },
        { "no-exec", "[Desktop Entry]\nType=Application\nName=x\n" },
        { "no-group", "Exec=/usr/bin/true\n" },
        { "broken-quote", "[Desktop Entry]\nExec=\"/opt/never closed\n" },
        { "only-codes", "[Desktop Entry]\nExec=%f %U\n" },
        { "not-on-path", "[Desktop Entry]\nExec=no-such-program-anywhere %f\n" },
    };
    for (const Case &c : cases) {
        const QString file = common + "/broken/" + c.name + ".desktop";
        // The first row has no content, so no file is written and the lookup meets a missing one.
        if (!c.content.isEmpty()) {
            ASSERT_TRUE(writeFile(file, c.content));
        }
        const QString target = KUtility::loadSpecifiedShortcutTargetPath(file);
        EXPECT_TRUE(target.isEmpty()) << c.name << ": " << qPrintable(target);
    }
    // Unreadable: a folder where the file should be (permissions do not stop root).
    QDir().mkpath(common + "/broken/folder.desktop");
    EXPECT_TRUE(
        KUtility::loadSpecifiedShortcutTargetPath(common + "/broken/folder.desktop").isEmpty());
}

TEST(DesktopAutostart, AddTestRemoveRoundTrip)
{
    const QString program = path("programs/Start Me/run");
    const QString file = path("config/autostart/StartMe.desktop");
    EXPECT_FALSE(KUtility::hasWindowStartRun("StartMe"));
    // The path is tidied as text: run/../run becomes run, although no such file exists in the
    // sandbox.
    ASSERT_TRUE(KUtility::createWindowStartRun(program + "/../run", "StartMe"));
    EXPECT_TRUE(KUtility::hasWindowStartRun("StartMe"));
    EXPECT_EQ(validateDesktopFile(file), QString());
    // Without the validator validateDesktopFile returns an empty string for every file, so this
    // counter-check makes sense only where the tool is installed.
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        // The check above can fail: an entry without a name does.
        ASSERT_TRUE(
            writeFile(path("invalid.desktop"), "[Desktop Entry]\nType=Application\nExec=x\n"));
        EXPECT_NE(validateDesktopFile(path("invalid.desktop")), QString());
    }
    // Stored cleaned, with no arguments added.
    EXPECT_EQ(KUtility::loadSpecifiedShortcutTargetPath(file), path("programs/Start Me/run"));

    ASSERT_TRUE(KUtility::removeWindowStartRun("StartMe"));
    EXPECT_FALSE(KUtility::hasWindowStartRun("StartMe"));
    EXPECT_TRUE(KUtility::removeWindowStartRun("StartMe"));

    // The desktop's way of disabling an entry.
    ASSERT_TRUE(writeFile(path("config/autostart/Off.desktop"),
        "[Desktop Entry]\nType=Application\nName=Off\nExec=x\nHidden=true\n"));
    // Hidden=true makes an entry count as absent, so the file's existence alone does not decide
    // the answer.
    EXPECT_FALSE(KUtility::hasWindowStartRun("Off"));
}

TEST(DesktopAutostart, WriteFailuresAreReported)
{
    // A file where the autostart entry must go cannot be replaced by our entry.
    QDir().mkpath(path("config/autostart/Blocked.desktop"));
    EXPECT_FALSE(KUtility::createWindowStartRun("/usr/bin/true", "Blocked"));
    // With something inside, the folder can be removed neither as a file nor as an empty folder,
    // so the removal has to fail and say so.
    QDir().mkpath(path("config/autostart/Blocked.desktop/inside"));
    EXPECT_FALSE(KUtility::removeWindowStartRun("Blocked"));
}

TEST(DesktopNames, BadNamesAreRefusedEverywhere)
{
    // Names become file names below fixed folders, so separators, parent references and line
    // breaks are refused before they can lead elsewhere or break the entry's lines.
    for (const char *bad : { "", "..", "../escape", "a/b", "a\\b", "x..y", "new\nline" }) {
        const QString name = QString::fromUtf8(bad);
        EXPECT_FALSE(KUtility::createDesktopShortcut("/usr/bin/true", name)) << bad;
        EXPECT_FALSE(KUtility::createProgramShortcut("/usr/bin/true", name)) << bad;
        EXPECT_FALSE(KUtility::createQuickLaunchShortcut("/usr/bin/true", name)) << bad;
        // False means a refused name here, since removing a valid name that does not exist returns
        // true.
        EXPECT_FALSE(KUtility::removeDesktopShortcut(name)) << bad;
        EXPECT_FALSE(KUtility::hasProgramShortcut(name)) << bad;
        EXPECT_FALSE(KUtility::createWindowStartRun("/usr/bin/true", name)) << bad;
        EXPECT_FALSE(KUtility::removeWindowStartRun(name)) << bad;
        EXPECT_FALSE(KUtility::hasWindowStartRun(name)) << bad;
    }
    // A subfolder may have several levels, unlike a name, but parent references, absolute paths
    // and empty levels are refused.
    for (const char *badFolder : { "..", "Tools/../..", "/abs", "a//b" })
        EXPECT_FALSE(KUtility::createProgramShortcut("/usr/bin/true", "App", badFolder))
            << badFolder;
    // In the folder argument a backslash separates levels, so this creates Vendor/Tools, while in
    // a name the same character is refused.
    EXPECT_TRUE(KUtility::createProgramShortcut("/usr/bin/true", "App", "Vendor\\Tools"));
    EXPECT_TRUE(QFileInfo::exists(path("data/applications/Vendor/Tools/App.desktop")));
    // Nothing escaped the sandbox folders.
    EXPECT_FALSE(QFileInfo::exists(path("data/escape.desktop")));
    // Autostart entries live in config/autostart, so "../escape" would land here; from
    // data/applications it would land in the data folder checked above.
    EXPECT_FALSE(QFileInfo::exists(path("config/escape.desktop")));
}

TEST(DesktopDirectories, CreateRemoveAndEnumerate)
{
    // With true as the second argument the last part counts as a file name: dirs/A/B is created
    // and file.txt is not.
    EXPECT_TRUE(KUtility::osCreateDirectory(path("dirs/A/B/file.txt"), true));
    EXPECT_TRUE(QFileInfo(path("dirs/A/B")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("dirs/A/B/file.txt")));
    // A folder that already exists is a success, so callers can ask for it each time.
    EXPECT_TRUE(KUtility::osCreateDirectory(path("dirs/A/B/file.txt"), true));
    EXPECT_FALSE(KUtility::osCreateDirectory(QString(), false));

    ASSERT_TRUE(writeFile(path("dirs/A/direct.txt"), "1"));
    ASSERT_TRUE(writeFile(path("dirs/A/B/one.txt"), "2"));
    ASSERT_TRUE(writeFile(path("dirs/A/B/two.txt"), "3"));
    // Dot files are left out of the listing, which is why this one is missing from the expected
    // set.
    ASSERT_TRUE(writeFile(path("dirs/A/.hidden"), "4"));
    // A link back up the tree must not make the walk endless.
    ASSERT_EQ(symlink("..", QFile::encodeName(path("dirs/A/B/up")).constData()), 0);

    QList<QFileInfo> files;
    QStringList paths;
    KUtility::osEnumFiles(path("dirs/A"), files, paths);
    const QSet<QString> expected
        = { path("dirs/A/direct.txt"), path("dirs/A/B/one.txt"), path("dirs/A/B/two.txt") };
    // The order of the walk is not fixed, so the paths are compared as a set. The size check after
    // it catches a path listed twice, which the set would hide.
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()), expected);
    EXPECT_EQ(paths.size(), 3);
    ASSERT_EQ(files.size(), 3);
    // Both lists are filled in the same order, so an index in one belongs to the same index in the
    // other.
    EXPECT_EQ(files.first().absoluteFilePath(), paths.first());
}

TEST(DesktopDirectories, RemovingNeverFollowsLinks)
{
    ASSERT_TRUE(writeFile(path("keep/precious.txt"), "keep"));
    ASSERT_TRUE(writeFile(path("tree/sub/deep/file.txt"), "x"));
    ASSERT_TRUE(writeFile(path("tree/.dotfile"), "x"));
    // The link target is absolute because a relative one would be resolved from the folder that
    // holds the link.
    const QByteArray keep = QFile::encodeName(path("keep"));
    ASSERT_EQ(
        symlink(keep.constData(), QFile::encodeName(path("tree/link-to-keep")).constData()), 0);
    // This second link sits deeper in the tree, so the check for links has to work at every level
    // of the recursion and not just at the top.
    ASSERT_EQ(
        symlink(keep.constData(), QFile::encodeName(path("tree/sub/deep/link")).constData()), 0);
    ASSERT_EQ(symlink(keep.constData(), QFile::encodeName(path("tree-link")).constData()), 0);

    // A folder that is itself a link is left alone, and so is what it points at.
    KUtility::osRemoveDirectory(path("tree-link"), true);
    EXPECT_TRUE(QFileInfo(path("tree-link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path("keep/precious.txt")));

    // With false the folder is emptied but stays; with true, further down, it goes as well.
    KUtility::osRemoveDirectory(path("tree"), false);
    EXPECT_TRUE(QFileInfo(path("tree")).isDir());
    // QDir leaves out dot files and dangling links unless Hidden and System are given, so without
    // these flags a leftover .dotfile would go unnoticed.
    EXPECT_TRUE(
        QDir(path("tree"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path("keep/precious.txt")));

    KUtility::osRemoveDirectory(path("tree"), true);
    EXPECT_FALSE(QFileInfo::exists(path("tree")));

    KUtility::osRemoveDirectory(QString(), true); // refused, nothing to see
    EXPECT_TRUE(QFileInfo::exists(path("keep/precious.txt")));
}

TEST(DesktopEnvironment, PathAndVariables)
{
    const QString dir = path("extra-bin");
    ASSERT_TRUE(KUtility::addPathToEnvironment(dir));
    ASSERT_TRUE(KUtility::addPathToEnvironment(dir));
    // Adding the same folder again succeeds without a second entry, so repeated calls do not
    // lengthen PATH.
    EXPECT_EQ(qEnvironmentVariable("PATH").split(u':').count(dir), 1);
    // A colon separates the entries of PATH, so a folder name that contains one cannot be
    // expressed there.
    EXPECT_FALSE(KUtility::addPathToEnvironment("/a:/b"));

    // The variable belongs to the whole process and is needed to look up programs, so it is saved
    // before being cleared and put back afterwards.
    const QByteArray saved = qgetenv("PATH");
    qunsetenv("PATH");
    ASSERT_TRUE(KUtility::addPathToEnvironment(dir));
    // No empty entry, which would put the current folder on the search path.
    EXPECT_EQ(qEnvironmentVariable("PATH"), dir);
    qputenv("PATH", saved);

    EXPECT_TRUE(KUtility::addParameterToEnvironment("VOCAMIX_TEST_VALUE", "中文 value"));
    EXPECT_EQ(qEnvironmentVariable("VOCAMIX_TEST_VALUE"), QStringLiteral("中文 value"));
    // The equals sign ends the name in an environment entry, so it cannot be part of one, and an
    // empty name is refused too.
    EXPECT_FALSE(KUtility::addParameterToEnvironment("A=B", "x"));
    EXPECT_FALSE(KUtility::addParameterToEnvironment("", "x"));
}

TEST(DesktopFileManager, MissingFileIsRefused)
{
    // Both a path that does not exist and a null string must return false, so this needs no
    // running file manager.
    EXPECT_FALSE(KUtility::openDirAndSelectFile(path("no/such/file")));
    EXPECT_FALSE(KUtility::openDirAndSelectFile(QString()));
}

} // namespace
