// RetrieveMessage against a scripted peer: the message kept exactly as the server stores it,
// the split into BodyText and attachment files, the names those files get (however hostile
// the message), the events and status texts, and every way a retrieval can fail.

#include "fakes/scripted_peer.h"
#include "platform/exception.h"
#include "pop3/pop3_client.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace skywren;
using test::ScriptedPeer;
using Ms = std::chrono::milliseconds;

namespace {

const char* const kLogin = "USER bob\r\nPASS pw\r\nSTAT\r\n";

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
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// The RETR response for a stored message: lines that begin with a dot get a second one
// (RFC 1939, section 3), then the "." line.
std::string Stuffed(const std::string& message)
{
    std::string wire;
    std::size_t at = 0;
    while (at < message.size()) {
        std::size_t end = message.find("\r\n", at);
        end = end == std::string::npos ? message.size() : end + 2;
        if (message[at] == '.')
            wire += '.';
        wire.append(message, at, end - at);
        at = end;
    }
    return "+OK message follows\r\n" + wire + ".\r\n";
}

std::string ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(missing)";
    return file.readAll().toStdString();
}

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
const std::string kCsv = "id,amount\r\n1,4.50\r\n";
const std::string kCsvBase64 = "aWQsYW1vdW50DQoxLDQuNTANCg==";

std::string Multipart(const std::string& attachmentHeader, const std::string& body = kCsvBase64)
{
    return Lines({"From: Ann <ann@example.org>", "Subject: Figures", "Message-ID: <7@example.org>", "MIME-Version: 1.0",
                  "Content-Type: multipart/mixed; boundary=\"" + kBoundary + "\"", "", "This is a MIME message.",
                  "--" + kBoundary, "Content-Type: text/plain", "", "Hello,", ".the figures.", "", "--" + kBoundary}) +
           attachmentHeader + Lines({"", body, "", "--" + kBoundary + "--", "epilogue"});
}

class Retrieval : public testing::Test {
protected:
    Retrieval()
    {
        EXPECT_TRUE(sandbox.isValid());
        EXPECT_TRUE(QDir(sandbox.path()).mkdir("attach"));
        folder = sandbox.path() + "/attach/";
        pop.Host = "127.0.0.1";
        pop.Port = peer.Port();
        pop.TimeOut = 5000;
        pop.Security = TSecurityMode::None;  // the scripts speak plain POP3 (STLS: security_test.cpp)
        pop.UserID = "bob";
        pop.Password = "pw";
        pop.SetAttachFilePath(folder.toStdString());
        pop.OnRetrieveStart = [this](QObject* sender) {
            EXPECT_EQ(sender, &pop);
            events.push_back("start");
        };
        pop.OnRetrieveEnd = [this](QObject*) { events.push_back("end"); };
        pop.OnPacketRecvd = [this](QObject*) { ++packets; };
        pop.OnStatus = [this](QObject*, const std::string& status) {
            if (status.rfind("+OK", 0) != 0 && status.rfind("-ERR", 0) != 0)
                statuses.push_back(status);
        };
    }

    ScriptedPeer& LogIn(int count = 1)
    {
        return peer.Send("+OK ready\r\n")
            .Expect("USER bob\r\n")
            .Reply("+OK\r\n")
            .Expect("PASS pw\r\n")
            .Reply("+OK\r\n")
            .Expect("STAT\r\n")
            .Reply("+OK " + std::to_string(count) + " 100\r\n");
    }

