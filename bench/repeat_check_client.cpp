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
#include <vector>

namespace {

class TBenchView : public skywren::TCheckRunView {
public:
    void AddSummaryLine(const std::string& text) override
    {
        if (text.starts_with("Error Connecting to ") || text.starts_with("Reason: "))
            std::fprintf(stderr, "%s\n", text.c_str());
    }
};

// A digest of every row's texts.
std::size_t RowsDigest(const std::vector<skywren::TMessageRow>& rows)
{
    std::string texts;
    for (const skywren::TMessageRow& row : rows) {
        for (const std::string* text : {&row.Account, &row.From, &row.Subject, &row.DisplayFrom, &row.DisplaySubject,
                                        &row.UniqueId, &row.MessageId})
            texts.append(*text).push_back('\t');
        texts.append(std::to_string(row.Number)).append("\t").append(std::to_string(row.Bytes)).append("\n");
    }
    return std::hash<std::string>{}(texts);
}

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
    bool failed = false;
    for (int i = 0; i < checks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const skywren::TCheckResult result = checker.CheckMail();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.6f %zu %016zx\n", took.count(), result.Rows.size(), RowsDigest(result.Rows));
        if (result.AccountsFile != skywren::TAccountsFileState::Ok) {
            std::fprintf(stderr, "%s\n", skywren::AccountsFileMessage(result.AccountsFile).c_str());
            failed = true;
        }
        for (const skywren::TAccountOutcome& account : result.Accounts)
            failed = failed || account.Result != skywren::TAccountResult::Checked;
    }
    return failed ? 1 : 0;
}
