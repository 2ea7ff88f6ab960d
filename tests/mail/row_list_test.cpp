// Rows held packed: every field comes back as it went in, copies that share rows stay apart
// once one changes, and a packed row that runs past its end is never taken.

#include "mail/row_list.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skywren {
namespace {

TMessageRow FullRow(const std::string& account, int number, const std::string& id)
{
    TMessageRow row;
    row.Account = account;
    row.Number = number;
    row.From = " Ann <ann@x>";
    row.Subject = std::string(" nul\0inside\r\nand \xff", 19);
    row.Bytes = -7;
    row.DisplayFrom = "Ann <ann@x>";
    row.DisplaySubject = "Grüße";
    row.UniqueId = id;
    row.MessageId = "<" + id + "@x>";
    row.Warnings = {{"spf-fail", "The sender's server failed SPF."}, {"bidi-controls", ""}};
    row.Unsubscribe = {"https://x/u", true, "mailto:u@x", "List <l.x>"};
    return row;
}

bool Same(const TMessageRow& a, const TMessageRow& b)
{
    return a.Account == b.Account && a.Number == b.Number && a.From == b.From && a.Subject == b.Subject &&
           a.Bytes == b.Bytes && a.DisplayFrom == b.DisplayFrom && a.DisplaySubject == b.DisplaySubject &&
           a.UniqueId == b.UniqueId && a.MessageId == b.MessageId && a.Warnings == b.Warnings &&
           a.Unsubscribe == b.Unsubscribe;
}

TEST(RowList, EveryFieldComesBackInOrderAcrossAccountsAndBlocks)
{
    std::vector<TMessageRow> rows;
    for (int i = 1; i <= 3000; ++i)
        rows.push_back(FullRow(i % 3 ? "ann@x" : "bob@y", i, "uid-" + std::to_string(i)));
    rows[10].Subject = std::string(3 << 20, 's');  // larger than a block
    rows[11] = TMessageRow{};                      // nothing at all, not even an id
    TRowList list;
    for (const TMessageRow& row : rows)
        list.push_back(row);
    ASSERT_EQ(list.size(), rows.size());
    size_t i = 0;
    for (const TMessageRow& row : list)
        EXPECT_TRUE(Same(row, rows[i++])) << i;
    EXPECT_TRUE(Same(list.back(), rows.back()));
    const std::vector<TMessageRow> back = list;
    EXPECT_EQ(back.size(), rows.size());
    EXPECT_THROW(list[rows.size()], EListError);
}

TEST(RowList, CopiesAndAppendedListsStayApartOnceOneChanges)
{
    TRowList first = {FullRow("ann@x", 1, "a"), FullRow("ann@x", 2, "b")};
    TRowList copy = first;
    copy.push_back(FullRow("ann@x", 3, "c"));
    first.push_back(FullRow("ann@x", 9, "z"));
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(first[2].UniqueId, "z");
    EXPECT_EQ(copy[2].UniqueId, "c");
    EXPECT_EQ(copy[1].UniqueId, "b");

    TRowList joined = {FullRow("bob@y", 5, "y")};
    joined.Append(copy);
    joined.Append(joined);
    ASSERT_EQ(joined.size(), 8u);
    EXPECT_EQ(joined[0].Account, "bob@y");
    EXPECT_EQ(joined[1].Account, "ann@x");
    EXPECT_EQ(joined[3].UniqueId, "c");
    EXPECT_EQ(joined[7].UniqueId, "c");
    joined.push_back(FullRow("cy@z", 6, "w"));
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(joined[8].Account, "cy@z");

    joined.EraseIf([](const TMessageRow& row) { return row.Account == "ann@x"; });
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(joined[1].UniqueId, "y");
    EXPECT_EQ(copy[0].UniqueId, "a");
}

TEST(RowList, APackedRowThatRunsPastItsEndOrHasNoIdIsNotTaken)
{
    std::string packed;
    AppendPackedRow(packed, FullRow("", 0, "id"));
    ASSERT_EQ(packed.size(), PackedSizeOf(FullRow("", 0, "id")));
    EXPECT_EQ(PackedRowSize(packed + "more"), packed.size());
    EXPECT_EQ(PackedRowId(packed), "id");
    for (size_t cut = 0; cut < packed.size(); ++cut)
        EXPECT_EQ(PackedRowSize(std::string_view(packed).substr(0, cut)), 0u) << cut;
    std::string badClick = packed;
    badClick.back() = 2;
    EXPECT_EQ(PackedRowSize(badClick), 0u);
    std::string noId;
    AppendPackedRow(noId, FullRow("", 0, ""));
    EXPECT_EQ(PackedRowSize(noId), 0u);
    std::string manyWarnings = packed;
    const size_t warningsAt = 4 + 6 * 4 + 2 + 12 + 19 + 11 + 7 + 6;  // after the six texts
    manyWarnings.replace(warningsAt, 4, "\xff\xff\xff\x7f", 4);
    EXPECT_EQ(PackedRowSize(manyWarnings), 0u);
}

}  // namespace
}  // namespace skywren
