// RetrieveMessage against a scripted peer: the message kept exactly as the server stores it,
// the split into BodyText and attachment files, the names those files get (however hostile
// the message), the events and status texts, and every way a retrieval can fail.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "platform/exception.h"
#include "pop3/pop3_client.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;
using Ms = std::chrono::milliseconds;

namespace {

// The commands a login sends before RETR, in order; peer.Received() is compared against this
// prefix.
const char* const kLogin = "CAPA\r\nUSER bob\r\nPASS pw\r\nSTAT\r\n";

// Runs action and turns what it throws into a string prefixed by its kind, so a test can compare
// kind and message in one check; "(no error)" when nothing is thrown, and any other exception type
// passes through.
template <class F>
std::string ErrorOf(F action)
{
    try {
        action();
    } catch (const ESockError& error) {
        return std::string("sock: ") + error.what();
    } catch (const EListError& error) {
        return std::string("list: ") + error.what();
    } catch (const Exception& error) {
        return std::string("error: ") + error.what();
    }
    return "(no error)";
}

// The message's lines joined with CR LF, each line ended.
std::string Lines(std::initializer_list<std::string> lines)
{
    // An empty list gives an empty string; each line, an empty one too, gets its CR LF.
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// The RETR response for a stored message: lines that begin with a dot get a second one
// (RFC 1939, section 3), then the "." line.
std::string Stuffed(const std::string& message)
{
    // Each line is copied whole with its CR LF; a last piece without one runs to the end of the
    // message.
    std::string wire;
    std::size_t at = 0;
    while (at < message.size()) {
        // Example: "..two\r\n" goes out as "...two\r\n", and a line that is just "." goes out as
        // "..", so it cannot be taken for the end line.
        std::size_t end = message.find("\r\n", at);
        end = end == std::string::npos ? message.size() : end + 2;
        if (message[at] == '.')
            wire += '.';
        wire.append(message, at, end - at);
        at = end;
    }
    // The "+OK" status line leads and the lone "." line closes the response.
    return "+OK message follows\r\n" + wire + ".\r\n";
}

std::string ReadFile(const QString& path)
{
    // "(missing)" for a file that cannot be opened, so a check against the expected content fails
    // with a readable value.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(missing)";
    return file.readAll().toStdString();
}

// Copies the list's lines into a vector so gtest can compare and print them.
std::vector<std::string> ToVector(const TLineList& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

std::vector<std::string> ToVector(const TStringList& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

// Every entry below root (files, folders, links), relative to it, sorted.
std::vector<std::string> Tree(const QString& root)
{
    // Hidden and system entries and links are listed too, so no file the component leaves behind
    // escapes the check; the entries are sorted so the order of the walk does not matter.
    std::vector<std::string> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.push_back(QDir(root).relativeFilePath(it.next()).toStdString());
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A multipart/mixed message with a text part and one base64 attachment.
const std::string kBoundary = "----=_Part_7";
// The attachment's content as the file on disk must hold it; kCsvBase64 is the part body the tests
// expect to decode to it.
const std::string kCsv = "id,amount\r\n1,4.50\r\n";
const std::string kCsvBase64 = "aWQsYW1vdW50DQoxLDQuNTANCg==";

// attachmentHeader must end each of its lines with CR LF; an empty one gives the second part no
// header fields at all. The body is followed by an empty line, the closing delimiter and an
// epilogue line, so a part that is not decoded keeps a trailing "\r\n\r\n".
std::string Multipart(const std::string& attachmentHeader, const std::string& body = kCsvBase64)
{
    // The text part's ".the figures." line is dot-stuffed on the wire, so it also checks that
    // stuffing is undone inside a part.
    return Lines({"From: Ann <ann@example.org>", "Subject: Figures", "Message-ID: <7@example.org>", "MIME-Version: 1.0",
                  "Content-Type: multipart/mixed; boundary=\"" + kBoundary + "\"", "", "This is a MIME message.",
                  "--" + kBoundary, "Content-Type: text/plain", "", "Hello,", ".the figures.", "", "--" + kBoundary}) +
           attachmentHeader + Lines({"", body, "", "--" + kBoundary + "--", "epilogue"});
}

// Fixture with a fresh temporary folder holding an "attach" folder for the files and a component
// pointed at the scripted peer; events, statuses and packet count collect what the callbacks
// report.
class Retrieval : public testing::Test {
protected:
    Retrieval()
    {
        // QTemporaryDir removes the sandbox and everything in it when the fixture ends.
        EXPECT_TRUE(sandbox.isValid());
        EXPECT_TRUE(QDir(sandbox.path()).mkdir("attach"));
        folder = sandbox.path() + "/attach/";
        pop.Host = "127.0.0.1";
        pop.Port = peer.Port();
        pop.TimeOut = 5000;
        pop.UserID = "bob";
        pop.Password = "pw";
        // The trailing slash in folder lets File() join names by plain concatenation.
        pop.SetAttachFilePath(folder.toStdString());
        pop.OnRetrieveStart = [this](QObject* sender) {
            EXPECT_EQ(sender, &pop);
            events.push_back("start");
        };
        pop.OnRetrieveEnd = [this](QObject*) { events.push_back("end"); };
        pop.OnPacketRecvd = [this](QObject*) { ++packets; };
        // Replies from the server start with "+OK" or "-ERR"; only the component's own status
        // texts are kept.
        pop.OnStatus = [this](QObject*, const std::string& status) {
            if (status.rfind("+OK", 0) != 0 && status.rfind("-ERR", 0) != 0)
                statuses.push_back(status);
        };
    }

    // Scripts the login exchange and returns the peer so a test can chain its own RETR steps onto
    // it.
    ScriptedPeer& LogIn(int count = 1) { return Pop3Script(peer).Connect(count, 100).Peer(); }

    // Serves each message once (RETR 1, RETR 2, ...) in one session and retrieves them.
    void RetrieveAll(const std::vector<std::string>& messages)
    {
        // All expectations are queued before Start, in the order the client sends the commands.
        LogIn(static_cast<int>(messages.size()));
        for (std::size_t i = 0; i < messages.size(); ++i)
            peer.Expect("RETR " + std::to_string(i + 1) + "\r\n").Reply(Stuffed(messages[i]));
        peer.Expect("QUIT\r\n").Reply("+OK\r\n");
        peer.Start();
        pop.Connect();
        for (std::size_t i = 0; i < messages.size(); ++i)
            pop.RetrieveMessage(static_cast<int>(i) + 1);
        pop.Disconnect();
        EXPECT_TRUE(peer.WaitDone());
        EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
    }

    void Retrieve(const std::string& message) { RetrieveAll({message}); }

    const TMailMessage& Mail() const { return pop.MailMessage(); }
    // Both lists' Text() output one after the other; the tests compare this with the message the
    // server holds.
    std::string Stored() const { return Mail().HeaderLines.Text() + Mail().RawLines.Text(); }
    QString File(const std::string& name) const { return folder + QString::fromStdString(name); }
    // Name of the most recent temporary file, built from the counter's current value.
    std::string LastTemp() const { return "Temp" + std::to_string(TNMPOP3::TempFileCounter()) + ".mme"; }

    QTemporaryDir sandbox;
    QString folder;
    // Declared before pop, so it is destroyed after it.
    ScriptedPeer peer;  // outlives the component, which closes its connection first
    TNMPOP3 pop;
    // Holds "start" and "end" in the order the retrieval events fire.
    std::vector<std::string> events;
    std::vector<std::string> statuses;
    // Counts OnPacketRecvd calls.
    int packets = 0;
};

// ---------------------------------------------------------------- the message as stored

struct StoredCase {
    // Row of the stored-message table: its test name and the message as the server stores it,
    // before dot-stuffing.
    const char* name;
    std::string message;
};

// Runs the whole retrieval fixture once per row of the table below.
class StoredMessage : public Retrieval, public testing::WithParamInterface<StoredCase> {};

// HeaderLines then RawLines, each with CR LF, is the message the server holds, byte for byte;
// the dot-stuffing of the wire is undone.
TEST_P(StoredMessage, IsReproducedByteForByte)
{
    // Stuffed adds the dot-stuffing on the wire, so the comparison proves the client removes it
    // again.
    Retrieve(GetParam().message);
    EXPECT_EQ(test::Escaped(Stored()), test::Escaped(GetParam().message));
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
}

// Dot lines in body and header, a message without a body or blank line, blank lines only, a
// 60,000-byte line, 8-bit bytes with a NUL and escape, and a multipart message.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredMessage,
    testing::Values(StoredCase{"Plain", Lines({"Subject: Hi", "From: a@b", "", "Body line", "", "last"})},
                    StoredCase{"DotLines", Lines({"Subject: dots", "", ".hidden", ".", "..two", "...", ". ", "end."})},
                    StoredCase{"HeaderLineWithDot", Lines({".Odd: header", "X: y", "", "body"})},
                    StoredCase{"HeaderOnly", Lines({"Subject: no body", "From: a@b"})},
                    StoredCase{"EmptyBody", Lines({"Subject: empty", ""})},
                    StoredCase{"BlankLinesOnly", Lines({"", "", ""})},
                    StoredCase{"LongLine", Lines({"Subject: long", "", std::string(60000, 'x'), "after"})},
                    StoredCase{"EightBitAndControls",
                               Lines({"Subject: \xC3\xA9t\xE9", "", std::string("nul\0byte", 8), "tab\there\x1B[0m"})},
                    StoredCase{"Multipart", Multipart(Lines({"Content-Type: text/csv; name=\"f.csv\"",
                                                             "Content-Transfer-Encoding: base64"}))}),
    [](const auto& info) { return info.param.name; });

TEST_F(Retrieval, APlainMessageWithoutParseKeepsItsBodyAsTextAndWritesNoFile)
{
    // Without Parse the single-part body is kept as text and no file is written.
    Retrieve(Lines({"From: Ann <ann@x>", "Subject: Hello there", "Content-Type: text/plain", "Message-ID: <1@x>", "",
                    "one", ".two", ""}));
    // The blank line that closes the header is the last entry of HeaderLines, not the first of
    // RawLines.
    EXPECT_EQ(ToVector(Mail().HeaderLines),
              (std::vector<std::string>{"From: Ann <ann@x>", "Subject: Hello there", "Content-Type: text/plain",
                                        "Message-ID: <1@x>", ""}));
    EXPECT_EQ(ToVector(Mail().RawLines), (std::vector<std::string>{"one", ".two", ""}));
    EXPECT_EQ(ToVector(Mail().BodyText), ToVector(Mail().RawLines));
    EXPECT_EQ(Mail().Attachments.Count(), 0);
    EXPECT_EQ(Mail().From, "Ann <ann@x>");
    // Subject keeps the blank after the colon, while From comes back without it.
    EXPECT_EQ(Mail().Subject, " Hello there");
    EXPECT_EQ(Mail().ContentType, "text/plain");
    EXPECT_EQ(Mail().MessageId, "<1@x>");
    EXPECT_EQ(Tree(folder), std::vector<std::string>{});
    EXPECT_EQ(statuses, std::vector<std::string>{"Message Retrieved"});
}

// ---------------------------------------------------------------- multipart split

TEST_F(Retrieval, ATextPartAndABase64AttachmentGoToBodyTextAndADecodedFile)
{
    // Read before the retrieval so the check below can count the temporary files it uses.
    const int tempBefore = TNMPOP3::TempFileCounter();
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64",
                              "Content-Disposition: attachment; filename=\"figures.csv\""})));
    // The preamble stays out; the attachment's note is one entry that begins with a line break.
    EXPECT_EQ(ToVector(Mail().BodyText),
              (std::vector<std::string>{"Hello,", ".the figures.", "", "\r\nFile \"figures.csv\" extracted"}));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"figures.csv"});
    EXPECT_EQ(ReadFile(File("figures.csv")), kCsv);
    // The part went through one temporary file, which is gone once decoded.
    ASSERT_EQ(TNMPOP3::TempFileCounter(), tempBefore + 1);
    EXPECT_EQ(Tree(folder), (std::vector<std::string>{"figures.csv"}));
    EXPECT_EQ(Mail().ExtractionError, "");
    EXPECT_EQ(Mail().Boundary, kBoundary);
    // ContentType holds the last Content-Type field the split passed, here the attachment's.
    EXPECT_EQ(Mail().ContentType, "text/csv; name=\"figures.csv\"");  // the last one seen
    // One "Extracting file" per part and one "Decoding file" for the base64 part, then the final
    // status.
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Extracting file", "Extracting file", "Decoding file", "Message Retrieved"}));
    // Every line copied into a part counts once: 3 text lines, 2 attachment lines.
    EXPECT_EQ(pop.BytesRecvd(), 5);
    EXPECT_EQ(packets, 5);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));

    // lstat reads the entry itself, so a link in that place would not pass for the file.
    struct stat st {};
    ASSERT_EQ(::lstat(File("figures.csv").toLocal8Bit().constData(), &st), 0);
    // Only the owner may read and write the extracted file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Retrieval, TheSameMessageTwiceGetsANumberedVariant)
{
    const std::string message =
        Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"}));
    // One session, the same message three times: the second and third copies find the earlier
    // names taken and get _1 and _2; Mail() holds only the last.
    RetrieveAll({message, message, message});
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"figures_2.csv"});
    EXPECT_EQ(Mail().BodyText[Mail().BodyText.Count() - 1], "\r\nFile \"figures_2.csv\" extracted");
    for (const char* name : {"figures.csv", "figures_1.csv", "figures_2.csv"})
        EXPECT_EQ(ReadFile(File(name)), kCsv) << name;
}

