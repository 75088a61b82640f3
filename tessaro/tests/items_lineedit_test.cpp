/*
 * Checks the plain line edit widget with its own context menu, and the scene item that wraps it
 * and adds validators, messages, a frame and focus handling. Menus and message boxes run their own
 * event loops, so the helpers queue a timer or poll beforehand and act from inside those loops.
 * Focus tests need a shown and active view: a field is focused, given a text and left, and its
 * rejection message appears only when pending events are processed. Expected menu and message
 * texts are compared literally, in Chinese and English for the menu.
 */
#include "items_support.h"

#include "kframeitem.h"
#include "klineedit.h"
#include "kmenu.h"
#include "kmessagebox.h"
#include "kpushbutton.h"
#include "kspacer.h"
#include "ktextitem.h"
#include "ktitlebar.h"
#include "kwindow.h"
#include "kxmlui.h"
#include "qlineeditex.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QKeySequence>
#include <QtGui/QValidator>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QGraphicsSceneContextMenuEvent>
#include <QtWidgets/QGraphicsView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class LineEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { itemsTestApplication(); }
    void TearDown() override
    {
        // Objects handed to deleteLater() wait for an event loop, which a test may never enter
        // again. Asking for this event type deletes them now, before the next test looks at
        // top-level windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QLineEditEx *innerEdit(const KLineEdit &item)
{
    // The cast is not checked. It holds only as long as the item builds its editor as a
    // QLineEditEx.
    return static_cast<QLineEditEx *>(item.realLineEdit());
}

// --- Context menu

struct Entry {
    QString text;
    bool enabled;
};

// Needed to compare whole entry lists in one expectation, so a missing, extra or reordered entry
// fails as well as a wrong state.
bool operator==(const Entry &a, const Entry &b)
{
    return a.text == b.text && a.enabled == b.enabled;
}

// Lets a failed comparison print readable entries, for example "Delete" (disabled), instead of raw
// bytes.
std::ostream &operator<<(std::ostream &out, const Entry &entry)
{
    return out << '"' << entry.text.toStdString() << '"' << (entry.enabled ? "" : " (disabled)");
}

// Runs the step on the menu while it is open, then dismisses it.
void whileMenuOpen(std::function<void(KMenu *)> step)
{
    // Opening a menu blocks the caller until the menu closes, so the step has to be queued before.
    // The timer then fires in the menu's own loop. The step is captured by value because this
    // function has returned by that time.
    QTimer::singleShot(0, [step] {
        auto *menu = qobject_cast<KMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            // If another popup or none is active, the test fails here and the step is not run on a
            // wrong object.
            ADD_FAILURE() << "no menu is open";
            return;
        }
        step(menu);
        // A step that picks an entry has already closed the menu. Only the pointers are compared
        // first, and close() is called just when this menu is still the open one.
        if (QApplication::activePopupWidget() == menu)
            menu->close();
    });
}

// The entries of the menu the edit shows, separators as "-".
QList<Entry> menuEntries(QLineEditEx *edit)
{
    QList<Entry> entries;
    // Capturing the local list by reference works because showContextMenu() comes back only after
    // the menu has closed, when the list is filled.
    whileMenuOpen([&entries](KMenu *menu) {
        for (QAction *action : menu->actions())
            entries.append({ action->isSeparator() ? QStringLiteral("-") : action->text(),
                action->isEnabled() });
    });
    edit->showContextMenu();
    return entries;
}

// Every entry but Delete carries the shortcut of its standard key after a tab.
QString captioned(const char *caption, QKeySequence::StandardKey key)
{
    // With Ctrl+Z as the platform's key, "&Undo" becomes "&Undo", a tab and "Ctrl+Z". The native
    // text is asked for at run time, so the expectation follows the platform.
    return QString::fromUtf8(caption) + QLatin1Char('\t')
        + QKeySequence(key).toString(QKeySequence::NativeText);
}

struct Captions {
    // captionsFor() fills these by position, so the order here and in its two lists must stay the
    // same.
    QString undo, redo, cut, copy, paste, del, selectAll;
};

Captions captionsFor(bool chinese)
{
    if (chinese) {
        return { captioned("撤销", QKeySequence::Undo), captioned("重复", QKeySequence::Redo),
            captioned("剪切", QKeySequence::Cut), captioned("复制", QKeySequence::Copy),
            captioned("粘贴", QKeySequence::Paste), QStringLiteral("清空"),
            captioned("选择全部", QKeySequence::SelectAll) };
    }
    return { captioned("&Undo", QKeySequence::Undo), captioned("&Redo", QKeySequence::Redo),
        captioned("Cu&t", QKeySequence::Cut), captioned("&Copy", QKeySequence::Copy),
        captioned("&Paste", QKeySequence::Paste), QStringLiteral("Delete"),
        captioned("Select All", QKeySequence::SelectAll) };
}

