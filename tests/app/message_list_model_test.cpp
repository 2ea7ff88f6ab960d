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