// A part's name and encoding are its own: the second file part names no file and no
// encoding, so it is "text.tmp" as it stands, not a variant of the first part's name decoded
// from base64.
TEST_F(Retrieval, NamesAndEncodingsDoNotCarryOverToLaterParts)
{
    // The second file part has a Content-Type but no name and no encoding, so its base64-looking
    // body must stay as it came.
    Retrieve(Lines({"Subject: parts", "Content-Type: multipart/mixed; boundary=b1", "", "--b1", "", "text", "--b1",
                    "Content-Disposition: attachment; filename=\"a.txt\"", "Content-Transfer-Encoding: base64", "",
                    "Zmlyc3Q=", "--b1", "Content-Type: text/plain", "", "c2Vjb25k", "--b1--"}));
    EXPECT_EQ(ToVector(Mail().Attachments), (std::vector<std::string>{"a.txt", "text.tmp"}));
    EXPECT_EQ(ReadFile(File("a.txt")), "first");
    EXPECT_EQ(ReadFile(File("text.tmp")), "c2Vjb25k\r\n");
    EXPECT_EQ(Tree(folder), (std::vector<std::string>{"a.txt", "text.tmp"}));
}

TEST_F(Retrieval, APartWithoutAnyNameIsTextTmp)
{
    // Without a filename or name parameter the part is saved as "text.tmp" and its lines kept, CR
    // LF included.
    Retrieve(Lines({"Subject: x", "Content-Type: multipart/mixed; boundary=b2", "", "--b2", "", "text", "--b2",
                    "Content-Type: application/octet-stream", "", "data", "--b2--"}));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"text.tmp"});
    EXPECT_EQ(ReadFile(File("text.tmp")), "data\r\n");
}

