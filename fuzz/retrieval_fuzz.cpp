// Feeds arbitrary bytes to message retrieval as the lines of a RETR response (after its
// status line), with the split and attachment extraction writing into a scratch folder. The
// sanitizers catch memory errors; the checks below catch a message that is not kept as sent,
// an attachment name that is not a plain file name, and any file written outside the folder.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include <dirent.h>
#include <sys/stat.h>

#include "pop3/pop3_client.h"

using namespace skywren;

namespace {

void Check(bool condition, int line = __builtin_LINE())
{
    if (!condition) {
        std::fprintf(stderr, "retrieval_fuzz: check at line %d failed\n", line);
        std::abort();
    }
}

// Hands out the input as ReadLn would: up to and including each LF; the empty text once no
// whole line is left (the connection has ended).
class FedPop3 : public TNMPOP3 {
public:
    std::string input;
    std::size_t at = 0;
    using TNMPOP3::TakeMessage;

protected:
    std::string ReadResponseLine(std::size_t limit) override
    {
        const std::size_t lf = input.find('\n', at);
        if (lf == std::string::npos)
            return {};
        if (lf + 1 - at > std::max(limit, TPowersock::kBufferSize))
            throw ELineTooLong();
        std::string line = input.substr(at, lf + 1 - at);
        at = lf + 1;
        return line;
    }
};

// What the message must be: the lines before the "." line, line ends removed, ".." reduced.
bool Expected(const std::string& input, std::string& message)
{
    std::size_t at = 0;
    for (;;) {
        const std::size_t lf = input.find('\n', at);
        if (lf == std::string::npos)
            return false;
        std::string line = input.substr(at, lf - at);
        at = lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == ".")
            return true;
        if (line.rfind("..", 0) == 0)
            line.erase(0, 1);
        message += line + "\r\n";
    }
}

// The names in a folder as bytes (QDir leaves out names that are not valid in the locale's
// encoding, and attachment names need not be).
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

QTemporaryDir* sandbox = nullptr;
FedPop3* pop3 = nullptr;

// libFuzzer ends with _Exit, so a run's (empty) sandbox outlives it. Each sandbox is named by
// its process; those of processes that are gone are removed when the next run starts.
void RemoveStaleSandboxes()
{
    const QDir temp = QDir::temp();
    for (const QString& name : temp.entryList({"retrieval_fuzz-*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const pid_t owner = name.section('-', 1, 1).toInt(&isNumber);
        if (isNumber && owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH)
            QDir(temp.filePath(name)).removeRecursively();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // Emptied after every input.
    RemoveStaleSandboxes();
    sandbox = new QTemporaryDir(QDir::temp().filePath(QString("retrieval_fuzz-%1-XXXXXX").arg(::getpid())));
    QDir(sandbox->path()).mkdir("attach");
    pop3 = new FedPop3();
    pop3->SetAttachFilePath((sandbox->path() + "/attach").toStdString());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pop3->input.assign(reinterpret_cast<const char*>(data), size);
    pop3->at = 0;
    pop3->Parse = size > 0 && (data[0] & 1) != 0;
    bool done = false;
    try {
        pop3->TakeMessage();
        done = true;
    } catch (const Exception&) {
        // Cut-off input, a missing boundary, a file that cannot be written: errors with a text.
    }

    std::string expected;
    const bool whole = Expected(pop3->input, expected);
    const TMailMessage& message = pop3->MailMessage();
    if (done) {
        Check(whole);
        Check(message.HeaderLines.Text() + message.RawLines.Text() == expected);
        // A split that failed leaves the message as it came and no attachment.
        if (!message.ExtractionError.empty())
            Check(message.Attachments.Count() == 0 && message.BodyText.Text() == message.RawLines.Text());
        for (const std::string& name : message.Attachments) {
            Check(!name.empty() && name.size() <= 255 && name != "." && name != "..");
            Check(name.find('/') == std::string::npos && name.find('\0') == std::string::npos);
            struct stat st {};
            Check(::lstat((pop3->AttachFilePath() + name).c_str(), &st) == 0 && S_ISREG(st.st_mode));
        }
    } else if (!whole) {
        Check(message.HeaderLines.Count() == 0 && message.RawLines.Count() == 0);
    }

    // Nothing beside the folder, no temporary part file in it, and no file a failed split
    // wrote; then empty it for the next input.
    const std::vector<std::string> outside = Entries(sandbox->path().toStdString());
    Check(outside == std::vector<std::string>{"attach"});
    const std::vector<std::string> left = Entries(pop3->AttachFilePath());
    for (const std::string& name : left)
        Check(!(name.starts_with("Temp") && name.ends_with(".mme") && name.size() > 8 &&
                name.find_first_not_of("0123456789", 4) == name.size() - 4));
    if (done)
        Check(left.size() == static_cast<std::size_t>(message.Attachments.Count()));
    for (const std::string& name : left)
        ::unlink((pop3->AttachFilePath() + name).c_str());
    return 0;
}
