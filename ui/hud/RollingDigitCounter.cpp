/*
 * Drives a row of digit sprites from one rate-limited value. A caller either jumps the value or
 * gives it a target, and Refresh advances it one step, multiplies it, lets RollDigits split it
 * into one real number per place, and turns each number into a texture window. The movement
 * therefore counts in refreshes, not in seconds.
 */
#include "ui/hud/RollingDigitCounter.h"

#include "ui/hud/OverlayItem.h"

#include <algorithm>
#include <cmath>

RollingDigitCounter::RollingDigitCounter(OverlaySet& set, const Setup& setup)
    : m_multiplier(setup.m_multiplier), m_integer(setup.m_integer)
{
    HudDigitStrip::FindDigits(set, setup.m_digits, m_digits);
    m_value.m_rise = setup.m_rise;
    m_value.m_fall = setup.m_fall;
    m_value.m_minimum = 0.0f;
    m_value.m_maximum = setup.m_maximum;
}

void RollingDigitCounter::SetValue(float value)
{
    m_value.SetTarget(value);
    m_value.m_current = m_value.m_target;
}

void RollingDigitCounter::AddValue(float amount)
{
    m_value.SetTarget(m_value.m_target + amount);
}

void RollingDigitCounter::SetTarget(float target)
{
    // An integer counter aims at whole numbers but keeps a small positive target visible: 7.9
    // becomes 7, while 0.3 becomes 1 and not 0. Zero and negative targets pass unchanged.
    if (m_integer && target > 0.0f)
        target = std::max(std::floor(target), 1.0f);
    if (target == m_value.m_current)
        return;
    // The rate is fixed here until the next new target: 0 to 100 moves 40 per refresh, while a
    // distance of 0.05 would give 0.02 and is raised to 0.04.
    const float rate = std::max(std::fabs(target - m_value.m_current) * kRateShare, kLeastRate);
    m_value.m_rise = rate;
    m_value.m_fall = rate;
    m_value.SetTarget(target);
}

void RollingDigitCounter::RollDigits(float value, float (&out)[HudDigitStrip::kPlaces])
{
    const double whole = std::trunc(double(value));
    const float fraction = float(double(value) - whole);
    const int64_t count = int64_t(whole);
    // Walking up from the units: a place rolls while every place below it shows 9.
    bool lowerAllNine = true;
    for (int32_t place = HudDigitStrip::kPlaces - 1; place >= 0; --place)
    {
        const int32_t digit = HudDigitStrip::DigitAt(count, place);
        // For 199.25 the units, tens and hundreds become 9.25, 9.25 and 1.25, and the places above
        // stay at 0.
        out[place] = float(digit) + (lowerAllNine && fraction >= 0.0f ? fraction : 0.0f);
        lowerAllNine = lowerAllNine && digit == 9;
    }
}

void RollingDigitCounter::Refresh()
{
    // The digits roll while the value moves; a value that stood still since the last refresh
    // shows whole digits (an odometer at rest reads its distance truncated, not half a turn).
    const float before = m_value.m_current;
    const float shown = m_value.Update() * m_multiplier;
    float digits[HudDigitStrip::kPlaces];
    RollDigits(m_value.m_current == before ? std::trunc(shown) : shown, digits);
    for (int32_t place = 0; place < HudDigitStrip::kPlaces; ++place)
    {
        OverlayItem* const sprite = m_digits[place];
        if (sprite == nullptr)
            continue;
        const float whole = std::trunc(digits[place]);
        sprite->m_uv[0] = whole * kDigitStep;
        sprite->m_uv[2] = sprite->m_uv[0] + kDigitWidth;
        // The window is half the texture high: a resting digit shows 0.5 to 1.0, and 9.25 shows
        // 0.375 to 0.875.
        sprite->m_uv[1] = 0.5f - (digits[place] - whole) * 0.5f;
        sprite->m_uv[3] = sprite->m_uv[1] + 0.5f;
    }
}