// Row of the encoding table: the Content-Transfer-Encoding line (or another field in its place),
// the part's body and the file content expected.
struct EncodingCase {
    const char* name;
    std::string encodingLine;
    std::string body;
    std::string file;
};

class PartEncoding : public Retrieval, public testing::WithParamInterface<EncodingCase> {};

// base64, quoted-printable and uuencode (their names in any case) are decoded; a part without
// an encoding is 7bit, and it and any other part are moved to their names as received.
TEST_P(PartEncoding, DecidesWhetherTheFileIsDecoded)
{
    const EncodingCase& c = GetParam();
    // Multipart puts an empty line and the closing boundary after the body, so parts that are not
    // decoded end in "\r\n\r\n" while base64 ones do not.
    Retrieve(Multipart(Lines({"Content-Type: application/octet-stream; name=\"f.bin\"", c.encodingLine}), c.body));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"f.bin"});
    EXPECT_EQ(test::Escaped(ReadFile(File("f.bin"))), test::Escaped(c.file));
}

// A uuencoded body with its end lines; the begin line is added only in the row that tests it.
const std::string kUu = "#86)C\r\n`\r\nend";  // "abc"

INSTANTIATE_TEST_SUITE_P(
    Table, PartEncoding,
    testing::Values(
        EncodingCase{"Base64", "Content-Transfer-Encoding: base64", "YWJj", "abc"},
        EncodingCase{"Base64Capitals", "Content-Transfer-Encoding: BASE64", "YWJj", "abc"},
        EncodingCase{"UuencodeCapitals", "Content-Transfer-Encoding: X-UUENCODE", "begin 644 f.bin\r\n" + kUu, "abc"},
        EncodingCase{"UuencodeLowerCase", "Content-Transfer-Encoding: x-uuencode", kUu, "abc"},
        EncodingCase{"XUue", "Content-Transfer-Encoding: x-uue", kUu, "abc"},
        EncodingCase{"Base64WithAComment", "Content-Transfer-Encoding: base64 (the usual)", "YWJj", "abc"},
        EncodingCase{"QuotedPrintable", "Content-Transfer-Encoding: quoted-printable", "caf=C3=A9",
                     "caf\xC3\xA9\r\n\r\n"},
        EncodingCase{"QuotedPrintableSoftBreaksAndBlanks", "Content-Transfer-Encoding: Quoted-Printable",
                     "one=\r\ntwo = three=3D=3d  \r\n=41=\r\nx=ZZ=4", "onetwo = three==\r\nAx=ZZ=4\r\n\r\n"},
        EncodingCase{"NoEncodingIs7bit", "Content-Description: no encoding", "YWJj", "YWJj\r\n\r\n"},
        EncodingCase{"SevenBit", "Content-Transfer-Encoding: 7bit", "YWJj", "YWJj\r\n\r\n"},
        EncodingCase{"Binary", "Content-Transfer-Encoding: binary", "YWJj", "YWJj\r\n\r\n"},
        EncodingCase{"Unknown", "Content-Transfer-Encoding: x-gzip64", "YWJj", "YWJj\r\n\r\n"},
        EncodingCase{"EncodingFoldedOntoTheNextLine", "Content-Transfer-Encoding:\r\n base64", "YWJj", "abc"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Retrieval, WithoutAFolderTheFilesGoIntoThePrivateTemporaryFolder)
{
    // TMPDIR and the working folder are both changed and put back after the retrieval, so later
    // tests see the process as it was.
    const QByteArray oldTmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", sandbox.path().toLocal8Bit());
    const QString previous = QDir::currentPath();
    // Running inside the attach folder shows that no file lands in the working folder when no
    // attachment path is set.
    ASSERT_TRUE(QDir::setCurrent(folder));  // the working folder must stay untouched
    pop.SetAttachFilePath("");
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"})));
    QDir::setCurrent(previous);
    if (oldTmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmpdir);
    // The folder the component creates under TMPDIR is named after the effective user id.
    const std::string privateFolder = "skywren-" + std::to_string(::geteuid());
    EXPECT_EQ(ReadFile(sandbox.path() + "/" + QString::fromStdString(privateFolder) + "/figures.csv"), kCsv);
    std::vector<std::string> expected{"attach", privateFolder, privateFolder + "/figures.csv"};
    std::sort(expected.begin(), expected.end());
    // Only the attach folder, the private folder and the file in it exist; the attach folder stays
    // empty.
    EXPECT_EQ(Tree(sandbox.path()), expected);
}

TEST_F(Retrieval, TheNameOnDecodeStartGivesIsUsedEverywhere)
{
    std::vector<std::string> offered;
    // The callback receives the name the part asked for and may replace it by assigning to the
    // reference.
    pop.OnDecodeStart = [&](std::string& name) {
        offered.push_back(name);
        name = "renamed.csv";
    };
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"})));
    EXPECT_EQ(offered, std::vector<std::string>{"figures.csv"});
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"renamed.csv"});
    EXPECT_EQ(Mail().BodyText[Mail().BodyText.Count() - 1], "\r\nFile \"renamed.csv\" extracted");
    EXPECT_EQ(ReadFile(File("renamed.csv")), kCsv);
    // The file exists only under the name the callback gave.
    EXPECT_FALSE(QFile::exists(File("figures.csv")));
}

TEST_F(Retrieval, ANestedMultipartStaysWholeInOnePart)
{
    // The inner part is a multipart/alternative, yet it is saved whole under its filename rather
    // than split further.
    Retrieve(
        Lines({"Content-Type: multipart/mixed; boundary=outer", "", "--outer", "", "text", "--outer",
               "Content-Type: multipart/alternative; boundary=inner", "Content-Disposition: inline; filename=\"n.eml\"",
               "", "--inner", "", "plain", "--inner--", "--outer--"}));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"n.eml"});
    EXPECT_EQ(ReadFile(File("n.eml")), Lines({"--inner", "", "plain", "--inner--"}));
    // Boundary is the outer one, the only one the split used.
    EXPECT_EQ(Mail().Boundary, "outer");
}

