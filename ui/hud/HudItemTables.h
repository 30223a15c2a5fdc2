#pragma once

#include "ui/hud/HudDigitStrip.h"
#include "ui/hud/HudHeatMeter.h"
#include "ui/hud/HudIconSelector.h"
#include "ui/hud/HudPanelStrip.h"

#include <cstdint>

/// Which overlay items each era's HUD is built from, and how its read-outs behave. The "Then" HUD
/// rolls its digits; the "Now" HUD shows plain digits and segment rows.
struct HudDigitsSpec
{
    int32_t m_digits[HudDigitStrip::kPlaces];
    float m_multiplier;
    float m_maximum;
    float m_rise;      ///< rolling counters only
    float m_fall;
    bool m_integer;
};

struct HudBarSpec
{
    int32_t m_sprite;
    int32_t m_label;
    int32_t m_group;
};

/// The six groups the HUD shows and hides as a whole.
struct HudGroupSpec
{
    int32_t m_weapon;
    int32_t m_mission1;
    int32_t m_vehicle;
    int32_t m_flash;
    int32_t m_mission2;
    int32_t m_mission3;
};

struct HudEraTable
{
    bool m_rollingDigits;                 ///< rolling counters (else plain digit displays)
    HudDigitsSpec m_health;
    int32_t m_healthWarning;
    int32_t m_healthWarningStyle;         ///< EWarningStyle
    HudDigitsSpec m_ammunition;
    HudDigitsSpec m_clip;
    int32_t m_weaponIcons[HudIconSelector::kItemCount];
    HudDigitsSpec m_reserve;
    int32_t m_reserveIndicator;
    int32_t m_reserveSegments[10];
    int32_t m_reserveSegmentCount;
    float m_reserveValuePerSegment;
    /// Speed: the tape's sprite ("Then"), or digits and segments ("Now").
    int32_t m_speedTape;
    HudDigitsSpec m_speed;
    int32_t m_speedSegments[14];
    int32_t m_speedSegmentCount;
    float m_speedValuePerSegment;
    HudDigitsSpec m_timer[3];             ///< minutes, seconds, hundredths
    int32_t m_panels[HudPanelStrip::kPanelCount];
    int32_t m_panelGroup;
    int32_t m_heatFrame;
    int32_t m_heatRows[HudHeatMeter::kRowCount];   ///< the first segment id of each row
    HudDigitsSpec m_odometer;
    HudBarSpec m_bars[3];
    int32_t m_progressSprite;
    HudGroupSpec m_groups;
};

namespace HudItemTables
{
inline constexpr float kSpeedMaximum = 149.00002f;
inline constexpr float kHundredMaximum = 200.00002f;
/// The table of era 0 ("Then") or, for any other era, era 1 ("Now").
const HudEraTable& ForEra(int32_t era);
}
