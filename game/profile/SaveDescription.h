#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// The six values a save's description shows, in the order its format text takes them.
struct SaveDescriptionValues
{
    int32_t m_year = 0;     ///< the era's year
    int32_t m_percent = 0;  ///< whole percent of the story completed, rounded down
    int32_t m_tenths = 0;   ///< the tenths digit of that percentage, rounded down
    int32_t m_vehicles = 0; ///< stored vehicles, 1 to 76
    int32_t m_weapons = 0;  ///< unlocked weapons
    int32_t m_money = 0;

    std::array<int32_t, 6> AsArray() const { return {m_year, m_percent, m_tenths, m_vehicles, m_weapons, m_money}; }
};

/// The id of the description's format in the generic text table.
inline constexpr uint32_t kSaveDescriptionTextId = 30;
/// The longest description kept, in characters.
inline constexpr size_t kSaveDescriptionUnits = 256;
/// The eras' years: the level index 0 plays "Now", every other one "Then".
inline constexpr int32_t kNowYear = 2008;
inline constexpr int32_t kThenYear = 1976;

/// The values of a whole save payload (block A, then block B).
SaveDescriptionValues DescribeSavePayload(const uint8_t* payload);
/// Stored vehicles of block B: slots 1 to 127 that are not empty, shown as 1 at least, 76 at most.
int32_t CountStoredVehicles(const uint8_t* garage);

/// Fills a format text from a data file with the six values. Only integer conversions are
/// filled ("%d", "%i" or "%u", with an optional zero flag and a width of up to two digits), in
/// order; "%%" prints one percent sign; a seventh conversion and anything else print literally.
std::u16string FormatSaveDescription(std::u16string_view format, const std::array<int32_t, 6>& values);

/// The description of a payload, from text 30 of the generic table (string-table slot 0); cut to
/// kSaveDescriptionUnits. Without the table, the values with blanks between them.
std::u16string BuildSaveDescription(const uint8_t* payload);
