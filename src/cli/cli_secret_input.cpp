#include "cli/cli_secret_input.h"

#include <csignal>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace skywren::cli {

namespace {

// The terminal's settings while echo is off, for the signal handler to put back.
struct termios g_saved;
volatile std::sig_atomic_t g_echoOff = 0;

void RestoreAndReraise(int signal)
{
    if (g_echoOff)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Switches echo off for its lifetime; Active() is false when stdin is no terminal.
class EchoOff {
public:
    EchoOff()
    {
        if (tcgetattr(STDIN_FILENO, &g_saved) != 0)
            return;
        for (int signal : kSignals)
            previous_[Index(signal)] = std::signal(signal, RestoreAndReraise);
        struct termios quiet = g_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;  // the Enter still moves to the next line
        g_echoOff = 1;
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0)
            g_echoOff = 0;
    }
    ~EchoOff()
    {
        if (g_echoOff)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
        g_echoOff = 0;
        for (int signal : kSignals)
            if (previous_[Index(signal)] != SIG_ERR)
                std::signal(signal, previous_[Index(signal)]);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    static size_t Index(int signal)
    {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            if (kSignals[i] == signal)
                return i;
        return 0;
    }
    void (*previous_[std::size(kSignals)])(int) = {SIG_ERR, SIG_ERR, SIG_ERR, SIG_ERR};
};

}  // namespace

std::optional<std::string> ReadSecret(const std::string& prompt)
{
    std::string line;
    if (isatty(STDIN_FILENO)) {
        EchoOff quiet;  // before the prompt: nothing typed after it is ever shown
        std::cerr << prompt << std::flush;
        if (!std::getline(std::cin, line))
            return std::nullopt;
    } else if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace skywren::cli
