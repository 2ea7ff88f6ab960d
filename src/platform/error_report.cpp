/*
 * Sends each reported error to a reporter that can be replaced. When none is installed, the
 * reports go to a built-in one that writes "skywren: TEXT" to standard error.
 */
#include "platform/error_report.h"

#include "platform/exception.h"

#include <cstdio>

namespace skywren {

namespace {

class TStandardErrorReporter : public TErrorReporter {
public:
    void Report(const std::string& text) override
    {
        std::fprintf(stderr, "skywren: %s\n", text.c_str());
        std::fflush(stderr);
    }
};

TStandardErrorReporter gDefaultReporter;
TErrorReporter* gReporter = nullptr;

TErrorReporter& Reporter()
{
    // Checked on every report, so SetErrorReporter(nullptr) takes effect at once.
    return gReporter ? *gReporter : gDefaultReporter;
}

}  // namespace

void SetErrorReporter(TErrorReporter* reporter)
{
    gReporter = reporter;
}

void ReportException(const std::exception& error)
{
    Reporter().Report(ShownText(error));
}

void ReportUnknownException()
{
    Reporter().Report("Unknown error");
}

}  // namespace skywren