// A delimiter starts its line (RFC 2046 section 5.1.1). With a short boundary, lines of a
// base64 attachment and of a text hold it too; they are the parts' data, and the attachment
// comes out whole.
TEST_F(Retrieval, ABoundaryInsideAPartsLinesIsDataNotADelimiter)
{
    // "XXXXXXXXXXXX" is base64 for 9 bytes 0x5D 0x75 0xD7 ...; the line holds the boundary "XX".
    Retrieve(Lines({"Content-Type: multipart/mixed; boundary=XX", "", "--XX", "", "text with XX inside", "--XX",
                    "Content-Type: application/octet-stream; name=\"x.bin\"", "Content-Transfer-Encoding: base64", "",
                    "XXXXXXXXXXXX", "QUJD", " --XX--"}));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"x.bin"});
    // The first nine bytes come from "XXXXXXXXXXXX", the last three from "QUJD", and the " --XX--"
    // line adds no bytes to the decoded file.
    EXPECT_EQ(ReadFile(File("x.bin")), std::string("\x5d\x75\xd7\x5d\x75\xd7\x5d\x75\xd7", 9) + "ABC");
    EXPECT_EQ(ToVector(Mail().BodyText),
              (std::vector<std::string>{"text with XX inside", "\r\nFile \"x.bin\" extracted"}));
}

TEST_F(Retrieval, TheLastLineBelongsToThePartWhenNoClosingBoundaryFollows)
{
    // No closing boundary arrives; the lines up to the message's end become the attachment.
    Retrieve(Lines({"Content-Type: multipart/mixed; boundary=b", "", "--b", "", "text", "--b",
                    "Content-Disposition: attachment; filename=\"tail.txt\"", "", "one", "last"}));
    EXPECT_EQ(ReadFile(File("tail.txt")), Lines({"one", "last"}));
}

TEST_F(Retrieval, WithParseASinglePartBase64MessageBecomesAFileAndItsTextTheBody)
{
    // With Parse, a single-part message with a filename and base64 encoding is decoded to a file,
    // and the decoded text also becomes BodyText, split at its CR LF line ends.
    pop.Parse = true;
    Retrieve(Lines({"Subject: x", "Content-Type: text/plain; name=\"note.txt\"", "Content-Transfer-Encoding: base64",
                    "", "bGluZSAxDQpsaW5lIDINCg=="}));  // "line 1\r\nline 2\r\n"
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"note.txt"});
    EXPECT_EQ(ReadFile(File("note.txt")), "line 1\r\nline 2\r\n");
    EXPECT_EQ(ToVector(Mail().BodyText), (std::vector<std::string>{"line 1", "line 2"}));
}

TEST_F(Retrieval, WithParseASinglePartTextMessageIsCopiedToBodyText)
{
    pop.Parse = true;
    // With Parse and no encoding the body lines are copied as they are; each line counts as one
    // packet.
    Retrieve(Lines({"Subject: x", "", "a", "b"}));
    EXPECT_EQ(ToVector(Mail().BodyText), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Tree(folder), std::vector<std::string>{});
    EXPECT_EQ(packets, 2);
}

// ---------------------------------------------------------------- hostile names

struct NameCase {
    // Row of the hostile-name table: its test name, the name parameter as the message gives it and
    // the file name expected.
    const char* name;
    std::string headerName;  // between the quotes of the part's name parameter
    std::string file;        // the name the file gets
};

class HostileName : public Retrieval, public testing::WithParamInterface<NameCase> {};

// A name from the message never leaves the folder: it is reduced to a plain file name.
TEST_P(HostileName, StaysAPlainFileNameInTheFolder)
{
    const NameCase& c = GetParam();
    // The name goes between quotes in the part's Content-Type; the file must be the only entry in
    // attach and nothing may appear elsewhere in the sandbox.
    Retrieve(Multipart(
        Lines({"Content-Type: text/csv; name=\"" + c.headerName + "\"", "Content-Transfer-Encoding: base64"})));
    ASSERT_EQ(Mail().Attachments.Count(), 1);
    EXPECT_EQ(test::Escaped(Mail().Attachments[0]), test::Escaped(c.file));
    EXPECT_EQ(ReadFile(File(c.file)), kCsv);
    std::vector<std::string> expected{"attach", "attach/" + c.file};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(sandbox.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileName,
    testing::Values(NameCase{"ParentFolders", "../../x", "x"}, NameCase{"AbsolutePath", "/etc/passwd", "passwd"},
                    NameCase{"DotDot", "..", "text.tmp"}, NameCase{"Dot", ".", "text.tmp"},
                    NameCase{"EndsInASlash", "dir/", "text.tmp"}, NameCase{"MixedSeparators", "a/b\\c", "c"},
                    NameCase{"BackslashParents", "..\\..\\evil.exe", "evil.exe"},
                    NameCase{"NulAndEscape", std::string("ev\0il\x1B[31m.txt", 14), "evil[31m.txt"},
                    NameCase{"ControlsMakeADotDot", ".\x01.", "text.tmp"},
                    NameCase{"LongName", std::string(300, 'n') + ".pdf", std::string(251, 'n') + ".pdf"},
                    NameCase{"LongUtf8Name", std::string(200, 'a') + Repeat("\xC3\xA9", 30),
                             std::string(200, 'a') + Repeat("\xC3\xA9", 27)},
                    NameCase{"ReservedMailFileName", "tmpmsg.eml", "tmpmsg_1.eml"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Retrieval, ALinkPlantedAtTheNameIsNeitherFollowedNorReplaced)
{
    const QString outside = sandbox.path() + "/outside.txt";
    {
        QFile target(outside);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("keep me");
    }
    // figures.csv is a link to a file outside the folder and figures_1.csv a link to nothing; both
    // names are passed over, so the file becomes figures_2.csv.
    ASSERT_TRUE(QFile::link(outside, File("figures.csv")));
    ASSERT_TRUE(QFile::link(sandbox.path() + "/nowhere", File("figures_1.csv")));  // dangling
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"})));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"figures_2.csv"});
    EXPECT_EQ(ReadFile(outside), "keep me");
    // The dangling link's target was not created through the link.
    EXPECT_FALSE(QFile::exists(sandbox.path() + "/nowhere"));
    EXPECT_EQ(ReadFile(File("figures_2.csv")), kCsv);
}

TEST_F(Retrieval, ANameFromOnDecodeStartIsCleanedAndALinkThereIsReplacedNotFollowed)
{
    const QString outside = sandbox.path() + "/outside.txt";
    {
        QFile target(outside);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("keep me");
    }
    ASSERT_TRUE(QFile::link(outside, File("mine.csv")));
    // A name from the callback is reduced to its last component as a name from the message is.
    pop.OnDecodeStart = [](std::string& name) { name = "../../mine.csv"; };
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"})));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"mine.csv"});
    EXPECT_EQ(ReadFile(outside), "keep me");
    // Unlike the message's own name, which passes over a link, the callback's name replaces the
    // link with a regular file, and the file outside keeps its content.
    EXPECT_FALSE(QFileInfo(File("mine.csv")).isSymLink());
    EXPECT_EQ(ReadFile(File("mine.csv")), kCsv);
}

// The folder may be the user's: a file or a link where the next temporary file would go is
// passed over, neither replaced nor followed.
TEST_F(Retrieval, WhatLiesAtTheNextTemporaryFileNameIsLeftAlone)
{
    const QString outside = sandbox.path() + "/outside.txt";
    {
        QFile target(outside);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("keep me");
    }
    // The counter's next two values give the temporary names the retrieval would try first.
    const std::string next = "Temp" + std::to_string(TNMPOP3::TempFileCounter() + 1) + ".mme";
    const std::string second = "Temp" + std::to_string(TNMPOP3::TempFileCounter() + 2) + ".mme";
    ASSERT_TRUE(QFile::link(outside, File(next)));
    {
        QFile mine(File(second));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("the user's");
    }
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"})));
    EXPECT_EQ(ReadFile(outside), "keep me");
    EXPECT_TRUE(QFileInfo(File(next)).isSymLink());
    EXPECT_EQ(ReadFile(File(second)), "the user's");
    EXPECT_EQ(ReadFile(File("figures.csv")), kCsv);
    // The two planted entries are still there as they were, the attachment is written, and no
    // temporary file stays.
    EXPECT_EQ(Tree(folder), (std::vector<std::string>{next, second, "figures.csv"}));
}

TEST_F(Retrieval, AnAttachmentNamedLikeATemporaryFileKeepsItsOwnContent)
{
    // The third part's temporary file must not overwrite the second part's attachment.
    const std::string third = "Temp" + std::to_string(TNMPOP3::TempFileCounter() + 2) + ".mme";
    Retrieve(Lines({"Content-Type: multipart/mixed; boundary=b", "", "--b", "", "text", "--b",
                    "Content-Disposition: attachment; filename=\"" + third + "\"", "", "second", "--b",
                    "Content-Disposition: attachment; filename=\"c.txt\"", "", "third", "--b--"}));
    // Strips ".mme" and adds "_1.mme": the taken name gets its numbered variant.
    const std::string variant = third.substr(0, third.size() - 4) + "_1.mme";
    EXPECT_EQ(ToVector(Mail().Attachments), (std::vector<std::string>{variant, "c.txt"}));
    EXPECT_EQ(ReadFile(File(variant)), "second\r\n");
    EXPECT_EQ(ReadFile(File("c.txt")), "third\r\n");
}

// ---------------------------------------------------------------- DeleteOnRead and busy

TEST_F(Retrieval, DeleteOnReadSendsDeleAfterTheMessageAndARefusalKeepsTheMessage)
{
    pop.DeleteOnRead = true;
    // DELE follows each RETR; the second DELE is refused with -ERR.
    LogIn(2)
        .Expect("RETR 1\r\n")
        .Reply(Stuffed(Lines({"Subject: one", "", "body"})))
        .Expect("DELE 1\r\n")
        .Reply("+OK deleted\r\n")
        .Expect("RETR 2\r\n")
        .Reply(Stuffed(Lines({"Subject: two", "", "body 2"})))
        .Expect("DELE 2\r\n")
        .Reply("-ERR locked\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n");
    int successes = 0;
    pop.OnSuccess = [&](QObject*) { ++successes; };
    // Both callbacks bump the same counter, so one check shows that neither fired.
    pop.OnFailure = [&](QObject*) { ++successes; };
    peer.Start();
    pop.Connect();
    pop.RetrieveMessage(1);
    // The refusal is raised as a plain error with the server's line, CR LF included, after the
    // message itself has been taken.
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveMessage(2); }), "error: -ERR locked\r\n");
    EXPECT_EQ(Mail().Subject, " two");
    EXPECT_EQ(ToVector(Mail().BodyText), std::vector<std::string>{"body 2"});
    EXPECT_EQ(successes, 0);  // DELE here raises neither event
    pop.Disconnect();
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end", "start", "end"}));
}

