/*
 * Tests the summary window on its own: its starting layout, the size limits and how the controls
 * follow a resize, how AddLine and ReplaceLastLine build the log, the cap on its lines, where the
 * view scrolls, and the ways it hides. Stop is traced through the window's two callbacks: OnStop
 * runs while the window is still shown, then the window hides, then OnStopped runs. An exception
 * thrown from OnStop is reported through the recorded messages and stops the rest of that
 * sequence.
 */
#include "app/summary_window.h"
#include "platform/exception.h"
#include "support/recording_messages.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace skywren;

TEST(SummaryWindow, StartsHiddenWithItsControls)
{
    TfrmSummary summary;
    EXPECT_FALSE(summary.isVisible());
    EXPECT_EQ(summary.windowTitle(), "Summary Window");
    EXPECT_EQ(summary.size(), QSize(298, 245));
    EXPECT_EQ(summary.btnCancel->text(), "&Stop");
    EXPECT_EQ(summary.btnHide->text(), "&Hide");
    EXPECT_EQ(summary.btnCancel->geometry(), QRect(128, 184, 75, 25));
    EXPECT_EQ(summary.btnHide->geometry(), QRect(208, 184, 75, 25));
    EXPECT_EQ(summary.Memo->geometry(), QRect(8, 8, 273, 169));
    EXPECT_TRUE(summary.Memo->isReadOnly());
    EXPECT_EQ(summary.Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(summary.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(SummaryWindow, SizeStaysBetweenItsLimitsAndControlsFollow)
{
    TfrmSummary summary;
    summary.show();
    // Too large a size is cut to 500x400; too small a one grows back to 298x245, so the starting
    // size is also the smallest allowed.
    summary.resize(600, 500);
    EXPECT_EQ(summary.size(), QSize(500, 400));
    summary.resize(200, 100);
    EXPECT_EQ(summary.size(), QSize(298, 245));
    // At a size between the limits the buttons move right and down, while the Memo keeps its
    // top-left corner at 8,8 and grows.
    summary.resize(400, 300);
    EXPECT_EQ(summary.btnHide->pos(), QPoint(310, 240));
    EXPECT_EQ(summary.btnCancel->pos(), QPoint(220, 240));
    EXPECT_EQ(summary.Memo->size(), QSize(375, 210));
    EXPECT_EQ(summary.Memo->pos(), QPoint(8, 8));
}

TEST(SummaryWindow, LinesAccumulateWhetherShownOrHidden)
{
    TfrmSummary summary;
    summary.AddLine("one");
    // An empty text still adds a line, which shows as the blank middle line in "one\n\nthree".
    summary.AddLine("");
    summary.show();
    summary.btnHide->click();
    EXPECT_FALSE(summary.isVisible());
    summary.AddLine("three");
    EXPECT_FALSE(summary.isVisible());
    EXPECT_EQ(summary.Memo->toPlainText(), "one\n\nthree");
}

TEST(SummaryWindow, AProgressLineTakesThePlaceOfTheLastLine)
{
    TfrmSummary summary;
    // With nothing in the log there is no last line to replace, so the text is simply added.
    summary.ReplaceLastLine("first");  // an empty log gains the line
    EXPECT_EQ(summary.Memo->toPlainText(), "first");
    summary.AddLine("Receiving message ...");
    for (const char* text : {"Receiving message ... 1%", "Receiving message ... 57%", "Receiving message ... 100%"})
        summary.ReplaceLastLine(text);
    EXPECT_EQ(summary.Memo->toPlainText(), "first\nReceiving message ... 100%");
    // After AddLine("") the empty line is the last one, so the 3% line takes its place and the
    // 100% line stays.
    summary.AddLine("");
    summary.ReplaceLastLine("Receiving message ... 3%");
    summary.AddLine("next");
    EXPECT_EQ(summary.Memo->toPlainText(), "first\nReceiving message ... 100%\nReceiving message ... 3%\nnext");
}

// A program that checks every few minutes for months: the log keeps its newest lines only,
// also when one text brings several lines at once.
// A long server reply must not leave the log scrolled to the right: the newest lines are seen
// from their start, at the bottom.
TEST(SummaryWindow, TheNewestLinesAreSeenFromTheirStart)
{
    // Runs once with the window shown while the lines arrive and once with it hidden until they
    // have all arrived, so both paths must end at the bottom and scrolled fully left.
    for (const bool shownFirst : {true, false}) {
        TfrmSummary summary;
        if (shownFirst)
            summary.show();
        // Thirty lines of over 300 characters make both scroll bars appear; the short last line
        // must still be seen from column 0.
        for (int i = 0; i < 30; ++i)
            summary.AddLine("Reason: -ERR " + std::string(300, 'x'));
        summary.AddLine("short");
        summary.show();
        QApplication::processEvents();
        EXPECT_EQ(summary.Memo->horizontalScrollBar()->value(), 0) << shownFirst;
        EXPECT_GT(summary.Memo->horizontalScrollBar()->maximum(), 0) << shownFirst;
        EXPECT_EQ(summary.Memo->verticalScrollBar()->value(), summary.Memo->verticalScrollBar()->maximum())
            << shownFirst;

        // Scrolled up to read: new lines do not pull the view away.
        summary.Memo->verticalScrollBar()->setValue(3);
        summary.AddLine("newer");
        QApplication::processEvents();
        EXPECT_EQ(summary.Memo->verticalScrollBar()->value(), 3) << shownFirst;
    }
}

TEST(SummaryWindow, TheLogKeepsItsNewestFiveThousandLines)
{
    TfrmSummary summary;
    for (int i = 1; i <= kMaxSummaryLines + 3; ++i)
        summary.AddLine("line " + std::to_string(i));
    QStringList lines = summary.Memo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), kMaxSummaryLines);
    EXPECT_EQ(lines.front(), "line 4");
    EXPECT_EQ(lines.back(), QString("line %1").arg(kMaxSummaryLines + 3));

    summary.AddLine("two\nlines");
    summary.AddLine("");
    lines = summary.Memo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), kMaxSummaryLines);
    EXPECT_EQ(lines.front(), "line 7");
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{"two", "lines", ""}));
}

