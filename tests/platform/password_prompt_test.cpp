/*
 * Checks the password prompt's fixed layout and how AskPasswordDialog behaves while modal. Because
 * AskPasswordDialog blocks until the prompt closes, each test first queues its key presses with
 * WhenPromptShows. The queued action then runs inside the dialog's own event loop.
 */
#include "platform/password_prompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace skywren;

namespace {

// Runs `act` on the prompt once it is shown modally.
void WhenPromptShows(std::function<void(TfrmPassword*)> act)
{
    // The zero-delay timer fires only once the modal loop processes events, which is after the
    // prompt is shown. It must be queued before the blocking call.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* prompt = dynamic_cast<TfrmPassword*>(w); prompt && prompt->isVisible())
                return act(prompt);
        // Reached when no visible prompt was found among the top-level windows.
        ADD_FAILURE() << "no prompt shown";
    });
}

}  // namespace

TEST(PasswordPrompt, HasItsDesignedLayout)
{
    TfrmPassword prompt;
    EXPECT_EQ(prompt.windowTitle(), "Skywren");
    EXPECT_EQ(prompt.size(), QSize(198, 96));
    EXPECT_EQ(prompt.pos(), QPoint(268, 222));
    EXPECT_EQ(prompt.EdtPassword->geometry(), QRect(8, 32, 129, 21));
    EXPECT_EQ(prompt.btnOk->geometry(), QRect(8, 64, 75, 25));
    EXPECT_EQ(prompt.btnCancel->geometry(), QRect(112, 64, 75, 25));
    EXPECT_EQ(prompt.EdtPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(prompt.btnOk->isDefault());
    EXPECT_TRUE(prompt.lblText->font().bold());
}

// Twenty letters are typed but only the first fifteen come back. Return triggers OK because OK is
// the default button.
TEST(PasswordPrompt, OkReturnsAtMostFifteenTypedCharacters)
{
    WhenPromptShows([](TfrmPassword* prompt) {
        EXPECT_EQ(prompt->lblText->text(), "Enter your password");
        EXPECT_EQ(prompt->focusWidget(), prompt->EdtPassword);
        QTest::keyClicks(prompt->EdtPassword, "abcdefghijklmnopqrst");
        QTest::keyClick(prompt->EdtPassword, Qt::Key_Return);  // Enter presses OK
    });
    // Returns only after the queued action has closed the prompt.
    EXPECT_EQ(AskPasswordDialog("Enter your password"), "abcdefghijklmno");
}

// Escape and Cancel both discard what was typed and give an empty string.
TEST(PasswordPrompt, EscapeAndCancelGiveAnEmptyText)
{
    WhenPromptShows([](TfrmPassword* prompt) {
        QTest::keyClicks(prompt->EdtPassword, "typed");
        QTest::keyClick(prompt, Qt::Key_Escape);
    });
    EXPECT_EQ(AskPasswordDialog("q"), "");
    WhenPromptShows([](TfrmPassword* prompt) {
        QTest::keyClicks(prompt->EdtPassword, "typed");
        prompt->btnCancel->click();
    });
    EXPECT_EQ(AskPasswordDialog("q"), "");
}
