// The rich text editor: Enter rules, length limit, links, fragment lists and the clipboard.
#include "views_richtext_support.h"

#include "ktextobject.h"
#include "kutility.h"
#include "qtextbrowserex.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QClipboard>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
using Fragments = QList<QPair<QString, QTextCharFormat>>;

// Gives a test its own visible editor. SetUpTestSuite runs before the first fixture object is
// constructed, which matters because edit is a widget and needs the application to exist.
class RichTextBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { baseTestApplication(); }
    void SetUp() override
    {
        // A shown editor of fixed size has a laid out viewport, so the character positions used
        // for clicks map to real points.
        edit.resize(300, 200);
        edit.show();
    }
    QTextCharFormat formatAt(int position) { return edit.exactCharFormat(position); }
    QPoint pointOf(int position) { return characterCenter(&edit, position); }
    QTextBrowserEx edit;
};

TEST_F(RichTextBrowserTest, EnterCombinationsSubmitOrStartParagraphs)
{
    // The flag swaps the two keys: when true, Ctrl+Enter submits and plain Enter starts a
    // paragraph; when false, it is the other way round. Shift starts a paragraph in both modes,
    // with or without Ctrl in the first.
    struct Case {
        bool ctrlEnterAsEnter;
        Qt::KeyboardModifiers modifiers;
        bool submits;
    } cases[] = {
        { true, Qt::NoModifier, false },
        { true, Qt::ControlModifier, true },
        { true, Qt::ShiftModifier, false },
        { true, Qt::ControlModifier | Qt::ShiftModifier, false },
        { false, Qt::NoModifier, true },
        { false, Qt::ControlModifier, false },
        { false, Qt::ShiftModifier, false },
    };
    for (const Case &c : cases) {
        // Clearing brings the document back to one block, so a count of 1 afterwards means nothing
        // was inserted and 2 means one new paragraph.
        edit.clear();
        edit.makeCtrlEnterAsEnter(c.ctrlEnterAsEnter);
        QSignalSpy submitted(&edit, &QTextBrowserEx::returnPressed);
        QTest::keyClick(&edit, Qt::Key_Return, c.modifiers);
        EXPECT_EQ(submitted.count(), c.submits ? 1 : 0) << int(c.modifiers);
        // A new paragraph, never a line break inside one.
        EXPECT_EQ(edit.document()->blockCount(), c.submits ? 1 : 2) << int(c.modifiers);
        EXPECT_FALSE(edit.toPlainText().contains(QChar::LineSeparator));
    }

    edit.setReadOnly(true);
    QSignalSpy submitted(&edit, &QTextBrowserEx::returnPressed);
    // The event is built and sent by hand so that its accepted flag can be read afterwards. A
    // read-only editor has to leave the key unaccepted, which lets it travel on to other handlers.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::sendEvent(&edit, &enter);
    EXPECT_EQ(submitted.count(), 0);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(RichTextBrowserTest, KeyHookTakesOverEveryKey)
{
    // The hook answers through the pointer before the signal returns. Once it is set to true, the
    // editor neither inserts the typed text nor emits returnPressed, even for Ctrl+Enter.
    QObject::connect(
        &edit, &QTextBrowserEx::keyEvent, &edit, [](QEvent *, bool *handled) { *handled = true; });
    QSignalSpy submitted(&edit, &QTextBrowserEx::returnPressed);
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(edit.toPlainText().isEmpty());
    EXPECT_EQ(submitted.count(), 0);
}

TEST_F(RichTextBrowserTest, MaximumLengthTruncatesInput)
{
    edit.setMaxLength(5);
    QTest::keyClicks(&edit, QStringLiteral("abcdefgh"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("abcde"));

    edit.clear();
    // An input method delivers all seven characters in one event, so the limit has to cut inside
    // the committed string, not just refuse further keys.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("一二三四五六七"));
    QCoreApplication::sendEvent(&edit, &commit);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("一二三四五"));

    edit.clear();
    auto *data = new QMimeData;
    data->setText(QStringLiteral("0123456789"));
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QApplication::clipboard()->setMimeData(data);
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("01234"));

    edit.setMaxLength(10);
    edit.setPlainText(QStringLiteral("12345678"));
    // The text is passed by reference and shortened in place. With 8 of 10 characters used, 2 are
    // free and "abcde" becomes "ab".
    QString text = QStringLiteral("abcde");
    EXPECT_TRUE(edit.on_edit_aboutToInsertText(text, QTextCharFormat()));
    EXPECT_EQ(text, QStringLiteral("ab"));
    edit.setPlainText(QStringLiteral("1234567890"));
    text = QStringLiteral("abcde");
    // A full document empties the text, yet the call still returns true; callers have to look at
    // the text to see what is left.
    EXPECT_TRUE(edit.on_edit_aboutToInsertText(text, QTextCharFormat()));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(RichTextBrowserTest, LinkClicksReportKeyOrPlainUrl)
{
    // The document reads "keyed plain": the first link covers positions 0 to 4, the blank is 5 and
    // the second link covers 6 to 10. The clicks at 2 and 8 therefore fall well inside one link
    // each.
    KTextCursor cursor(edit.textCursor());
    cursor.insertText(QStringLiteral("keyed"), QColor(Qt::blue), QStringLiteral("http://a/"),
        QStringLiteral("k1"), true);
    cursor.insertText(QStringLiteral(" "), QTextCharFormat());
    cursor.insertText(
        QStringLiteral("plain"), QColor(Qt::blue), QStringLiteral("http://b/"), QString(), true);
    QSignalSpy keyed(&edit, &QTextBrowserEx::clickedLink);
    QSignalSpy plain(&edit, &QTextBrowserEx::htmlLinkClicked);

    // A link with a key reports the key and the address through clickedLink, and htmlLinkClicked
    // stays silent.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(2));
    ASSERT_EQ(keyed.count(), 1);
    EXPECT_EQ(keyed.at(0).at(0).toString(), QStringLiteral("k1"));
    EXPECT_EQ(keyed.at(0).at(1).toString(), QStringLiteral("http://a/"));
    EXPECT_EQ(plain.count(), 0);

    // Without a key only the address is reported, and the count of keyed clicks stays at one.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(8));
    ASSERT_EQ(plain.count(), 1);
    EXPECT_EQ(plain.at(0).at(0).toString(), QStringLiteral("http://b/"));
    EXPECT_EQ(keyed.count(), 1);

    // Removal goes by key and text. It takes the anchor off the matching link and leaves the link
    // without a key alone.
    edit.removeLinkInfo(QStringLiteral("k1"), QStringLiteral("keyed"));
    EXPECT_FALSE(formatAt(0).isAnchor());
    EXPECT_TRUE(formatAt(7).isAnchor());
}

TEST_F(RichTextBrowserTest, PressOnAPlainImageSelectsIt)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // An image takes one character, so the plain one is at position 0 and the linked one at
    // position 1.
    KTextCursor cursor(edit.textCursor());
    cursor.insertImage(QStringLiteral("plain"), image, QTextImageFormat());
    QTextImageFormat linked;
    linked.setAnchor(true);
    linked.setAnchorHref(QStringLiteral("http://c/"));
    cursor.insertImage(QStringLiteral("linked"), image, linked);

    // The press alone already selects the image, from 0 to 1, so the selection is checked before
    // the release.
    QTest::mousePress(edit.viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(0));
    EXPECT_EQ(edit.textCursor().selectionStart(), 0);
    EXPECT_EQ(edit.textCursor().selectionEnd(), 1);
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(0));

    // A fresh cursor drops the first selection; otherwise the check after the second press could
    // see the old one. The linked image is an anchor, and pressing it selects nothing.
    edit.setTextCursor(QTextCursor(edit.document()));
    QTest::mousePress(edit.viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(1));
    EXPECT_FALSE(edit.textCursor().hasSelection());
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(1));
}

