#pragma once
// The classic integer conversion used wherever the user types a number.

#include <cstdint>
#include <string>
#include <string_view>

namespace skywren {

// Optional leading blanks, an optional "+" or "-", then decimal digits, or hexadecimal
// digits introduced by "$", "x" or "0x" (x in either case). Nothing may follow.
// Hexadecimal takes the full 32 bits ("$FFFFFFFF" is -1); decimal must fit a signed 32-bit value.
bool TryStrToInt(std::string_view text, int32_t& value);

// As TryStrToInt; raises EConvertError "'<text>' is not a valid integer value" on failure.
int32_t StrToInt(std::string_view text);

}  // namespace skywren