TEST_F(Retrieval, ACallWhileAnotherOperationRunsDoesNothing)
{
    LogIn()
        .Expect("RETR 1\r\n")
        .Reply(Stuffed(Lines({"Subject: one", "", "body"})))
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n");
    // Calls RetrieveMessage again while the first call is still running.
    pop.OnRetrieveStart = [this](QObject*) {
        events.push_back("start");
        pop.RetrieveMessage(1);  // refused silently: no command, no event
    };
    peer.Start();
    pop.Connect();
    pop.RetrieveMessage(1);
    pop.Disconnect();
    EXPECT_TRUE(peer.WaitDone());
    // Only one RETR reached the server.
    EXPECT_EQ(peer.Received(), std::string(kLogin) + "RETR 1\r\nQUIT\r\n");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
}

// ---------------------------------------------------------------- failures

TEST_F(Retrieval, WithoutAConnectionNotConnectedAndNoEvent)
{
    // Nothing is sent and neither event fires before the connection check fails.
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveMessage(1); }), "error: Not Connected");
    EXPECT_EQ(events, std::vector<std::string>{});
}

TEST_F(Retrieval, ARefusedRetrKeepsTheLastMessageButItsBoundary)
{
    // The first RETR brings a multipart message; the second is refused.
    LogIn(2)
        .Expect("RETR 1\r\n")
        .Reply(Stuffed(Multipart(
            Lines({"Content-Disposition: attachment; filename=\"f.csv\"", "Content-Transfer-Encoding: base64"}))))
        .Expect("RETR 2\r\n")
        .Reply("-ERR no such message\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n");
    peer.Start();
    pop.Connect();
    pop.RetrieveMessage(1);
    const std::string before = Stored();
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveMessage(2); }), "error: -ERR no such message\r\n");
    // The refusal leaves the first message's lines, attachments and subject as they were and
    // empties only Boundary.
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"f.csv"});
    EXPECT_EQ(Mail().Subject, " Figures");
    EXPECT_EQ(Mail().Boundary, "");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end", "start", "end"}));
    // -ERR to RETR does not close the session; QUIT still follows.
    EXPECT_TRUE(pop.Connected());  // the session goes on
    pop.Disconnect();
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

// The message has arrived whole, yet its parts cannot be taken apart: the retrieval succeeds
// with the message as it came (BodyText its lines), no attachment file, and the reason.
struct SplitFailureCase {
    // Row of the split-failure table: its test name, the Parse setting, the message and the
    // ExtractionError expected.
    const char* name;
    bool parse;
    std::string message;
    std::string error;
};

class SplitFailure : public Retrieval, public testing::WithParamInterface<SplitFailureCase> {};

TEST_P(SplitFailure, KeepsTheMessageWholeAndSaysWhy)
{
    const SplitFailureCase& c = GetParam();
    // The message is kept whole; BodyText holds the raw lines, no file is written, and both events
    // still fire.
    pop.Parse = c.parse;
    Retrieve(c.message);
    EXPECT_EQ(Stored(), c.message);
    EXPECT_EQ(Mail().ExtractionError, c.error);
    EXPECT_EQ(ToVector(Mail().BodyText), ToVector(Mail().RawLines));
    EXPECT_EQ(Mail().Attachments.Count(), 0);
    EXPECT_EQ(Tree(folder), std::vector<std::string>{});
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitFailure,
    testing::Values(SplitFailureCase{"BoundaryNeverFound", false,
                                     Lines({"Content-Type: multipart/mixed; boundary=gone", "", "a", "b", "c"}),
                                     "no line of the message is the boundary its header names"},
                    SplitFailureCase{"NoBoundaryNamed", false, Lines({"Content-Type: multipart/mixed", "", "--a"}),
                                     "the message is multipart but names no boundary"},
                    SplitFailureCase{"EmptyBoundary", false,
                                     Lines({"Content-Type: multipart/mixed; boundary=\"\"", "", "--", "", "x"}),
                                     "the message is multipart but names no boundary"},
                    SplitFailureCase{"HeaderOnly", false, Lines({"Content-Type: multipart/mixed; boundary=b"}),
                                     "no line of the message is the boundary its header names"}),
    [](const auto& info) { return info.param.name; });

