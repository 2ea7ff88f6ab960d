#pragma once
// What the splitting of a message needs from a MIME header (RFC 2045, RFC 2183, RFC 2231): the
// Content-Type, Content-Disposition and Content-Transfer-Encoding fields of one header block,
// their parameters (quoted, continued, charset-encoded), the boundary, the file name and the
// transfer encoding of a part.

#include <optional>
#include <string>
#include <string_view>

namespace skywren {

// The three fields of one header block, each unfolded (RFC 5322 section 2.2.3: a line that
// starts with a blank continues the field before it). Field names are found without regard
// to case; a field given twice keeps its last value.
class TMimeFields {
public:
    void Clear();
    // One header line without its line end.
    void AddLine(std::string_view line);

    const std::string& ContentType() const { return contentType_; }
    const std::string& ContentDisposition() const { return disposition_; }
    const std::string& TransferEncoding() const { return encoding_; }

private:
    std::string contentType_;
    std::string disposition_;
    std::string encoding_;
    std::string* current_ = nullptr;  // the field the next continuation line belongs to
};

// A parameter's value as the field gives it: quotes and backslash escapes gone, RFC 2231
// continuations joined in order and %XX bytes decoded. Charset is the one named by an RFC 2231
// value ("utf-8''%E2%82%AC"), empty for a plain value.
struct TMimeParameter {
    std::string Value;
    std::string Charset;
};

// The parameter `name` (without regard to case) of a field value such as
// `multipart/mixed; boundary="b1"`. The RFC 2231 forms (`name*=`, `name*0=`, `name*0*=`) are
// preferred over a plain `name=` when both are there. A quoted value without its closing
// quote runs to the end of the field. nullopt when the field has no such parameter.
std::optional<TMimeParameter> MimeParameter(std::string_view fieldValue, std::string_view name);

// The first word of a field value in lower case, without blanks and comments: the media type
// ("multipart/mixed") or the transfer encoding ("base64").
std::string MimeToken(std::string_view fieldValue);

// The boundary of a multipart header: the Content-Type's boundary parameter; empty when
// there is none.
std::string MimeBoundary(const TMimeFields& fields);

// The file name a part header gives: Content-Disposition's filename, else Content-Type's
// name. An RFC 2231 value is converted from its charset to UTF-8, and RFC 2047 encoded words
// ("=?utf-8?B?...?=") are decoded; a plain value stays as its bytes. Not yet reduced to a
// plain file name (CleanAttachmentName does that). Empty when the header names no file.
std::string MimeFileName(const TMimeFields& fields);

// How a part's body is encoded. No Content-Transfer-Encoding means 7bit (RFC 2045 section 6.1).
enum class TPartEncoding {
    AsIs,  // 7bit, 8bit, binary, or one this program does not know: the bytes as they are
    Base64,
    QuotedPrintable,
    Uuencode,  // x-uuencode, x-uue, uuencode
};
TPartEncoding PartEncoding(const TMimeFields& fields);

}  // namespace skywren
