#pragma once
// TNMUUProcessor turns the text of an encoded attachment into its bytes: base64 (RFC 2045)
// or uuencode, read line by line from one stream and written to another.

#include <functional>

#include "pop3/streams.h"

namespace skywren {

enum UUMethods { uuMime = 0, uuCode = 1 };

class TNMUUProcessor {
public:
    using TNotifyEvent = std::function<void(TNMUUProcessor* Sender)>;

    TNMUUProcessor() = default;
    TNMUUProcessor(const TNMUUProcessor&) = delete;
    TNMUUProcessor& operator=(const TNMUUProcessor&) = delete;

    UUMethods Method = uuMime;
    TNotifyEvent OnBeginDecode;
    TNotifyEvent OnEndDecode;
    // Not owned: the caller creates both streams, sets them, calls Decode and frees them.
    // The input is read from its current position to its end; the output is written at its
    // current position.
    TStream* InputStream = nullptr;
    TStream* OutputStream = nullptr;

    // Raises OnBeginDecode, decodes InputStream into OutputStream by Method, raises
    // OnEndDecode. Malformed input decodes what it can and never stops with an error of its
    // own; errors of the streams pass through (and OnEndDecode is then not raised).
    // Both streams must be set (an Exception otherwise, before any event).
    void Decode();

private:
    void DecodeMime();
    void DecodeUU();
};

}  // namespace skywren
