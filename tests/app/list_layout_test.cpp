// The list's columns and sort order, and the window's size kept from one start to the next.

#include "app/list_layout.h"
#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app_fixture.h"
#include "platform/registry.h"

#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::AppTest;

namespace {

// Sender and subject are the same in every row; only account, number and size differ, so a sort
// shows in the sizes.
TMessageRow Row(const std::string& account, int number, int32_t bytes)
{
    TMessageRow row;
    row.Account = account;
    row.Number = number;
    row.DisplayFrom = "Ann <a@x>";
    row.DisplaySubject = "s";
    row.Bytes = bytes;
    return row;
}

// The sum of the header's sections; equal to the viewport width means the columns neither leave a
// gap nor run past the edge.
int SectionsWidth(const QTreeView& list)
{
    int sum = 0;
    for (int i = 0; i < list.header()->count(); ++i)
        sum += list.header()->sectionSize(i);
    return sum;
}

void ClickHeader(QTreeView& list, int column)
{
    QHeaderView* header = list.header();
    // The middle of the section in the header's viewport coordinates, which already take any
    // horizontal scroll into account.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// No members of its own: it runs on AppTest's setup under its own suite name.
class ListLayoutTest : public AppTest {};

}  // namespace

// Subject takes what the other columns leave, however wide the window is.
TEST_F(ListLayoutTest, TheColumnsFillTheWindowAndSubjectTakesTheRest)
{
    TfrmMain main;
    main.show();
    // Waits until the window is on screen and a little more, so the columns are laid out before
    // they are measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTest::qWait(10);
    EXPECT_EQ(SectionsWidth(*main.ListView), main.ListView->viewport()->width());
    const int subject = main.ListView->columnWidth(TMessageListModel::colSubject);
    // The window 300 pixels wider: all of it goes to Subject, none to the other columns.
    main.resize(main.width() + 300, main.height());
    QTest::qWait(10);
    EXPECT_EQ(SectionsWidth(*main.ListView), main.ListView->viewport()->width());
    EXPECT_EQ(main.ListView->columnWidth(TMessageListModel::colSubject), subject + 300);
    // A size of 20 MB is shown whole.
    EXPECT_GE(main.ListView->columnWidth(TMessageListModel::colSize),
              main.ListView->fontMetrics().horizontalAdvance("20,480.00 Kb"));
}

TEST_F(ListLayoutTest, AClickOnAHeaderSortsAndASecondOneTurnsTheOrder)
{
    TfrmMain main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Added in size order 300, 100, 200.
    main.ListModel->Add(Row("a@x", 1, 300));
    main.ListModel->Add(Row("a@x", 2, 100));
    main.ListModel->Add(Row("b@x", 1, 200));

    // The first click sorts by size from the smallest, so the model's own rows become 100, 200,
    // 300.
    ClickHeader(*main.ListView, TMessageListModel::colSize);
    EXPECT_EQ(main.ListView->header()->sortIndicatorSection(), TMessageListModel::colSize);
    EXPECT_EQ(main.ListModel->Rows()[0].Bytes, 100);
    EXPECT_EQ(main.ListModel->Rows()[2].Bytes, 300);
    // The second click turns the order; the top row, of 300 bytes, is number 1 of a@x, shown as
    // "1" in the number column.
    ClickHeader(*main.ListView, TMessageListModel::colSize);
    EXPECT_EQ(main.ListModel->Rows()[0].Bytes, 300);
    EXPECT_EQ(main.ListView->model()->index(0, TMessageListModel::colNumber).data().toString(), "1");
}

TEST_F(ListLayoutTest, TheSizeTheColumnsAndTheOrderAreThereAtTheNextStart)
{
    {
        TfrmMain main;
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        main.resize(820, 470);
        // Two clicks on Size below leave the list sorted from the largest.
        main.ListView->header()->resizeSection(TMessageListModel::colFrom, 181);
        ClickHeader(*main.ListView, TMessageListModel::colSize);
        ClickHeader(*main.ListView, TMessageListModel::colSize);
        QTest::qWait(10);
    }  // written as the window goes, before the delay is over
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(TListLayout::kKey, false));
    EXPECT_EQ(registry.ReadInteger("Width"), 820);
    // 1 is the descending order the two clicks left.
    EXPECT_EQ(registry.ReadInteger("SortOrder"), 1);

