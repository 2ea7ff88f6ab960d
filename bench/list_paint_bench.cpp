// The main window's list with many rows. A scripted POP3 server (on 127.0.0.1) lists N unique
// ids whose rows an earlier check kept on disk, so that the check run hands the window all N
// rows right after the server's last reply, with no wait in between. Timed, over several
// rounds: from Receive to the list painted with every row (the log-in and the UIDL reply
// included), the part of it after the server sent its last reply (the UIDL listing; what
// follows is QUIT), and the part after the check run ended. For comparison, the model alone
// under a shown view: N rows added one insertion each, and N rows added in batches, each to
// the list painted. Goal: the list painted within 1 s of the server's last reply.
//
// Needs an X display (or QT_QPA_PLATFORM=offscreen):
//   xvfb-run -a build/bench/list_paint_bench [--rows 50000] [--rounds 5]

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/program.h"
#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "mail/kept_summaries.h"
#include "platform/application.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"

#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>

#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <chrono>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace skywren;

namespace {

// Counts the paints of a view's viewport.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* viewport) { viewport->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop until the view has painted since `counter` was reset (at most 30 s).
bool WaitPainted(PaintCounter& counter)
{
    QElapsedTimer limit;
    limit.start();
    while (counter.paints == 0 && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return counter.paints > 0;
}

TMessageRow KeptRow(int n)
{
    TMessageRow row;
    row.UniqueId = "uid-" + std::to_string(n);
    const std::string sender = std::to_string(n % 50);
    row.DisplayFrom.append("Sender ").append(sender).append(" <sender").append(sender).append("@example.org>");
    row.From.append(" ").append(row.DisplayFrom);
    row.DisplaySubject.append("Report number ").append(std::to_string(n)).append(" about the meeting");
    row.Subject.append(" ").append(row.DisplaySubject);
    row.MessageId.append("<").append(std::to_string(n)).append("@mail.example.org>");
    row.Bytes = 1000 + n % 5000;
    return row;
}

// The resident set of this process now, from /proc, after the allocator has given back what
// it holds free (the setup's own rows would count otherwise).
double ResidentMiB()
{
    ::malloc_trim(0);
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int rows = 50000;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rows") == 0)
            rows = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
    QDir::setCurrent(home.path());
    TApplication app(argc, argv);

    TProgramWindows windows = CreateProgramWindows();
    TfrmMain& main = *windows.frmMain;
    main.POP3->TimeOut = 60000;
    main.resize(900, 600);
    main.show();
    QCoreApplication::processEvents();
    PaintCounter counter(main.ListView->viewport());

    std::string uidl = "+OK\r\n";
    for (int n = 1; n <= rows; ++n)
        uidl += std::to_string(n) + " uid-" + std::to_string(n) + "\r\n";
    uidl += ".\r\n";

    const double residentBefore = ResidentMiB();
    std::vector<double> whole, afterRun, afterReply, resident, single, batched;
    for (int round = 0; round < rounds; ++round) {
        test::ScriptedPeer server;
        test::Pop3Script(server).Greet().LogIn("bench").Stat(rows, 100).AnswerCapa();
        server.Expect("UIDL\r\n").Reply(uidl).Mark();
        server.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
        server.Start();
        std::array<TSlotTexts, kSlotCount> texts;
        texts[0] = {"bench@example.net", "bench", "pw", "127.0.0.1", std::to_string(server.Port())};
        if (WriteAccountsFile(texts, "").Result != TWriteResult::Ok) {
            std::fprintf(stderr, "cannot write the accounts file\n");
            return 1;
        }
        {
            Account account;
            account.Server = "127.0.0.1";
            account.Port = server.Port();
            account.AccountName = "bench";
            TKeptSummaries kept;
            for (int n = 1; n <= rows; ++n)
                kept.Keep(TKeptSummaries::MailboxOf(account), KeptRow(n));
            kept.Save(TKeptSummaries::MailboxOf(account));
        }

        main.ListModel->Clear();
        QCoreApplication::processEvents();
        counter.paints = 0;
        QElapsedTimer clock;
        clock.start();
        main.btnReceive->click();  // returns when the check run has ended
        const qint64 runEnded = clock.nsecsElapsed();
        counter.paints = 0;
        main.ListView->viewport()->update();  // the view paints what it holds now
        if (!WaitPainted(counter) || main.ListModel->rowCount() != rows) {
            std::fprintf(stderr, "the list holds %d rows, expected %d\n", main.ListModel->rowCount(), rows);
            return 1;
        }
        const auto painted = std::chrono::steady_clock::now();
        whole.push_back(clock.nsecsElapsed() / 1e9);
        afterRun.push_back((clock.nsecsElapsed() - runEnded) / 1e9);
        if (!server.WaitDone() || !server.Failures().empty() || server.Marks().size() != 1) {
            std::fprintf(stderr, "the server's script failed\n");
            return 1;
        }
        afterReply.push_back(std::chrono::duration<double>(painted - server.Marks()[0]).count());
        resident.push_back(ResidentMiB());

        // The model alone, under the shown view: one insertion a row, then batches.
        std::vector<TMessageRow> listed;
        for (int n = 1; n <= rows; ++n) {
            listed.push_back(KeptRow(n));
            listed.back().Account = "bench@example.net";
            listed.back().Number = n;
        }
        for (const bool inBatches : {false, true}) {
            main.ListModel->Clear();
            QCoreApplication::processEvents();
            counter.paints = 0;
            clock.restart();
            for (const TMessageRow& row : listed) {
                if (!inBatches)
                    main.ListModel->Add(row);
                else if (main.ListModel->AddInBatch(row))
                    QCoreApplication::processEvents();
            }
            main.ListModel->Flush();
            counter.paints = 0;
            main.ListView->viewport()->update();
            WaitPainted(counter);
            (inBatches ? batched : single).push_back(clock.nsecsElapsed() / 1e9);
        }
    }
    main.ListModel->Clear();

    std::printf("%d rows, %d rounds (seconds)\n", rows, rounds);
    auto print = [](const char* name, const std::vector<double>& values) {
        std::printf("  %-58s median %.3f  ", name, Median(values));
        for (double v : values)
            std::printf(" %.3f", v);
        std::printf("\n");
    };
    print("Receive to the list painted (log-in and UIDL included)", whole);
    print("  of which after the server's last reply (the UIDL listing) was sent", afterReply);
    print("  of which after the check run ended", afterRun);
    print("model alone: one insertion a row, to painted", single);
    print("model alone: in batches, to painted", batched);
    std::printf("  resident memory: %.1f MiB with the window shown and empty, median %.1f MiB with the rows listed\n",
                residentBefore, Median(resident));
    std::printf("  goal: the list painted within 1 s of the server's last reply: %s\n",
                Median(afterReply) < 1.0 ? "met" : "not met");
    return 0;
}