TEST_F(RichTextBrowserTest, FragmentsCutAtTheRangeAndMarkBlockBreaks)
{
    // Builds "abcd", a paragraph break and "ef". The break itself takes position 4, so "ef" starts
    // at 5.
    QTextCursor cursor(edit.document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("ab"));
    cursor.insertText(QStringLiteral("cd"), bold);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("ef"));

    Fragments fragments;
    // The range covers positions 1 to 4. The first run is cut to "b", the change to bold starts a
    // new fragment with "cd", and the break at 4 comes out as a "\r\n" fragment of its own.
    edit.getTextFragments(1, 4, fragments);
    ASSERT_EQ(fragments.size(), 3);
    EXPECT_EQ(fragments[0].first, QStringLiteral("b"));
    EXPECT_EQ(fragments[1].first, QStringLiteral("cd"));
    EXPECT_EQ(fragments[1].second.fontWeight(), QFont::Bold);
    EXPECT_EQ(fragments[2].first, QStringLiteral("\r\n"));

    fragments.clear();
    // An empty range adds nothing to the list.
    edit.getTextFragments(0, 0, fragments);
    EXPECT_TRUE(fragments.isEmpty());
    // Without a range the whole document is taken: "ab", "cd", "\r\n" and "ef". The call appends
    // to the list instead of replacing it, so two calls give 8 entries. Callers that want a fresh
    // list must clear it first.
    edit.getTextFragments(fragments);
    edit.getTextFragments(fragments);
    EXPECT_EQ(fragments.size(), 8);
}