TEST_F(LineEditTest, ContextMenuEntriesFollowModeSelectionAndLanguage)
{
    // Paste is enabled only while the clipboard holds text, so the clipboard is filled before the
    // first menu is opened.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    for (const bool chinese : { false, true }) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        const Captions c = captionsFor(chinese);
        QLineEditEx edit;
        edit.setChineseContextMenu(chinese);

        // Editable, partial selection, one step to undo.
        edit.setText(QStringLiteral("hello"));
        edit.end(false);
        // setText() clears the undo history, so this insertion is the one step that Undo can take
        // back. The text is now "hello world".
        edit.insert(QStringLiteral(" world"));
        edit.setSelection(0, 5);
        // The selection covers "hello" only, so Select All is still of use and is listed.
        // Separators count as enabled, which is why the "-" rows say true.
        EXPECT_EQ(menuEntries(&edit),
            QList<Entry>({ { c.undo, true }, { c.redo, false }, { QStringLiteral("-"), true },
                { c.cut, true }, { c.copy, true }, { c.paste, true }, { c.del, true },
                { c.selectAll, true } }));

        // All selected: no Select All; a password hides the selection from Cut and Copy.
        edit.selectAll();
        // The selection and the undo step survive the change of echo mode. Only Cut and Copy are
        // disabled, while Delete still works on the hidden text.
        edit.setEchoMode(QLineEdit::Password);
        EXPECT_EQ(menuEntries(&edit),
            QList<Entry>({ { c.undo, true }, { c.redo, false }, { QStringLiteral("-"), true },
                { c.cut, false }, { c.copy, false }, { c.paste, true }, { c.del, true } }));

        // Read-only: Copy and Select All only, no separator.
        edit.setEchoMode(QLineEdit::Normal);
        edit.setReadOnly(true);
        edit.setSelection(1, 2);
        EXPECT_EQ(menuEntries(&edit), QList<Entry>({ { c.copy, true }, { c.selectAll, true } }));
        edit.deselect();
        // Without a selection Copy stays in the read-only menu but is disabled.
        EXPECT_EQ(menuEntries(&edit), QList<Entry>({ { c.copy, false }, { c.selectAll, true } }));

        // Empty text: nothing to delete or select, yet Select All is offered.
        edit.setReadOnly(false);
        // Setting an empty text also drops the undo history and the selection, which disables
        // everything but Paste. The cleared clipboard on the next line takes care of that one.
        edit.setText(QString());
        QGuiApplication::clipboard()->clear();
        EXPECT_EQ(menuEntries(&edit),
            QList<Entry>({ { c.undo, false }, { c.redo, false }, { QStringLiteral("-"), true },
                { c.cut, false }, { c.copy, false }, { c.paste, false }, { c.del, false },
                { c.selectAll, false } }));
        // Filled again because the second language runs through the same steps and expects Paste
        // to be enabled at first.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    }
}

TEST_F(LineEditTest, ChineseMenuIsChosenByTheDynamicPropertyEvenAsText)
{
    QLineEditEx edit;
    EXPECT_FALSE(edit.chineseContextMenu());
    // The property is set as a string, as a description or style might do, and must be read as a
    // boolean.
    edit.setProperty("chineseMenu", QStringLiteral("true"));
    EXPECT_TRUE(edit.chineseContextMenu());
    edit.setText(QStringLiteral("x"));
    // Select All is the last entry here because there is text and it is not all selected.
    EXPECT_EQ(menuEntries(&edit).last().text, captionsFor(true).selectAll);
    edit.setChineseContextMenu(false);
    // The setter writes to the same property, so the two ways of choosing the language cannot
    // disagree.
    EXPECT_EQ(edit.property("chineseMenu"), QVariant(false));
}

// Picks the entry whose text starts with the caption, as a user does.
void chooseEntry(QLineEditEx *edit, const QString &caption)
{
    whileMenuOpen([caption](KMenu *menu) {
        for (QAction *action : menu->actions()) {
            // Comparing the beginning only lets callers leave out the tab and the shortcut. The
            // first match wins, so a caption must not be the beginning of an earlier entry.
            if (action->text().startsWith(caption)) {
                // The entry is made current and then triggered with Return, so the menu's own key
                // handling is exercised and not just the action.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                // Leaves at once, since the menu has been dismissed by the key and its actions
                // should not be visited any further.
                return;
            }
        }
        ADD_FAILURE() << "no entry " << caption.toStdString();
    });
    edit->showContextMenu();
}

