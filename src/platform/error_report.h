#pragma once
// The general error report: where an error that escaped an event handler goes. The window
// program installs a reporter that shows a message box; skywren-cli one that writes to
// standard error. The default writes to standard error too, so core code never needs a
// widget toolkit to report.

#include <exception>
#include <string>

namespace skywren {

class TErrorReporter {
public:
    virtual ~TErrorReporter() = default;
    virtual void Report(const std::string& text) = 0;
};

// Installs a reporter (not owned); nullptr restores the default (standard error).
void SetErrorReporter(TErrorReporter* reporter);

void ReportException(const std::exception& error);
void ReportUnknownException();

// Runs an event handler and sends any error it raises to the general error report.
// Handlers connected to Qt signals go through this, so that no exception unwinds through
// Qt's own event delivery (which is not written to survive it).
template <typename Handler>
void Guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ReportException(error);
    } catch (...) {
        ReportUnknownException();
    }
}

}  // namespace skywren