TEST(SummaryWindow, EscapeAndTheCloseBoxHide)
{
    TfrmSummary summary;
    summary.show();
    QTest::keyClick(&summary, Qt::Key_Escape);
    EXPECT_FALSE(summary.isVisible());
    summary.show();
    // close() hides the window in the same way as Escape.
    summary.close();
    EXPECT_FALSE(summary.isVisible());
}

TEST(SummaryWindow, StopRunsTheOwnersStopThenHidesAndEnables)
{
    TfrmSummary summary;
    std::vector<std::string> calls;
    // Each callback records whether the window is visible at the moment it runs, which shows the
    // order: stop first while shown, enable only after hiding.
    summary.OnStop = [&] { calls.push_back(summary.isVisible() ? "stop while shown" : "stop while hidden"); };
    summary.OnStopped = [&] { calls.push_back(summary.isVisible() ? "enable while shown" : "enable after hiding"); };
    summary.show();
    summary.btnCancel->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"stop while shown", "enable after hiding"}));
}

TEST(SummaryWindow, AnErrorFromStopIsReportedAndTheWindowStays)
{
    test::RecordingMessages messages;
    TfrmSummary summary;
    bool enabled = false;
    summary.OnStop = [] { throw Exception("Socket write aborted"); };
    summary.OnStopped = [&] { enabled = true; };
    summary.show();
    // OnStop throws here, so the text of the exception is the only message shown, the window stays
    // up and OnStopped is never called.
    QTest::mouseClick(summary.btnCancel, Qt::LeftButton);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Socket write aborted"});
    EXPECT_TRUE(summary.isVisible());
    EXPECT_FALSE(enabled);
}
