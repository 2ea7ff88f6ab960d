// TNMPOP3::RetrieveMessage: one whole message with RETR (RFC 1939), kept as received, and
// split into its text and attachment files while it arrives.
//
// The response is read line by line, each line without its line end and dot-unstuffed (RFC
// 1939, section 3). The main header goes to HeaderLines, everything after it to RawLines (or,
// with a message sink, to the sink only), so the two together are the message as the server
// stores it. A multipart message (RFC 2046) is split at its boundary lines as they come: the
// first part's lines go to BodyText, every later part into a temporary file "Temp<n>.mme" in
// AttachFilePath, decoded on the way (base64, quoted-printable, uuencode) or as received, and
// renamed to the attachment's name once the part has ended. Each part's encoding and file
// name come from that part's own header. Only the main header's boundary splits; a nested
// multipart stays whole inside its part.
//
// Once the message has arrived whole it is the retrieval's result, whatever the split makes
// of it: a split that fails (a boundary that never comes, a file that cannot be written)
// leaves the message unsplit, removes the files it wrote, and says why in ExtractionError. A
// message cut short leaves no file of its split behind.

#include "platform/private_folder.h"
#include "pop3/attachment_name.h"
#include "pop3/busy_scope.h"
#include "pop3/mime_header.h"
#include "pop3/part_writer.h"
#include "pop3/pop3_client.h"
#include "pop3/quoted_printable.h"
#include "pop3/streams.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace skywren {

namespace {

// Shared by every component of the process: the number of the last temporary part file.
int TempFileCounterValue = 0;

constexpr std::size_t kMaxHeaderValue = 256;

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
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

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;  // a link counts, even one that leads nowhere
}

// More numbers than a folder ever holds temporary files under: a folder that has them all is
// not one to write into.
constexpr int kMostTempTries = 10000;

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
    fields_.Clear();
    partEncoding_ = TPartEncoding::AsIs;
    message.Boundary.clear();
    attachmentName_.clear();
    extractMode_ = TExtractMode::MainHeader;

    const std::string number = std::to_string(MsgNum);
    const std::string retrReply = Command("RETR " + number);
    CheckAccepted(retrReply);
    StartProgress(retrReply);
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
    fields_.Clear();
    partEncoding_ = TPartEncoding::AsIs;
    message.Boundary.clear();
    attachmentName_.clear();
    extractMode_ = TExtractMode::MainHeader;
    message.HeaderLines.Clear();
    message.BodyText.Clear();
    message.RawLines.Clear();
    message.Attachments.Clear();
    message.Subject.clear();
    message.ContentType.clear();
    message.From.clear();
    message.MessageId.clear();
    message.ExtractionError.clear();
    mainContentType_.clear();
    bytesRecvd_ = 0;
    messageBytes_ = 0;
    writtenFiles_.clear();
    split_ = TSplitState::Copy;
    splitBoundary_.clear();
    splitError_.clear();
    bodyFromFile_ = false;

    try {
        ReadWholeMessage();
    } catch (...) {
        // A message cut short is no message: nothing of it stays, no file of its split either.
        // The connection stops in the middle of the response and cannot carry another
        // command, so it is closed (no QUIT).
        ClosePartFile();
        RemoveWrittenFiles();
        message.HeaderLines.Clear();
        message.RawLines.Clear();
        message.BodyText.Clear();
        message.Attachments.Clear();
        if (Connected())
            TPowersock::Disconnect();
        throw;
    }
    ReportProgress(true);

    try {
        EndSplit();
    } catch (const std::exception& error) {
        FailSplit(error);
    }
    if (split_ == TSplitState::Failed) {
        // The message is here whole; only its parts could not be taken apart. It stays as it
        // came, without the files of a split that did not finish.
        RemoveWrittenFiles();
        message.Attachments.Clear();
        if (messageSink_ == nullptr)
            message.BodyText = message.RawLines;
        else
            message.BodyText.Clear();
        message.ExtractionError = splitError_;
    }
    writtenFiles_.clear();
}

void TNMPOP3::RemoveWrittenFiles()
{
    for (const std::string& path : writtenFiles_)
        ::unlink(path.c_str());  // one already gone (a renamed temporary file) is no matter
    writtenFiles_.clear();
}

void TNMPOP3::ReadWholeMessage()
{
    TMailMessage& message = *mailMessage_;
    // The main header, up to its empty line. A message of header lines only ends with the "."
    // line instead.
    std::string line;
    while (ReadMessageLine(line)) {
        message.HeaderLines.Add(line);
        WriteToSink(line);
        if (line.empty()) {
            extractMode_ = TExtractMode::TextPart;
            TakeHeaderFields(true);
            BeginSplit();
            while (ReadMessageLine(line)) {
                if (messageSink_ != nullptr)
                    WriteToSink(line);
                else
                    message.RawLines.Add(line);
                SplitLine(line);
            }
            return;
        }
        TestHeaderLine(line);
    }
    TakeHeaderFields(true);
    BeginSplit();
}

