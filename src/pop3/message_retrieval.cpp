// TNMPOP3::RetrieveMessage: one whole message with RETR (RFC 1939), kept as received, and
// split into its text and attachment files.
//
// The response is read line by line. The main header goes to HeaderLines, everything after it
// to RawLines, each line without its line end and dot-unstuffed (RFC 1939, section 3), so the
// two lists together are the message as the server stores it. A multipart message (RFC 2046)
// is then split at its boundary lines: the first part's lines go to BodyText, every later part
// into a temporary file "Temp<n>.mme" in AttachFilePath, which is decoded (base64, uuencode)
// into, or renamed to, the attachment's file. Only the main header's boundary splits; a nested
// multipart stays whole inside its part.

#include "platform/private_folder.h"
#include "pop3/attachment_name.h"
#include "pop3/busy_scope.h"
#include "pop3/pop3_client.h"
#include "pop3/streams.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace skywren {

namespace {

// Shared by every component of the process: the next line of RawLines to examine, and the
// number of the last temporary part file.
int LineCursor = 0;
int TempFileCounterValue = 0;

constexpr std::size_t kMaxHeaderValue = 256;

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The line from index `from` on, at most 256 characters; empty when the line is shorter.
std::string ValueFrom(const std::string& line, std::size_t from)
{
    return from < line.size() ? line.substr(from, kMaxHeaderValue) : std::string();
}

// A delimiter line of the multipart body (RFC 2046 section 5.1.1): "--" and the boundary at
// the start of the line (blanks before it are tolerated), followed by "--" on the closing line.
// A line that holds the boundary elsewhere is the part's data: with a short boundary ("XX",
// "b1") many lines of a base64 attachment do, and taking them for delimiters cut the
// attachment short.
bool IsDelimiter(std::string_view line, std::string_view boundary)
{
    if (boundary.empty())
        return false;
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return false;
    line.remove_prefix(start);
    return line.size() >= boundary.size() + 2 && line.substr(0, 2) == "--" &&
           line.substr(2, boundary.size()) == boundary;
}

// The boundary parameter's value from a header line holding "BOUNDARY=" (any case), without
// quotes and blanks: a quoted value up to its closing quote, a bare one up to ";" or a blank.
std::string BoundaryValue(const std::string& line, std::size_t at)
{
    std::string_view rest = std::string_view(line).substr(at);
    rest = rest.substr(0, kMaxHeaderValue);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    std::size_t end;
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        end = rest.find('"');
    } else {
        end = rest.find_first_of("; \t");
    }
    if (end != std::string_view::npos)
        rest = rest.substr(0, end);
    while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= ' ')
        rest.remove_suffix(1);
    return std::string(rest);
}

// The text between the line's first and second double quote (to the end when there is no
// second one); empty without a double quote.
std::string QuotedName(const std::string& line)
{
    const std::size_t open = line.find('"');
    if (open == std::string::npos)
        return {};
    const std::size_t close = line.find('"', open + 1);
    return line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;  // a link counts, even one that leads nowhere
}

}  // namespace

std::string TNMPOP3::FileFolder() const
{
    // Without a folder of its own the component never writes into the working folder.
    return attachFilePath_.empty() ? PrivateTempFolder() + "/" : attachFilePath_;
}

int TNMPOP3::TempFileCounter()
{
    return TempFileCounterValue;
}

void TNMPOP3::RetrieveMessage(int MsgNum)
{
    if (busy_)
        return;
    TBusyScope busy(busy_);
    CheckConnection();
    if (OnRetrieveStart)
        OnRetrieveStart(this);
    try {
        ReceiveMessage(MsgNum);
    } catch (...) {
        try {
            if (OnRetrieveEnd)
                OnRetrieveEnd(this);
        } catch (...) {
            // The retrieval's own error is the one to report.
        }
        throw;
    }
    if (OnRetrieveEnd)
        OnRetrieveEnd(this);
}

void TNMPOP3::ReceiveMessage(int MsgNum)
{
    TMailMessage& message = *mailMessage_;
    transferEncoding_.clear();
    message.Boundary.clear();
    attachmentName_.clear();
    extractMode_ = TExtractMode::MainHeader;

    const std::string number = std::to_string(MsgNum);
    CheckAccepted(Command("RETR " + number));
    TakeMessage();

    if (DeleteOnRead) {
        const std::string reply = Command("DELE " + number);
        if (IsRefusal(reply))
            throw EPop3Error::Refusal(reply);
    }
    StatusMessage(1, "Message Retrieved");
}

