/*
 * Two constant tables hold the overlay item ids, scales, limits and roll rates of the two HUD
 * eras, and ForEra picks one. Initialisation is positional, so values must keep the field order of
 * HudEraTable; two swapped ints would still compile. Digit ids are right-aligned in five places,
 * with -1 where a place has no item.
 */
#include "ui/hud/HudItemTables.h"

#include "ui/hud/WarningGauge.h"

namespace
{
// 1609.344 units times this gives 10.0, one mile in tenths.
constexpr float kOdometerMultiplier = 0.006213712f;   // tenths of a mile per odometer unit
constexpr float kOdometerMaximum = 1e8f;
constexpr float kTwoDigitMaximum = 99.00001f;
constexpr float kSecondsMaximum = 59.000011f;
constexpr float kRollRise = 44.1f;
constexpr float kRollFall = 0.52f;

// Speed uses tape sprite 13, so its digit places are all -1 and its segment list is empty. An
// empty list is zero-filled and 0 is itself an id here, so only the count of 0 tells that there
// are no segments.
constexpr HudEraTable kThen{
    true,
    {{-1, -1, 129, 130, 131}, 1.0f, HudItemTables::kHundredMaximum, kRollRise, kRollFall, true},
    14,
    EWarningStyle_OnOff,
    {{-1, 125, 126, 127, 128}, 1.0f, 9999.0f, kRollRise, kRollFall, false},
    {{-1, -1, -1, 123, 124}, 1.0f, kTwoDigitMaximum, kRollRise, kRollFall, false},
    {0, 1, 2, 3, 4, 5, 85, -1},
    {{-1, -1, 117, 118, 119}, 1.0f, HudItemTables::kHundredMaximum, 0.25f, 0.25f, false},
    121,
    {},
    0,
    10.0f,
    13,
    {{-1, -1, -1, -1, -1}, 1.0f, HudItemTables::kSpeedMaximum, 0.0f, 0.0f, false},
    {},
    0,
    10.0f,
    {{{-1, -1, -1, 6, 7}, 1.0f, kTwoDigitMaximum, 0.0f, 0.0f, false},
     {{-1, -1, -1, 8, 9}, 1.0f, kSecondsMaximum, 0.0f, 0.0f, false},
     {{-1, -1, -1, 10, 11}, 1.0f, kTwoDigitMaximum, 0.0f, 0.0f, false}},
    {104, 105, 106, -1, -1},
    17,
    144,
    {158, 178},
    {{112, 113, 114, 115, 116}, kOdometerMultiplier, kOdometerMaximum, 100.0f, 100.0f, false},
    {{95, 91, 12}, {96, 92, 13}, {97, 93, 14}},
    98,
    {3, 19, 1, 4, 11, 16},
};

// The tape is -1 because digits and segments show speed: 14 segments at 10 each span 140.
constexpr HudEraTable kNow{
    false,
    {{-1, -1, 20, 21, 22}, 1.0f, HudItemTables::kHundredMaximum, 0.0f, 0.0f, false},
    136,
    EWarningStyle_Smooth,
    {{-1, 25, 26, 27, 28}, 1.0f, 9999.0f, 0.0f, 0.0f, false},
    {{-1, -1, -1, 23, 24}, 1.0f, kTwoDigitMaximum, 0.0f, 0.0f, false},
    {40, 41, 42, 43, 44, 45, 102, 103},
    {{-1, -1, 72, 76, 77}, 1.0f, HudItemTables::kHundredMaximum, 0.0f, 0.0f, false},
    -1,
    {29, 30, 31, 32, 33, 34, 35, 36, 37, 38},
    10,
    10.0f,
    -1,
    {{-1, -1, 65, 67, 68}, 1.0f, HudItemTables::kSpeedMaximum, 0.0f, 0.0f, false},
    {39, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58},
    14,
    10.0f,
    {{{-1, -1, -1, 88, 89}, 1.0f, kTwoDigitMaximum, 0.0f, 0.0f, false},
     {{-1, -1, -1, 90, 132}, 1.0f, kSecondsMaximum, 0.0f, 0.0f, false},
     {{-1, -1, -1, 133, 134}, 1.0f, kTwoDigitMaximum, 0.0f, 0.0f, false}},
    {107, 108, 109, 110, 111},
    18,
    145,
    {198, 218},
    {{78, 79, 80, 81, 82}, kOdometerMultiplier, kOdometerMaximum, 0.0f, 0.0f, false},
    {{140, 91, 5}, {141, 92, 20}, {142, 93, 21}},
    99,
    {6, 9, 8, 7, 22, 23},
};
}

namespace HudItemTables
{
const HudEraTable& ForEra(int32_t era)
{
    // Negative eras also get kNow; the reference stays valid for the whole run.
    return era == 0 ? kThen : kNow;
}
}