// Records the events its objects get.
class RecordingObject : public KTextObject {
public:
    RecordingObject()
        : KTextObject(nullptr)
    {
    }
    // Keeps only the type and the id, since the event object is valid just for the duration of the
    // call.
    void commonEvent(QMouseEvent *e, unsigned int id) override { events.append({ e->type(), id }); }
    QList<QPair<QEvent::Type, unsigned int>> events;
};

// A handler of another class registered for an object type.
class ForeignObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // A fixed size gives the object an area in the layout for the third click to hit.
    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &) override { return { 80, 36 }; }
    void drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &) override
    {
    }
};

TEST_F(RichTextBrowserTest, InlineObjectEventsReachOnlyTextObjectsWithAnId)
{
    RecordingObject recorder;
    ForeignObject foreign;
    QAbstractTextDocumentLayout *layout = edit.document()->documentLayout();
    layout->registerHandler(QTextFormat::UserObject, &recorder);
    layout->registerHandler(QTextFormat::UserObject + 1, &foreign);

    QTextCursor cursor(edit.document());
    // One object meets both conditions. The second has the right handler but id 0, and the third
    // has an id but a handler that is not a KTextObject.
    const struct {
        int type;
        unsigned int id;
    } objects[] = { { QTextFormat::UserObject, 7 }, { QTextFormat::UserObject, 0 },
        { QTextFormat::UserObject + 1, 9 } };
    for (const auto &o : objects) {
        QTextCharFormat format;
        format.setObjectType(o.type);
        format.setProperty(KRichText::TextObjectIdProperty, o.id);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }
    for (int position = 0; position < 3; ++position)
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(position));

    // A click is a press and a release, so the first object alone accounts for both events. Id 0
    // counts as having no id, and the foreign handler must be told apart before its object is
    // treated as a KTextObject.
    ASSERT_EQ(recorder.events.size(), 2);
    EXPECT_EQ(recorder.events[0], qMakePair(QEvent::MouseButtonPress, 7u));
    EXPECT_EQ(recorder.events[1], qMakePair(QEvent::MouseButtonRelease, 7u));
}