    // Serves each message once (RETR 1, RETR 2, ...) in one session and retrieves them.
    void RetrieveAll(const std::vector<std::string>& messages)
    {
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
    std::string Stored() const { return Mail().HeaderLines.Text() + Mail().RawLines.Text(); }
    QString File(const std::string& name) const { return folder + QString::fromStdString(name); }
    std::string LastTemp() const { return "Temp" + std::to_string(TNMPOP3::TempFileCounter()) + ".mme"; }

    QTemporaryDir sandbox;
    QString folder;
    ScriptedPeer peer;  // outlives the component, which closes its connection first
    TNMPOP3 pop;
    std::vector<std::string> events;
    std::vector<std::string> statuses;
    int packets = 0;
};

// ---------------------------------------------------------------- the message as stored

struct StoredCase {
    const char* name;
    std::string message;
};

class StoredMessage : public Retrieval, public testing::WithParamInterface<StoredCase> {};

// HeaderLines then RawLines, each with CR LF, is the message the server holds, byte for byte;
// the dot-stuffing of the wire is undone.
TEST_P(StoredMessage, IsReproducedByteForByte)
{
    Retrieve(GetParam().message);
    EXPECT_EQ(test::Escaped(Stored()), test::Escaped(GetParam().message));
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
}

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
    Retrieve(Lines({"From: Ann <ann@x>", "Subject: Hello there", "Content-Type: text/plain", "Message-ID: <1@x>", "",
                    "one", ".two", ""}));
    EXPECT_EQ(ToVector(Mail().HeaderLines),
              (std::vector<std::string>{"From: Ann <ann@x>", "Subject: Hello there", "Content-Type: text/plain",
                                        "Message-ID: <1@x>", ""}));
    EXPECT_EQ(ToVector(Mail().RawLines), (std::vector<std::string>{"one", ".two", ""}));
    EXPECT_EQ(ToVector(Mail().BodyText), ToVector(Mail().RawLines));
    EXPECT_EQ(Mail().Attachments.Count(), 0);
    EXPECT_EQ(Mail().From, "Ann <ann@x>");
    EXPECT_EQ(Mail().Subject, " Hello there");
    EXPECT_EQ(Mail().ContentType, "text/plain");
    EXPECT_EQ(Mail().MessageId, "<1@x>");
    EXPECT_EQ(Tree(folder), std::vector<std::string>{});
    EXPECT_EQ(statuses, std::vector<std::string>{"Message Retrieved"});
}

// ---------------------------------------------------------------- multipart split

TEST_F(Retrieval, ATextPartAndABase64AttachmentGoToBodyTextAndADecodedFile)
{
    const int tempBefore = TNMPOP3::TempFileCounter();
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64",
                              "Content-Disposition: attachment; filename=\"figures.csv\""})));
    // The preamble stays out; the attachment's note is one entry that begins with a line break.
    EXPECT_EQ(ToVector(Mail().BodyText),
              (std::vector<std::string>{"Hello,", ".the figures.", "", "\r\nFile \"figures.csv\" extracted"}));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"figures.csv"});
    EXPECT_EQ(ReadFile(File("figures.csv")), kCsv);
    // The part's text stays beside it in its temporary file, as received.
    ASSERT_EQ(TNMPOP3::TempFileCounter(), tempBefore + 1);
    EXPECT_EQ(ReadFile(File(LastTemp())), kCsvBase64 + "\r\n\r\n");
    EXPECT_EQ(Tree(folder), (std::vector<std::string>{LastTemp(), "figures.csv"}));
    EXPECT_EQ(Mail().Boundary, kBoundary);
    EXPECT_EQ(Mail().ContentType, "text/csv; name=\"figures.csv\"");  // the last one seen
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Extracting file", "Extracting file", "Decoding file", "Message Retrieved"}));
    // Every line copied into a part counts once: 3 text lines, 2 attachment lines.
    EXPECT_EQ(pop.BytesRecvd(), 5);
    EXPECT_EQ(packets, 5);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));

    struct stat st {};
    ASSERT_EQ(::lstat(File("figures.csv").toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat(File(LastTemp()).toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Retrieval, TheSameMessageTwiceGetsANumberedVariant)
{
    const std::string message =
        Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"}));
    RetrieveAll({message, message, message});
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"figures_2.csv"});
    EXPECT_EQ(Mail().BodyText[Mail().BodyText.Count() - 1], "\r\nFile \"figures_2.csv\" extracted");
    for (const char* name : {"figures.csv", "figures_1.csv", "figures_2.csv"})
        EXPECT_EQ(ReadFile(File(name)), kCsv) << name;
}

