// The check run repeated in one process, as the window's timer repeats it, for
// summaries_bench.py: the accounts file of the current folder, checked CHECKS times (default 2)
// with one POP3 component and one check run. Prints one line per check: its wall time in
// seconds, the rows it listed and a digest of every row's texts (so that two ways of checking
// the same mailbox can be compared).
//
//   repeat_check_client [--sequential] [--checks N]
//
// --sequential keeps to one message at a time even when the server lists PIPELINING. Exits 1
// when an account failed.

#include "mail/check_run.h"
#include "pop3/pop3_client.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

class TBenchView : public skywren::TCheckRunView {
public:
    void AddSummaryLine(const std::string& text) override
    {
        if (text.starts_with("Error Connecting to ") || text.starts_with("Reason: ")) {
            failed = true;
            std::fprintf(stderr, "%s\n", text.c_str());
        }
    }
    void ShowMessage(const std::string& text) override
    {
        failed = true;
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void DisableCommands() override {}
    void EnableCommands() override {}
    int RowCount() const override { return rows; }
    void ClearRows() override
    {
        rows = 0;
        texts.clear();
    }
    void AddRow(const skywren::TMessageRow& row) override
    {
        ++rows;
        for (const std::string* text : {&row.Account, &row.From, &row.Subject, &row.DisplayFrom, &row.DisplaySubject,
                                        &row.UniqueId, &row.MessageId})
            texts.append(*text).push_back('\t');
        texts.append(std::to_string(row.Number)).append("\t").append(std::to_string(row.Bytes)).append("\n");
    }
    void ShowBalloonHint(const std::string&, const std::string&, int, int) override {}
    std::string TimeOfDay() const override { return "00:00:00"; }

    int rows = 0;
    std::string texts;
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool sequential = false;
    int checks = 2;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sequential") == 0) {
            sequential = true;
        } else if (std::strcmp(argv[i], "--checks") == 0 && i + 1 < argc) {
            checks = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: repeat_check_client [--sequential] [--checks N]\n");
            return 2;
        }
    }

    skywren::TNMPOP3 pop3;
    pop3.TimeOut = skywren::kDefaultTimeOut;
    pop3.Pipelining = !sequential;
    TBenchView view;
    skywren::TMailChecker checker(pop3, view);
    for (int i = 0; i < checks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        checker.CheckMail();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.6f %d %016zx\n", took.count(), view.rows, std::hash<std::string>{}(view.texts));
    }
    return view.failed ? 1 : 0;
}