void TNMPOP3::WriteToSink(std::string_view line)
{
    if (messageSink_ == nullptr)
        return;
    messageSink_->WriteBuffer(line.data(), static_cast<std::int64_t>(line.size()));
    messageSink_->WriteBuffer("\r\n", 2);
}

void TNMPOP3::SetMessageSink(TStream* sink)
{
    messageSink_ = sink;
}

Exception TNMPOP3::TooLarge() const
{
    return Exception("The message is larger than " + std::to_string(MaxMessageBytes / (1024 * 1024)) + " MiB");
}

bool TNMPOP3::ReadMessageLine(std::string& line)
{
    // A line may be as long as the rest of the size limit allows: real messages have body
    // lines far over the transport's 64 KiB (HTML without line breaks, unwrapped base64).
    const std::int64_t left = std::max<std::int64_t>(MaxMessageBytes - messageBytes_, 0);
    try {
        line = ReadResponseLine(static_cast<std::size_t>(left));
    } catch (const ELineTooLong&) {
        throw TooLarge();
    }
    // The empty text means the connection has ended: before the "." line, or in the middle of
    // a line (a "." without its CR LF among them).
    if (line.empty())
        throw ESockError("The connection ended before the whole message arrived", TSockErrorKind::Closed);
    messageBytes_ += static_cast<std::int64_t>(line.size());
    if (messageBytes_ > MaxMessageBytes)
        throw TooLarge();
    if (OnRetrieveProgress && progress_.Due(messageBytes_))
        ReportProgress(false);
    // The line end: CR LF, or a lone LF from a server that sends those.
    line.resize(line.size() >= 2 && line[line.size() - 2] == '\r' ? line.size() - 2 : line.size() - 1);
    if (line == ".")
        return false;
    // A line that begins with a dot has been sent with a second one before it.
    if (line.size() >= 2 && line[0] == '.' && line[1] == '.')
        line.erase(0, 1);
    return true;
}

void TNMPOP3::TestHeaderLine(const std::string& line)
{
    TMailMessage& message = *mailMessage_;
    const std::string field = Upper(NthField(line, ' ', 1));
    if (field == "SUBJECT:")
        message.Subject = ValueFrom(line, 8);
    if (field == "FROM:")
        message.From = ValueFrom(line, 6);
    if (field == "CONTENT-TYPE:")
        message.ContentType = ValueFrom(line, 14);
    if (field == "MESSAGE-ID:")
        message.MessageId = ValueFrom(line, 12);
    fields_.AddLine(line);
}

void TNMPOP3::TakeHeaderFields(bool mainHeader)
{
    // Each header block speaks for its own part only: what an earlier part named does not
    // carry over, and a part without Content-Transfer-Encoding is 7bit (RFC 2045 section 6.1).
    partEncoding_ = PartEncoding(fields_);
    attachmentName_ = MimeFileName(fields_);
    if (mainHeader) {
        mailMessage_->Boundary = MimeBoundary(fields_);
        mainContentType_ = fields_.ContentType();
    }
    fields_.Clear();
}

void TNMPOP3::BeginSplit()
{
    TMailMessage& message = *mailMessage_;
    if (MimeToken(mainContentType_).starts_with("multipart/")) {
        if (message.Boundary.empty()) {
            FailSplit(Exception("the message is multipart but names no boundary"));
            return;
        }
        splitBoundary_ = message.Boundary;
        split_ = TSplitState::Preamble;
    } else if (!Parse) {
        split_ = TSplitState::Copy;
    } else {
        // With Parse a single-part message is one part: a base64 one becomes a file whose
        // text is then the body.
        if (partEncoding_ == TPartEncoding::Base64) {
            extractMode_ = TExtractMode::FilePart;
            bodyFromFile_ = true;
        }
        StartPart();
    }
}

void TNMPOP3::SplitLine(const std::string& line)
{
    try {
        switch (split_) {
        case TSplitState::Copy:
            mailMessage_->BodyText.Add(line);
            break;
        case TSplitState::Preamble:
            // The preamble, up to and including the first delimiter line.
            if (IsDelimiter(line, splitBoundary_)) {
                fields_.Clear();
                partHeaderLines_ = 0;
                split_ = TSplitState::PartHeader;
            }
            break;
        case TSplitState::PartHeader:
            ++partHeaderLines_;
            if (line.empty()) {
                // A nested multipart's boundary stays unused: its content is one part.
                TakeHeaderFields(false);
                StartPart();
            } else {
                TestHeaderLine(line);
            }
            break;
        case TSplitState::PartBody:
            PartLine(line);
            break;
        case TSplitState::Epilogue:
        case TSplitState::Failed:
            break;
        }
    } catch (const std::exception& error) {
        FailSplit(error);
    }
}

