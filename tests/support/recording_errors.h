#pragma once
// An error reporter for tests of the core libraries: records every report instead of
// writing it to standard error.

#include "platform/error_report.h"

#include <string>
#include <vector>

namespace skywren::test {

class RecordingErrors : public TErrorReporter {
public:
    RecordingErrors() { SetErrorReporter(this); }
    ~RecordingErrors() override { SetErrorReporter(nullptr); }
    RecordingErrors(const RecordingErrors&) = delete;
    RecordingErrors& operator=(const RecordingErrors&) = delete;

    void Report(const std::string& text) override { reported.push_back(text); }

    std::vector<std::string> reported;
};

}  // namespace skywren::test
