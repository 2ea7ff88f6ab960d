/*
 * Checks the socket-error layer: how errno values turn into the numbered socket error codes, how
 * TPowersock::ErrorText renders a code as text, and how NthField cuts a reply line into fields.
 * The message table is pinned at 50 entries. A code with no entry, whether inside the numbered
 * range, zero or far outside it, renders as "Unknown Error No. N".
 */
#include "net/powersock.h"
#include "net/socket_errors.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace skywren;

// EWOULDBLOCK and EINPROGRESS both map to 10035, so a pending connect reads the same as a blocked
// call, and errno 0 stays 0 so that no error stays none.
TEST(SocketErrors, ErrnoValuesMapToTheSocketErrorNumbers)
{
    const struct {
        int error;
        int code;
    } cases[] = {
        {ECONNREFUSED, 10061}, {ECONNRESET, 10054},   {EWOULDBLOCK, 10035},  {EINPROGRESS, 10035}, {ENOTCONN, 10057},
        {ETIMEDOUT, 10060},    {EHOSTUNREACH, 10065}, {ENETUNREACH, 10051},  {EADDRINUSE, 10048},  {EMFILE, 10024},
        {EALREADY, 10037},     {EISCONN, 10056},      {ECONNABORTED, 10053}, {EBADF, 10009},       {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SocketErrorFromErrno(c.error), c.code) << "errno " << c.error;
    // No counterpart: a number that is never mistaken for a harmless one and has no message.
    EXPECT_GT(SocketErrorFromErrno(EIO), 10000);
    // Because the fallback code has no message, ErrorText would give the "Unknown Error No." form
    // for it.
    EXPECT_EQ(SocketErrorMessage(SocketErrorFromErrno(EIO)), "");
}

TEST(SocketErrors, ErrorTextGivesCodeColonMessageOrUnknown)
{
    // Pinning the table size makes any added or dropped message show up here, not only in the
    // cases below.
    EXPECT_EQ(SocketErrorTableSize(), 50);
    TPowersock sock;
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {10004, "10004:Interrupted system call"},
        {10035, "10035:Operation would block"},
        {10047, "10047:Address family not supported by protocol family"},
        {10054, "10054:Connection reset by peer"},
        {10061, "10061:Connection refused"},
        {10065, "10065:No route to Host"},
        {10093, "10093:Successful WSAStartup not yet performed"},
        {11001, "11001:Host not found"},
        {11003, "11003:Non-Recoverable error: FORMERR, REFUSED, NOTIMP"},
        {11004, "11004:Valid name, no data record of requested type"},
        {10072, "Unknown Error No. 10072"},
        {0, "Unknown Error No. 0"},
        {20005, "Unknown Error No. 20005"},
    };
    // A known code comes out as code, colon and message with no space between them; 10072 falls
    // between known codes and still gets the unknown form.
    for (const auto& c : cases)
        EXPECT_EQ(sock.ErrorText(c.code), c.text);
}

// NthField counts fields from 1 and cuts at every delimiter, so "a  b" has an empty field 2 and
// "b" as field 3. A leading delimiter makes field 1 empty and a trailing one makes the last field
// empty. An n of 0, an n below 0 or an n past the last field all give "". The last field keeps
// whatever trails it, as "320\r\n" shows.
TEST(NthField, CutsAtEveryDelimiter)
{
    const struct {
        const char* text;
        char delimiter;
        int n;
        const char* field;
    } cases[] = {
        {"+OK 2 320", ' ', 1, "+OK"}, {"+OK 2 320", ' ', 2, "2"}, {"+OK 2 320\r\n", ' ', 3, "320\r\n"},
        {"+OK 2 320", ' ', 4, ""},    {"a  b", ' ', 2, ""},       {"a  b", ' ', 3, "b"},
        {"abc", ' ', 1, "abc"},       {"", ' ', 1, ""},           {"a b", ' ', 0, ""},
        {"a b", ' ', -1, ""},         {" a", ' ', 1, ""},         {"x,y,", ',', 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NthField(c.text, c.delimiter, c.n), c.field) << c.text << " #" << c.n;
}
