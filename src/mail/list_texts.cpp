/*
 * Formats the size, sender and time texts with the desktop's Qt locale. The locale overload of
 * SizeText takes the separators from the locale and calls the explicit one. TimeOfDay and
 * MomentText share the long time format with the zone name taken out.
 */
#include "mail/list_texts.h"

#include "platform/text.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace skywren {

std::string SizeText(int64_t bytes, QChar groupSeparator, QChar decimalPoint)
{
    // Hundredths of a Kb, computed exactly: round(|bytes| * 100 / 1024), halves away from zero.
    const bool negative = bytes < 0;
    // Subtracting in unsigned arithmetic gives the magnitude even for the most negative int64_t.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
    // Adding 512 rounds to the nearest hundredth: 128 bytes gives 13312 / 1024 = 13, so "0.13";
    // 1536 bytes gives 150, so "1.50".
    const uint64_t hundredths = (magnitude * 100 + 512) / 1024;
    const std::string whole = std::to_string(hundredths / 100);
    const unsigned fraction = static_cast<unsigned>(hundredths % 100);

    std::string grouped;
    const std::string group = QString(groupSeparator).toStdString();
    for (size_t i = 0; i < whole.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits left: "1024"
        // becomes "1,024".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += group;
        grouped += whole[i];
    }
    // The minus is written only when something is left after rounding, so -3 bytes reads "0.00
    // Kb".
    std::string text = negative && hundredths > 0 ? "-" : "";
    text += grouped + QString(decimalPoint).toStdString();
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text + " Kb";
}

std::string SizeText(int64_t bytes)
{
    const QLocale locale = QLocale::system();
    const QString group = locale.groupSeparator();
    const QString point = locale.decimalPoint();
    // An empty separator from the locale falls back to ',' or '.'; only the first QChar is used.
    return SizeText(bytes, group.isEmpty() ? QChar(',') : group.at(0), point.isEmpty() ? QChar('.') : point.at(0));
}

std::string SenderText(std::string_view from)
{
    return std::string(TrimLeadingBlanks(from));
}

std::string TimeOfDay()
{
    return TimeOfDay(QTime::currentTime());
}

std::string TimeOfDay(const QTime& time)
{
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression("\\s*t+\\s*"));  // the time-zone name
    return locale.toString(time, format.trimmed()).toStdString();
}

std::string MomentText(const QDateTime& when, const QDateTime& now)
{
    const QDateTime local = when.toLocalTime();
    const std::string time = TimeOfDay(local.time());
    // Both moments are compared as local dates.
    if (local.date() == now.toLocalTime().date())
        return time;
    return QLocale::system().toString(local.date(), QLocale::ShortFormat).toStdString() + " " + time;
}

}  // namespace skywren