void TNMPOP3::TakeMessage()
{
    TMailMessage& message = *mailMessage_;
    // As before the RETR: a response taken on its own starts from the same state.
    transferEncoding_.clear();
    message.Boundary.clear();
    attachmentName_.clear();
    extractMode_ = TExtractMode::MainHeader;
    LineCursor = 0;
    message.HeaderLines.Clear();
    message.BodyText.Clear();
    message.RawLines.Clear();
    message.Attachments.Clear();
    message.Subject.clear();
    message.ContentType.clear();
    message.From.clear();
    message.MessageId.clear();
    bytesRecvd_ = 0;
    messageBytes_ = 0;

    try {
        ReadWholeMessage();
    } catch (...) {
        // A message cut short is no message: nothing of it stays. The connection stops in the
        // middle of the response and cannot carry another command, so it is closed (no QUIT).
        message.HeaderLines.Clear();
        message.RawLines.Clear();
        if (Connected())
            TPowersock::Disconnect();
        throw;
    }

    if (Lower(message.ContentType).find("multipart") != std::string::npos) {
        SplitMultipart();
    } else if (!Parse) {
        message.BodyText = message.RawLines;
    } else if (Upper(transferEncoding_).find("BASE64") != std::string::npos) {
        extractMode_ = TExtractMode::FilePart;
        ExtractPart(message);
        LoadBodyFromFile(FileFolder() + message.Attachments[0]);
    } else {
        ExtractPart(message);
    }
}

void TNMPOP3::ReadWholeMessage()
{
    TMailMessage& message = *mailMessage_;
    // The main header, up to its empty line. A message of header lines only ends with the "."
    // line instead.
    std::string line;
    while (ReadMessageLine(line)) {
        message.HeaderLines.Add(line);
        if (line.empty()) {
            extractMode_ = TExtractMode::TextPart;
            while (ReadMessageLine(line))
                message.RawLines.Add(line);
            return;
        }
        TestHeaderLine(line, message);
    }
}

bool TNMPOP3::ReadMessageLine(std::string& line)
{
    line = ReadResponseLine();
    // The empty text means the connection has ended: before the "." line, or in the middle of
    // a line (a "." without its CR LF among them).
    if (line.empty())
        throw ESockError("The connection ended before the whole message arrived", TSockErrorKind::Closed);
    messageBytes_ += static_cast<std::int64_t>(line.size());
    if (messageBytes_ > MaxMessageBytes)
        throw Exception("The message is larger than " + std::to_string(MaxMessageBytes / (1024 * 1024)) + " MiB");
    // The line end: CR LF, or a lone LF from a server that sends those.
    line.resize(line.size() >= 2 && line[line.size() - 2] == '\r' ? line.size() - 2 : line.size() - 1);
    if (line == ".")
        return false;
    // A line that begins with a dot has been sent with a second one before it.
    if (line.size() >= 2 && line[0] == '.' && line[1] == '.')
        line.erase(0, 1);
    return true;
}

void TNMPOP3::TestHeaderLine(const std::string& line, TMailMessage& holder)
{
    TMailMessage& message = *mailMessage_;
    const std::string upper = Upper(line);
    const std::string field = NthField(upper, ' ', 1);
    if (field == "SUBJECT:")
        message.Subject = ValueFrom(line, 8);
    if (field == "FROM:")
        message.From = ValueFrom(line, 6);
    if (field == "CONTENT-TYPE:")
        message.ContentType = ValueFrom(line, 14);
    if (field == "MESSAGE-ID:")
        message.MessageId = ValueFrom(line, 12);
    if (const std::size_t at = upper.find("BOUNDARY="); at != std::string::npos)
        holder.Boundary = BoundaryValue(line, at + 9);
    if (upper.find("CONTENT-TRANSFER-ENCODING") != std::string::npos)
        transferEncoding_ = ValueFrom(line, 27);
    if (upper.find("NAME") != std::string::npos)  // FILENAME as well
        attachmentName_ = QuotedName(line);
}

void TNMPOP3::ReadPartHeader(TMailMessage& holder)
{
    const TLineList& raw = mailMessage_->RawLines;
    while (LineCursor < raw.Count()) {
        const std::string line(raw[LineCursor++]);
        if (line.empty())
            return;
        TestHeaderLine(line, holder);
    }
}

void TNMPOP3::SplitMultipart()
{
    TMailMessage& message = *mailMessage_;
    // Part headers name their boundaries here: a nested multipart is not split.
    TMailMessage scratch;
    // The preamble, up to and including the first boundary line; a message without one
    // fails with the list's index error.
    while (!IsDelimiter(message.RawLines.Strings(LineCursor++), message.Boundary)) {
    }
    bool closed = false;
    do {
        ReadPartHeader(scratch);
        closed = ExtractPart(message);
    } while (LineCursor < message.RawLines.Count() && !closed);
}