// A split that fails half-way removes what it wrote: the first attachment is whole on disk
// when the second cannot be created (a folder has its name).
TEST_F(Retrieval, ASplitThatFailsHalfWayLeavesNoFileOfItsOwn)
{
    // A folder named "blocked" makes the second file impossible to create.
    ASSERT_TRUE(QDir(folder).mkdir("blocked"));
    int offered = 0;
    // Only the second name offered is changed, so the first attachment is written normally.
    pop.OnDecodeStart = [&](std::string& name) {
        if (++offered == 2)
            name = "blocked";
    };
    Retrieve(Lines({"Content-Type: multipart/mixed; boundary=b", "", "--b", "", "text", "--b",
                    "Content-Disposition: attachment; filename=\"one.txt\"", "", "first", "--b",
                    "Content-Disposition: attachment; filename=\"two.txt\"", "Content-Transfer-Encoding: base64", "",
                    "YWJj", "--b--"}));
    EXPECT_EQ(offered, 2);
    // The error names the path that could not be created; one.txt, already written, is removed
    // again.
    EXPECT_EQ(Mail().ExtractionError, "Cannot create file " + File("blocked").toStdString());
    EXPECT_EQ(Mail().Attachments.Count(), 0);
    EXPECT_EQ(ToVector(Mail().BodyText), ToVector(Mail().RawLines));
    // Only the blocking folder is left.
    EXPECT_EQ(Tree(folder), std::vector<std::string>{"blocked"});
}

TEST_F(Retrieval, WithParseASinglePartBase64MessageWithoutABodyWritesNothing)
{
    pop.Parse = true;
    // The header ends with its blank line and no body follows.
    Retrieve(Lines({"Content-Type: text/plain", "Content-Transfer-Encoding: base64", ""}));
    EXPECT_EQ(Mail().ExtractionError, "");
    EXPECT_EQ(Mail().Attachments.Count(), 0);
    EXPECT_EQ(Mail().BodyText.Count(), 0);
    EXPECT_EQ(Tree(folder), std::vector<std::string>{});
}

TEST_F(Retrieval, AFolderThatCannotTakeFilesLeavesTheMessageUnsplit)
{
    // The attachment path names a folder that does not exist.
    pop.SetAttachFilePath((sandbox.path() + "/missing").toStdString());
    // The first temporary file the split tries, which cannot be created there.
    const std::string temp = "Temp" + std::to_string(TNMPOP3::TempFileCounter() + 1) + ".mme";
    // The attachment part has no header fields at all.
    const std::string message = Multipart("");
    Retrieve(message);
    // The retrieval still succeeds: the reason is kept in ExtractionError and the message stays
    // whole.
    EXPECT_EQ(Mail().ExtractionError, "Cannot create file " + (sandbox.path() + "/missing/").toStdString() + temp);
    EXPECT_EQ(Stored(), message);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
}

// ---------------------------------------------------------------- real-world multipart messages

struct FixtureCase {
    // Name of a message file in tests/pop3/data.
    const char* file;                                              // in tests/pop3/data
    std::vector<std::pair<std::string, std::string>> attachments;  // name, content
    // Empty means the split is expected to fail and BodyText to equal the raw lines.
    std::vector<std::string> body;  // BodyText without the notes; empty: the raw lines (a failure)
    // The ExtractionError expected, empty when the split succeeds.
    std::string error;
};

// Retrieves each message file under data once per row and checks what comes of it.
class Fixture : public Retrieval, public testing::WithParamInterface<FixtureCase> {};