TEST_F(RichTextBrowserTest, ScrollBarSheetUsesTheBackgroundWhereTheBorderIsTransparent)
{
    // With a transparent border colour the handle's border repeats its background: (1, 2, 3) gives
    // #010203 for both, and the pressed state does the same with #070809. The last argument
    // becomes the width in pixels.
    edit.setVerticalScrollBarStyleColor(
        Qt::transparent, QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9), 12);
    const QString sheet = edit.verticalScrollBar()->styleSheet();
    EXPECT_TRUE(sheet.startsWith(
        QStringLiteral("QScrollBar:vertical{border:1px;background:transparent;width:12px}"
                       "QScrollBar::handle:vertical{background:#010203;border:1px solid #010203;"
                       "border-radius:3px;min-height:20px;}")));
    EXPECT_TRUE(sheet.contains(QStringLiteral(
        "QScrollBar::handle:vertical:pressed{background:#070809;border:1px solid #070809;")));
    EXPECT_TRUE(sheet.endsWith(QStringLiteral(
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background: none;}")));
}

// Adds a second editor, so that what appears in target can only have come through the clipboard
// and not from content already in the document.
class RichTextClipboardTest : public RichTextBrowserTest {
protected:
    void SetUp() override
    {
        // This override hides the base version, so it must be called here or edit is never sized
        // and shown.
        RichTextBrowserTest::SetUp();
        target.resize(300, 200);
    }
    void copyAll()
    {
        edit.selectAll();
        edit.copy();
    }
    QTextBrowserEx target;
};

TEST_F(RichTextClipboardTest, CopyAndPasteKeepImagesLinksAndAnimations)
{
    const QString gif = richTextFixture("two_frames.gif");
    QImage image(6, 6, QImage::Format_ARGB32);
    image.fill(Qt::green);
    // Three runs follow one another: the image at position 0, the link at 1 to 4 and the animation
    // at 5. The positions checked in target below rely on this order.
    KTextCursor cursor(edit.textCursor());
    cursor.insertImage(QStringLiteral("smile"), image, QTextImageFormat());
    cursor.insertText(QStringLiteral("link"), QColor(Qt::blue), QStringLiteral("http://a/"),
        QStringLiteral("k1"), true);
    cursor.insertImage(gif);
    copyAll();

    const QMimeData *data = QApplication::clipboard()->mimeData();
    // The editor's own format has to be on the clipboard, as the link key is checked in the
    // fragments decoded from it.
    ASSERT_TRUE(data->hasFormat(QLatin1String(KRichText::MimeFormat)));
    const Fragments payload
        = KUtility::fragmentsFromByteArray(data->data(QLatin1String(KRichText::MimeFormat)));
    ASSERT_EQ(payload.size(), 3);
    EXPECT_EQ(payload[1].first, QStringLiteral("link"));
    EXPECT_EQ(
        payload[1].second.property(KRichText::LinkKeyProperty).toString(), QStringLiteral("k1"));

    target.paste();
    EXPECT_EQ(target.toPlainText(), edit.toPlainText());
    // "smile" is only a name inside the source document, not a file, so the pixels themselves must
    // travel with the copy for target to show them.
    EXPECT_EQ(resourceImage(target.document(), QStringLiteral("smile")).pixelColor(0, 0),
        QColor(Qt::green));
    const QTextCharFormat link = target.exactCharFormat(1);
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.property(KRichText::LinkKeyProperty).toString(), QStringLiteral("k1"));
    EXPECT_EQ(link.anchorHref(), QStringLiteral("http://a/"));
    EXPECT_TRUE(target.exactCharFormat(5).property(KRichText::AnimatedImageProperty).toBool());
    // The animation must also be registered in the movie pool of the receiving document under its
    // file name; the format property alone is not enough for this check.
    EXPECT_TRUE(KTextCursor(target.textCursor()).moviePool()->contains(gif));
}

