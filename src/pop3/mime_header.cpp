#include "pop3/mime_header.h"

#include "pop3/display_text.h"

#include <map>
#include <vector>

namespace skywren {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// %XX as its byte (RFC 2231 section 4); a "%" without two hex digits stays as it is.
std::string PercentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// One `attribute=value` of a field, the attribute in lower case, the value without its quotes.
struct RawParameter {
    std::string Attribute;
    std::string Value;
};

// The parameters after the field's first item (the media type or the disposition type). A
// ";" inside a quoted value does not end it; a parameter without "=" is skipped.
std::vector<RawParameter> Parameters(std::string_view field)
{
    std::vector<RawParameter> parameters;
    std::size_t i = 0;
    const std::size_t n = field.size();
    // The first item: up to the first ";" outside quotes.
    for (bool quoted = false; i < n && (quoted || field[i] != ';'); ++i) {
        if (field[i] == '"')
            quoted = !quoted;
        else if (quoted && field[i] == '\\' && i + 1 < n && (field[i + 1] == '"' || field[i + 1] == '\\'))
            ++i;
    }
    while (i < n) {
        ++i;  // the ";"
        const std::size_t start = i;
        while (i < n && field[i] != '=' && field[i] != ';')
            ++i;
        if (i >= n || field[i] == ';')
            continue;
        RawParameter parameter;
        parameter.Attribute = Lower(Trim(field.substr(start, i - start)));
        ++i;  // the "="
        while (i < n && IsBlank(field[i]))
            ++i;
        if (i < n && field[i] == '"') {
            // A quoted string (RFC 5322 section 3.2.4); without its closing quote it runs to
            // the end of the field. Only a quote or a backslash is taken as escaped: mailers
            // put Windows paths into names unescaped ("C:\\temp\\a.doc").
            for (++i; i < n && field[i] != '"'; ++i) {
                if (field[i] == '\\' && i + 1 < n && (field[i + 1] == '"' || field[i + 1] == '\\'))
                    ++i;
                parameter.Value += field[i];
            }
            while (i < n && field[i] != ';')
                ++i;
        } else {
            const std::size_t valueStart = i;
            while (i < n && field[i] != ';')
                ++i;
            parameter.Value = std::string(Trim(field.substr(valueStart, i - valueStart)));
        }
        if (!parameter.Attribute.empty())
            parameters.push_back(std::move(parameter));
    }
    return parameters;
}

// An RFC 2231 extended value: "charset'language'%XX..." (the first section of a continued
// one carries the charset; later sections are only percent-encoded).
TMimeParameter ExtendedValue(std::string_view value, bool withCharset)
{
    TMimeParameter result;
    if (withCharset) {
        const std::size_t first = value.find('\'');
        const std::size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
        if (second != std::string_view::npos) {
            result.Charset = Lower(Trim(value.substr(0, first)));
            value.remove_prefix(second + 1);
        }
    }
    result.Value = PercentDecoded(value);
    return result;
}

// The section number of "name*N" or "name*N*" (-1 when the attribute is not of that form).
int SectionNumber(std::string_view attribute, std::string_view name, bool& extended)
{
    if (attribute.size() <= name.size() + 1 || attribute.substr(0, name.size()) != name ||
        attribute[name.size()] != '*')
        return -1;
    std::string_view digits = attribute.substr(name.size() + 1);
    extended = !digits.empty() && digits.back() == '*';
    if (extended)
        digits.remove_suffix(1);
    if (digits.empty() || digits.size() > 4)
        return -1;
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

void TMimeFields::Clear()
{
    contentType_.clear();
    disposition_.clear();
    encoding_.clear();
    current_ = nullptr;
}

void TMimeFields::AddLine(std::string_view line)
{
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        if (current_ != nullptr)
            current_->append(line);
        return;
    }
    current_ = nullptr;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string name = Lower(Trim(line.substr(0, colon)));
    if (name == "content-type")
        current_ = &contentType_;
    else if (name == "content-disposition")
        current_ = &disposition_;
    else if (name == "content-transfer-encoding")
        current_ = &encoding_;
    if (current_ != nullptr)
        current_->assign(line.substr(colon + 1));
}

std::optional<TMimeParameter> MimeParameter(std::string_view fieldValue, std::string_view name)
{
    const std::string wanted = Lower(name);
    const std::string extendedName = wanted + "*";
    std::optional<TMimeParameter> plain;
    std::optional<TMimeParameter> extended;
    std::map<int, std::pair<std::string, bool>> sections;
    for (RawParameter& parameter : Parameters(fieldValue)) {
        bool sectionExtended = false;
        if (parameter.Attribute == wanted) {
            plain = TMimeParameter{std::move(parameter.Value), {}};
        } else if (parameter.Attribute == extendedName) {
            extended = ExtendedValue(parameter.Value, true);
        } else if (const int number = SectionNumber(parameter.Attribute, wanted, sectionExtended); number >= 0) {
            sections[number] = {std::move(parameter.Value), sectionExtended};
        }
    }
    if (extended)
        return extended;
    if (!sections.empty() && sections.begin()->first == 0) {
        // Continuations (RFC 2231 section 3) in the order of their numbers, up to the first gap.
        TMimeParameter joined;
        int expected = 0;
        for (const auto& [number, section] : sections) {
            if (number != expected++)
                break;
            const auto& [value, isExtended] = section;
            if (!isExtended) {
                joined.Value += value;
                continue;
            }
            TMimeParameter part = ExtendedValue(value, number == 0);
            if (number == 0)
                joined.Charset = part.Charset;
            joined.Value += part.Value;
        }
        return joined;
    }
    return plain;
}

std::string MimeToken(std::string_view fieldValue)
{
    std::size_t i = 0;
    while (i < fieldValue.size() && IsBlank(fieldValue[i]))
        ++i;
    std::size_t end = i;
    while (end < fieldValue.size() && !IsBlank(fieldValue[end]) && fieldValue[end] != ';' && fieldValue[end] != '(')
        ++end;
    return Lower(fieldValue.substr(i, end - i));
}

std::string MimeBoundary(const TMimeFields& fields)
{
    const std::optional<TMimeParameter> boundary = MimeParameter(fields.ContentType(), "boundary");
    return boundary ? boundary->Value : std::string();
}

std::string MimeFileName(const TMimeFields& fields)
{
    std::optional<TMimeParameter> name = MimeParameter(fields.ContentDisposition(), "filename");
    if (!name || name->Value.empty())
        name = MimeParameter(fields.ContentType(), "name");
    if (!name)
        return {};
    std::string text = name->Charset.empty() ? name->Value : CharsetToUtf8(name->Charset, name->Value);
    // Many mailers put RFC 2047 words into the quoted name although RFC 2047 section 5 does
    // not allow them there; every mail program reads them.
    if (text.find("=?") != std::string::npos)
        text = DecodeHeaderText(text);
    return text;
}

TPartEncoding PartEncoding(const TMimeFields& fields)
{
    const std::string token = MimeToken(fields.TransferEncoding());
    if (token == "base64")
        return TPartEncoding::Base64;
    if (token == "quoted-printable")
        return TPartEncoding::QuotedPrintable;
    if (token == "x-uuencode" || token == "x-uue" || token == "uuencode")
        return TPartEncoding::Uuencode;
    return TPartEncoding::AsIs;
}

}  // namespace skywren
