#pragma once
// A notification area for tests: records every call with the record it was given, and
// answers as told.

#include "notify/notification_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skywren::test {

class FakeShell : public TNotifyShell {
public:
    struct Call {
        std::string op;  // "add", "modify", "delete"
        TNotifyIconData data;
    };

    bool Add(const TNotifyIconData& data) override
    {
        calls.push_back({"add", data});
        return acceptAdd;
    }
    void Modify(const TNotifyIconData& data) override { calls.push_back({"modify", data}); }
    void Delete(const TNotifyIconData& data) override { calls.push_back({"delete", data}); }
    bool HasBalloons() override { return balloons; }
    QRect IconGeometry() override { return geometry; }

    // The notification area appears (true) or goes (false), as a panel that starts late or
    // ends would make it.
    void Report(bool shown)
    {
        if (OnShownChange)
            OnShownChange(shown);
    }

    std::vector<std::string> Ops() const
    {
        std::vector<std::string> ops;
        for (const Call& c : calls)
            ops.push_back(c.op);
        return ops;
    }

    std::vector<Call> calls;
    bool acceptAdd = true;
    bool balloons = false;
    QRect geometry;
};

// Every TNotificationIcon made while the fixture lives gets a FakeShell; `shell` is the last.
class FakeShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NotifyShellFactory() = [this](TNotificationIcon&) {
            auto made = std::make_unique<FakeShell>();
            shell = made.get();
            return std::unique_ptr<TNotifyShell>(std::move(made));
        };
    }
    void TearDown() override { ResetNotifyShellFactory(); }

    FakeShell* shell = nullptr;
};

}  // namespace skywren::test