TEST_F(LineEditTest, MenuEntriesActOnTheEditAndDeleteRemovesTheSelectionOnly)
{
    QLineEditEx edit;
    edit.setText(QStringLiteral("keep this part"));
    // Selects the five characters from index 4, " this", so deleting them turns "keep this part"
    // into "keep part".
    edit.setSelection(4, 5);
    chooseEntry(&edit, QStringLiteral("Delete"));
    EXPECT_EQ(edit.text(), QStringLiteral("keep part"));

    chooseEntry(&edit, QStringLiteral("&Undo"));
    // The deletion went in as an undoable step, so one Undo brings the whole text back.
    EXPECT_EQ(edit.text(), QStringLiteral("keep this part"));

    edit.setChineseContextMenu(true);
    chooseEntry(&edit, QStringLiteral("选择全部"));
    EXPECT_EQ(edit.selectedText(), QStringLiteral("keep this part"));
    // Copies the selection made by the entry before, so these two steps depend on their order.
    chooseEntry(&edit, QStringLiteral("复制"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep this part"));
}

// --- Signals of the plain edit

TEST_F(LineEditTest, KeyPressesAreEditedFirstAndEndWithClicked)
{
    QLineEditEx edit;
    QSignalSpy caps(&edit, &QLineEditEx::capsLockChanged);
    QSignalSpy updown(&edit, &QLineEditEx::updownKeyClicked);
    // Records both signals in one list, because two separate spies could not show that updown
    // comes before clicked.
    QStringList order;
    QObject::connect(&edit, &QLineEditEx::updownKeyClicked,
        [&order](bool up) { order << QStringLiteral("updown %1").arg(up); });
    QObject::connect(&edit, &QLineEditEx::clicked, [&order](QKeyEvent *event) {
        // The key and its accepted state are read during the signal, since the event does not live
        // on after the key press is handled.
        order << QStringLiteral("clicked %1 %2").arg(event->key()).arg(event->isAccepted());
    });

    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(edit.text(), QStringLiteral("a"));
    // QLineEdit declines Up and Down; the edit accepts every key all the same.
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::keyClick(&edit, Qt::Key_Up);
    QTest::keyClick(&edit, Qt::Key_CapsLock);
    // The Caps Lock key is reported as a change only while the edit hides its text, so the first
    // press counts for nothing and the one in password mode counts once.
    EXPECT_EQ(caps.count(), 0);
    edit.setEchoMode(QLineEdit::Password);
    QTest::keyClick(&edit, Qt::Key_CapsLock);
    EXPECT_EQ(caps.count(), 1);
    EXPECT_EQ(updown.count(), 2);
    // A letter gives clicked alone. Down gives "updown 0" and Up "updown 1", each followed by
    // clicked. The final 1 in the clicked rows means that the event was accepted by then.
    EXPECT_EQ(order,
        QStringList({ QStringLiteral("clicked %1 1").arg(Qt::Key_A), QStringLiteral("updown 0"),
            QStringLiteral("clicked %1 1").arg(Qt::Key_Down), QStringLiteral("updown 1"),
            QStringLiteral("clicked %1 1").arg(Qt::Key_Up),
            QStringLiteral("clicked %1 1").arg(Qt::Key_CapsLock),
            QStringLiteral("clicked %1 1").arg(Qt::Key_CapsLock) }));
}

TEST_F(LineEditTest, StandardMenuIsNeverShownAndPressesAreReported)
{
    QLineEditEx edit;
    edit.resize(100, 20);
    QSignalSpy buttons(&edit, &QLineEditEx::buttonClicked);
    QTest::mousePress(&edit, Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_EQ(buttons.count(), 1);
    EXPECT_EQ(buttons.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);

    QContextMenuEvent request(
        QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&edit, &request);
    // An event starts out accepted, so false here shows that the edit turned the request down,
    // which leaves it free to travel on.
    EXPECT_FALSE(request.isAccepted());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    edit.setText(QStringLiteral("wide text"));
    const QFontMetrics metrics(edit.font());
    // The width is the text's advance plus the font's leading on both sides, and the height is one
    // line.
    EXPECT_EQ(edit.contentSize(),
        QSize(metrics.horizontalAdvance(edit.text()) + 2 * metrics.leading(), metrics.height()));
}

// --- The line edit item

// Answers and records the message boxes the line edits show about rejected entries.
class RejectionMessages {
public:
    // Holds copies of what the box showed, since the box may be gone when the test looks. The
    // owner is kept for comparing addresses only.
    struct Box {
        QString title;
        QString text;
        QStringList buttons;
        QWidget *owner;
    };

    RejectionMessages()
    {
        // The timer is a member, so it stops with this object and the captured pointer cannot be
        // used afterwards.
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answerShownBoxes(); });
        // A box blocks the code that shows it but runs an event loop, in which this timer keeps
        // firing. Without it the test would hang at the first box.
        m_poll.start(5);
    }

    // In the order of showing. Boxes recorded here have also been answered.
    QList<Box> boxes;
    QStringList texts() const
    {
        QStringList all;
        for (const Box &box : boxes)
            all << box.text;
        return all;
    }

private:
    void answerShownBoxes()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<KMessageBox *>(widget);
            // Hidden boxes are skipped, so one that was answered but not yet deleted is not
            // recorded a second time.
            if (!box || !box->isVisible())
                continue;
            // The title stays empty when the box has no title bar, and the text stays empty when
            // no item carries the expected object name.
            Box seen { box->titlebar() ? box->titlebar()->title() : QString(), QString(), {},
                box->parentWidget() };
            if (auto *text = box->findChild<KTextItem *>(QStringLiteral("textShower")))
                seen.text = text->toText();
            // The fixed name order also fixes the order of the captions in the result. Hidden
            // buttons are left out, so the list shows what a user could press.
            for (const char *name : { "button0", "button1", "button2" }) {
                auto *button = box->findChild<KPushButton *>(QLatin1String(name));
                if (button && button->isVisible())
                    seen.buttons << button->text();
            }
            // Recorded before the box is closed, because done() ends the loop the box is waiting
            // in and its contents need not outlast that.
            boxes.append(seen);
            box->done(1);
        }
    }

    QTimer m_poll;
};