bool TNMPOP3::ExtractPart(const TMailMessage& holder)
{
    TMailMessage& message = *mailMessage_;
    const TLineList& raw = message.RawLines;
    const bool toFile = extractMode_ == TExtractMode::FilePart;

    std::unique_ptr<TFileStream> temp;
    std::string tempName;
    if (toFile) {
        tempName = FileFolder() + "Temp" + std::to_string(++TempFileCounterValue) + ".mme";
        temp = CreateFreshFile(tempName);
    }
    StatusMessage(1, "Extracting file");
    if (LineCursor >= raw.Count())
        return false;  // an empty temporary file stays

    bool atBoundary = false;
    std::string_view line;
    std::int64_t written = 0;
    {
        std::unique_ptr<TBufferedWriter> out;
        if (toFile)
            out = std::make_unique<TBufferedWriter>(*temp);
        line = raw[LineCursor++];
        for (;;) {
            if (IsDelimiter(line, holder.Boundary)) {
                atBoundary = true;
                break;
            }
            if (toFile) {
                out->WriteBuffer(line.data(), static_cast<std::int64_t>(line.size()));
                out->WriteBuffer("\r\n", 2);
                written += static_cast<std::int64_t>(line.size()) + 2;
            } else {
                message.BodyText.Add(line);
            }
            ++bytesRecvd_;
            if (OnPacketRecvd)
                OnPacketRecvd(this);
            if (LineCursor >= raw.Count())
                break;
            line = raw[LineCursor++];
        }
        if (out)
            out->Flush();
    }

    if (toFile && written > 0)
        SaveAttachment(*temp, tempName);
    temp.reset();

    // The close delimiter is the boundary followed by "--" (RFC 2046, 5.1.1). Looking for
    // "--" right behind the boundary, not anywhere near the line's end, keeps the delimiter
    // line of a short boundary ("--b2") from passing for the close.
    bool closing = false;
    if (atBoundary) {
        const std::size_t after = line.find(holder.Boundary) + holder.Boundary.size();
        closing = line.substr(after, 2) == "--";
    }
    extractMode_ = TExtractMode::FilePart;
    return closing;
}

void TNMPOP3::SaveAttachment(TFileStream& temp, const std::string& tempName)
{
    TMailMessage& message = *mailMessage_;
    // The name from the message is reduced to a plain file name in the folder, and one that
    // is taken (by any entry, a link included) or reserved gets a numbered variant.
    const std::string base = CleanAttachmentName(attachmentName_);
    std::string name = base;
    const std::string folder = FileFolder();
    for (int i = 1; FileExists(folder + name) || IsReservedFileName(name); ++i)
        name = VariantName(base, i);
    if (OnDecodeStart) {
        OnDecodeStart(name);
        name = CleanAttachmentName(name);
    }
    attachmentName_ = name;
    message.BodyText.Add("\r\nFile \"" + name + "\" extracted");
    message.Attachments.Add(name);

    const std::string target = folder + name;
    const bool uu = transferEncoding_.find("X-UUENCODE") != std::string::npos;
    if (uu || Lower(transferEncoding_).find("base64") != std::string::npos) {
        // The part's text is read back from the open temporary file; it stays in the folder.
        temp.SetPosition(0);
        std::unique_ptr<TFileStream> file = CreateFreshFile(target);
        TBufferedWriter out(*file);
        decoder_->InputStream = &temp;
        decoder_->OutputStream = &out;
        decoder_->Method = uu ? uuCode : uuMime;
        StatusMessage(1, "Decoding file");
        try {
            decoder_->Decode();
        } catch (...) {
            decoder_->InputStream = nullptr;
            decoder_->OutputStream = nullptr;
            throw;
        }
        decoder_->InputStream = nullptr;
        decoder_->OutputStream = nullptr;
        out.Flush();
    } else if (std::rename(tempName.c_str(), target.c_str()) != 0) {
        // The note and the list entry are made: an attachment that is not there must not pass
        // for one that is.
        throw Exception("Cannot rename file " + tempName + " to " + target + ": " + std::strerror(errno));
    }
}

void TNMPOP3::LoadBodyFromFile(const std::string& fileName)
{
    TLineList& body = mailMessage_->BodyText;
    body.Clear();
    TFileStream file(fileName, TFileMode::fmOpenRead);
    TBufferedReader in(file);
    // Lines end at CR LF, LF or CR.
    std::string line;
    std::string chunk(64 * 1024, '\0');
    bool pendingCr = false;
    bool any = false;
    for (;;) {
        const std::int64_t n = in.Read(chunk.data(), static_cast<std::int64_t>(chunk.size()));
        if (n <= 0)
            break;
        any = true;
        for (std::int64_t i = 0; i < n; ++i) {
            const char c = chunk[static_cast<std::size_t>(i)];
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r' || c == '\n') {
                body.Add(line);
                line.clear();
                pendingCr = c == '\r';
            } else {
                line += c;
            }
        }
    }
    if (any && !line.empty())
        body.Add(line);
}

}  // namespace skywren
