// The preview of one listed message, as the window's pane and skywren-cli preview make it: the
// log-in, the message found again by its unique id, "TOP n 40", QUIT, and the text decoded,
// against a private Dovecot whose mailbox holds a 2,000-line message among others. Counts the
// commands of each preview (one TOP, never RETR) and times the whole preview and the decoding
// alone; medians, minimum and maximum over the rounds. Goal: one TOP and under 50 ms.
//
// Usage: preview_bench [--rounds 31]

#include "integration/dovecot_server.h"
#include "mail/message_preview.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using skywren::test::DovecotServer;
using namespace skywren;

namespace {

// The POP3 component with every command counted.
class TCountingPOP3 : public TNMPOP3 {
public:
    std::string Transaction(const std::string& command) override
    {
        if (command.rfind("TOP ", 0) == 0)
            ++tops;
        if (command.rfind("RETR ", 0) == 0)
            ++retrs;
        return TNMPOP3::Transaction(command);
    }
    int tops = 0;
    int retrs = 0;
};

// A newsletter of 2,000 lines: a quoted-printable plain part and an HTML alternative.
QByteArray LongMessage()
{
    QByteArray text;
    text += "From: Weekly News <news@shop.example>\r\nTo: demo@localhost\r\nSubject: The long weekly\r\n"
            "Message-ID: <long@shop.example>\r\nMIME-Version: 1.0\r\n"
            "List-Unsubscribe: <https://shop.example/u/1>\r\n"
            "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n"
            "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
    for (int i = 1; i <= 600; ++i)
        text += "Line " + QByteArray::number(i) +
                " of the week's news: gr=C3=BC=C3=9Fe, caf=C3=A9 and more =\r\n"
                "text that goes on to the end of the line.\r\n";
    text += "--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n";
    // As many lines of HTML as make the message 2,000 lines long with its closing line.
    for (int i = 1; text.count('\n') < 1999; ++i)
        text += "<p>Line " + QByteArray::number(i) + " of the week's news</p>\r\n";
    text += "--alt--\r\n";
    return text;
}

QByteArray ShortMessage(int n)
{
    return "From: Ann <ann@example.org>\r\nTo: demo@localhost\r\nSubject: Note " + QByteArray::number(n) +
           "\r\nMessage-ID: <" + QByteArray::number(n) + "@example.org>\r\n\r\nA short note.\r\n";
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());  // nothing of the user's is touched
    QCoreApplication app(argc, argv);
    int rounds = 31;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));

    if (const QString missing = DovecotServer::MissingReason(); !missing.isEmpty()) {
        std::fprintf(stderr, "preview_bench: %s\n", qPrintable(missing));
        return 2;
    }
    DovecotServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "preview_bench: %s\n", qPrintable(server.Error()));
        return 2;
    }
    const QByteArray longMessage = LongMessage();
    for (int n = 1; n <= 20; ++n)
        server.AddMessage(QStringLiteral("demo"), n == 10 ? longMessage : ShortMessage(n));

    Account account;
    account.Address = "demo@localhost";
    account.AccountName = "demo";
    account.Password = "demo";
    account.Server = DovecotServer::Host().toStdString();
    account.Port = server.Port();

    // The unique id of the long message, as a check would have listed it.
    TMessageRow key;
    key.Account = account.Address;
    key.Number = 10;
    {
        TNMPOP3 pop3;
        pop3.TimeOut = 10000;
        pop3.UserID = account.AccountName;
        pop3.Password = account.Password;
        pop3.Host = account.Server;
        pop3.Port = account.Port;
        pop3.Connect();
        for (const auto& [number, id] : FetchUniqueIds(pop3).Ids)
            if (number == 10)
                key.UniqueId = id;
        pop3.Disconnect();
    }

    std::vector<double> whole, decoding;
    int tops = 0, retrs = 0;
    std::string shown;
    for (int round = 0; round < rounds; ++round) {
        TCountingPOP3 pop3;
        pop3.TimeOut = 10000;
        const auto start = std::chrono::steady_clock::now();
        const std::optional<TLineList> top =
            TopOfListedMessage(pop3, account, key, kPreviewLines, TIdentityMode::IdOrContents);
        const auto fetched = std::chrono::steady_clock::now();
        if (!top) {
            std::fprintf(stderr, "preview_bench: the message was not found\n");
            return 1;
        }
        shown = PreviewDisplayText(PreviewOf(*top, kPreviewLines), kPreviewLines);
        const auto end = std::chrono::steady_clock::now();
        whole.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        decoding.push_back(std::chrono::duration<double, std::milli>(end - fetched).count());
        tops += pop3.tops;
        retrs += pop3.retrs;
    }
    std::printf("message: %lld bytes, %lld lines; preview: %lld bytes of text, %lld lines\n",
                static_cast<long long>(longMessage.size()), static_cast<long long>(longMessage.count('\n')),
                static_cast<long long>(shown.size()),
                static_cast<long long>(std::count(shown.begin(), shown.end(), '\n') + 1));
    std::printf("commands per preview: TOP %.2f, RETR %.2f\n", double(tops) / rounds, double(retrs) / rounds);
    std::printf("whole preview (log-in, UIDL, TOP n 40, QUIT, decoding): median %.2f ms, min %.2f, max %.2f\n",
                Median(whole), *std::min_element(whole.begin(), whole.end()),
                *std::max_element(whole.begin(), whole.end()));
    std::printf("decoding alone: median %.3f ms\n", Median(decoding));
    const bool met = tops == rounds && retrs == 0 && Median(whole) < 50.0;
    std::printf("goal (one TOP, no RETR, median under 50 ms): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
