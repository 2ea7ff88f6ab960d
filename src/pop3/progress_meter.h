#pragma once
// TProgressMeter: tells when the progress of a transfer is worth reporting, so that a large
// message on a slow link shows it moving without a report for every line: each time another
// percent has arrived when the size is known, otherwise at most every kUnknownSizeIntervalMs.
// Between reports a line costs one comparison.

#include <QElapsedTimer>
#include <cstdint>
#include <limits>

namespace skywren {

class TProgressMeter {
public:
    static constexpr int kUnknownSizeIntervalMs = 250;
    // Without a known size, the clock is read only after this many more bytes.
    static constexpr std::int64_t kUnknownSizeStep = 16 * 1024;

    // A transfer of `size` bytes starts (0: the size is not known).
    void Start(std::int64_t size)
    {
        size_ = size > 0 ? size : 0;
        next_ = size_ > 0 ? Threshold(1) : kUnknownSizeStep;
        clock_.start();
    }
    std::int64_t Size() const { return size_; }

    // True when `received` bytes make a report due.
    bool Due(std::int64_t received)
    {
        if (received < next_)
            return false;
        if (size_ > 0) {
            const std::int64_t percent = Percent(received, size_);
            next_ = percent >= 100 ? std::numeric_limits<std::int64_t>::max() : Threshold(percent + 1);
            return true;
        }
        next_ = received + kUnknownSizeStep;
        if (clock_.elapsed() < kUnknownSizeIntervalMs)
            return false;
        clock_.restart();
        return true;
    }

    // The whole percent of size that received makes, at most 100.
    static std::int64_t Percent(std::int64_t received, std::int64_t size)
    {
        if (size <= 0 || received >= size)
            return 100;
        // received < size: no overflow below 2^56 bytes, far beyond any message.
        return received * 100 / size;
    }

private:
    // The least count of bytes that makes `percent` percent of size.
    std::int64_t Threshold(std::int64_t percent) const { return (size_ * percent + 99) / 100; }

    std::int64_t size_ = 0;
    std::int64_t next_ = std::numeric_limits<std::int64_t>::max();
    QElapsedTimer clock_;
};

}  // namespace skywren
