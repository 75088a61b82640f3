// The rich text edit widget: descriptions, context menu, links, find and replace, formats.
#include "views_richtext_support.h"

#include "kmenu.h"
#include "ktextedit.h"
#include "kxmlui.h"
#include "qtextbrowserex.h"

#include <QtCore/QMimeData>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDesktopServices>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QGraphicsScene>

#include <gtest/gtest.h>

namespace {
// Stands in for the desktop's handlers of the given schemes while it lives.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(const QStringList &schemes = { QStringLiteral("http") })
        : schemes(schemes)
    {
        // The handler is called by its name through the meta-object, so open must stay a slot and
        // the class needs Q_OBJECT. The registration holds for the whole process.
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Gives the schemes back, so that links opened by later tests do not end up here.
    ~UrlRecorder() override
    {
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Kept so that the destructor unregisters exactly what the constructor registered.
    const QStringList schemes;
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// Gives each test a fresh KTextEdit in a scene that no view shows. Mouse and key events therefore
// go straight to the real editor or its viewport, in viewport coordinates.
class RichTextEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { baseTestApplication(); }
    void SetUp() override
    {
        root = new KWidget;
        // The scene now owns root, and the edit goes with it as its child, so nothing is deleted
        // by hand.
        scene.addItem(root);
        textEdit = new KTextEdit(root);
        textEdit->resize(300, 200);
    }
    void TearDown() override
    {
        // No event loop runs between tests, so objects released with deleteLater are destroyed
        // here instead of lingering into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The cast is unchecked and relies on KTextEdit wrapping a QTextBrowserEx.
    QTextBrowserEx *editor() { return static_cast<QTextBrowserEx *>(textEdit->realWidget()); }
    QPoint pointOf(int position) { return characterCenter(editor(), position); }
    // The entries of the context menu a right click opens, with their enabled states.
    QList<QPair<QString, bool>> contextMenuEntries()
    {
        QList<QPair<QString, bool>> entries;
        // The menu blocks inside sendEvent below while it is open. This timer is queued
        // beforehand, fires in the menu's own event loop, copies the entries and closes the menu,
        // which lets sendEvent return.
        QTimer::singleShot(0, [&entries] {
            auto *menu = qobject_cast<KMenu *>(QApplication::activePopupWidget());
            // If no menu opens, the timer may fire only after this function has returned. Leaving
            // here keeps it away from entries, which no longer exists by then.
            if (!menu)
                return;
            for (QAction *action : menu->actions())
                entries.append(qMakePair(action->text(), action->isEnabled()));
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QCoreApplication::sendEvent(editor()->viewport(), &event);
        return entries;
    }
    QGraphicsScene scene;
    KWidget *root = nullptr;
    KTextEdit *textEdit = nullptr;
};

TEST_F(RichTextEditTest, DescriptionSetsReadOnlyAndPasteFlags)
{
    // The "edit." prefix addresses the inner editor, so pasteFlags is read back from the browser
    // and the other attributes from the KTextEdit.
    ASSERT_TRUE(KXmlUI::widgetFromMemory(
        "<uitree><KTextEdit objectName=\"e\" readOnly=\"true\" edit.pasteFlags=\"Text\""
        " text=\"hello\"/></uitree>",
        root));
    auto *loaded = root->findChild<KTextEdit *>(QStringLiteral("e"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->isReadOnly());
    // Being read-only also has to take input method support off the proxy item.
    EXPECT_FALSE(loaded->proxyWidget()->flags() & QGraphicsItem::ItemAcceptsInputMethod);
    auto *browser = static_cast<QTextBrowserEx *>(loaded->realWidget());
    EXPECT_EQ(browser->pasteFlags(), QTextBrowserEx::EPasteFlags(QTextBrowserEx::Text));
    EXPECT_EQ(loaded->plainText(), QStringLiteral("hello"));

    // The keys reach the editor directly, past the scene, so the editor itself has to refuse them.
    QTest::keyClicks(browser, QStringLiteral("abc"));
    EXPECT_EQ(loaded->plainText(), QStringLiteral("hello"));
    // The document points back to its editor through the "edit" property.
    EXPECT_EQ(browser->document()->property("edit").value<QObject *>(), browser);
}

TEST_F(RichTextEditTest, ContextMenuEnablesItsEntriesByStateAndClipboard)
{
    using Entries = QList<QPair<QString, bool>>;
    // The clipboard outlives a single test, so it is emptied first; it takes ownership of the
    // data. With nothing to paste and nothing selected, just the select all entry is enabled.
    QApplication::clipboard()->setMimeData(new QMimeData);
    textEdit->setPlainText(QStringLiteral("some text"));
    EXPECT_EQ(contextMenuEntries(),
        Entries({ { "选择全部", true }, { "粘贴", false }, { "剪切", false }, { "复制", false } }));

    textEdit->selectAll();
    auto *data = new QMimeData;
    data->setText(QStringLiteral("x"));
    QApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(contextMenuEntries(),
        Entries({ { "选择全部", true }, { "粘贴", true }, { "剪切", true }, { "复制", true } }));

    textEdit->setReadOnly(true);
    textEdit->selectAll();
    // Paste and cut would change the text, so they are off despite the filled clipboard and the
    // selection. Copy needs no more than the selection.
    EXPECT_EQ(contextMenuEntries(),
        Entries({ { "选择全部", true }, { "粘贴", false }, { "剪切", false }, { "复制", true } }));

    // A receiver that keeps its own menu gets exactly its own entries.
    QObject::connect(textEdit, &KTextEdit::contextMenu, textEdit, [](QMenu *menu, bool *cont) {
        *cont = false;
        menu->addAction(QStringLiteral("mine"));
    });
    EXPECT_EQ(contextMenuEntries(), Entries({ { "mine", true } }));

    // This switch comes before the signal: the receiver connected above would still add its entry,
    // but no menu opens.
    textEdit->setHasContextMenu(false);
    EXPECT_TRUE(contextMenuEntries().isEmpty());
}

TEST_F(RichTextEditTest, LinkClicksEmitOrOpenTheBrowser)
{
    UrlRecorder browser;
    KTextCursor cursor = textEdit->textCursor();
    cursor.insertText(QStringLiteral("keyed"), QColor(Qt::blue), QStringLiteral("http://a/"),
        QStringLiteral("k1"), true);
    // The texts lie at 0 to 4, 5 and 6 to 10. Clicking at 1 thus hits the keyed link and at 8 the
    // plain one.
    cursor.insertText(QStringLiteral(" "), QTextCharFormat());
    cursor.insertText(
        QStringLiteral("plain"), QColor(Qt::blue), QStringLiteral("http://b/"), QString(), true);
    editor()->show();
    QSignalSpy keyed(textEdit, &KTextEdit::linkClicked);
    QSignalSpy plain(textEdit, &KTextEdit::htmlLinkClicked);

    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(1));
    ASSERT_EQ(keyed.count(), 1);
    // A link with a key reports the key, not its address.
    EXPECT_EQ(keyed.at(0).at(0).toString(), QStringLiteral("k1"));

    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(8));
    // By default a link without a key goes to the desktop and sends no signal.
    EXPECT_EQ(plain.count(), 0);
    EXPECT_EQ(browser.opened, QList<QUrl>({ QUrl(QStringLiteral("http://b/")) }));

    textEdit->setHasHtmlUrlForWeb(false);
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(8));
    ASSERT_EQ(plain.count(), 1);
    EXPECT_EQ(plain.at(0).at(0).toString(), QStringLiteral("http://b/"));
    // Once the program takes the links itself, the signal carries the address and the desktop
    // count stays at one.
    EXPECT_EQ(browser.opened.size(), 1);
}

// Links come with pasted text from anywhere: only the listed schemes reach the desktop.
TEST_F(RichTextEditTest, PastedLinksOpenOnlyTheListedSchemes)
{
    // The unwanted schemes are registered too, so a link let through by mistake is recorded here
    // instead of starting something on the machine.
    UrlRecorder desktop(
        { QStringLiteral("file"), QStringLiteral("myapp"), QStringLiteral("https") });
    auto *data = new QMimeData;
    data->setHtml(QStringLiteral("<a href=\"file:///etc/passwd\">aaa</a> "
                                 "<a href=\"myapp://run\">bbb</a> <a href=\"https://c/\">ccc</a>"));
    QApplication::clipboard()->setMimeData(data);
    textEdit->paste();
    ASSERT_EQ(textEdit->plainText(), QStringLiteral("aaa bbb ccc"));
    editor()->show();
    const auto clickAll = [this] {
        // In "aaa bbb ccc" these are the middle letters of the three links.
        for (int position : { 1, 5, 9 })
            QTest::mouseClick(
                editor()->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(position));
    };
    EXPECT_EQ(textEdit->linkSchemes(),
        QStringList({ QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto") }));
    clickAll();
    // All three links were clicked, but file and myapp are not in the default list and are dropped
    // silently.
    EXPECT_EQ(desktop.opened, QList<QUrl>({ QUrl(QStringLiteral("https://c/")) }));

    desktop.opened.clear();
    textEdit->setProperty("linkSchemes", QStringList { QStringLiteral("MyApp|https") });
    clickAll();
    EXPECT_EQ(desktop.opened,
        QList<QUrl>({ QUrl(QStringLiteral("myapp://run")), QUrl(QStringLiteral("https://c/")) }));

    // A program that takes the links itself still hears of every one.
    textEdit->setHasHtmlUrlForWeb(false);
    QSignalSpy plain(textEdit, &KTextEdit::htmlLinkClicked);
    clickAll();
    // The file link is counted as well: the list limits what reaches the desktop, not what the
    // signal reports.
    EXPECT_EQ(plain.count(), 3);
}

TEST_F(RichTextEditTest, PointerShowsAHandOverLinks)
{
    KTextCursor cursor = textEdit->textCursor();
    cursor.insertText(QStringLiteral("plain "), QTextCharFormat());
    cursor.insertText(QStringLiteral("link"), QColor(Qt::blue), QStringLiteral("http://a/"),
        QStringLiteral("k"), true);
    // The move is sent without any button pressed, as hovering. The shape is then read from the
    // proxy, since that is the item in the scene that carries the cursor.
    const auto moveTo = [this](int position) {
        const QPointF at(pointOf(position));
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor()->viewport(), &move);
    };
    // "plain " covers 0 to 5 and "link" 6 to 9, so 8 is over the link and 1 is not.
    moveTo(8);
    EXPECT_EQ(textEdit->proxyWidget()->cursor().shape(), Qt::PointingHandCursor);
    moveTo(1);
    EXPECT_EQ(textEdit->proxyWidget()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(RichTextEditTest, FindAndReplaceOneOccurrencePerCall)
{
    textEdit->setPlainText(QStringLiteral("Apple pineapple apple"));
    EXPECT_TRUE(textEdit->findText(QStringLiteral("apple"), true, true, true));
    // "Apple" fails on case and "pineapple" on whole words, which leaves the last word at 16.
    EXPECT_EQ(textEdit->textCursor().selectionStart(), 16);
    // The search does not wrap around, and a failed one keeps the previous selection.
    EXPECT_FALSE(textEdit->findText(QStringLiteral("apple"), true, true, true));
    EXPECT_EQ(textEdit->textCursor().selectionStart(), 16);

    // Backwards, any case, parts of words.
    EXPECT_TRUE(textEdit->findText(QStringLiteral("APPLE"), false, false, false));
    // Going back from 16, the next match is inside "pineapple", which starts at 6; its "apple"
    // begins four letters later, at 10.
    EXPECT_EQ(textEdit->textCursor().selectionStart(), 10);

    // Searching starts at the cursor, so it goes back to the start. With case ignored, "Apple" is
    // then the first match and the only one replaced.
    textEdit->setTextCursor(QTextCursor(textEdit->document()));
    EXPECT_TRUE(
        textEdit->replaceText(QStringLiteral("apple"), QStringLiteral("pear"), false, false, true));
    EXPECT_EQ(textEdit->plainText(), QStringLiteral("pear pineapple apple"));
    EXPECT_FALSE(
        textEdit->replaceText(QStringLiteral("kiwi"), QStringLiteral("x"), false, false, true));
}

TEST_F(RichTextEditTest, TextTypedAfterALinkIsPlain)
{
    KTextCursor cursor = textEdit->textCursor();
    // Italic is the one difference from the default font, so it shows whether the typed text keeps
    // the look of the link or falls back to the default.
    QFont font = textEdit->documentDefaultFont();
    font.setItalic(true);
    QTextCharFormat format;
    format.setFont(font);
    cursor.insertText(
        QStringLiteral("link"), format, QStringLiteral("http://a/"), QStringLiteral("k"));
    // Text typed right behind a character normally inherits its format, which here would stretch
    // the link over "xy".
    textEdit->setTextCursor(cursor);
    QTest::keyClicks(editor(), QStringLiteral("xy"));

    EXPECT_EQ(textEdit->plainText(), QStringLiteral("linkxy"));
    // Position 5 is the "y", so the second typed letter is checked too: the link is gone, the
    // italic stays.
    EXPECT_FALSE(editor()->exactCharFormat(5).isAnchor());
    EXPECT_TRUE(editor()->exactCharFormat(5).fontItalic());
    EXPECT_EQ(textEdit->textCursor().position(), 6);
}

TEST_F(RichTextEditTest, UniqueTextFormatFollowsChanges)
{
    textEdit->setUniqueTextColor(QColor(Qt::darkGreen));
    textEdit->setAutoUniqueTextFormat(true);
    KTextCursor cursor = textEdit->textCursor();
    // Inserted in red, the text is recolored in response to the change, with no further call.
    cursor.insertText(QStringLiteral("red"), QColor(Qt::red), false);
    EXPECT_EQ(editor()->exactCharFormat(0).foreground().color(), QColor(Qt::darkGreen));

    // A size change alone re-applies nothing.
    const int size = textEdit->documentDefaultFontSize();
    textEdit->setDocumentDefaultFontSize(size + 5);
    EXPECT_EQ(textEdit->documentDefaultFontSize(), size + 5);
    // The default size has changed, but text already in the document keeps the size it had.
    EXPECT_NE(editor()->exactCharFormat(0).font().pointSize(), size + 5);

    // Text pasted before a link is checked at the place of the change, not at the end.
    cursor.movePosition(QTextCursor::End);
    // The text is now "redL" with the link at its end. A check made at the end would see that link
    // instead of the letter typed at 0.
    cursor.insertText(
        QStringLiteral("L"), QTextCharFormat(), QStringLiteral("http://x/"), QString());
    cursor.setPosition(0);
    textEdit->setTextCursor(cursor);
    QTest::keyClicks(editor(), QStringLiteral("a"));
    EXPECT_FALSE(editor()->exactCharFormat(0).isAnchor());
    // Re-applying the format must leave the user's cursor where typing put it.
    EXPECT_EQ(textEdit->textCursor().position(), 1);
}

TEST_F(RichTextEditTest, SettingsAndAccessors)
{
    textEdit->setScrollBarColor(QColor(10, 20, 30));
    EXPECT_EQ(textEdit->property("scrollColor").value<QColor>(), QColor(10, 20, 30));
    EXPECT_FALSE(textEdit->hasScrollbar());
    textEdit->setScrollbarVisible(true);
    EXPECT_TRUE(textEdit->hasScrollbar());

    textEdit->setFontBold(true);
    EXPECT_TRUE(textEdit->fontBold());
    // QFont itself counts DemiBold as bold; fontBold() here does not.
    editor()->setFontWeight(QFont::DemiBold);
    EXPECT_FALSE(textEdit->fontBold());

    textEdit->setSelectable(false);
    EXPECT_FALSE(textEdit->isSelectable());
    // Turning selection off must not make the text read-only.
    EXPECT_TRUE(editor()->textInteractionFlags() & Qt::TextEditable);
    textEdit->setSelectable(true);
    EXPECT_TRUE(textEdit->isSelectable());

    textEdit->setPlainText(QStringLiteral("abc"));
    // With no selection this removes the one character after the cursor, which setPlainText left
    // at the start.
    textEdit->deleteText();
    EXPECT_EQ(textEdit->plainText(), QStringLiteral("bc"));
}

TEST_F(RichTextEditTest, CopyAndPasteBetweenTwoEdits)
{
    // Lives on the stack although root is its parent: it is destroyed first and leaves root's
    // children before the scene deletes root.
    KTextEdit other(root);
    other.resize(300, 200);
    QImage image(5, 5, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    KTextCursor cursor = textEdit->textCursor();
    // The name "named" means nothing to the other document, so copying has to carry the pixels
    // along with the text.
    cursor.insertImage(QStringLiteral("named"), image, QTextImageFormat());
    cursor.insertText(QStringLiteral("go"), QColor(Qt::blue), QStringLiteral("http://k/"),
        QStringLiteral("key"), true);
    textEdit->selectAll();
    textEdit->copy();
    other.paste();

    EXPECT_EQ(other.plainText(), textEdit->plainText());
    auto *target = static_cast<QTextBrowserEx *>(other.realWidget());
    EXPECT_EQ(resourceImage(other.document(), QStringLiteral("named")).pixelColor(0, 0),
        QColor(Qt::magenta));
    // The image takes position 0, so 1 is the "g" of the link, whose key must survive the
    // clipboard.
    EXPECT_EQ(target->exactCharFormat(1).property(KRichText::LinkKeyProperty).toString(),
        QStringLiteral("key"));
}

TEST_F(RichTextEditTest, AnimatedGifAnimatesOnItsTimer)
{
    const QString gif = richTextFixture("two_frames.gif");
    KTextCursor cursor = textEdit->textCursor();
    cursor.insertImage(gif);
    MoviePool *pool = cursor.moviePool();
    ASSERT_TRUE(pool && pool->contains(gif));
    QSet<QRgb> frames;
    // Adds the current top left pixel on each call. The set ignores repeats, so a size of two
    // means both frames have been shown.
    const auto seenBothFrames = [&] {
        const QImage frame = resourceImage(textEdit->document(), gif);
        if (!frame.isNull())
            frames.insert(frame.pixel(0, 0));
        return frames.size() == 2;
    };
    // The macro runs the event loop between its attempts, which lets the pool's real timer fire;
    // here no ticks are sent by hand.
    QTRY_VERIFY_WITH_TIMEOUT(seenBothFrames(), 2000);

    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // The movie is kept for a while after its image is gone, so the stop is waited for and not
    // expected at once.
    QTRY_VERIFY_WITH_TIMEOUT(!pool->isRunning(), 2000);
    EXPECT_FALSE(pool->contains(gif));
}

TEST_F(RichTextEditTest, HitTestKeepsTextFromDraggingTheWindow)
{
    textEdit->setDragPolicy(KWidget::WindowMove);
    textEdit->setPlainText(QStringLiteral("text"));
    editor()->show();
    const QPointF onText = textEdit->mapToScene(QPointF(pointOf(1)));
    // The single line of text ends far above y 150, yet the point is still inside the edit, which
    // is 200 high.
    const QPointF below = textEdit->mapToScene(QPointF(100, 150));
    // Over text the drag policy gives way, so that dragging there can select; the empty area still
    // moves the window.
    EXPECT_EQ(textEdit->hitTest(onText), KWidget::Nothing);
    EXPECT_EQ(textEdit->hitTest(below), KWidget::WindowMove);
    // With this policy the text no longer holds the drag back, and the same point moves the
    // window.
    textEdit->setEditDragPolicy(KTextEdit::DragAtItem);
    EXPECT_EQ(textEdit->hitTest(onText), KWidget::WindowMove);
}
} // namespace

#include "views_richtext_edit_test.moc"
