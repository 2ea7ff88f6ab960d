#pragma once
// The file names attachments are written under. A name comes from the message, so it is
// reduced to a plain file name before it is used: never a path, never a control character,
// never longer than a file name may be.

#include <string>
#include <string_view>

namespace skywren {

// The longest file name the file system takes, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The last component after any "/" or "\", without NUL and control characters (C0, DEL, and
// C1 where the name is UTF-8); an empty name, "." or ".." becomes "text.tmp". A name longer
// than 255 bytes is cut at a character boundary, keeping an extension of up to 32 bytes.
std::string CleanAttachmentName(std::string_view name);

// The i-th variant of a name: the stem before its last "." with "_" and i, then the dot and
// the extension ("a.b.txt" -> "a.b_2.txt"); a name without "." gets "_" and i at its end. The
// stem is shortened where the result would exceed 255 bytes.
std::string VariantName(const std::string& name, int i);

// Names the retrieval itself writes in the same folder ("tmpmsg.eml", "Temp<n>.mme"): an
// attachment never takes one of them, so that it cannot be overwritten by them, nor they by it.
bool IsReservedFileName(std::string_view name);

}  // namespace skywren
