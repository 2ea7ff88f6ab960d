// The list's model over the check's rows: the five texts, the check box of each row, the
// rows it hands to Delete and Open, and the view on it.

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app_fixture.h"
#include "mail/list_texts.h"

#include <QIcon>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace skywren;
using skywren::test::AppTest;

namespace {

TMessageRow Row(const std::string& account, int number, const std::string& subject, int32_t bytes = 0)
{
    TMessageRow row;
    row.Account = account;
    row.Number = number;
    row.From = " raw <a@x>";
    row.Subject = " raw";
    row.DisplayFrom = "Ann <a@x>";
    row.DisplaySubject = subject;
    row.Bytes = bytes;
    row.UniqueId = "uid-" + std::to_string(number);
    return row;
}

QStringList Texts(const TMessageListModel& model, int row)
{
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column)
        texts << model.index(row, column).data().toString();
    return texts;
}

}  // namespace

TEST(MessageListModel, ShowsEachRowsTextsAndKeepsTheRowsThemselves)
{
    TMessageListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.Add(Row("ann@x", 1, "Grüße", 1048576));
    // Bytes that are not UTF-8 are shown as Latin-1; the row keeps them as they are.
    model.Add(Row("b\xE9@x", 12, "caf\xE9", 128));
    EXPECT_EQ(inserted.count(), 2);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(Texts(model, 0),
              (QStringList{"ann@x", "1", "Ann <a@x>", "Grüße", QString::fromStdString(SizeText(1048576)), ""}));
    EXPECT_EQ(Texts(model, 1),
              (QStringList{"bé@x", "12", "Ann <a@x>", "café", QString::fromStdString(SizeText(128)), ""}));
    EXPECT_EQ(model.Rows()[1].Account, "b\xE9@x");
    EXPECT_EQ(model.Rows()[1].Subject, " raw");
    EXPECT_EQ(model.Rows()[1].UniqueId, "uid-12");
    // Nothing outside the rows and columns, and no tree below a row.
    EXPECT_FALSE(model.index(2, 0).isValid());
    EXPECT_FALSE(model.index(0, 6).isValid());
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    QStringList captions;
    for (int column = 0; column < model.columnCount(); ++column)
        captions << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"Account", "No", "From", "Subject", "Size", ""}));
}

// A row whose header gives cause to doubt its sender has a mark in the narrow last column and
// its reasons as the tooltip of every column, taken as text even where the header holds markup;
// a row without warnings has neither.
TEST(MessageListModel, AWarnedRowHasAMarkAndItsReasonsAsTooltip)
{
    TMessageListModel model;
    TMessageRow warned = Row("ann@x", 1, "Verify");
    warned.Warnings = {{kWarnDmarcFail, "mx.example reports that DMARC failed"},
                       {kWarnDisplayNameAddress, "The sender's name shows the address <b>a@bank.example</b>"}};
    model.Add(warned);
    model.Add(Row("ann@x", 2, "Lunch"));

    const QModelIndex mark = model.index(0, TMessageListModel::colWarning);
    EXPECT_FALSE(mark.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(mark.data().toString(), "");
    EXPECT_EQ(mark.data(Qt::AccessibleTextRole).toString(), "dmarc-fail,display-name-address");
    for (int column = 0; column < model.columnCount(); ++column) {
        const QString tip = model.index(0, column).data(Qt::ToolTipRole).toString();
        EXPECT_EQ(tip, "<qt>&#8226; mx.example reports that DMARC failed<br>&#8226; The sender's name shows the "
                       "address &lt;b&gt;a@bank.example&lt;/b&gt;</qt>")
            << column;
        EXPECT_EQ(model.index(0, column).data(TMessageListModel::WarningNamesRole).toString(),
                  "dmarc-fail,display-name-address");
    }
    for (int column = 0; column < model.columnCount(); ++column) {
        EXPECT_FALSE(model.index(1, column).data(Qt::ToolTipRole).isValid()) << column;
        EXPECT_FALSE(model.index(1, column).data(Qt::DecorationRole).isValid()) << column;
    }
}

TEST(MessageListModel, EachRowHasItsOwnCheckBoxAndNothingIsEditable)
{
    TMessageListModel model;
    for (int n = 1; n <= 4; ++n)
        model.Add(Row("ann@x", n, "s"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(model.flags(model.index(0, 0)) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable), Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 3)) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable));
    EXPECT_FALSE(model.setData(model.index(0, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0, 0), "other", Qt::EditRole));

    EXPECT_TRUE(model.setData(model.index(3, 0), Qt::Checked, Qt::CheckStateRole));
    model.SetChecked(1, true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model.index(3, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    std::vector<int> numbers;
    for (const TMessageRow& row : model.CheckedRows())
        numbers.push_back(row.Number);
    EXPECT_EQ(numbers, (std::vector<int>{2, 4}));  // in list order

    model.SetChecked(3, false);
    EXPECT_FALSE(model.Checked(3));
    EXPECT_FALSE(model.Checked(99));
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.CheckedRows().empty());
    model.Add(Row("ann@x", 1, "s"));
    EXPECT_FALSE(model.Checked(0));  // a new row starts unchecked
}