TEST_F(Retrieval, PartNamesCarryOverAndAMessageWithoutNamesGetsTextTmp)
{
    const std::string named = Lines({"Subject: parts", "Content-Type: multipart/mixed; boundary=b1", "", "--b1", "",
                                     "text", "--b1", "Content-Disposition: attachment; filename=\"a.txt\"", "", "first",
                                     "--b1", "Content-Type: text/plain", "", "second", "--b1--"});
    const std::string unnamed = Lines({"Subject: x", "Content-Type: multipart/mixed; boundary=b2", "", "--b2", "",
                                       "text", "--b2", "Content-Type: application/octet-stream", "", "data", "--b2--"});
    RetrieveAll({named});
    // The second file part names no file: it takes a variant of the name before it.
    EXPECT_EQ(ToVector(Mail().Attachments), (std::vector<std::string>{"a.txt", "a_1.txt"}));
    EXPECT_EQ(ReadFile(File("a.txt")), "first\r\n");
    EXPECT_EQ(ReadFile(File("a_1.txt")), "second\r\n");
}

TEST_F(Retrieval, APartWithoutAnyNameIsTextTmp)
{
    Retrieve(Lines({"Subject: x", "Content-Type: multipart/mixed; boundary=b2", "", "--b2", "", "text", "--b2",
                    "Content-Type: application/octet-stream", "", "data", "--b2--"}));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"text.tmp"});
    EXPECT_EQ(ReadFile(File("text.tmp")), "data\r\n");
}

struct EncodingCase {
    const char* name;
    std::string encodingLine;
    std::string body;
    std::string file;
};

class PartEncoding : public Retrieval, public testing::WithParamInterface<EncodingCase> {};

// Only base64 (any case) and "X-UUENCODE" (exact case) are decoded; any other part is moved
// to its name as received.
TEST_P(PartEncoding, DecidesWhetherTheFileIsDecoded)
{
    const EncodingCase& c = GetParam();
    Retrieve(Multipart(Lines({"Content-Type: application/octet-stream; name=\"f.bin\"", c.encodingLine}), c.body));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"f.bin"});
    EXPECT_EQ(test::Escaped(ReadFile(File("f.bin"))), test::Escaped(c.file));
}

const std::string kUu = "#86)C\r\n`\r\nend";  // "abc"

INSTANTIATE_TEST_SUITE_P(
    Table, PartEncoding,
    testing::Values(
        EncodingCase{"Base64", "Content-Transfer-Encoding: base64", "YWJj", "abc"},
        EncodingCase{"Base64Capitals", "Content-Transfer-Encoding: BASE64", "YWJj", "abc"},
        EncodingCase{"UuencodeCapitals", "Content-Transfer-Encoding: X-UUENCODE", "begin 644 f.bin\r\n" + kUu, "abc"},
        EncodingCase{"UuencodeLowerCaseIsNotDecoded", "Content-Transfer-Encoding: x-uuencode", kUu, kUu + "\r\n\r\n"},
        EncodingCase{"QuotedPrintableAsReceived", "Content-Transfer-Encoding: quoted-printable", "caf=C3=A9",
                     "caf=C3=A9\r\n\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Retrieval, WithoutAFolderTheFilesGoIntoThePrivateTemporaryFolder)
{
    const QByteArray oldTmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", sandbox.path().toLocal8Bit());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));  // the working folder must stay untouched
    pop.SetAttachFilePath("");
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"})));
    QDir::setCurrent(previous);
    if (oldTmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmpdir);
    const std::string privateFolder = "skywren-" + std::to_string(::geteuid());
    EXPECT_EQ(ReadFile(sandbox.path() + "/" + QString::fromStdString(privateFolder) + "/figures.csv"), kCsv);
    std::vector<std::string> expected{"attach", privateFolder, privateFolder + "/" + LastTemp(),
                                      privateFolder + "/figures.csv"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(sandbox.path()), expected);
}

TEST_F(Retrieval, TheNameOnDecodeStartGivesIsUsedEverywhere)
{
    std::vector<std::string> offered;
    pop.OnDecodeStart = [&](std::string& name) {
        offered.push_back(name);
        name = "renamed.csv";
    };
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"})));
    EXPECT_EQ(offered, std::vector<std::string>{"figures.csv"});
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"renamed.csv"});
    EXPECT_EQ(Mail().BodyText[Mail().BodyText.Count() - 1], "\r\nFile \"renamed.csv\" extracted");
    EXPECT_EQ(ReadFile(File("renamed.csv")), kCsv);
    EXPECT_FALSE(QFile::exists(File("figures.csv")));
}

TEST_F(Retrieval, ANestedMultipartStaysWholeInOnePart)
{
    Retrieve(
        Lines({"Content-Type: multipart/mixed; boundary=outer", "", "--outer", "", "text", "--outer",
               "Content-Type: multipart/alternative; boundary=inner", "Content-Disposition: inline; filename=\"n.eml\"",
               "", "--inner", "", "plain", "--inner--", "--outer--"}));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"n.eml"});
    EXPECT_EQ(ReadFile(File("n.eml")), Lines({"--inner", "", "plain", "--inner--"}));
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
    EXPECT_EQ(ReadFile(File("x.bin")), std::string("\x5d\x75\xd7\x5d\x75\xd7\x5d\x75\xd7", 9) + "ABC");
    EXPECT_EQ(ToVector(Mail().BodyText),
              (std::vector<std::string>{"text with XX inside", "\r\nFile \"x.bin\" extracted"}));
}