TEST_F(RichTextClipboardTest, ParagraphBreaksTravelAndReceiversMayTakeFragments)
{
    edit.setPlainText(QStringLiteral("first\nsecond"));
    QTextCursor selection(edit.document());
    // The selection ends before the paragraph break, yet the copied payload has a second fragment,
    // "\r\n", after "first".
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    edit.setTextCursor(selection);
    edit.copy();
    const Fragments payload = KUtility::fragmentsFromByteArray(
        QApplication::clipboard()->mimeData()->data(QLatin1String(KRichText::MimeFormat)));
    ASSERT_EQ(payload.size(), 2);
    EXPECT_EQ(payload[1].first, QStringLiteral("\r\n"));

    QStringList offered;
    // Receivers are offered a fragment before it is inserted and can take it by setting handled.
    // Both the cursor and the flag are references, so the slot's insertion and its answer act
    // directly on the running paste.
    QObject::connect(&target, &QTextBrowserEx::insertMimiData, &target,
        [&offered](QTextCursor &tc, QString txt, QTextCharFormat, bool &handled) {
            offered << txt;
            if (txt == QStringLiteral("first")) {
                tc.insertText(QStringLiteral("FIRST"));
                handled = true;
            }
        });
    target.paste();
    // "first" was taken and replaced by the receiver. The "\r\n" was left to the editor, which
    // turned it into a paragraph break, hence two blocks.
    EXPECT_EQ(offered, QStringList({ "first", "\r\n" }));
    EXPECT_EQ(target.document()->blockCount(), 2);
    EXPECT_TRUE(target.toPlainText().startsWith(QStringLiteral("FIRST")));
}

TEST_F(RichTextClipboardTest, TruncatedPayloadIsRefused)
{
    edit.setPlainText(QStringLiteral("hello"));
    copyAll();
    const QByteArray payload
        = QApplication::clipboard()->mimeData()->data(QLatin1String(KRichText::MimeFormat));
    auto *cut = new QMimeData;
    // Four missing bytes at the end make the payload incomplete. No other format is offered, so
    // there is nothing to fall back on: canPaste() says no and paste() inserts nothing, not even
    // the readable beginning.
    cut->setData(QLatin1String(KRichText::MimeFormat), payload.left(payload.size() - 4));
    QApplication::clipboard()->setMimeData(cut);
    EXPECT_FALSE(target.canPaste());
    target.paste();
    EXPECT_TRUE(target.toPlainText().isEmpty());
}

