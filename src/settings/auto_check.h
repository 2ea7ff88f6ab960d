#pragma once
// The automatic-check setting: the value "AutoCheck" (a 32-bit integer) under the key
// "Software\Skywren", an index into the table of intervals below.

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>

namespace skywren {

inline constexpr const char* kSettingsKey = "Software\\Skywren";
inline constexpr const char* kAutoCheckValue = "AutoCheck";

// The choices as the settings dialog shows them (translated there).
inline constexpr std::array<const char*, 11> kAutoCheckItems = {QT_TRANSLATE_NOOP("TfrmSettings", "No"),
                                                                QT_TRANSLATE_NOOP("TfrmSettings", "Every 10 minutes"),
                                                                QT_TRANSLATE_NOOP("TfrmSettings", "Every 15 minutes"),
                                                                QT_TRANSLATE_NOOP("TfrmSettings", "Every 30 minutes"),
                                                                QT_TRANSLATE_NOOP("TfrmSettings", "Every 45 minutes"),
                                                                QT_TRANSLATE_NOOP("TfrmSettings", "Every 1 hour"),
                                                                QT_TRANSLATE_NOOP("TfrmSettings", "Every 2 hours"),
                                                                QT_TRANSLATE_NOOP("TfrmSettings", "Every 3 hours"),
                                                                QT_TRANSLATE_NOOP("TfrmSettings", "Every 4 hours"),
                                                                QT_TRANSLATE_NOOP("TfrmSettings", "Every 5 hours"),
                                                                QT_TRANSLATE_NOOP("TfrmSettings", "Every 6 hours")};

// The check timer's interval in ms for an index; none for a number outside the table.
std::optional<int> AutoCheckInterval(int32_t index);

// Opens the key (creating it) and reads the index; 0 when the value is absent, and then
// also written as 0 when writeWhenAbsent. A value that is not a 32-bit integer raises
// ERegistryException.
int32_t ReadAutoCheck(bool writeWhenAbsent = false);
// The same, except that a value that is not a 32-bit integer reads as none: the settings
// dialog shows no choice for it, and its Save writes a proper value over it. A store that
// cannot be written still raises.
std::optional<int32_t> ReadAutoCheckIfValid(bool writeWhenAbsent = false);
// Opens the key (creating it) and writes the index.
void WriteAutoCheck(int32_t index);

}  // namespace skywren