void TNMPOP3::EndSplit()
{
    TMailMessage& message = *mailMessage_;
    switch (split_) {
    case TSplitState::Copy:
    case TSplitState::Epilogue:
    case TSplitState::Failed:
        break;
    case TSplitState::Preamble:
        throw Exception("no line of the message is the boundary its header names");
    case TSplitState::PartHeader:
        // A part cut off in its header is still a part, and so is the first part when
        // nothing follows its delimiter; a delimiter on the last line starts no further one.
        if (partHeaderLines_ > 0 || extractMode_ == TExtractMode::TextPart) {
            TakeHeaderFields(false);
            StartPart();
            EndPart();
        }
        break;
    case TSplitState::PartBody:
        EndPart();
        break;
    }
    if (bodyFromFile_ && split_ != TSplitState::Failed) {
        // An empty body writes no file, and leaves no text.
        message.BodyText.Clear();
        if (message.Attachments.Count() > 0)
            LoadBodyFromFile(FileFolder() + message.Attachments[0]);
    }
}

void TNMPOP3::FailSplit(const std::exception& error)
{
    ClosePartFile();
    RemoveWrittenFiles();
    split_ = TSplitState::Failed;
    splitError_ = *error.what() != '\0' ? error.what() : "unknown error";
}

std::unique_ptr<TFileStream> TNMPOP3::CreateTempFile(std::string& tempName)
{
    // A number whose name is taken is passed over: the folder may be the user's own, and
    // nothing of theirs is replaced.
    const std::string folder = FileFolder();
    for (int tries = 0; tries < kMostTempTries; ++tries) {
        tempName = folder + "Temp" + std::to_string(++TempFileCounterValue) + ".mme";
        if (FileExists(tempName))
            continue;
        auto file = std::make_unique<TFileStream>(tempName, TFileMode::fmCreateNew);
        writtenFiles_.push_back(tempName);
        return file;
    }
    throw EFCreateError(tempName);
}

void TNMPOP3::StartPart()
{
    if (extractMode_ == TExtractMode::FilePart) {
        partFile_ = CreateTempFile(partFileName_);
        partWriter_ = std::make_unique<TPartWriter>(*partFile_, partEncoding_);
    }
    StatusMessage(1, "Extracting file");
    split_ = TSplitState::PartBody;
}

void TNMPOP3::PartLine(const std::string& line)
{
    if (IsDelimiter(line, splitBoundary_)) {
        EndPart();
        // The close delimiter is the boundary followed by "--" (RFC 2046, 5.1.1). Looking for
        // "--" right behind the boundary, not anywhere near the line's end, keeps the delimiter
        // line of a short boundary ("--b2") from passing for the close.
        const std::size_t after = line.find(splitBoundary_) + splitBoundary_.size();
        if (line.compare(after, 2, "--") == 0) {
            split_ = TSplitState::Epilogue;
        } else {
            fields_.Clear();
            partHeaderLines_ = 0;
            split_ = TSplitState::PartHeader;
        }
        return;
    }
    if (partWriter_) {
        if (partWriter_->ReceivedBytes() == 0 && partEncoding_ != TPartEncoding::AsIs)
            StatusMessage(1, "Decoding file");
        partWriter_->Line(line);
    } else {
        mailMessage_->BodyText.Add(line);
    }
    ++bytesRecvd_;
    if (OnPacketRecvd)
        OnPacketRecvd(this);
}

void TNMPOP3::EndPart()
{
    if (partWriter_) {
        partWriter_->Finish();
        const bool any = partWriter_->ReceivedBytes() > 0;
        partWriter_.reset();
        partFile_.reset();
        // Moved to its name, or empty: the temporary file does not stay.
        if (any)
            SaveAttachment(partFileName_);
        else
            ::unlink(partFileName_.c_str());
    }
    extractMode_ = TExtractMode::FilePart;
}

void TNMPOP3::ClosePartFile()
{
    partWriter_.reset();
    partFile_.reset();
}

void TNMPOP3::SaveAttachment(const std::string& tempName)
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

    // The part was decoded into the temporary file as it arrived; the file gets its name now
    // that it is whole. What is at that name (a name from OnDecodeStart may be taken) is
    // replaced, a link as a link, never followed; a folder is not.
    const std::string target = folder + name;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw EFCreateError(target);
    if (std::rename(tempName.c_str(), target.c_str()) != 0)
        throw Exception("Cannot rename file " + tempName + " to " + target + ": " + std::strerror(errno));
    writtenFiles_.push_back(target);
    // Named once the file is whole.
    message.BodyText.Add("\r\nFile \"" + name + "\" extracted");
    message.Attachments.Add(name);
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