TEST_F(RichTextClipboardTest, ForeignPayloadNamesOnlyKnownImages)
{
    // The payload is assembled by hand, as another program could do it. An image fragment is one
    // object replacement character whose image format carries the name and source.
    Fragments fragments;
    QTextImageFormat unknown;
    unknown.setName(QStringLiteral("/dev/zero"));
    unknown.setProperty(KRichText::ImageSourceProperty, QStringLiteral("/dev/zero"));
    QTextImageFormat file;
    const QString still = richTextFixture("one_frame.gif");
    file.setName(still);
    file.setProperty(KRichText::ImageSourceProperty, still);
    fragments << qMakePair(QString(QChar::ObjectReplacementCharacter), QTextCharFormat(unknown))
              << qMakePair(QStringLiteral("x"), QTextCharFormat())
              << qMakePair(QString(QChar::ObjectReplacementCharacter), QTextCharFormat(file));
    auto *data = new QMimeData;
    data->setData(QLatin1String(KRichText::MimeFormat), KUtility::fragmentsToByteArray(fragments));
    QApplication::clipboard()->setMimeData(data);

    target.paste();
    // The image naming the device is dropped on its own, without rejecting the rest: "x" stays at
    // position 0 and the image from the regular file follows at 1.
    EXPECT_EQ(target.toPlainText(), QStringLiteral("x") + QChar(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(target.exactCharFormat(1).toImageFormat().name(), still);
}

// Pasted or dropped HTML and markdown from other programs name images and backgrounds as they
// like; only regular image files of sane size (or the document's own images) are read. A pipe
// would block the window for ever, /dev/zero would fill the memory.
TEST_F(RichTextClipboardTest, ForeignHtmlReadsOnlyRegularImageFiles)
{
    const QString tmp = qEnvironmentVariable("VOCAMIX_TEST_TMP", QDir::tempPath());
    QDir().mkpath(tmp);
    QTemporaryDir dir(tmp + QStringLiteral("/richtext-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
    // The names of the pipe and of the big file both end in .png, so judging by the suffix would
    // let them through.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString big = dir.filePath(QStringLiteral("big.png"));
    QFile bigFile(big);
    ASSERT_TRUE(bigFile.open(QIODevice::WriteOnly));
    ASSERT_TRUE(bigFile.resize(33 * 1024 * 1024)); // sparse: no disk space taken
    bigFile.close();
    const QString still = richTextFixture("one_frame.gif");

    // The pipe appears twice, as a path and as a file URL, so both spellings have to be
    // recognised. The directory exists but is not a regular file.
    const QStringList hostile { QStringLiteral("/dev/zero"), pipe,
        QUrl::fromLocalFile(pipe).toString(), big, dir.path() };
    // %2 is used twice, so the pipe is named both as a cell background and in a style rule.
    // Backgrounds leave no character in the text, which is why the painting below is needed to
    // exercise them.
    QString html = QStringLiteral("<table background=\"%1\"><tr><td background=\"%2\">a</td>"
                                  "</tr></table><p style=\"background-image: url(%2)\">")
                       .arg(hostile[0], hostile[1]);
    for (const QString &name : hostile)
        html += QStringLiteral("<img src=\"%1\">").arg(name);
    // The acceptable image and the letter "b" come last, so finding them proves that the content
    // after the refused images was still inserted.
    html += QStringLiteral("<img src=\"%1\">b</p>").arg(still);
    auto *data = new QMimeData;
    data->setHtml(html);
    QApplication::clipboard()->setMimeData(data);
    target.paste();

    // Laying out and painting loads the images that are left.
    QImage canvas(300, 200, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    target.document()->drawContents(&painter);
    painter.end();
    const QString text = target.document()->toPlainText();
    // Of the six img tags only the one for the regular image file leaves an object character.
    EXPECT_EQ(text.count(QChar::ObjectReplacementCharacter), 1) << text.toStdString();
    const int image = int(text.indexOf(QChar::ObjectReplacementCharacter));
    ASSERT_GE(image, 0);
    EXPECT_EQ(target.exactCharFormat(image).toImageFormat().name(), still);
    EXPECT_TRUE(text.endsWith(QStringLiteral("b")));

    // Markdown goes through the editor's own insertion and follows the same rule.
    target.clear();
    auto *markdown = new QMimeData;
    markdown->setData(QStringLiteral("text/markdown"),
        QStringLiteral("![p](%1) ![z](/dev/zero) ![s](%2) m").arg(pipe, still).toUtf8());
    QApplication::clipboard()->setMimeData(markdown);
    target.paste();
    // The painter ended its first run above, so it can begin again on the same canvas.
    painter.begin(&canvas);
    target.document()->drawContents(&painter);
    painter.end();
    const QString fromMarkdown = target.document()->toPlainText();
    EXPECT_EQ(fromMarkdown.count(QChar::ObjectReplacementCharacter), 1)
        << fromMarkdown.toStdString();
    // The final "m" shows that the text after the refused images survives here too.
    EXPECT_TRUE(fromMarkdown.endsWith(QStringLiteral("m"))) << fromMarkdown.toStdString();
}

TEST_F(RichTextClipboardTest, PasteFlagsChooseTheKinds)
{
    // The flags decide which clipboard formats count. With both offered, Text gives "plain" and
    // Html gives "rich"; All falls back to the text when there is no HTML. Image finds no image
    // here and NotSupport takes nothing, so both leave the editor empty.
    struct Case {
        QTextBrowserEx::EPasteFlags flags;
        bool html;
        bool text;
        QString expected;
        bool accepted;
    } cases[] = {
        { QTextBrowserEx::Text, true, true, QStringLiteral("plain"), true },
        { QTextBrowserEx::Html, true, true, QStringLiteral("rich"), true },
        { QTextBrowserEx::All, false, true, QStringLiteral("plain"), true },
        { QTextBrowserEx::Image, true, true, QString(), false },
        { QTextBrowserEx::NotSupport, true, true, QString(), false },
    };
    for (const Case &c : cases) {
        target.clear();
        target.setPasteFlags(c.flags);
        auto *data = new QMimeData;
        if (c.html)
            data->setHtml(QStringLiteral("<b>rich</b>"));
        if (c.text)
            data->setText(QStringLiteral("plain"));
        QApplication::clipboard()->setMimeData(data);
        // canPaste() has to agree with what paste() then does, so both are checked against the
        // same case.
        EXPECT_EQ(target.canPaste(), c.accepted) << int(c.flags);
        target.paste();
        EXPECT_EQ(target.toPlainText(), c.expected) << int(c.flags);
    }
}

TEST_F(RichTextClipboardTest, PastesAndDropsOfEveryKindStayWithinTheMaximumLength)
{
    enum Way { Paste, Drop };
    // The limit is 5 and a paragraph break counts as one character: "abc\nd" is full. Replaced
    // text frees its room first, so "hello" with 1 to 5 selected keeps "h" and takes four
    // characters, giving "hxyzx". In the middle of "abcd" only one character fits and the tail is
    // kept: "abXcd".
    struct Case {
        const char *name;
        QString before;
        int selectionStart, selectionEnd; // the selection the insertion replaces
        const char *format;
        QString data;
        Way way;
        QString expected;
    } cases[] = {
        { "html", {}, 0, 0, "text/html", "<b>0123456789</b>", Paste, "01234" },
        { "html paragraphs", {}, 0, 0, "text/html", "<p>abc</p><p>defg</p>", Paste, "abc\nd" },
        { "html over a selection", "hello", 0, 5, "text/html", "<i>xyz</i>", Paste, "xyz" },
        { "html in the middle", "abcd", 2, 2, "text/html", "<b>XYZ</b>", Paste, "abXcd" },
        { "html at the limit", "abcde", 5, 5, "text/html", "<b>XYZ</b>", Paste, "abcde" },
        { "html table", "ab", 2, 2, "text/html", "<table><tr><td>12</td><td>34</td></tr></table>",
            Paste, "ab\n12" },
        { "text over a selection", "hello", 1, 5, "text/plain", "xyzxyz", Paste, "hxyzx" },
        { "Qt rich text", "a", 1, 1, "application/x-qrichtext", "<b>0123456789</b>", Paste,
            "a0123" },
        { "dropped html", "ab", 2, 2, "text/html", "<b>0123456789</b>", Drop, "ab012" },
    };
    edit.setMaxLength(5);
    edit.setUndoRedoEnabled(true);
    for (const Case &c : cases) {
        // Setting the plain text also clears the undo history, so the single undo below can only
        // take back the insertion.
        edit.setPlainText(c.before);
        QTextCursor selection(edit.document());
        selection.setPosition(c.selectionStart);
        selection.setPosition(c.selectionEnd, QTextCursor::KeepAnchor);
        edit.setTextCursor(selection);
        auto *data = new QMimeData;
        // The raw bytes are stored under the format's name, which lets one table cover HTML, plain
        // text and Qt's rich text type.
        data->setData(QLatin1String(c.format), c.data.toUtf8());
        if (c.way == Paste) {
            QApplication::clipboard()->setMimeData(data);
            edit.paste();
        } else {
            // To the right of the text on its line: the drop lands at its end.
            const QPoint end(edit.viewport()->width() - 5, pointOf(0).y());
            // The drop is imitated by sending the viewport the enter event first and then the
            // drop, as a real drag would.
            QDragEnterEvent enter(end, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(edit.viewport(), &enter);
            QDropEvent drop(end, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(edit.viewport(), &drop);
            EXPECT_TRUE(drop.isAccepted()) << c.name;
            // No drag object or clipboard owns the data in this branch, so the test deletes it
            // once both events have been handled.
            delete data;
        }
        EXPECT_EQ(edit.toPlainText(), c.expected) << c.name;
        // characterCount() includes the final paragraph separator that is present even in an empty
        // document, so one is subtracted.
        EXPECT_LE(edit.document()->characterCount() - 1, 5) << c.name;
        // The insertion and its cut are one step.
        edit.undo();
        EXPECT_EQ(edit.toPlainText(), c.before) << c.name;
    }

    // What is kept of pasted HTML keeps its formatting.
    edit.clear();
    auto *data = new QMimeData;
    // Seven italic characters follow two bold ones, and the cut leaves "01" and "234". Position 4
    // is the last character kept and must still be italic.
    data->setHtml(QStringLiteral("<b>01</b><i>2345678</i>"));
    QApplication::clipboard()->setMimeData(data);
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("01234"));
    EXPECT_EQ(formatAt(0).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(4).fontItalic());
}

TEST_F(RichTextClipboardTest, DroppedUrlsInsertImagesAndRegularTextFiles)
{
    const QString dir = qEnvironmentVariable("VOCAMIX_TEST_TMP", QDir::tempPath());
    QDir().mkpath(dir);
    const QString textFile = dir + QStringLiteral("/dropped.txt");
    QFile f(textFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("文字").toUtf8());
    f.close();

    // Files named as images are read only when they are regular files of sane size too.
    QTemporaryDir hostile(dir + QStringLiteral("/dropped-XXXXXX"));
    ASSERT_TRUE(hostile.isValid());
    const QString pipe = hostile.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = hostile.filePath(QStringLiteral("zero.png"));
    // The link has an image name but leads to a device, so the check has to look at the target and
    // not at the link or its suffix.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));

    auto *data = new QMimeData;
    // The two usable files come first. The device, the directory, the pipe and the link after them
    // must add nothing, without spoiling the result of the first two.
    data->setUrls({ QUrl::fromLocalFile(richTextFixture("one_frame.gif")),
        QUrl::fromLocalFile(textFile), QUrl::fromLocalFile(QStringLiteral("/dev/zero")),
        QUrl::fromLocalFile(dir), QUrl::fromLocalFile(pipe), QUrl::fromLocalFile(zero) });
    QApplication::clipboard()->setMimeData(data);
    target.paste();
    // The image file becomes one object character, while the text file is replaced by its
    // contents, decoded from UTF-8.
    EXPECT_EQ(
        target.toPlainText(), QString(QChar::ObjectReplacementCharacter) + QStringLiteral("文字"));
    EXPECT_EQ(target.exactCharFormat(0).property(KRichText::ImageSourceProperty).toString(),
        richTextFixture("one_frame.gif"));
    // This file lies directly in the shared directory and must be removed by hand; the temporary
    // directory deletes itself and its contents.
    QFile::remove(textFile);
}

TEST_F(RichTextClipboardTest, RawImagesGetCountedNames)
{
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    QStringList names;
    // The counting goes on from one editor to the next: target comes first and gets 1, then edit
    // gets 2. The expected names hold only if no raw image was counted before this loop.
    for (QTextBrowserEx *editor : { &target, &edit }) {
        auto *data = new QMimeData;
        data->setImageData(image);
        QApplication::clipboard()->setMimeData(data);
        editor->paste();
        names << editor->exactCharFormat(0).toImageFormat().name();
    }
    EXPECT_EQ(names, QStringList({ "dropped_image_1", "dropped_image_2" }));
    // The generated name is also the key under which the pixels are stored in the document.
    EXPECT_EQ(resourceImage(edit.document(), names[1]).pixelColor(0, 0), QColor(Qt::yellow));
}
} // namespace

#include "views_richtext_browser_test.moc"
