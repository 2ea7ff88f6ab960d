// The windows from the keyboard and for a screen reader: shortcuts, the tab order, Space, Enter,
// double clicks and Shift+F10 on the list, the names every control gives, and mnemonics that
// are never used twice in a window.

#include "about/about_form.h"
#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/summary_window.h"
#include "app_fixture.h"
#include "mail/list_texts.h"
#include "mail/sender_warnings.h"
#include "platform/desktop.h"
#include "platform/password_prompt.h"
#include "settings/settings_dialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gmock/gmock.h>
#include <map>

using namespace skywren;
using skywren::test::AppTest;

namespace {

// Fills only the account, number, sender, subject and size of a row; every other field keeps the
// value a default-built TMessageRow has.
TMessageRow Row(const std::string& account, int number, const std::string& from, const std::string& subject,
                int32_t bytes)
{
    TMessageRow row;
    row.Account = account;
    row.Number = number;
    row.DisplayFrom = from;
    row.DisplaySubject = subject;
    row.Bytes = bytes;
    return row;
}

// The main window shown and active, with three rows and no accounts file behind them: an Open
// ends in "Error getting account informations from file.", which shows that it ran.
class KeyboardTest : public AppTest {
protected:
    // Rows 0 and 1 belong to ann@x and row 2 to bob@y, with sizes from a few Kb to about 2 MB. The
    // window is shown, made active and given one pass of events, so the focus has settled on the
    // list before any test sends a key.
    KeyboardTest()
    {
        main.ListModel->Add(Row("ann@x", 1, "Carol Jones", "Lunch on Friday?", 2468));
        main.ListModel->Add(Row("ann@x", 2, "Build robot", "Nightly build", 15237));
        main.ListModel->Add(Row("bob@y", 1, "Zoe", "Photos", 2000000));
        main.show();
        QApplication::setActiveWindow(&main);
        QApplication::processEvents();
    }

    QTreeView& List() { return *main.ListView; }
    QRect Cell(int row, int column) { return List().visualRect(main.ListModel->index(row, column)); }
    bool Checked(int row) { return main.ListModel->Checked(row); }
    // True only when exactly one message was shown and it is the account error, so a second
    // message or any other one makes it false.
    bool Opened() const { return messages.shown == std::vector<std::string>{kMsgAccountInfoError}; }

    // Built before the constructor's body runs and torn down with the fixture, so each test starts
    // with a fresh window.
    TfrmMain main;
};

// The letters marked with "&" in the captions of buttons and of labels with a buddy.
std::multiset<QChar> Mnemonics(const QWidget& window)
{
    // A multiset, so a letter used twice is kept twice and the caller can find it with count.
    std::multiset<QChar> letters;
    auto add = [&letters](const QString& text) {
        // Stops one short of the end, so a lone '&' at the end of a caption adds nothing.
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != '&')
                continue;
            // "&&" draws one literal ampersand and marks no letter; the ++i below skips its second
            // '&' so it is not read as the start of a mnemonic. For "Save && &Quit" only 'q' is
            // added. Letters are lowered, so "&R" and "&r" count as the same Alt key.
            if (text[i + 1] != '&')
                letters.insert(text[i + 1].toLower());
            ++i;
        }
    };
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        add(button->text());
    // A label's letter is counted only when the label has a buddy to pass the focus to.
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy())
            add(label->text());
    return letters;
}

// The visible controls of window that take the focus and give a screen reader no name.
QStringList Unnamed(QWidget& window)
{
    QStringList unnamed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Controls that never take the focus are skipped, and so are those hidden within window;
        // isVisibleTo judges that relative to window, so the check works whether or not window
        // itself is on screen.
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&window))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        // No interface at all counts as no name, and a name of only spaces counts as empty. Each
        // entry gives the object name and class, so a failure says which control it was.
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(widget->objectName(), widget->metaObject()->className());
    }
    return unnamed;
}

}  // namespace

TEST_F(KeyboardTest, TheListHasTheFocusAndTabGoesOnToThePreviewAndTheToolButtonsInTheirOrder)
{
    // Keys go to whatever widget has the focus at each step, as a user's would, so the loop
    // follows the real tab chain; after the quit button Tab comes back round to the list.
    EXPECT_EQ(QApplication::focusWidget(), &List());
    const QWidget* expected[] = {main.MemoPreview, main.btnReceive, main.btnDelete, main.btnSettings,
                                 main.btnAbout,    main.btnQuit,    &List()};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // Shift+Tab from the list goes back along the chain to its last stop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), main.btnQuit);
}