TEST_F(Retrieval, TheLastLineBelongsToThePartWhenNoClosingBoundaryFollows)
{
    Retrieve(Lines({"Content-Type: multipart/mixed; boundary=b", "", "--b", "", "text", "--b",
                    "Content-Disposition: attachment; filename=\"tail.txt\"", "", "one", "last"}));
    EXPECT_EQ(ReadFile(File("tail.txt")), Lines({"one", "last"}));
}

TEST_F(Retrieval, WithParseASinglePartBase64MessageBecomesAFileAndItsTextTheBody)
{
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
    Retrieve(Lines({"Subject: x", "", "a", "b"}));
    EXPECT_EQ(ToVector(Mail().BodyText), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Tree(folder), std::vector<std::string>{});
    EXPECT_EQ(packets, 2);
}

// ---------------------------------------------------------------- hostile names

struct NameCase {
    const char* name;
    std::string headerName;  // between the quotes of the part's name parameter
    std::string file;        // the name the file gets
};

class HostileName : public Retrieval, public testing::WithParamInterface<NameCase> {};

// A name from the message never leaves the folder: it is reduced to a plain file name.
TEST_P(HostileName, StaysAPlainFileNameInTheFolder)
{
    const NameCase& c = GetParam();
    Retrieve(Multipart(
        Lines({"Content-Type: text/csv; name=\"" + c.headerName + "\"", "Content-Transfer-Encoding: base64"})));
    ASSERT_EQ(Mail().Attachments.Count(), 1);
    EXPECT_EQ(test::Escaped(Mail().Attachments[0]), test::Escaped(c.file));
    EXPECT_EQ(ReadFile(File(c.file)), kCsv);
    std::vector<std::string> expected{"attach", "attach/" + LastTemp(), "attach/" + c.file};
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
    ASSERT_TRUE(QFile::link(outside, File("figures.csv")));
    ASSERT_TRUE(QFile::link(sandbox.path() + "/nowhere", File("figures_1.csv")));  // dangling
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"})));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"figures_2.csv"});
    EXPECT_EQ(ReadFile(outside), "keep me");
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
    pop.OnDecodeStart = [](std::string& name) { name = "../../mine.csv"; };
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"})));
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"mine.csv"});
    EXPECT_EQ(ReadFile(outside), "keep me");
    EXPECT_FALSE(QFileInfo(File("mine.csv")).isSymLink());
    EXPECT_EQ(ReadFile(File("mine.csv")), kCsv);
}