// Two fields in a shown, active view; the focus moves between them as a user moves it.
class FocusedFields {
public:
    FocusedFields()
        : view(&scene)
    {
        first = new KLineEdit;
        second = new KLineEdit;
        first->resize(120, 24);
        second->resize(120, 24);
        // Moved down to y = 40 so that it does not overlap the first field, which is 24 high.
        second->setPos(0, 40);
        scene.addItem(first);
        scene.addItem(second);
        view.resize(200, 100);
        view.show();
        view.activateWindow();
        // Items in a scene get keyboard focus only while a view of it is in the active window, so
        // the constructor waits for that.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    // Gives the field the text, then moves the focus away from it.
    void leave(KLineEdit *field, const QString &text)
    {
        // The user comes back to the window after a message box.
        if (!view.isActiveWindow()) {
            // A message box takes the activation away, and without getting it back the next
            // setFocus() would cause no real focus change.
            view.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        }
        field->setFocus(true);
        // Set by code, the text stays even if the validator refuses it, which is how these tests
        // get a rejected entry into the field.
        field->setText(text);
        // This is the focus change that triggers the check of the first field. The field passed in
        // must therefore not be the second one, or the focus would not move.
        second->setFocus(true);
    }
    void leaveFirstWith(const QString &text)
    {
        leave(first, text);
        // The message is only queued during the focus change. Processing events shows it, and the
        // poll timer answers it.
        QCoreApplication::processEvents();
    }

    // Declared before the view, which is constructed from it and must be destroyed first.
    QGraphicsScene scene;
    QGraphicsView view;
    KLineEdit *first = nullptr;
    KLineEdit *second = nullptr;
};

TEST_F(LineEditTest, FocusOutReportsARejectedEntryOnceUntilTheTextChanges)
{
    FocusedFields fields;
    RejectionMessages messages;

    // The size carries a range: its width is the lowest and its height the highest value allowed.
    fields.first->setIntValidator(QSize(0, 100));
    fields.leaveFirstWith(QStringLiteral("150"));
    EXPECT_EQ(messages.texts(), QStringList(QStringLiteral("输入[0-100]区间的整数")));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(messages.boxes[0].buttons, QStringList(QStringLiteral("确认")));
    // A plain view is no framework window: the box has no owner.
    EXPECT_EQ(messages.boxes[0].owner, nullptr);
    // Rejecting an entry does not change it, and the focus is not sent back to the field.
    EXPECT_EQ(fields.first->text(), QStringLiteral("150"));
    EXPECT_FALSE(fields.first->focus());

    fields.leaveFirstWith(QStringLiteral("150"));
    // The same text is left a second time, so the count stays at one.
    EXPECT_EQ(messages.texts().size(), 1);
    fields.leaveFirstWith(QStringLiteral("50"));
    // 50 lies within 0 to 100 and passes silently. The next entry, -3, is both new and out of
    // range, so it brings the second message.
    EXPECT_EQ(messages.texts().size(), 1);
    fields.leaveFirstWith(QStringLiteral("-3"));
    EXPECT_EQ(messages.texts().size(), 2);
}

// Stands for a validator that is neither an integer, a float nor a pattern one, so the item has to
// fall back to its general message.
class RejectAll : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &, int &) const override { return Invalid; }
};