TEST_F(KeyboardTest, FiveKeyRunsReceive)
{
    int checks = 0;
    // Each ended check adds one to checks. BalloonHint gets a lambda that does nothing, so
    // whatever the check hands to the balloon is dropped.
    main.CheckEnded = [&checks](const TCheckResult&) { ++checks; };
    main.BalloonHint = [](const std::string&, const std::string&, int, int) {};
    // F5 is sent to the list, not to the button, so the shortcut is seen to work from the window's
    // focused control.
    QTest::keyClick(&List(), Qt::Key_F5);
    EXPECT_EQ(checks, 1);
    // Busy, the shortcut is off with the button.
    main.DisableCommands();
    QTest::keyClick(&List(), Qt::Key_F5);
    EXPECT_EQ(checks, 1);
}

TEST_F(KeyboardTest, DeleteKeyAsksTheQuestionFirst)
{
    // Only row 1 is checked, so the question counts one message; its text keeps the carriage
    // return and line feed between its two lines.
    main.ListModel->SetChecked(1, true);
    QTest::keyClick(&List(), Qt::Key_Delete);
    EXPECT_EQ(messages.questions, std::vector<std::string>{"1 message(s) selected.\r\nConfirm deletion ?"});
    EXPECT_TRUE(Checked(1));  // answered No: nothing changed
}