// The list shows the model, and the space bar checks the current row as a click on its box does.
TEST_F(AppTest, TheListViewShowsTheModelAndTheSpaceBarChecksARow)
{
    TfrmMain main;
    main.ListModel->Add(Row("ann@x", 1, "one"));
    main.ListModel->Add(Row("ann@x", 2, "two"));
    ASSERT_EQ(main.ListView->model(), main.ListModel);
    main.ListView->setCurrentIndex(main.ListModel->index(1, 0));
    QTest::keyClick(main.ListView, Qt::Key_Space);
    EXPECT_TRUE(main.ListModel->Checked(1));
    EXPECT_FALSE(main.ListModel->Checked(0));
    EXPECT_EQ(main.Rows().size(), 2u);
    EXPECT_EQ(&main.Rows(), &main.ListModel->Rows());  // one list of rows, not a copy
}

namespace {

// The list's rows as "account number" in list order.
std::vector<std::string> Order(const TMessageListModel& model)
{
    std::vector<std::string> order;
    for (const TMessageRow& row : model.Rows())
        order.push_back(row.Account + " " + std::to_string(row.Number));
    return order;
}

struct SortCase {
    const char* name;
    int column;
    Qt::SortOrder order;
    std::vector<std::string> expected;
};

class MessageListSort : public testing::TestWithParam<SortCase> {};

}  // namespace

// Four rows as a check lists them (by account, then number); equal keys keep that order.
TEST_P(MessageListSort, SortsByTheColumnAndKeepsTheCheckOrderAmongEquals)
{
    TMessageListModel model;
    TMessageRow a1 = Row("ann@x", 1, "zebra", 900), a2 = Row("ann@x", 10, "Apple", 20971520),
                b1 = Row("Bob@x", 2, "apple", 900), b2 = Row("bob@y", 9, "Äpfel 2", 15);
    a1.DisplayFrom = "Zoë";
    a2.DisplayFrom = "adam";
    b1.DisplayFrom = "Émile";
    b2.DisplayFrom = "adam";
    for (const TMessageRow& row : {a1, a2, b1, b2})
        model.Add(row);
    model.SetChecked(1, true);  // the box goes with its row

    const SortCase& c = GetParam();
    model.sort(c.column, c.order);
    EXPECT_EQ(Order(model), c.expected);
    EXPECT_EQ(model.CheckedRows().size(), 1u);
    EXPECT_EQ(model.CheckedRows().front().Number, 10);
    EXPECT_EQ(model.SortColumn(), c.column);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, MessageListSort,
    testing::Values(
        // Letters in any case, accents beside their letters, numbers in a text by value.
        SortCase{"AccountUp", 0, Qt::AscendingOrder, {"ann@x 1", "ann@x 10", "Bob@x 2", "bob@y 9"}},
        SortCase{"AccountDown", 0, Qt::DescendingOrder, {"bob@y 9", "Bob@x 2", "ann@x 1", "ann@x 10"}},
        SortCase{"NumberUp", 1, Qt::AscendingOrder, {"ann@x 1", "Bob@x 2", "bob@y 9", "ann@x 10"}},
        SortCase{"FromUp", 2, Qt::AscendingOrder, {"ann@x 10", "bob@y 9", "Bob@x 2", "ann@x 1"}},
        SortCase{"SubjectUp", 3, Qt::AscendingOrder, {"bob@y 9", "ann@x 10", "Bob@x 2", "ann@x 1"}},
        SortCase{"SizeUp", 4, Qt::AscendingOrder, {"bob@y 9", "ann@x 1", "Bob@x 2", "ann@x 10"}},
        SortCase{"SizeDown", 4, Qt::DescendingOrder, {"ann@x 10", "ann@x 1", "Bob@x 2", "bob@y 9"}}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

// While sorted, rows the check adds go to their place; the selection stays on its row.
TEST(MessageListModel, RowsAddedWhileSortedGoToTheirPlaceAndTheSelectionFollows)
{
    TMessageListModel model;
    model.Add(Row("a@x", 1, "m", 500));
    model.Add(Row("a@x", 2, "m", 100));
    QPersistentModelIndex selected = model.index(0, 0);  // a@x 1, as a view's selection holds it
    model.sort(TMessageListModel::colSize, Qt::AscendingOrder);
    EXPECT_EQ(selected.row(), 1);
    model.Add(Row("b@x", 1, "m", 300));
    model.Add(Row("b@x", 2, "m", 50));
    model.Add(Row("b@x", 3, "m", 500));  // after the equal one already there
    EXPECT_EQ(Order(model), (std::vector<std::string>{"b@x 2", "a@x 2", "b@x 1", "a@x 1", "b@x 3"}));
    EXPECT_EQ(model.Rows()[static_cast<size_t>(selected.row())].Number, 1);
    EXPECT_EQ(model.Rows()[static_cast<size_t>(selected.row())].Account, "a@x");

    // Back to no order: rows come at the end again.
    model.sort(-1);
    model.Add(Row("c@x", 1, "m", 1));
    EXPECT_EQ(Order(model).back(), "c@x 1");
}
