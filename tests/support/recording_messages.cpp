/*
 * Records every call's text in order and answers questions by popping the front of their queues.
 */
#include "support/recording_messages.h"

namespace skywren::test {

void RecordingMessages::ShowMessage(const std::string& text)
{
    shown.push_back(text);
    // onShow runs after the text is recorded, so it already finds it in shown.
    if (onShow)
        onShow(text);
}

bool RecordingMessages::AskYesNo(const std::string& text)
{
    questions.push_back(text);
    if (yesNoAnswers.empty())
        return false;
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

std::string RecordingMessages::AskPassword(const std::string& prompt)
{
    prompts.push_back(prompt);
    if (passwords.empty())
        return {};
    std::string answer = passwords.front();
    passwords.pop_front();
    return answer;
}

}  // namespace skywren::test
