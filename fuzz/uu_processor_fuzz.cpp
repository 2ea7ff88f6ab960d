// Feeds arbitrary bytes to both decoding methods of TNMUUProcessor, from memory streams, and
// line by line to TUULineDecoder.
// The sanitizers catch any read or write out of bounds; the checks below catch output that
// could not have come from the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pop3/uu_processor.h"

using namespace skywren;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Run(UUMethods method, const std::string& input, std::int64_t start)
{
    TStringStream in(input);
    TMemoryStream out;
    in.SetPosition(start);
    TNMUUProcessor decoder;
    decoder.Method = method;
    decoder.InputStream = &in;
    decoder.OutputStream = &out;
    int begins = 0;
    int ends = 0;
    decoder.OnBeginDecode = [&](TNMUUProcessor*) { ++begins; };
    decoder.OnEndDecode = [&](TNMUUProcessor*) { ++ends; };
    decoder.Decode();
    Check(begins == 1 && ends == 1);
    const auto consumed = static_cast<std::size_t>(in.Position() - start);
    Check(in.Position() >= start && in.Position() <= in.Size());
    // base64 gives at most 3 bytes per 4 characters, uuencode at most 3 per 4 after the count.
    Check(static_cast<std::size_t>(out.Size()) <= consumed * 3 / 4 + 3);
}

// The input's lines handed to the line decoder one at a time decode as the same lines, each
// followed by CR LF, read from a stream.
void CompareLineByLine(UUMethods method, const std::string& input)
{
    std::string joined;
    TMemoryStream byLine;
    {
        TUULineDecoder decoder(method, byLine);
        std::size_t at = 0;
        while (at < input.size()) {
            std::size_t end = input.find('\n', at);
            if (end == std::string::npos)
                end = input.size();
            const std::string line = input.substr(at, end - at);
            decoder.Line(line);
            joined += line + "\r\n";
            at = end + 1;
        }
    }
    TStringStream in(joined);
    TMemoryStream byStream;
    TNMUUProcessor decoder;
    decoder.Method = method;
    decoder.InputStream = &in;
    decoder.OutputStream = &byStream;
    decoder.Decode();
    Check(byLine.DataString() == byStream.DataString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    Run(uuMime, input, 0);
    Run(uuCode, input, 0);
    CompareLineByLine(uuMime, input);
    CompareLineByLine(uuCode, input);
    // Decoding from a position inside the stream, as a caller that has read a header would.
    if (size > 1) {
        const auto start = static_cast<std::int64_t>(data[0] % size);
        Run(uuMime, input, start);
        Run(uuCode, input, start);
    }
    return 0;
}