struct Rejection {
    const char *name;
    // Gives the field its validator, and a tip in some cases, before the text is set and the field
    // is left.
    std::function<void(KLineEdit &)> setUp;
    const char *text;
    const char *message; // empty: accepted
};

TEST_F(LineEditTest, RejectedEntriesNameWhatIsExpected)
{
    // The first case matters because 5 is not invalid for 10 to 99 but only unfinished, as 50
    // could follow. Leaving the field demands an acceptable value, so it is rejected too.
    const Rejection cases[] = {
        { "intermediate integer", [](KLineEdit &e) { e.setIntValidator(QSize(10, 99)); }, "5",
            "输入[10-99]区间的整数" },
        { "integer in range", [](KLineEdit &e) { e.setIntValidator(QSize(10, 99)); }, "42", "" },
        { "float out of range", [](KLineEdit &e) { e.setDoubleValidator(QSizeF(0.5, 9.5)); }, "20",
            "输入[0.5-9.5]区间的浮点数" },
        { "float that is no number", [](KLineEdit &e) { e.setDoubleValidator(QSizeF(0, 10)); },
            "1.5x", "输入[0-10]区间的浮点数" },
        { "float in range", [](KLineEdit &e) { e.setDoubleValidator(QSizeF(0, 10)); }, "2.25", "" },
        { "pattern", [](KLineEdit &e) { e.setRegExpValidator(QStringLiteral("[a-z]+")); }, "1",
            "输入的合法的格式：[a-z]+" },
        { "pattern must match the whole text",
            [](KLineEdit &e) { e.setRegExpValidator(QStringLiteral("[a-z]+")); }, "ab1",
            "输入的合法的格式：[a-z]+" },
        { "pattern matched", [](KLineEdit &e) { e.setRegExpValidator(QStringLiteral("[a-z]+")); },
            "abc", "" },
        { "tip replaces the integer message",
            [](KLineEdit &e) {
                e.setIntValidator(QSize(0, 9));
                e.setValidatorTip(QStringLiteral("一位数"));
            },
            "12", "一位数" },
        { "tip replaces the pattern message",
            [](KLineEdit &e) {
                e.setRegExpValidator(QStringLiteral("\\d+"));
                e.setValidatorTip(QStringLiteral("digits"));
            },
            "x", "digits" },
        { "a validator of another kind",
            [](KLineEdit &e) {
                auto *edit = static_cast<QLineEdit *>(e.realLineEdit());
                // The edit becomes the parent of the validator, so it is deleted together with the
                // field at the end of the round.
                edit->setValidator(new RejectAll(edit));
            },
            "7", "输入的字符不符合要求，请检查。" },
        { "no validator", [](KLineEdit &) {}, "anything", "" },
    };
    FocusedFields fields;
    for (const Rejection &c : cases) {
        SCOPED_TRACE(c.name);
        // A new field for each case keeps validators, tips and the memory of the last reported
        // text from reaching the next case.
        auto *field = new KLineEdit;
        field->resize(120, 24);
        fields.scene.addItem(field);
        c.setUp(*field);
        // Created anew in each round, so its list starts empty and holds only this case's
        // messages.
        RejectionMessages messages;
        fields.leave(field, QString::fromUtf8(c.text));
        QCoreApplication::processEvents();
        const QString expected = QString::fromUtf8(c.message);
        EXPECT_EQ(messages.texts(), expected.isEmpty() ? QStringList() : QStringList(expected));
        // Deleting an item takes it out of the scene. The focus is on the second field by now, so
        // no focus change comes from this.
        delete field;
    }
}

