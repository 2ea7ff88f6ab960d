// The read-ahead buffer on its own: lines cut from pieces, the line limit, making room.

#include "net/read_ahead.h"

#include <gtest/gtest.h>
#include <string>

using namespace skywren;

namespace {

// Copies bytes into the free room, as a read from the stream would; returns how many fitted.
size_t Put(TReadAhead& buffer, const std::string& bytes)
{
    const std::span<char> room = buffer.Room();
    const size_t count = std::min(room.size(), bytes.size());
    std::copy_n(bytes.data(), count, room.data());
    buffer.Commit(count);
    return count;
}

}  // namespace

TEST(ReadAhead, LinesArriveInPiecesAndLeaveInOrder)
{
    TReadAhead buffer;
    const struct {
        const char* piece;
        const char* lines;  // the lines complete after the piece, separated by '|'
    } steps[] = {
        {"+OK hel", ""},      {"lo\r", ""}, {"\nsecond\nthi", "+OK hello\r\n|second\n"}, {"rd\r\n\n", "third\r\n|\n"},
        {"no line feed", ""},
    };
    for (const auto& step : steps) {
        Put(buffer, step.piece);
        std::string got;
        while (const size_t length = buffer.FindLine(TReadAhead::kCapacity)) {
            if (!got.empty())
                got += '|';
            got += buffer.Take(length);
        }
        EXPECT_EQ(got, step.lines) << step.piece;
    }
    EXPECT_EQ(buffer.Size(), 12u);
    EXPECT_EQ(buffer.Searched(), 12u);  // searched once, remembered until bytes leave
    EXPECT_EQ(buffer.Take(buffer.Size()), "no line feed");
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(buffer.Searched(), 0u);
}

TEST(ReadAhead, ALineFeedBeyondTheLimitIsNotFound)
{
    TReadAhead buffer;
    Put(buffer, "abcdef\nrest");
    EXPECT_EQ(buffer.FindLine(6), 0u);  // the feed is the seventh byte
    EXPECT_EQ(buffer.Searched(), 6u);
    EXPECT_EQ(buffer.FindLine(7), 7u);
    EXPECT_EQ(buffer.Discard(3), 3u);  // dropping bytes forgets the search
    EXPECT_EQ(buffer.Searched(), 0u);
    EXPECT_EQ(buffer.FindLine(100), 4u);
    EXPECT_EQ(buffer.Take(4), "def\n");
    EXPECT_EQ(buffer.Discard(100), 4u);  // only what is there
    EXPECT_TRUE(buffer.Empty());
}

TEST(ReadAhead, RoomMovesUnreadBytesToTheStartOnlyWhenShort)
{
    TReadAhead buffer(16, 8);
    EXPECT_EQ(buffer.Room().size(), 16u);
    EXPECT_EQ(Put(buffer, "0123456789ab"), 12u);
    EXPECT_EQ(buffer.Take(2), "01");
    EXPECT_EQ(buffer.FindLine(100), 0u);  // searched 10 bytes
    // 4 bytes of room left, fewer than 8: the 10 unread bytes move to the start.
    const std::span<char> room = buffer.Room();
    EXPECT_EQ(room.size(), 6u);
    EXPECT_EQ(Put(buffer, "cd\nXYZW"), 6u);
    EXPECT_TRUE(buffer.Full());
    EXPECT_TRUE(buffer.Room().empty());
    EXPECT_EQ(buffer.FindLine(100), 13u);  // the search goes on after the move
    EXPECT_EQ(buffer.Take(13), "23456789abcd\n");
    EXPECT_EQ(buffer.Take(buffer.Size()), "XYZ");

    // Plenty of room left: nothing moves, the room is what follows the unread bytes.
    TReadAhead roomy(16, 4);
    Put(roomy, "ab\ncd");
    roomy.Take(3);
    EXPECT_EQ(roomy.Room().size(), 11u);
    roomy.Clear();
    EXPECT_EQ(roomy.Room().size(), 16u);
}
