#pragma once
// The header summary of one waiting message, and the rules that fill it from the lines of a
// "TOP n 0" response.

#include "platform/string_list.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace skywren {

// A string list of its own type, for message header lines.
class TExStringList : public TStringList {};

class TSummary {
public:
    std::string Subject;    // of the last line beginning "Subject:"
    std::string From;       // of the last line beginning "From:"
    std::string MessageId;  // of the last line beginning "Message-ID:"
    int32_t Bytes = 0;      // the size from the LIST reply
    TExStringList Header;   // every line of the TOP response, line ends removed

    // Empties the header and the three texts; Bytes stays until the next LIST.
    void ClearHeader();
    // Takes one response line (with its line end): the three fields by exact-case prefix and
    // fixed positions, then the line without its end into Header.
    void AddHeaderLine(const std::string& line);
};

// The most a "TOP n 0" response may hold, line ends included. A header is a few KiB; a server
// that sends more is broken or hostile, and must not make the client hold it all.
inline constexpr size_t kMaxSummaryHeaderBytes = 1024 * 1024;

// Reads the lines of a "TOP n 0" response that follow its status line into summary (emptied
// first), up to and including the line that is "." without its end. ReadLine gives the next
// line with its line end, or the empty text when the connection has ended: that raises
// ESockError (kind Closed), and a response of more than kMaxSummaryHeaderBytes raises
// ESockError (kind Protocol); neither reads any further.
void ReadSummaryResponse(TSummary& summary, const std::function<std::string()>& ReadLine);

// The line without its end: CR LF when the character before the last is CR, else the last one.
std::string WithoutLineEnd(const std::string& line);

}  // namespace skywren