TEST_F(LineEditTest, MessageWaitsForTheFocusChangeAndIsDroppedWithItsWindow)
{
    FocusedFields fields;
    RejectionMessages messages;
    fields.first->setIntValidator(QSize(0, 100));

    // Nothing is shown inside the focus change itself.
    fields.leave(fields.first, QStringLiteral("150"));
    // No events have run since the focus moved, so a box recorded here could only have come from
    // inside the focus change.
    EXPECT_TRUE(messages.texts().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts().size(), 1);

    // The window closes before the message would be shown.
    fields.leave(fields.first, QStringLiteral("250"));
    // The field is left with 250 and not 150 again, as an unchanged text would stay silent anyway
    // and prove nothing. Hiding the view comes before events run, so the queued message finds no
    // visible window.
    fields.view.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts().size(), 1);

    // The field is deleted before the message would be shown.
    fields.view.show();
    fields.view.activateWindow();
    // The view was hidden, and the field can get the focus only when its window is active again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fields.view));
    fields.leave(fields.first, QStringLiteral("350"));
    // The queued message must notice that its field is gone. Reaching the next line without a
    // crash is part of the check, besides the unchanged count.
    delete fields.first;
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST_F(LineEditTest, MessageBoxBelongsToTheFrameworkWindowOfTheField)
{
    // The attribute "1,9" becomes the range 1 to 9. The second field has no validator and serves
    // as the place the focus moves to.
    std::unique_ptr<KWindow> window(KXmlUI::windowFromMemory(
        "<uitree><KWindow><KLineEdit objectName=\"age\" fixHeight=\"24\" intValidator=\"1,9\"/>"
        "<KLineEdit objectName=\"other\" fixHeight=\"24\"/></KWindow></uitree>"));
    ASSERT_NE(window, nullptr);
    auto *age = qobject_cast<KLineEdit *>(window->rootWidget()->findObject(QStringLiteral("age")));
    auto *other
        = qobject_cast<KLineEdit *>(window->rootWidget()->findObject(QStringLiteral("other")));
    ASSERT_NE(age, nullptr);
    ASSERT_NE(other, nullptr);
    window->resize(200, 100);
    window->show();
    window->activateWindow();
    // Stops the test if activation fails, since no focus change and hence no message would follow.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    RejectionMessages messages;
    age->setFocus(true);
    age->setText(QStringLiteral("0"));
    other->setFocus(true);
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("输入[1-9]区间的整数"));
    // The field is in a framework window this time, so the box belongs to it, unlike the box over
    // a plain view, which has no owner.
    EXPECT_EQ(messages.boxes[0].owner, window.get());
}

TEST_F(LineEditTest, SetFocusGivesAndTakesTheKeyboardFocus)
{
    FocusedFields fields;
    // Listens to the inner edit, which is where losing the focus is noticed.
    QSignalSpy focusOut(innerEdit(*fields.first), &QLineEditEx::focusOut);

    fields.first->setFocus(true);
    EXPECT_TRUE(fields.first->focus());
    // For the application the view is the focus widget, and the scene passes keys on to the
    // focused field. Keys are therefore sent to the view.
    EXPECT_EQ(QApplication::focusWidget(), &fields.view);
    EXPECT_TRUE(fields.first->property("focus").toBool());
    QTest::keyClicks(&fields.view, QStringLiteral("typed"));
    EXPECT_EQ(fields.first->text(), QStringLiteral("typed"));

    fields.first->setFocus(false);
    EXPECT_FALSE(fields.first->focus());
    EXPECT_EQ(focusOut.count(), 1);
    QTest::keyClicks(&fields.view, QStringLiteral("more"));
    // The keys still reach the view, but no field has the focus any more, so the text stays as it
    // was.
    EXPECT_EQ(fields.first->text(), QStringLiteral("typed"));
}

TEST_F(LineEditTest, ValidatorsReplaceEachOtherAndReadBackTheirRanges)
{
    KLineEdit field;
    auto *edit = innerEdit(field);
    // These are the values read back when no validator of that kind is set. The two ranges differ:
    // (-1, -1) for integers and (0, 0) for floats.
    EXPECT_EQ(field.intValidator(), QSize(-1, -1));
    EXPECT_EQ(field.doubleValidator(), QSizeF(0, 0));
    EXPECT_EQ(field.regExpValidator(), QString());

    field.setIntValidator(QSize(0, 100));
    // A guarded pointer turns null when its object is deleted, which tells a deleted validator
    // from one that was merely replaced.
    QPointer<const QValidator> first = edit->validator();
    field.setIntValidator(QSize(5, 6));
    // Setting a range of the same kind changes the existing validator and does not make another.
    EXPECT_EQ(edit->validator(), first.data());
    EXPECT_EQ(field.intValidator(), QSize(5, 6));

    field.setDoubleValidator(QSizeF(0.5, 9.5));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(field.intValidator(), QSize(-1, -1));
    // The float range is read back without its fractions: 0.5 and 9.5 become 0 and 9.
    EXPECT_EQ(field.doubleValidator(), QSizeF(0, 9));
    field.setDoubleValidator(QSizeF(-2.7, 3.2));
    // The fractions are cut towards zero, not rounded down: -2.7 reads back as -2 and not -3.
    EXPECT_EQ(field.doubleValidator(), QSizeF(-2, 3));
    auto *doubles = qobject_cast<const QDoubleValidator *>(edit->validator());
    ASSERT_NE(doubles, nullptr);
    EXPECT_EQ(doubles->decimals(), 5);
    EXPECT_EQ(doubles->parent(), edit);

    field.setRegExpValidator(QStringLiteral("[a-z]+"));
    EXPECT_EQ(field.doubleValidator(), QSizeF(0, 0));
    EXPECT_EQ(field.regExpValidator(), QStringLiteral("[a-z]+"));
    // Three kinds have been set in turn, and a single validator is left, so the replaced ones do
    // not pile up as children of the edit.
    EXPECT_EQ(edit->findChildren<QValidator *>().size(), 1);
}

