#pragma once
// Makes every write that would grow a file fail with EFBIG while it lives (the process's file
// size limit drops to 0), so that a test can show how code copes with a store it cannot
// write. Unlike file permissions this also holds for root. Nothing may print to a regular
// file meanwhile, so check results after the scope ends.

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace skywren::test {

class ScopedNoFileWrites {
public:
    ScopedNoFileWrites()
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previous_), 0);
        rlimit none = previous_;
        none.rlim_cur = 0;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    }
    ~ScopedNoFileWrites()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    ScopedNoFileWrites(const ScopedNoFileWrites&) = delete;
    ScopedNoFileWrites& operator=(const ScopedNoFileWrites&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace skywren::test
