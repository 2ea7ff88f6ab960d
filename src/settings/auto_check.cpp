/*
 * Maps an automatic-check index to a timer interval in milliseconds, and reads and writes that
 * index in the registry. Each read or write opens the settings key afresh through its own
 * TRegistry, creating the key if needed.
 */
#include "settings/auto_check.h"

#include "platform/exception.h"
#include "platform/registry.h"

namespace skywren {

std::optional<int> AutoCheckInterval(int32_t index)
{
    // Example: index 5 gives 3600000 ms, one hour, and index 0 gives 0 for "No". The 11 entries
    // follow kAutoCheckItems in the same order.
    static constexpr std::array<int, 11> kIntervals = {0,       600000,   900000,   1800000,  2700000, 3600000,
                                                       7200000, 10800000, 14400000, 18000000, 21600000};
    // Out-of-range indices give none instead of reading past the table. This includes the -1 of a
    // combo with no choice.
    if (index < 0 || index >= static_cast<int32_t>(kIntervals.size()))
        return std::nullopt;
    return kIntervals[static_cast<size_t>(index)];
}

int32_t ReadAutoCheck(bool writeWhenAbsent)
{
    TRegistry registry;
    registry.OpenKey(kSettingsKey, true);
    if (registry.ValueExists(kAutoCheckValue))
        return registry.ReadInteger(kAutoCheckValue);
    if (writeWhenAbsent)
        registry.WriteInteger(kAutoCheckValue, 0);
    return 0;
}

std::optional<int32_t> ReadAutoCheckIfValid(bool writeWhenAbsent)
{
    TRegistry registry;
    registry.OpenKey(kSettingsKey, true);
    if (registry.ValueExists(kAutoCheckValue)) {
        try {
            return registry.ReadInteger(kAutoCheckValue);
        } catch (const ERegistryException&) {
            return std::nullopt;  // reading writes nothing, so this is the value's type
        }
    }
    if (writeWhenAbsent)
        registry.WriteInteger(kAutoCheckValue, 0);
    return 0;
}

void WriteAutoCheck(int32_t index)
{
    TRegistry registry;
    registry.OpenKey(kSettingsKey, true);
    registry.WriteInteger(kAutoCheckValue, index);
}

}  // namespace skywren