TEST_F(LineEditTest, FrameIsMadeOnFirstUseAndThenOnlyShownOrHidden)
{
    KLineEdit field;
    field.resize(80, 20);
    EXPECT_EQ(field.frame(), nullptr);
    // An empty image name does not count as a use, so no frame is made for it.
    field.setFrameImage(QString());
    EXPECT_EQ(field.frame(), nullptr);
    EXPECT_EQ(field.frameImage(), QString());

    // Even asking for no frame creates one, only hidden, and gives it the default image.
    field.setFrame(false);
    auto *frame = qobject_cast<KFrameItem *>(field.frame());
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(field.hasFrame());
    EXPECT_EQ(field.frameImage(), QStringLiteral(":/image/theme/lineedit.png"));
    EXPECT_EQ(frame->frameType(), KFrameItem::GridFour);
    EXPECT_EQ(frame->geometry(), QRectF(0, 0, 80, 20));
    EXPECT_LT(frame->zValue(), 1.0);

    field.setFrameImage(QStringLiteral(":/image/theme/other.png"));
    field.setFrame(true);
    // The same frame object is kept while its image and visibility change, so a pointer to it
    // stays usable.
    EXPECT_EQ(field.frame(), frame);
    EXPECT_TRUE(field.hasFrame());
    EXPECT_EQ(field.frameImage(), QStringLiteral(":/image/theme/other.png"));

    field.resize(100, 30);
    // Both the frame and the inner edit follow the item's size. If only one did, the border and
    // the text area would drift apart.
    EXPECT_EQ(frame->geometry(), QRectF(0, 0, 100, 30));
    EXPECT_EQ(innerEdit(field)->geometry(), QRect(0, 0, 100, 30));
}