TEST_F(Retrieval, ALinkPlantedAtTheNextTemporaryFileIsReplacedNotFollowed)
{
    const QString outside = sandbox.path() + "/outside.txt";
    {
        QFile target(outside);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("keep me");
    }
    const std::string next = "Temp" + std::to_string(TNMPOP3::TempFileCounter() + 1) + ".mme";
    ASSERT_TRUE(QFile::link(outside, File(next)));
    Retrieve(Multipart(Lines({"Content-Type: text/csv; name=\"figures.csv\"", "Content-Transfer-Encoding: base64"})));
    EXPECT_EQ(ReadFile(outside), "keep me");
    EXPECT_FALSE(QFileInfo(File(next)).isSymLink());
    EXPECT_EQ(ReadFile(File(next)), kCsvBase64 + "\r\n\r\n");
}

TEST_F(Retrieval, AnAttachmentNamedLikeATemporaryFileKeepsItsOwnContent)
{
    // The third part's temporary file must not overwrite the second part's attachment.
    const std::string third = "Temp" + std::to_string(TNMPOP3::TempFileCounter() + 2) + ".mme";
    Retrieve(Lines({"Content-Type: multipart/mixed; boundary=b", "", "--b", "", "text", "--b",
                    "Content-Disposition: attachment; filename=\"" + third + "\"", "", "second", "--b",
                    "Content-Disposition: attachment; filename=\"c.txt\"", "", "third", "--b--"}));
    const std::string variant = third.substr(0, third.size() - 4) + "_1.mme";
    EXPECT_EQ(ToVector(Mail().Attachments), (std::vector<std::string>{variant, "c.txt"}));
    EXPECT_EQ(ReadFile(File(variant)), "second\r\n");
    EXPECT_EQ(ReadFile(File("c.txt")), "third\r\n");
}

// ---------------------------------------------------------------- DeleteOnRead and busy

TEST_F(Retrieval, DeleteOnReadSendsDeleAfterTheMessageAndARefusalKeepsTheMessage)
{
    pop.DeleteOnRead = true;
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
    pop.OnFailure = [&](QObject*) { ++successes; };
    peer.Start();
    pop.Connect();
    pop.RetrieveMessage(1);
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
    pop.OnRetrieveStart = [this](QObject*) {
        events.push_back("start");
        pop.RetrieveMessage(1);  // refused silently: no command, no event
    };
    peer.Start();
    pop.Connect();
    pop.RetrieveMessage(1);
    pop.Disconnect();
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Received(), std::string(kLogin) + "RETR 1\r\nQUIT\r\n");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
}

// ---------------------------------------------------------------- failures

TEST_F(Retrieval, WithoutAConnectionNotConnectedAndNoEvent)
{
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveMessage(1); }), "error: Not Connected");
    EXPECT_EQ(events, std::vector<std::string>{});
}