TEST_F(KeyboardTest, ShortcutsShowTheSummaryAndSettingsWindowsAndQuit)
{
    TfrmSummary summary;
    // The summary window is handed in, so Ctrl+L shows this instance and the test can look at it.
    main.SetSummaryWindow(&summary);
    QTest::keyClick(&List(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(summary.isVisible());
    // Hidden again and the main window made active, so the next shortcut reaches the main window
    // and not the summary.
    summary.hide();
    QApplication::setActiveWindow(&main);

    QString opened;
    // The settings dialog is modal: its loop blocks keyClick until it closes. This zero timer is
    // queued first and runs inside that loop, records which window opened and closes it; without
    // it the test would wait for ever.
    QTimer::singleShot(0, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            modal->close();
        }
    });
    QTest::keyClick(&List(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(opened, "frmSettings");

    QApplication::setActiveWindow(&main);
    // Ctrl+Q ends the program, which the fixture's Terminated reports.
    QTest::keyClick(&List(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(Terminated());
}

TEST_F(KeyboardTest, SpaceChecksTheFocusedRowWhicheverColumnWasClicked)
{
    // The row is column % 3, so the clicks walk rows 0, 1, 2, 0 and on; column 4, for one, is
    // clicked in row 1.
    for (int column = 0; column < TMessageListModel::kColumnCount; ++column) {
        const QRect cell = Cell(column % 3, column);
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, cell.center());
        // The cell with the box stands for the row, whichever was clicked.
        EXPECT_EQ(List().currentIndex(), main.ListModel->index(column % 3, 0)) << column;
        // Read after the click, so a click that itself toggled the box does not spoil the check.
        // Two presses of Space bring the row back, so each pass leaves the checks as it found
        // them.
        const bool before = Checked(column % 3);
        QTest::keyClick(&List(), Qt::Key_Space);
        EXPECT_NE(Checked(column % 3), before) << column;
        QTest::keyClick(&List(), Qt::Key_Space);
        EXPECT_EQ(Checked(column % 3), before) << column;
    }
    // The arrows move the focus, Space follows it.
    List().setCurrentIndex(main.ListModel->index(0, 3));
    // From column 3 of row 0, Down moves to row 1, and only that row gets checked.
    QTest::keyClick(&List(), Qt::Key_Down);
    QTest::keyClick(&List(), Qt::Key_Space);
    EXPECT_THAT((std::vector<bool>{Checked(0), Checked(1), Checked(2)}), testing::ElementsAre(false, true, false));
}

TEST_F(KeyboardTest, EnterOpensTheSelectedMessageWhenOpenCould)
{
    // No current index yet, so there is no row to open and nothing is shown.
    QTest::keyClick(&List(), Qt::Key_Return);
    EXPECT_TRUE(messages.shown.empty()) << "no row selected";

    // Row 2 is current but the commands are off, as while busy, so Enter does nothing.
    List().setCurrentIndex(main.ListModel->index(2, 0));
    main.DisableCommands();
    QTest::keyClick(&List(), Qt::Key_Return);
    EXPECT_TRUE(messages.shown.empty()) << "busy";
    main.EnableCommands();

    // Keypad Enter works as Return does; it opens row 2 and, with no accounts file, ends in the
    // account error that Opened looks for.
    QTest::keyClick(&List(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(Opened());
}

TEST_F(AppTest, EnterWithoutAMailViewerSaysWhyNothingOpens)
{
    // Set before the window is built; the window is not shown, so the key goes straight to the
    // list widget.
    hasMailViewer = false;
    TfrmMain main;
    main.ListModel->Add(Row("ann@x", 1, "Carol", "Lunch", 100));
    main.ListView->setCurrentIndex(main.ListModel->index(0, 0));
    QTest::keyClick(main.ListView, Qt::Key_Return);
    // Only the viewer message appears, not the account error, so without a viewer Open stops
    // before it reads the accounts file.
    EXPECT_EQ(messages.shown, std::vector<std::string>{kMsgNoMailViewer});
}

TEST_F(KeyboardTest, ADoubleClickOpensTheRowButOnItsBoxOnlyChecksIt)
{
    // Where the box is: a click there checks the row.
    const QRect box = Cell(0, 0);
    // 8 pixels in from the cell's left edge, at mid-height: the point taken as the row's check
    // box.
    const QPoint onBox(box.left() + 8, box.center().y());
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, onBox);
    ASSERT_TRUE(Checked(0));
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, onBox);
    // Lets anything the double click queued run before Opened is checked.
    QApplication::processEvents();
    EXPECT_FALSE(Opened());

    // A double click on row 1's fourth column, away from the box, opens the message.
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, Cell(1, 3).center());
    QApplication::processEvents();
    EXPECT_TRUE(Opened());
}

TEST_F(KeyboardTest, ShiftF10OpensTheListsMenuAtTheFocusedRow)
{
    // Row 1 is current, so the menu is built for a selected row and shows Open.
    List().setCurrentIndex(main.ListModel->index(1, 0));
    QTest::keyClick(&List(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(main.popupmenu->isVisible());
    EXPECT_TRUE(main.mnuOpen->isVisible());  // the menu was made for a selected row
    // The row's cell in global coordinates, the frame the menu's position is in; the menu's top
    // edge is expected at the row's middle.
    const QRect row = QRect(List().viewport()->mapToGlobal(Cell(1, 0).topLeft()), Cell(1, 0).size());
    EXPECT_EQ(main.popupmenu->pos().y(), row.center().y());
    main.popupmenu->close();

    // An empty list still has its menu, at its top.
    main.ListModel->Clear();
    QTest::keyClick(&List(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(main.popupmenu->isVisible());
    EXPECT_FALSE(main.mnuOpen->isVisible());
    main.popupmenu->close();
}

TEST_F(KeyboardTest, TheListAnnouncesEachRowBySenderSubjectSizeAndAccount)
{
    // A fourth row with no sender and no subject, to reach the spoken placeholders.
    main.ListModel->Add(Row("cid@z", 4, "", "", 100));
    const auto name = [this](int row, int column) {
        return main.ListModel->index(row, column).data(Qt::AccessibleTextRole).toString();
    };
    // Sizes are bytes over 1024 to two places: 2468 gives 2.41 Kb and 100 gives 0.10 Kb. Column 0
    // speaks the whole row; the sender and subject cells give text only for their placeholders.
    EXPECT_EQ(name(0, 0), "Carol Jones, Lunch on Friday?, 2.41 Kb, ann@x");
    EXPECT_EQ(name(3, 0), "no sender, no subject, 0.10 Kb, cid@z");
    EXPECT_EQ(name(3, TMessageListModel::colFrom), "no sender");
    EXPECT_EQ(name(3, TMessageListModel::colSubject), "no subject");
    EXPECT_EQ(name(0, TMessageListModel::colSubject), "");  // the cell's text, as it stands
    EXPECT_FALSE(main.ListModel->index(0, 0).data(Qt::AccessibleDescriptionRole).toString().isEmpty());
    // The warning column names its state even when there is no warning.
    EXPECT_EQ(name(0, TMessageListModel::colWarning), "no warning");
    // A doubtful sender's mark is said with the row, its reasons first in the description.
    TMessageRow doubtful = Row("ann@x", 5, "PayPal <x@evil.example>", "Your account", 900);
    doubtful.Warnings = {{kWarnDisplayNameAddress, "The name shows another address than the sender's."}};
    main.ListModel->Add(doubtful);
    // 900 bytes gives 0.88 Kb; the warning is added at the end of the row's name, while the
    // warning column gives the warning's key.
    EXPECT_EQ(name(4, 0), "PayPal <x@evil.example>, Your account, 0.88 Kb, ann@x, with a warning");
    EXPECT_EQ(name(4, TMessageListModel::colWarning), kWarnDisplayNameAddress);
    EXPECT_THAT(main.ListModel->index(4, 0).data(Qt::AccessibleDescriptionRole).toString().toStdString(),
                testing::StartsWith("The name shows another address than the sender's. Space checks"));

    // What a screen reader reads of the focused row: the cell with the box.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&List());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    // The box's cell of row 0: its name must match the row's text from the model, and it tells the
    // reader it can be checked.
    QAccessibleInterface* cell = list->tableInterface()->cellAt(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "Carol Jones, Lunch on Friday?, 2.41 Kb, ann@x");
    EXPECT_TRUE(cell->state().checkable);
    // The list has a name of its own, apart from any row.
    EXPECT_EQ(list->text(QAccessible::Name), "Waiting messages");
}

TEST_F(KeyboardTest, CommandsDescribeTheirHintAndShortcut)
{
    // The description joins the hint and the key in brackets; About has no shortcut, so its
    // description is the hint alone.
    EXPECT_EQ(main.btnReceive->accessibleName(), "Receive");
    EXPECT_EQ(main.btnReceive->accessibleDescription(), "Receive headers (F5)");
    EXPECT_EQ(main.btnDelete->accessibleDescription(), "Delete selected messages (Del)");
    EXPECT_EQ(main.btnAbout->accessibleDescription(), "Display About window");
    EXPECT_EQ(main.mnuShowSummary->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    // Open's shortcut is the keypad's Enter key, and its caption carries no '&'.
    EXPECT_EQ(main.mnuOpen->shortcut(), QKeySequence(Qt::Key_Enter));
    EXPECT_EQ(main.mnuOpen->text(), "Open");
}

TEST_F(AppTest, EveryWindowNamesItsControlsAndUsesEachMnemonicOnce)
{
    // Plain AppTest: the windows are built here, with one row so the list has content.
    TfrmMain main;
    main.ListModel->Add(Row("ann@x", 1, "Carol", "Lunch", 100));
    TfrmSummary summary;
    TfrmAbout about(kVersionText);
    TfrmSettings settings;
    TfrmPassword password;
    password.lblText->setText("Enter your password");
    std::vector<QWidget*> windows{&main, &summary, &about, &settings, &password};
    for (QWidget* window : windows) {
        // Each window is shown on its own, so isVisibleTo sees its controls as a user would, and
        // hidden again before the next.
        window->show();
        QApplication::processEvents();
        EXPECT_THAT(Unnamed(*window), testing::IsEmpty()) << window->objectName().toStdString();
        const std::multiset<QChar> letters = Mnemonics(*window);
        // Counting in the multiset finds any letter used twice; the message names the window and
        // the Alt key.
        for (QChar letter : letters)
            EXPECT_EQ(letters.count(letter), 1u)
                << window->objectName().toStdString() << ": Alt+" << QString(letter).toStdString();
        window->hide();
    }
    // Exact sets: a new or changed mnemonic in the main or summary window makes these fail until
    // they are updated.
    EXPECT_EQ(Mnemonics(main), (std::multiset<QChar>{'r', 'd', 's', 'a', 'q'}));
    EXPECT_EQ(Mnemonics(summary), (std::multiset<QChar>{'s', 'h'}));
    // The menus: the tray's and the list's.
    EXPECT_EQ(main.PopIcon->accessibleName(), "Skywren");
    EXPECT_EQ(main.popupmenu->accessibleName(), "Message list menu");
}

TEST_F(AppTest, TheSummaryLogIsReadWithTheKeyboardAndKeepsTheReadersPlace)
{
    TfrmSummary summary;
    summary.show();
    QApplication::setActiveWindow(&summary);
    // The summary window starts on Cancel, and Tab goes round Cancel, Hide and the log and back to
    // Cancel.
    EXPECT_EQ(QApplication::focusWidget(), summary.btnCancel);
    QTest::keyClick(summary.btnCancel, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), summary.btnHide);
    QTest::keyClick(summary.btnHide, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), summary.Memo);
    QTest::keyClick(summary.Memo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), summary.btnCancel);

    summary.AddLine("one");
    summary.AddLine("two");
    summary.Memo->setFocus();
    // The cursor is put at the start, then Down moves it to block 1, the second line.
    QTextCursor cursor = summary.Memo->textCursor();
    cursor.movePosition(QTextCursor::Start);
    summary.Memo->setTextCursor(cursor);
    QTest::keyClick(summary.Memo, Qt::Key_Down);
    EXPECT_EQ(summary.Memo->textCursor().blockNumber(), 1);
    // A line added while the reader sits on block 1 is appended without moving the cursor to the
    // end.
    summary.AddLine("three");
    EXPECT_EQ(summary.Memo->textCursor().blockNumber(), 1);  // still where the reader was
    EXPECT_EQ(summary.Memo->accessibleName(), "Summary log");
}
