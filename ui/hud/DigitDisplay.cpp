/*
 * Shows a number by sliding each digit sprite's texture window along a strip of ten digits. The
 * constructor keeps the window's left edge and width as authored, SetValue stores a clamped value,
 * and the sprites change when Refresh is called, so a new value stays unseen until then.
 */
#include "ui/hud/DigitDisplay.h"

#include "ui/hud/OverlayItem.h"

#include <algorithm>
#include <cmath>

DigitDisplay::DigitDisplay(OverlaySet& set, const Setup& setup)
    : m_multiplier(setup.m_multiplier), m_maximum(setup.m_maximum)
{
    OverlayItem* sprites[HudDigitStrip::kPlaces];
    HudDigitStrip::FindDigits(set, setup.m_digits, sprites);
    for (int32_t place = 0; place < HudDigitStrip::kPlaces; ++place)
    {
        Digit& digit = m_digits[place];
        digit.m_sprite = sprites[place];
        if (digit.m_sprite != nullptr)
        {
            digit.m_baseLeft = digit.m_sprite->m_uv[0];
            digit.m_width = digit.m_sprite->m_uv[2] - digit.m_sprite->m_uv[0];
        }
    }
}

void DigitDisplay::SetValue(float value)
{
    // NaN fails both comparisons of clamp; it reads as 0.
    m_value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, m_maximum);
}

void DigitDisplay::AddValue(float amount)
{
    SetValue(m_value + amount);
}

int64_t DigitDisplay::GetShownNumber() const
{
    return int64_t(std::trunc(double(m_multiplier) * double(m_value)));
}

void DigitDisplay::Refresh()
{
    const int64_t shown = GetShownNumber();
    for (int32_t place = 0; place < HudDigitStrip::kPlaces; ++place)
    {
        const Digit& digit = m_digits[place];
        if (digit.m_sprite == nullptr)
            continue;
        digit.m_sprite->m_visible = true;
        // Measured from the stored base, not the current window, so repeated refreshes do not
        // drift: base 0.1 and width 0.05 put digit 3 at 0.25 to 0.3. Numbers above 99999 show
        // their last five digits.
        digit.m_sprite->m_uv[0] = float(HudDigitStrip::DigitAt(shown, place)) * digit.m_width + digit.m_baseLeft;
        digit.m_sprite->m_uv[2] = digit.m_sprite->m_uv[0] + digit.m_width;
    }
}
