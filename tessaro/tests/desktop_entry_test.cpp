// The key-file format, Exec lines and the command-line splitter: pure text handling.

#include "kutility.h"
#include "platform/desktopentry.h"
#include "platform/xdgdesktop.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One row of the table: an Exec value with its key-file escapes still in place, and what must
// remain once it is unescaped and split.
struct ExecCase {
    const char *line; // the Exec value as it stands in the file
    QStringList arguments;
};

TEST(DesktopEntryExec, SplitsQuotedArgumentsAndDropsFieldCodes)
{
    // A doubled percent sign stands for one, so 100%% gives 100%. A field code attached to text
    // vanishes and leaves the text, as in --icon%i, while one standing alone leaves no argument at
    // all. An empty pair of quotes does count as an argument.
    const ExecCase cases[] = {
        { "player %U", { "player" } },
        { "/usr/bin/player --open %f --name %c", { "/usr/bin/player", "--open", "--name" } },
        { "\"/opt/My Player/run\" -x %F", { "/opt/My Player/run", "-x" } },
        // Quoted arguments escape " ` $ and \ with a backslash; in the file the backslash is
        // itself escaped, so a literal backslash takes four.
        { R"("/opt/a \"b\"/run" "c\\\\d" "\\$HOME")", { "/opt/a \"b\"/run", "c\\d", "$HOME" } },
        { "run 100%% --icon%i", { "run", "100%", "--icon" } },
        { "run \"\" last", { "run", "", "last" } },
        { "  spaced\\targs  ", { "spaced", "args" } },
        { "%k", {} },
        { "\\sleading", { "leading" } },
    };
    for (const ExecCase &c : cases) {
        QStringList arguments;
        // Two layers are undone, and the order matters: unescape handles the key-file string, then
        // splitExec handles the quoting. Four backslashes become two and then one, and \\$HOME
        // becomes \$HOME and then $HOME.
        ASSERT_TRUE(
            DesktopEntry::splitExec(DesktopEntry::unescape(QString::fromUtf8(c.line)), &arguments))
            << c.line;
        EXPECT_EQ(arguments, c.arguments) << c.line;
    }
    QStringList arguments;
    // A quote that never closes fails the whole line instead of giving a partial list.
    EXPECT_FALSE(DesktopEntry::splitExec(QStringLiteral("\"/opt/unterminated -x"), &arguments));
}

TEST(DesktopEntryExec, QuotedTargetsReadBackUnchanged)
{
    // The targets cover what quoting must protect: blanks, the characters escaped inside quotes,
    // shell characters, and a percent sign that would otherwise read as a field code. The empty
    // target must come back as one empty argument, not as none.
    const QStringList targets = {
        "/usr/bin/plain",
        "/opt/With Space/run",
        "/opt/odd'quote\"and\\back`tick$dollar/run",
        "/opt/100% sure;&|<>~*?#()/run",
        "/opt/tab\there/run",
        "/opt/中文/播放器",
        "",
    };
    for (const QString &target : targets) {
        // Writing applies the layers in the reverse order of reading, quoting first and key-file
        // escaping second. The field code is added outside the quotes and disappears again in
        // splitExec, so only the target is left to compare.
        const QString fileValue
            = DesktopEntry::escape(DesktopEntry::quoteExecArgument(target) + " %f");
        QStringList arguments;
        ASSERT_TRUE(DesktopEntry::splitExec(DesktopEntry::unescape(fileValue), &arguments))
            << qPrintable(target);
        EXPECT_EQ(arguments, QStringList(target)) << qPrintable(fileValue);
    }
    // Quotes are added only where the text needs them, so plain paths stay as they are.
    EXPECT_EQ(DesktopEntry::quoteExecArgument("/usr/bin/plain"), "/usr/bin/plain");
    EXPECT_EQ(DesktopEntry::quoteExecArgument("/a b"), "\"/a b\"");
}

TEST(DesktopEntryFile, RewritingOneKeyKeepsEverythingElse)
{
    const QByteArray original = "# written by hand\r\n"
                                "[Default Applications]\n"
                                "text/plain=editor.desktop;\n"
                                "Name[zh_CN]=名字\n"
                                "\n"
                                "[Other Group]\n"
                                "unknown line without equals\n"
                                "Key = spaced value\n";
    DesktopEntry entry;
    entry.parse(original);
    EXPECT_EQ(entry.value("Other Group", "Key"), "spaced value");
    EXPECT_EQ(entry.listValue("Default Applications", "text/plain"), QStringList("editor.desktop"));
    // The locale suffix belongs to the key, so a translated name is looked up by its full
    // spelling.
    EXPECT_EQ(entry.value("Default Applications", "Name[zh_CN]"), "名字");

    // The new key goes after the group's last entry, ahead of the blank line that separates the
    // groups. The semicolon inside the second item is escaped, and the list ends with a separator.
    entry.setListValue("Default Applications", "audio/x-test", { "a.desktop", "semi;colon" });
    // setValue does not add a list separator, so the caller supplies it. A group that does not
    // exist yet is appended at the end after a blank line.
    entry.setValue("Added Associations", "audio/x-test", "a.desktop;");
    EXPECT_TRUE(entry.remove("Other Group", "Key"));

    // Only the carriage return of the first line is lost. Comments, blank lines and the line
    // without an equals sign keep their places.
    const QByteArray expected = "# written by hand\n"
                                "[Default Applications]\n"
                                "text/plain=editor.desktop;\n"
                                "Name[zh_CN]=名字\n"
                                "audio/x-test=a.desktop;semi\\;colon;\n"
                                "\n"
                                "[Other Group]\n"
                                "unknown line without equals\n"
                                "\n"
                                "[Added Associations]\n"
                                "audio/x-test=a.desktop;\n";
    EXPECT_EQ(entry.toByteArray(), expected);

    DesktopEntry again;
    again.parse(entry.toByteArray());
    // The escaped semicolon must not split its item: two items come back, not three.
    EXPECT_EQ(again.listValue("Default Applications", "audio/x-test"),
        QStringList({ "a.desktop", "semi;colon" }));
}

