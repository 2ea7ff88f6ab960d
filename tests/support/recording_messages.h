#pragma once
// A message service for tests: records every text shown and answers questions from a queue.

#include "platform/messages.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace skywren::test {

class RecordingMessages : public TMessageService {
public:
    RecordingMessages() { SetMessageService(this); }
    ~RecordingMessages() override { SetMessageService(nullptr); }

    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    std::string AskPassword(const std::string& prompt) override;

    std::vector<std::string> shown;                  // ShowMessage texts, in order
    std::vector<std::string> questions;              // AskYesNo texts
    std::vector<std::string> prompts;                // AskPassword prompts
    std::deque<std::string> passwords;               // answers to AskPassword; empty queue answers ""
    std::deque<bool> yesNoAnswers;                   // answers to AskYesNo; empty queue answers No
    std::function<void(const std::string&)> onShow;  // runs inside ShowMessage, like a modal loop would
};

}  // namespace skywren::test