TEST_F(LineEditTest, LabelLookAndEditableFieldSwitchBack)
{
    FocusedFields fields;
    KLineEdit *field = fields.first;
    QGraphicsProxyWidget *proxy = nullptr;
    // The proxy that carries the inner edit is found among the item's children by its type, as the
    // test has no pointer to it.
    for (QGraphicsItem *child : field->childItems()) {
        if (auto *found = qgraphicsitem_cast<QGraphicsProxyWidget *>(child))
            proxy = found;
    }
    ASSERT_NE(proxy, nullptr);

    field->setLabel();
    EXPECT_TRUE(field->readOnly());
    // A field that looks like a label takes no mouse buttons, so presses can reach what is behind
    // it, and dragging is left to the parent.
    EXPECT_EQ(proxy->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_EQ(field->dragPolicy(), KWidget::AskParent);
    EXPECT_EQ(field->backgroundColor(), QColor(0, 0, 0, 0));
    EXPECT_FALSE(field->hasFrame());

    field->setEdit();
    EXPECT_FALSE(field->readOnly());
    EXPECT_EQ(proxy->acceptedMouseButtons(), Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(field->dragPolicy(), KWidget::Nothing);
    EXPECT_TRUE(field->hasFrame());
    EXPECT_EQ(field->backgroundColor(), QColor(255, 255, 255, 255));
    // Switching back to editing also takes the focus, which is why this test uses fields in an
    // active view.
    EXPECT_TRUE(field->focus());
}

TEST_F(LineEditTest, ContextMenuRequestsOpenTheMenuAndTravelOn)
{
    FocusedFields fields;
    auto *below = new ContextMenuCounter;
    below->resize(200, 100);
    // Placed behind the fields but large enough to lie under them, so it sees a request only when
    // the field lets it pass.
    below->setZValue(-1);
    fields.scene.addItem(below);
    KLineEdit *field = fields.first;
    innerEdit(*field)->setChineseContextMenu(true);
    field->setText(QStringLiteral("abc"));

    const auto request = [&fields] {
        // Built by hand and sent to the scene as a view would do it. The point (10, 10) lies
        // inside the first field.
        QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
        event.setScenePos(QPointF(10, 10));
        event.setScreenPos(QPoint(10, 10));
        event.setReason(QGraphicsSceneContextMenuEvent::Mouse);
        QCoreApplication::sendEvent(&fields.scene, &event);
    };
    for (const bool focused : { false, true }) {
        SCOPED_TRACE(focused ? "focused" : "unfocused");
        field->setFocus(focused);
        // The counter keeps running over all requests, so each round compares against its own
        // starting value.
        const int before = below->requests;
        QList<Entry> shown;
        whileMenuOpen([&shown](KMenu *menu) {
            for (QAction *action : menu->actions())
                shown.append({ action->text(), action->isEnabled() });
        });
        request();
        // The list is filled while the request is being handled, because the menu blocks until it
        // is dismissed.
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.value(0).text, captionsFor(true).undo);
        // The request goes on to the item behind although the field has already shown a menu for
        // it.
        EXPECT_EQ(below->requests, before + 1);
    }

    field->setHasContextMenu(false);
    const int before = below->requests;
    request();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Without its own menu the field still does not swallow the request.
    EXPECT_EQ(below->requests, before + 1);
    QCoreApplication::processEvents();
}

TEST_F(LineEditTest, DescriptionsSetRangesAndTheInnerEdit)
{
    // The attribute that starts with "edit." is meant for the inner edit, while the others set
    // properties of the item itself.
    std::unique_ptr<KWindow> window(KXmlUI::windowFromMemory(
        "<uitree><KWindow><KLineEdit objectName=\"age\" intValidator=\"0,100\" text=\"7\""
        " hasFrame=\"true\" mode=\"Password\" edit.chineseContextMenu=\"true\"/>"
        "<KLineEdit objectName=\"ratio\" doubleValidator=\"0.5,2.5\" maxLength=\"4\"/>"
        "</KWindow></uitree>"));
    ASSERT_NE(window, nullptr);
    auto *age = qobject_cast<KLineEdit *>(window->rootWidget()->findObject(QStringLiteral("age")));
    auto *ratio
        = qobject_cast<KLineEdit *>(window->rootWidget()->findObject(QStringLiteral("ratio")));
    ASSERT_NE(age, nullptr);
    ASSERT_NE(ratio, nullptr);
    EXPECT_EQ(age->intValidator(), QSize(0, 100));
    EXPECT_EQ(age->text(), QStringLiteral("7"));
    EXPECT_TRUE(age->hasFrame());
    EXPECT_EQ(age->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(innerEdit(*age)->chineseContextMenu());
    // The description says 0.5 to 2.5, and reading the range back cuts it to 0 and 2.
    EXPECT_EQ(ratio->doubleValidator(), QSizeF(0, 2));
    EXPECT_EQ(ratio->maxLength(), 4);
}

TEST_F(LineEditTest, EditSignalsAreForwardedUnderTheItemsName)
{
    KLineEdit field;
    QLineEditEx *edit = innerEdit(field);
    QSignalSpy changed(&field, &KLineEdit::textChanged);
    QSignalSpy edited(&field, &KLineEdit::textEdited);
    QSignalSpy moved(&field, &KLineEdit::cursorPositionChanged);
    QSignalSpy returned(&field, &KLineEdit::returnPressed);
    QSignalSpy keys(&field, &KLineEdit::clicked);
    QSignalSpy selection(&field, &KLineEdit::selectionChanged);

    // The keys go straight to the inner edit, so no scene or focus is needed to test the
    // forwarding.
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Return);
    field.setText(QStringLiteral("xyz"));
    edit->selectAll();
    // Two typed letters and one setText() make three changes. Only the letters count as edited,
    // since that signal leaves out changes made by code.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("xyz"));
    EXPECT_EQ(edited.count(), 2);
    EXPECT_GE(moved.count(), 2);
    EXPECT_EQ(returned.count(), 1);
    // Return counts as a key press too, so there is one more than the letters typed.
    EXPECT_EQ(keys.count(), 3);
    EXPECT_GE(selection.count(), 1);
    EXPECT_TRUE(field.modified() == edit->isModified());

    field.setFontSize(17);
    // The size is applied in pixels, not points, so it does not depend on the screen's resolution.
    EXPECT_EQ(edit->font().pixelSize(), 17);
    EXPECT_EQ(field.fontSize(), 17);
    field.setTextColor(Qt::red);
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::red));
    field.setAdjustText(QStringLiteral("a longer text"));
    // The item's width is fixed to what the inner edit needs for the new text, so both use the
    // same measurement.
    EXPECT_EQ(field.fixWidth(), edit->contentSize().width());
    EXPECT_EQ(edit->palette().color(QPalette::Base).alpha(), 0);
}

} // namespace