TEST(DesktopEntryFile, StringEscapesRoundTrip)
{
    const QString text = QStringLiteral(" lead\\back\nnew\ttab\rret");
    // The leading blank becomes \s because blanks around a value are trimmed when a file is read.
    EXPECT_EQ(DesktopEntry::escape(text), QStringLiteral("\\slead\\\\back\\nnew\\ttab\\rret"));
    EXPECT_EQ(DesktopEntry::unescape(DesktopEntry::escape(text)), text);
}

TEST(DesktopNames, FileNamesAndExtensionsAreValidated)
{
    for (const char *good : { "App", "酷狗音乐", "my.app", ".hidden", "a-b_c d" })
        EXPECT_TRUE(XdgDesktop::isValidFileName(QString::fromUtf8(good))) << good;
    // "x..y" is refused although it is a single path component, so a double dot need not stand
    // alone to be rejected.
    for (const char *bad : { "", ".", "..", "../x", "a/b", "a\\b", "x..y", "new\nline" })
        EXPECT_FALSE(XdgDesktop::isValidFileName(QString::fromUtf8(bad))) << bad;
    for (const char *good : { "mp3", "M4A", "x7" })
        EXPECT_TRUE(XdgDesktop::isValidExtension(good)) << good;
    for (const char *bad : { "", ".mp3", "mp-3", "m p3", "mp3/x", "..", "mp3*" })
        EXPECT_FALSE(XdgDesktop::isValidExtension(bad)) << bad;
}

// The arguments are UTF-8, so the narrow and the wide results can be checked against the same
// table.
struct ArgvCase {
    const char *line;
    std::vector<std::string> arguments;
};

TEST(CommandLineToArgv, SplitsAtBlanksWithQuotesAndNoEscapes)
{
    // A quote only switches blanks between separating and belonging to the text, so a"b c"d joins
    // into ab cd. A backslash is an ordinary character even before a quote: \"x gives \x. An
    // unclosed quote runs to the end of the line.
    const ArgvCase cases[] = {
        { "app.exe \"a b\" c", { "app.exe", "a b", "c" } },
        { "a\"b c\"d", { "ab cd" } },
        { "x \"\" y", { "x", "", "y" } },
        { "  lead\t\r\ntrail  ", { "lead", "trail" } },
        { "C:\\dir\\app.exe \\\"x", { "C:\\dir\\app.exe", "\\x" } },
        { "\"unterminated arg", { "unterminated arg" } },
        { "\"\"", { "" } },
        { "", {} },
        { "   ", {} },
        { "播放器.exe \"歌 曲\"", { "播放器.exe", "歌 曲" } },
    };
    for (const ArgvCase &c : cases) {
        // Starting at -1 exposes a call that never sets the count, which 0 would hide in the rows
        // that expect no arguments.
        int argc = -1;
        char **argv = KUtility::CommandLineToArgvA(c.line, &argc);
        ASSERT_NE(argv, nullptr) << c.line;
        ASSERT_EQ(argc, int(c.arguments.size())) << c.line;
        for (int i = 0; i < argc; ++i)
            EXPECT_EQ(argv[i], c.arguments[i]) << c.line;
        EXPECT_EQ(argv[argc], nullptr) << c.line;
        // One free releases the pointers together with their strings, so every comparison has to
        // come before it.
        std::free(argv);

        // The wide form splits the same line the same way.
        const std::wstring wide = QString::fromUtf8(c.line).toStdWString();
        wchar_t **wargv = KUtility::CommandLineToArgvW(wide.c_str(), &argc);
        ASSERT_NE(wargv, nullptr) << c.line;
        ASSERT_EQ(argc, int(c.arguments.size())) << c.line;
        for (int i = 0; i < argc; ++i)
            EXPECT_EQ(QString::fromWCharArray(wargv[i]).toStdString(), c.arguments[i]) << c.line;
        EXPECT_EQ(wargv[argc], nullptr) << c.line;
        std::free(wargv);
    }
}

TEST(CommandLineToArgv, WorstCaseArgumentCountFitsTheBlock)
{
    // Single-character arguments and empty quoted ones use the most pointers per character;
    // AddressSanitizer builds catch an overrun here.
    std::string alternating;
    // Even positions hold a letter and odd ones a blank: 999 characters give 500 arguments, which
    // need 501 pointers with the closing null.
    for (int i = 0; i < 999; ++i)
        alternating += i % 2 ? ' ' : 'a';
    const std::pair<std::string, int> lines[]
        = { { alternating, 500 }, { "a", 1 }, { "\"\" \"\" \"\"", 3 } };
    for (const auto &[line, count] : lines) {
        int argc = 0;
        char **argv = KUtility::CommandLineToArgvA(line.c_str(), &argc);
        ASSERT_NE(argv, nullptr);
        EXPECT_EQ(argc, count);
        EXPECT_EQ(argv[argc], nullptr);
        std::free(argv);
        // Copying byte by byte is enough because these lines are plain ASCII.
        const std::wstring wide(line.begin(), line.end());
        wchar_t **wargv = KUtility::CommandLineToArgvW(wide.c_str(), &argc);
        ASSERT_NE(wargv, nullptr);
        EXPECT_EQ(argc, count);
        EXPECT_EQ(wargv[argc], nullptr);
        std::free(wargv);
    }
}

} // namespace