TEST_F(Retrieval, ARefusedRetrKeepsTheLastMessageButItsBoundary)
{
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
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(ToVector(Mail().Attachments), std::vector<std::string>{"f.csv"});
    EXPECT_EQ(Mail().Subject, " Figures");
    EXPECT_EQ(Mail().Boundary, "");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end", "start", "end"}));
    EXPECT_TRUE(pop.Connected());  // the session goes on
    pop.Disconnect();
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

struct ListErrorCase {
    const char* name;
    bool parse;
    std::string message;
    std::string error;
};

class ListError : public Retrieval, public testing::WithParamInterface<ListErrorCase> {};

// A multipart message whose boundary never comes, and a base64 message with Parse and no body:
// the list's index error; the message itself has been read whole.
TEST_P(ListError, EndsTheRetrievalAfterTheMessageWasRead)
{
    const ListErrorCase& c = GetParam();
    pop.Parse = c.parse;
    LogIn().Expect("RETR 1\r\n").Reply(Stuffed(c.message)).Expect("QUIT\r\n").Reply("+OK\r\n");
    peer.Start();
    pop.Connect();
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveMessage(1); }), c.error);
    EXPECT_EQ(Stored(), c.message);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    pop.Disconnect();
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListError,
    testing::Values(ListErrorCase{"BoundaryNeverFound", false,
                                  Lines({"Content-Type: multipart/mixed; boundary=gone", "", "a", "b", "c"}),
                                  "list: List index out of bounds (3)"},
                    ListErrorCase{"NoBoundaryNamed", false, Lines({"Content-Type: multipart/mixed", "", "a"}),
                                  "list: List index out of bounds (1)"},
                    ListErrorCase{"Base64WithParseAndNoBody", true,
                                  Lines({"Content-Type: text/plain", "Content-Transfer-Encoding: base64", ""}),
                                  "list: List index out of bounds (0)"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Retrieval, AFolderThatCannotTakeFilesGivesTheFileError)
{
    pop.SetAttachFilePath((sandbox.path() + "/missing").toStdString());
    const std::string temp = "Temp" + std::to_string(TNMPOP3::TempFileCounter() + 1) + ".mme";
    LogIn().Expect("RETR 1\r\n").Reply(Stuffed(Multipart(""))).Expect("QUIT\r\n").Reply("+OK\r\n");
    peer.Start();
    pop.Connect();
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveMessage(1); }),
              "error: Cannot create file " + (sandbox.path() + "/missing/").toStdString() + temp);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    pop.Disconnect();
    EXPECT_TRUE(peer.WaitDone());
}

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
    LogIn(2).Expect("RETR 1\r\n").Send(c.sent).Delay(Ms(50));
    if (c.reset)
        peer.Reset();
    else
        peer.CloseNow();
    peer.Accept();
    LogIn(2).Expect("RETR 2\r\n").Reply(Stuffed(Lines({"Subject: two", "", "b"}))).Expect("QUIT\r\n").Reply("+OK\r\n");
    peer.Start();
    pop.Connect();
    const std::string error = ErrorOf([&] { pop.RetrieveMessage(1); });
    if (c.reset)
        EXPECT_EQ(error.substr(0, 6), "sock: ") << error;
    else
        EXPECT_EQ(error, "sock: The connection ended before the whole message arrived");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(Mail().HeaderLines.Count(), 0);
    EXPECT_EQ(Mail().RawLines.Count(), 0);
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
                                         CutCase{"ResetInsideTheBody", "+OK\r\nSubject: x\r\n\r\nline 1\r\n", true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Retrieval, AMessageOverTheSizeLimitEndsWithAnErrorAndClosesTheConnection)
{
    EXPECT_EQ(TNMPOP3::kMaxMessageBytes, 256 * 1024 * 1024);
    pop.MaxMessageBytes = 1024 * 1024;
    std::string big = "Subject: big\r\n\r\n";
    while (big.size() <= 1024 * 1024)
        big += std::string(998, 'x') + "\r\n";
    // A server that goes on sending: the client must stop taking it.
    LogIn().Expect("RETR 1\r\n").Send(Stuffed(big)).Delay(Ms(200));
    peer.Start();
    pop.Connect();
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveMessage(1); }), "error: The message is larger than 1 MiB");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(Mail().RawLines.Count(), 0);
    EXPECT_FALSE(pop.Connected());
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Received(), std::string(kLogin) + "RETR 1\r\n");  // no QUIT into the stream
}

TEST_F(Retrieval, ALineLongerThanTheTransportTakesEndsWithAnErrorAndClosesTheConnection)
{
    LogIn()
        .Expect("RETR 1\r\n")
        .Send("+OK\r\nSubject: long\r\n\r\n" + std::string(70000, 'x') + "\r\nafter\r\n.\r\n")
        .Delay(Ms(200));
    peer.Start();
    pop.Connect();
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveMessage(1); }), "sock: Line from the server longer than 65,536 bytes");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(Mail().HeaderLines.Count(), 0);
    EXPECT_FALSE(pop.Connected());
    EXPECT_TRUE(peer.WaitDone());
    EXPECT_EQ(peer.Received(), std::string(kLogin) + "RETR 1\r\n");
}

TEST_F(Retrieval, AMessageJustAtTheSizeLimitIsTaken)
{
    const std::string message = Lines({"Subject: s", "", "12345"});
    pop.MaxMessageBytes = static_cast<std::int64_t>(message.size()) + 3;  // with the "." line
    Retrieve(message);
    EXPECT_EQ(Stored(), message);
}

}  // namespace