// Each message is kept byte for byte; where its parts can be found, each comes out under its
// own name, decoded by its own encoding, and no temporary file stays.
TEST_P(Fixture, ComesOutRight)
{
    const FixtureCase& c = GetParam();
    // SKYWREN_TEST_DATA is the data folder's path, set by the build.
    QFile file(QStringLiteral(SKYWREN_TEST_DATA "/") + c.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
    const std::string message = file.readAll().toStdString();
    Retrieve(message);
    EXPECT_EQ(Stored(), message);
    EXPECT_EQ(Mail().ExtractionError, c.error);
    std::vector<std::string> names;
    std::vector<std::string> notes;
    for (const auto& [name, content] : c.attachments) {
        names.push_back(name);
        notes.push_back("\r\nFile \"" + name + "\" extracted");
        EXPECT_EQ(test::Escaped(ReadFile(File(name))), test::Escaped(content)) << name;
    }
    EXPECT_EQ(ToVector(Mail().Attachments), names);
    // For a split that works, each attachment adds its "extracted" note after the body text, in
    // attachment order.
    std::vector<std::string> body = c.body.empty() ? ToVector(Mail().RawLines) : c.body;
    if (!c.body.empty())
        body.insert(body.end(), notes.begin(), notes.end());
    EXPECT_EQ(ToVector(Mail().BodyText), body);
    std::sort(names.begin(), names.end());
    // The folder holds exactly the listed attachments, so no temporary file was left.
    EXPECT_EQ(Tree(folder), names);
}

const std::string kFailedSplit = "no line of the message is the boundary its header names";

INSTANTIATE_TEST_SUITE_P(
    Table, Fixture,
    testing::Values(
        FixtureCase{"parts-of-their-own.eml",
                    {{"figures.csv", "id,amount\r\n1,4.50\r\n"},
                     {"text.tmp", "QUJD is not base64 here\r\n"},
                     {"\xE2\x82\xAC report.txt",
                      "Total: 10 \xE2\x82\xAC, paid \r\nin full. This line is soft-broken. \r\nlast line\r\n"},
                     {"\xC3\xA9t\xC3\xA9.pdf", "%PDF-"},
                     {"caf\xC3\xA9-menu.txt", "soup\r\n"},
                     {"r\xC3\xA9sum\xC3\xA9.txt", "abc"},
                     {"evil.sh", "echo hi\r\n"}},
                    {"Hello Bob,", "the files are attached.", ""},
                    ""},
        FixtureCase{"boundary-rfc2231.eml", {{"a.csv", "a,b\r\n"}}, {"The text."}, ""},
        FixtureCase{"boundary-continued.eml", {{"notes.txt", "plain notes\r\n"}}, {"The text."}, ""},
        FixtureCase{"boundary-never-appears.eml", {}, {}, kFailedSplit},
        FixtureCase{"boundary-cut-short.eml", {}, {}, kFailedSplit},
        FixtureCase{"boundary-differs.eml", {}, {}, kFailedSplit},
        FixtureCase{"multipart-no-boundary.eml", {}, {}, "the message is multipart but names no boundary"}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in test names, so the file name is
        // reduced to its letters and digits.
        std::string name;
        for (const char c : std::string(info.param.file))
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        return name;
    });

// Row of the cut-short table: its test name, what is sent after RETR before the connection ends,
// and whether it ends with a reset or a close.
struct CutCase {
    const char* name;
    std::string sent;  // of the RETR response before the connection ends
    bool reset;
};

class CutRetr : public Retrieval, public testing::WithParamInterface<CutCase> {};

// The "." line never arrives: a clear error, the retrieval's end is announced, nothing of the
// partial message stays, the connection is closed and the next retrieval works.
TEST_P(CutRetr, EndsWithAnErrorAndLeavesTheComponentUsable)
{
    const CutCase& c = GetParam();
    // The peer sends the partial response, waits 50 ms and then ends the connection.
    LogIn(2).Expect("RETR 1\r\n").Send(c.sent).Delay(Ms(50));
    if (c.reset)
        peer.Reset();
    else
        peer.CloseNow();
    // Accept takes a second connection; the script after it serves the next session.
    peer.Accept();
    LogIn(2).Expect("RETR 2\r\n").Reply(Stuffed(Lines({"Subject: two", "", "b"}))).Expect("QUIT\r\n").Reply("+OK\r\n");
    peer.Start();
    pop.Connect();
    const std::string error = ErrorOf([&] { pop.RetrieveMessage(1); });
    // After a reset only the error's kind is checked; after a close the message too.
    if (c.reset)
        EXPECT_EQ(error.substr(0, 6), "sock: ") << error;
    else
        EXPECT_EQ(error, "sock: The connection ended before the whole message arrived");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    // Mail() is emptied, not left with the part that arrived.
    EXPECT_EQ(Mail().HeaderLines.Count(), 0);
    EXPECT_EQ(Mail().RawLines.Count(), 0);
    EXPECT_EQ(Mail().BodyText.Count(), 0);
    EXPECT_EQ(Mail().Attachments.Count(), 0);
    // Not even a part that had arrived whole stays on disk.
    EXPECT_EQ(Tree(folder), std::vector<std::string>{});
    // The component closed the connection and can connect again.
    EXPECT_FALSE(pop.Connected());
    pop.Connect();
    pop.RetrieveMessage(2);
    EXPECT_EQ(Stored(), Lines({"Subject: two", "", "b"}));
    pop.Disconnect();
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, CutRetr,
                         testing::Values(CutCase{"AfterTheStatus", "+OK\r\n", false},
                                         CutCase{"InsideTheHeader", "+OK\r\nSubject: x\r\n", false},
                                         CutCase{"InsideTheBody", "+OK\r\nSubject: x\r\n\r\nline 1\r\nline 2\r\n",
                                                 false},
                                         CutCase{"InsideALine", "+OK\r\nSubject: x\r\n\r\nline", false},
                                         CutCase{"DotWithoutLineEnd", "+OK\r\nSubject: x\r\n\r\nbody\r\n.", false},
                                         CutCase{"DotWithCrOnly", "+OK\r\nSubject: x\r\n\r\nbody\r\n.\r", false},
                                         CutCase{"ResetInsideTheBody", "+OK\r\nSubject: x\r\n\r\nline 1\r\n", true},
                                         CutCase{"AfterAWholeAttachment",
                                                 "+OK\r\n" + Multipart("Content-Type: text/csv; name=\"f.csv\"\r\n"
                                                                       "Content-Transfer-Encoding: base64\r\n"),
                                                 false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Retrieval, AMessageOverTheSizeLimitEndsWithAnErrorAndClosesTheConnection)
{
    // The default limit is 256 MiB; the test lowers it to 1 MiB.
    EXPECT_EQ(TNMPOP3::kMaxMessageBytes, 256 * 1024 * 1024);
    pop.MaxMessageBytes = 1024 * 1024;
    std::string big = "Subject: big\r\n\r\n";
    // Lines of 1000 bytes with CR LF until the message exceeds 1 MiB.
    while (big.size() <= 1024 * 1024)
        big += std::string(998, 'x') + "\r\n";
    // A server that goes on sending: the client must stop taking it.
    LogIn().Expect("RETR 1\r\n").Send(Stuffed(big)).Delay(Ms(200));
    peer.Start();
    pop.Connect();
    // The error names the limit that was set.
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveMessage(1); }), "error: The message is larger than 1 MiB");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(Mail().RawLines.Count(), 0);
    EXPECT_FALSE(pop.Connected());
    EXPECT_TRUE(peer.WaitDone());
    // The connection is closed without QUIT, so no command follows RETR.
    EXPECT_EQ(peer.Received(), std::string(kLogin) + "RETR 1\r\n");  // no QUIT into the stream
}

struct LongLineCase {
    // Row of the long-line table: its test name, the body line's length without its line end, and
    // whether a lone LF ends it.
    const char* name;
    std::size_t length;  // of the long body line, without its line end
    bool lfOnly;         // ended by a lone LF
};

class LongLine : public Retrieval, public testing::WithParamInterface<LongLineCase> {};

// Body lines far over the transport's 64 KiB (HTML without line breaks, unwrapped base64)
// arrive whole, in one piece or in many, also beyond the read-ahead's 256 KiB.
TEST_P(LongLine, IsTakenWhole)
{
    const LongLineCase& c = GetParam();
    std::string line(c.length, 'x');
    // A letter every 997 bytes, so a piece dropped, doubled or moved shows up in the comparison.
    for (std::size_t i = 0; i < line.size(); i += 997)
        line[i] = static_cast<char>('a' + i % 26);
    const std::string message = Lines({"Subject: long", "", "before", line, "after"});
    std::string wire = Stuffed(message);
    if (c.lfOnly)
        wire.replace(wire.find(line) + line.size(), 2, "\n");
    LogIn().Expect("RETR 1\r\n").Reply(wire).Expect("QUIT\r\n").Reply("+OK\r\n");
    peer.Start();
    pop.Connect();
    pop.RetrieveMessage(1);
    pop.Disconnect();
    EXPECT_TRUE(peer.WaitDone());
    // The three RawLines are "before", the long line and "after"; the blank line belongs to
    // HeaderLines.
    ASSERT_EQ(Mail().RawLines.Count(), 3);
    EXPECT_TRUE(Mail().RawLines[1] == line);
    EXPECT_TRUE(Stored() == message);
}

INSTANTIATE_TEST_SUITE_P(Table, LongLine,
                         testing::Values(LongLineCase{"JustOverTheTransportsLine", 65537, false},
                                         LongLineCase{"SeventyThousand", 70000, false},
                                         LongLineCase{"OverTheReadAhead", 262144 + 5, false},
                                         LongLineCase{"ThreeMegabytes", 3 * 1024 * 1024, false},
                                         LongLineCase{"LoneLf", 300000, true}),
                         [](const auto& info) { return info.param.name; });

// The time-out is for a wait, not for a long line: pieces that keep coming keep it going.
TEST_F(Retrieval, ALongLineInSlowPiecesOutlastsTheTimeOut)
{
    // Five pieces 250 ms apart: more than 400 ms in all, yet no gap reaches the time-out.
    pop.TimeOut = 400;
    const std::string piece(100000, 'y');
    LogIn()
        .Expect("RETR 1\r\n")
        .SendInSegments({"+OK\r\nSubject: slow\r\n\r\n" + piece, piece, piece, piece, piece + "\r\n.\r\n"}, Ms(250))
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n");
    peer.Start();
    pop.Connect();
    pop.RetrieveMessage(1);
    pop.Disconnect();
    EXPECT_TRUE(peer.WaitDone());
    ASSERT_EQ(Mail().RawLines.Count(), 1);
    // The five pieces form one line of 500,000 bytes.
    EXPECT_EQ(Mail().RawLines[0].size(), 5 * piece.size());
}

