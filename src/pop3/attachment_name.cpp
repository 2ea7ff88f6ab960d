/*
 * Turns an attachment name from a message into a file name. It keeps the last path component,
 * removes control characters, and falls back to "text.tmp" for an empty or dot name. A name over
 * kMaxFileNameBytes is cut, keeping an extension of up to 32 bytes. VariantName puts "_i" before
 * the extension within the same limit. IsReservedFileName matches "tmpmsg.eml" and
 * "Temp<digits>.mme".
 */
#include "pop3/attachment_name.h"

#include "platform/text.h"

namespace skywren {

namespace {

constexpr std::size_t kKeptExtension = 32;

// Control characters out: C0 and DEL always, C1 (U+0080 to U+009F, encoded C2 80 to C2 9F)
// when the name is UTF-8. In other encodings bytes from 0x80 are letters and stay.
std::string WithoutControls(std::string_view name)
{
    const bool utf8 = IsValidUtf8(name);
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F)
            continue;
        // The C1 check runs only for valid UTF-8, where C2 is always followed by a continuation
        // byte.
        if (utf8 && c == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

std::string CleanAttachmentName(std::string_view name)
{
    // Both '/' and '\\' count as separators, so "dir\\sub/a.txt" keeps "a.txt". A name that ends
    // in a separator leaves nothing and becomes "text.tmp".
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    std::string clean = WithoutControls(name);
    if (clean.empty() || clean == "." || clean == "..")
        return "text.tmp";
    if (clean.size() <= kMaxFileNameBytes)
        return clean;

    const std::size_t dot = clean.rfind('.');
    // With dot > 0, a leading dot as in ".profile" is part of the stem rather than an extension.
    // Only the stem is cut, so "x…x.pdf" keeps ".pdf".
    if (dot != std::string::npos && dot > 0 && clean.size() - dot - 1 <= kKeptExtension) {
        const std::string tail = clean.substr(dot);
        return CutBytes(std::string_view(clean).substr(0, dot), kMaxFileNameBytes - tail.size()) + tail;
    }
    return CutBytes(clean, kMaxFileNameBytes);
}

std::string VariantName(const std::string& name, int i)
{
    const std::size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string tail = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::string suffix = std::string("_").append(std::to_string(i));
    // This leaves at least one byte for the stem. With suffix "_2", for example, the tail may take
    // at most kMaxFileNameBytes - 3 bytes.
    if (suffix.size() + tail.size() > kMaxFileNameBytes - 1)
        tail = CutBytes(tail, kMaxFileNameBytes - 1 - suffix.size());
    if (stem.size() + suffix.size() + tail.size() > kMaxFileNameBytes)
        stem = CutBytes(stem, kMaxFileNameBytes - suffix.size() - tail.size());
    return stem + suffix + tail;
}

bool IsReservedFileName(std::string_view name)
{
    if (name == "tmpmsg.eml")
        return true;
    // Nine bytes is "Temp", one digit and ".mme", so the digit run below is never empty.
    if (name.size() < 9 || name.substr(0, 4) != "Temp" || name.substr(name.size() - 4) != ".mme")
        return false;
    const std::string_view digits = name.substr(4, name.size() - 8);
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace skywren
