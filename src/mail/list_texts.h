#pragma once
// The texts of one row of the message list and the time stamps of the summary log.

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <string>
#include <string_view>

namespace skywren {

// Bytes / 1024 with two decimals, thousands grouped, halves rounded away from zero, then " Kb":
// 128 -> "0.13 Kb", 1048576 -> "1,024.00 Kb" (with "," and "." as the separators).
std::string SizeText(int64_t bytes, QChar groupSeparator, QChar decimalPoint);
// With the desktop's separators.
std::string SizeText(int64_t bytes);

// The sender without its leading blanks and control characters.
std::string SenderText(std::string_view from);

// The time of day in the desktop's long time format, without a time-zone name ("14:03:27").
std::string TimeOfDay();
std::string TimeOfDay(const QTime& time);

// A moment in the desktop's time format; the date goes first unless it is today.
std::string MomentText(const QDateTime& when, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace skywren
