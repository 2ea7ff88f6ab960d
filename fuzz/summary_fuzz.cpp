// Feeds arbitrary bytes, as the lines of a "TOP n 0" response, to the header summary rules and
// the reading loop that applies them. The first byte repeats the rest up to 16 times; with
// 0xFF the lines go on after it (64 KiB filler lines) as an endless header would, so that the
// size limit is reached too. The sanitizers catch reads and writes out of bounds; the checks
// below catch results the rules cannot give.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/socket_errors.h"
#include "pop3/summary.h"

using namespace skywren;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool HasLineFeed(const std::string& text)
{
    return text.find('\n') != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool endless = data[0] == 0xFF;
    std::string response = body;
    for (int i = 0; !endless && i < data[0] % 16; ++i)
        response += body;
    const std::string filler = "X-Fill: " + std::string(64 * 1024 - 10, 'f') + "\r\n";

    // Lines as the transport hands them out: each up to and including its line feed; the end
    // of the bytes before a line feed is the end of the connection (or, endless, more filler).
    size_t position = 0;
    size_t handedOut = 0;
    auto readLine = [&]() -> std::string {
        const size_t feed = response.find('\n', position);
        if (feed == std::string::npos) {
            if (!endless || handedOut > 2 * kMaxSummaryHeaderBytes)
                return {};
            handedOut += filler.size();
            return filler;
        }
        std::string line = response.substr(position, feed + 1 - position);
        position = feed + 1;
        handedOut += line.size();
        return line;
    };

    TSummary summary;
    summary.Subject = "old";
    summary.Bytes = 7;
    try {
        ReadSummaryResponse(summary, readLine);
        Check(handedOut <= kMaxSummaryHeaderBytes);
        Check(summary.Header.Count() >= 1 && summary.Header[summary.Header.Count() - 1] == ".");
    } catch (const ESockError& error) {
        Check(error.Kind() == TSockErrorKind::Closed || error.Kind() == TSockErrorKind::Protocol);
        if (error.Kind() == TSockErrorKind::Closed)
            Check(!endless && response.find('\n', position) == std::string::npos);
        else
            Check(handedOut > kMaxSummaryHeaderBytes);
    }
    Check(summary.Bytes == 7);
    Check(!HasLineFeed(summary.Subject) && !HasLineFeed(summary.From) && !HasLineFeed(summary.MessageId));
    Check(summary.MessageId.size() <= 256);
    size_t kept = 0;
    for (int i = 0; i < summary.Header.Count(); ++i) {
        Check(!HasLineFeed(summary.Header[i]));
        kept += summary.Header[i].size();
    }
    // Nothing beyond the limit is kept.
    Check(kept <= kMaxSummaryHeaderBytes);
    return 0;
}