// A line over what the size limit leaves ends the retrieval as a message over the limit does.
TEST_F(Retrieval, ALineOverTheSizeLimitEndsWithTheSizeErrorAndClosesTheConnection)
{
    pop.MaxMessageBytes = 1024 * 1024;
    LogIn()
        .Expect("RETR 1\r\n")
        .Send("+OK\r\nSubject: long\r\n\r\n" + std::string(2 * 1024 * 1024, 'x') + "\r\nafter\r\n.\r\n")
        .Delay(Ms(200));
    peer.Start();
    pop.Connect();
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveMessage(1); }), "error: The message is larger than 1 MiB");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(Mail().HeaderLines.Count(), 0);
    EXPECT_FALSE(pop.Connected());
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Received(), std::string(kLogin) + "RETR 1\r\n");
}

TEST_F(Retrieval, AMessageJustAtTheSizeLimitIsTaken)
{
    const std::string message = Lines({"Subject: s", "", "12345"});
    // The limit counts the "." line and its CR LF, so this message fills it exactly.
    pop.MaxMessageBytes = static_cast<std::int64_t>(message.size()) + 3;  // with the "." line
    Retrieve(message);
    EXPECT_EQ(Stored(), message);
}

}  // namespace

// ---------------------------------------------------------------- while the message arrives

namespace {

// The component fed a RETR response (after its status line) without a server, one line per
// read; beforeRead sees each read before it is answered.
class FedPop3 : public TNMPOP3 {
public:
    using TNMPOP3::TakeMessage;
    // Splits the response at each '\n', keeping it with its line, so each read returns one line as
    // it came.
    explicit FedPop3(const std::string& response)
    {
        for (std::size_t at = 0; at < response.size();) {
            const std::size_t end = response.find('\n', at) + 1;
            lines.push_back(response.substr(at, end - at));
            at = end;
        }
    }
    std::vector<std::string> lines;
    std::size_t next = 0;
    // Called with the index of the line about to be returned, even once the lines run out.
    std::function<void(std::size_t)> beforeRead;

protected:
    // Serves the stored lines in order in place of the socket and returns an empty string once all
    // have been read.
    std::string ReadResponseLine(std::size_t) override
    {
        if (beforeRead)
            beforeRead(next);
        return next < lines.size() ? lines[next++] : std::string();
    }
};

// A sink on a disk that fills up after `room` bytes.
class FillingSink : public TMemoryStream {
public:
    // room is the total number of bytes the sink accepts.
    explicit FillingSink(std::int64_t room) : room_(room) {}
    // A write that would go over room throws and adds nothing, as a full disk would.
    std::int64_t Write(const void* buffer, std::int64_t count) override
    {
        if (Size() + count > room_)
            throw Exception("No space left on device");
        return TMemoryStream::Write(buffer, count);
    }

private:
    std::int64_t room_;
};

// Header fields for a base64 CSV attachment, for use with Multipart.
const std::string kCsvPart = "Content-Type: text/csv; name=\"figures.csv\"\r\nContent-Transfer-Encoding: base64\r\n";

// The stuffed response without its status line, as FedPop3 expects after RETR's "+OK".
std::string Response(const std::string& message)
{
    const std::string wire = Stuffed(message);
    return wire.substr(wire.find('\n') + 1);
}

}  // namespace

// The split does not wait for the message's end: when the "." line is still to come, the
// attachment is decoded and under its name already.
TEST_F(Retrieval, AnAttachmentIsOnDiskUnderItsNameBeforeTheMessageEnds)
{
    // FedPop3 reads the response line by line, so the folder can be inspected before each read.
    FedPop3 fed(Response(Multipart(kCsvPart)));
    fed.SetAttachFilePath(folder.toStdString());
    std::vector<std::string> beforeTheEnd;
    std::string content;
    fed.beforeRead = [&](std::size_t line) {
        // The last line is the "." line; at this read the attachment should already be decoded and
        // named.
        if (line + 1 == fed.lines.size()) {
            beforeTheEnd = Tree(folder);
            content = ReadFile(File("figures.csv"));
        }
    };
    fed.TakeMessage();
    EXPECT_EQ(beforeTheEnd, std::vector<std::string>{"figures.csv"});
    EXPECT_EQ(content, kCsv);
    EXPECT_EQ(ToVector(fed.MailMessage().Attachments), std::vector<std::string>{"figures.csv"});
}

// With a sink the message goes there byte for byte as it arrives and is not kept: RawLines
// stay empty, while the header, the text and the attachment come out as without one.
TEST_F(Retrieval, WithASinkTheMessageGoesThereAndIsNotKept)
{
    const std::string message = Multipart(kCsvPart);
    TMemoryStream sink;
    pop.SetMessageSink(&sink);
    Retrieve(message);
    EXPECT_EQ(test::Escaped(sink.DataString()), test::Escaped(message));
    EXPECT_EQ(Mail().RawLines.Count(), 0);
    // The six header lines: From, Subject, Message-ID, MIME-Version, Content-Type and the closing
    // blank line.
    EXPECT_EQ(Mail().HeaderLines.Count(), 6);
    EXPECT_EQ(ToVector(Mail().BodyText),
              (std::vector<std::string>{"Hello,", ".the figures.", "", "\r\nFile \"figures.csv\" extracted"}));
    EXPECT_EQ(ReadFile(File("figures.csv")), kCsv);

    // A split that fails leaves the message in the sink and no text of it in memory.
    const std::string unsplit = Lines({"Content-Type: multipart/mixed; boundary=gone", "", "a", "b"});
    // The second case needs no server: FedPop3 is fed the stuffed lines of a message whose
    // boundary never appears.
    FedPop3 fed(Response(unsplit));
    TMemoryStream second;
    fed.SetMessageSink(&second);
    fed.TakeMessage();
    EXPECT_EQ(second.DataString(), unsplit);
    EXPECT_EQ(fed.MailMessage().ExtractionError, "no line of the message is the boundary its header names");
    // With a sink, a failed split leaves BodyText empty instead of filling it with the raw lines.
    EXPECT_EQ(fed.MailMessage().BodyText.Count(), 0);
}

// A sink that cannot take the rest (a full disk) ends the retrieval as a message cut short
// does: the error goes on and the attachment decoded before it does not stay.
TEST_F(Retrieval, ASinkThatFillsUpEndsTheRetrievalAndLeavesNoFile)
{
    const std::string message = Multipart(kCsvPart);
    FedPop3 fed(Response(message));
    fed.SetAttachFilePath(folder.toStdString());
    // The sink holds five bytes less than the message, so the epilogue line, the last ten bytes,
    // no longer fits.
    FillingSink sink(static_cast<std::int64_t>(message.size()) - 5);  // the epilogue does not fit
    fed.SetMessageSink(&sink);
    // The sink's error comes out as it was thrown.
    EXPECT_EQ(ErrorOf([&] { fed.TakeMessage(); }), "error: No space left on device");
    EXPECT_EQ(fed.MailMessage().Attachments.Count(), 0);
    EXPECT_EQ(fed.MailMessage().HeaderLines.Count(), 0);
    // The attachment decoded before the sink filled up is removed.
    EXPECT_EQ(Tree(folder), std::vector<std::string>{});
}
