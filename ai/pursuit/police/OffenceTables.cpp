/*
 * Turns flags set by detectors into timed firings, and firings into higher felony. A rule row and
 * its matching event go into StepOffenceEvent once a step; a true result is the cue for
 * RaiseFelonyByRule with the same row. The event holds the state between steps: the latched flag,
 * the countdown to its next change and the countdown to its next repeat.
 */
#include "ai/pursuit/police/OffenceTables.h"

#include <algorithm>
#include <array>

namespace
{
constexpr std::array<OffenceRule, kTrafficOffenceCount> kTrafficRules{{
    {0, 240, 480, 5, 5, 50},
    {0, 240, 480, 5, 5, 50},
    {0, 120, 480, 15, 5, 100},
    {0, 120, 480, 50, 10, 100},
    {0, 120, 480, 35, 10, 100},
    {0, 120, 480, 50, 20, 100},
    {0, 240, 480, 10, 5, 80},
    {0, 240, 480, 5, 5, 60},
    {0, 120, 240, 5, 5, 30},
    {240, 30, 480, 5, 5, 40},
    {120, 30, 480, 5, 5, 50},
    {0, 120, 432000, 5, 5, 30},
    {240, 30, 240, 5, 5, 30},
    {0, 60, 240, 5, 5, 50},
    {120, 30, 480, 10, 5, 60},
    {300, 30, 480, 5, 5, 50},
    {0, 120, 120, 0, 1, 20},
}};

constexpr std::array<OffenceRule, kFootOffenceCount> kFootRules{{
    {0, 120, 432000, 25, 0, 25},
    {0, 120, 360, 25, 2, 40},
    {0, 120, 360, 25, 2, 60},
    {0, 120, 360, 25, 2, 60},
    {0, 120, 360, 100, 0, 100},
    {0, 120, 120, 30, 5, 80},
    {0, 120, 120, 35, 10, 90},
    {0, 120, 120, 40, 10, 100},
    {0, 120, 120, 50, 20, 100},
    {0, 120, 120, 40, 5, 100},
    {0, 240, 480, 5, 2, 10},
    {0, 120, 120, 30, 5, 80},
    {0, 120, 120, 35, 10, 90},
    {0, 120, 120, 40, 10, 100},
    {0, 120, 120, 50, 20, 100},
    {0, 2400, 432000, 20, 5, 100},
    {0, 2400, 432000, 100, 0, 100},
    {0, 2400, 432000, 100, 0, 100},
}};

void LoadDelay(OffenceEvent& event, const OffenceRule& rule)
{
    event.m_delay = event.m_latched != 0 ? rule.m_holdTime : rule.m_onsetDelay;
}

/// The repeat countdown of a latched event; true when it fires.
bool CountRepeat(OffenceEvent& event, const OffenceRule& rule)
{
    if (event.m_latched == 0)
        return false;
    if (event.m_repeat == 0)
    {
        event.m_repeat = rule.m_repeatInterval;
        return true;
    }
    --event.m_repeat;
    return false;
}
} // namespace

std::span<const OffenceRule> GetOffenceTable(EOffenceTable table)
{
    switch (table)
    {
    case EOffenceTable_Traffic:
        return kTrafficRules;
    case EOffenceTable_OnFoot:
        return kFootRules;
    case EOffenceTable_FromVehicle:
        // The rows from a vehicle time and raise as the first ten on foot.
        return std::span<const OffenceRule>(kFootRules.data(), kVehicleAssaultOffenceCount);
    }
    return {};
}

bool StepOffenceEvent(OffenceEvent& event, const OffenceRule& rule)
{
    bool fired = false;
    // Agreement reloads the countdown, so a change must last unbroken. In a quiet row with onset
    // 240, a raised flag counts down for 240 steps and latches on the 241st; one step without it
    // restarts the wait.
    if (event.m_raw == event.m_latched)
    {
        LoadDelay(event, rule);
        fired = CountRepeat(event, rule);
    }
    else if (event.m_delay != 0)
    {
        --event.m_delay;
        fired = CountRepeat(event, rule);
    }
    else
    {
        event.m_latched = event.m_raw;
        LoadDelay(event, rule);
        if (event.m_latched != 0)
        {
            // Counting once here puts the first repeat 480 steps after the latch for an interval
            // of 480. Later ones come 481 apart, as a reload in CountRepeat is not counted down in
            // the same step.
            event.m_repeat = rule.m_repeatInterval;
            CountRepeat(event, rule);
            fired = true;
        }
    }
    event.m_raw = 0;
    return fired;
}

bool RaiseFelonyByRule(float& value, const OffenceRule& rule)
{
    // With floor 50, step 10 and cap 100, 0.2 gives 20 + 10 < 50 and jumps to 0.5; the next firing
    // makes it 0.6. The cap is tested before the raise, so with step 5 and cap 50 a value of 0.48
    // still reaches 0.53.
    const int32_t p = static_cast<int32_t>(value * 100.0f);
    if (p >= rule.m_capPercent)
        return false;
    if (p + rule.m_stepPercent < rule.m_floorPercent)
        value = static_cast<float>(rule.m_floorPercent) / 100.0f;
    else
        value = std::min(value + static_cast<float>(rule.m_stepPercent) / 100.0f, 1.0f);
    return true;
}
