#include "pop3/summary.h"

#include "net/socket_errors.h"
#include "platform/translations.h"

namespace skywren {

namespace {

bool StartsWith(const std::string& line, std::string_view prefix)
{
    return line.compare(0, prefix.size(), prefix) == 0;
}

// Characters from index `from` up to, not including, the last two (the CR LF); empty when
// the line is too short to hold any.
std::string BetweenPrefixAndLineEnd(const std::string& line, size_t from)
{
    if (line.size() < from + 2)
        return {};
    return line.substr(from, line.size() - from - 2);
}

// Whether the line without its end (as WithoutLineEnd cuts it) is ".", without a copy.
bool IsEndLine(const std::string& line)
{
    const size_t end = line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1;
    return line.size() == end + 1 && line[0] == '.';
}

}  // namespace

std::string WithoutLineEnd(const std::string& line)
{
    if (line.size() >= 2 && line[line.size() - 2] == '\r')
        return line.substr(0, line.size() - 2);
    if (!line.empty())
        return line.substr(0, line.size() - 1);
    return line;
}

void TSummary::ClearHeader()
{
    Header.Clear();
    Subject.clear();
    From.clear();
    MessageId.clear();
}

void TSummary::AddHeaderLine(const std::string& line)
{
    if (StartsWith(line, "Subject:"))
        Subject = BetweenPrefixAndLineEnd(line, 8);
    if (StartsWith(line, "From:"))
        From = BetweenPrefixAndLineEnd(line, 5);
    if (StartsWith(line, "Message-ID:")) {
        // Assumes exactly one blank after the colon.
        const std::string bare = WithoutLineEnd(line);
        MessageId = bare.size() > 12 ? bare.substr(12, 256) : std::string();
    }
    Header.Add(WithoutLineEnd(line));
}

void ReadSummaryResponse(TSummary& summary, const std::function<std::string()>& ReadLine)
{
    summary.ClearHeader();
    size_t total = 0;
    for (;;) {
        const std::string line = ReadLine();
        // A connection that ends inside the response can never deliver the "." line.
        if (line.empty())
            throw ESockError(
                TrBoth("pop3", QT_TRANSLATE_NOOP("pop3", "Connection closed while reading the message header")),
                TSockErrorKind::Closed);
        total += line.size();
        if (total > kMaxSummaryHeaderBytes)
            throw ESockError(TrBoth("pop3", QT_TRANSLATE_NOOP("pop3", "Message header larger than 1 MiB")),
                             TSockErrorKind::Protocol);
        summary.AddHeaderLine(line);
        if (IsEndLine(line))
            return;
    }
}

}  // namespace skywren