    // A new window reads the stored layout when it is built, without being shown.
    TfrmMain main;
    EXPECT_EQ(main.size(), QSize(820, 470));
    EXPECT_EQ(main.ListView->columnWidth(TMessageListModel::colFrom), 181);
    EXPECT_EQ(main.ListView->header()->sortIndicatorSection(), TMessageListModel::colSize);
    EXPECT_EQ(main.ListView->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Added smallest first; the stored descending order puts 300 on top.
    main.ListModel->Add(Row("a@x", 1, 100));
    main.ListModel->Add(Row("a@x", 2, 300));
    EXPECT_EQ(main.ListModel->Rows()[0].Bytes, 300);  // the check's rows come sorted
}

TEST_F(ListLayoutTest, AWindowTheUserDidNotChangeWritesNothing)
{
    {
        TfrmMain main;
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // Waits past the save delay, so a save due to the window's own start-up would have been
        // written by now.
        QTest::qWait(TListLayout::kSaveDelayMs + 100);
    }
    TRegistry registry;
    // Not even the key is made when nothing changed.
    EXPECT_FALSE(registry.KeyExists(TListLayout::kKey));
}

// A store with damaged values starts the window as designed, value by value.
TEST_F(ListLayoutTest, DamagedOrUnreasonableValuesAreLeftAtTheirDefaults)
{
    // The layout the window is designed with, which Read falls back to.
    TListLayoutValues defaults;
    defaults.Width = 559;
    defaults.Height = 283;
    defaults.Columns = {100, 30, 100, 0, 75, 24};
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, TRegistry::TValue>> values;
        TListLayoutValues expected;
    };
    // The expected results, each the defaults with one group of values changed.
    TListLayoutValues sized = defaults;
    sized.Width = 700;
    sized.Height = 400;
    TListLayoutValues columns = defaults;
    columns.Columns = {120, 40, 90, 0, 80, 24};
    TListLayoutValues sorted = defaults;
    sorted.SortColumn = 2;
    sorted.SortOrder = 1;
    // Width and height are taken together: a height of -5, a width given as text or a width of
    // 2000000 leaves both at their defaults. The columns must be six numbers: three or seven, a
    // non-number, a plain number, or a zero in the second place are refused, while the zero in the
    // fourth place, as in the defaults, is kept. Sort column and order also go together: column 6
    // or order 2 leaves both at their defaults.
    const std::vector<Case> cases = {
        {"sound", {{"Width", 700}, {"Height", 400}}, sized},
        {"width as text", {{"Width", std::string("700")}, {"Height", 400}}, defaults},
        {"negative height", {{"Width", 700}, {"Height", -5}}, defaults},
        {"huge width", {{"Width", 2000000}, {"Height", 400}}, defaults},
        {"columns", {{"Columns", std::string("120,40,90,0,80,24")}}, columns},
        {"too few columns", {{"Columns", std::string("120,40,90")}}, defaults},
        {"too many columns", {{"Columns", std::string("1,120,40,90,0,80,24")}}, defaults},
        {"a column not a number", {{"Columns", std::string("120,4x,90,0,80,24")}}, defaults},
        {"a column of no width", {{"Columns", std::string("120,0,90,0,80,24")}}, defaults},
        {"columns as a number", {{"Columns", 5}}, defaults},
        {"sorted", {{"SortColumn", 2}, {"SortOrder", 1}}, sorted},
        {"no such column", {{"SortColumn", 6}, {"SortOrder", 1}}, defaults},
        {"no such order", {{"SortColumn", 2}, {"SortOrder", 2}}, defaults},
    };
    for (const Case& c : cases) {
        // The key is deleted and made again for each case, so no value from an earlier case is
        // left over.
        TRegistry registry;
        registry.DeleteKey(TListLayout::kKey);
        registry.OpenKey(TListLayout::kKey, true);
        registry.WriteValues(c.values);
        // Read is given the defaults and returns them with whatever stored values it accepts.
        EXPECT_EQ(TListLayout::Read(defaults), c.expected) << c.name;
    }
}
