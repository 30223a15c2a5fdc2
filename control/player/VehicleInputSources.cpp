/*
 * Shapes raw input values into steering, lean and axis values. Buttons pass through a rate-limited
 * pair handler and analogue axes through a squaring filter, and the combined sources merge both
 * kinds. Update advances the smoothing by one step, while Value only reads, so a source must be
 * updated once per step and may be read often. Null input pointers read as 0.
 */
#include "control/player/VehicleInputSources.h"

#include <algorithm>
#include <cmath>

namespace
{
float ClampUnit(float value)
{
    return std::clamp(value, -1.0f, 1.0f);
}

float ReadValue(const float* value)
{
    return value != nullptr ? *value : 0.0f;
}

/// (0.8 |v| + 0.2) |v| with v's sign: gentle near the middle, full at the ends.
float ShapeDigital(float value)
{
    // A value of 0.5 becomes (0.4 + 0.2) * 0.5 = 0.3, while 1 stays 1.
    const float magnitude = std::fabs(value);
    return std::copysign((0.8f * magnitude + 0.2f) * magnitude, value);
}
} // namespace

InputAxisPairHandler::InputAxisPairHandler(const float* negative, const float* positive, DigitalRateLimit rate)
    : m_negative(negative), m_positive(positive), m_rate(rate)
{
    Initialise(negative, positive);
}

void InputAxisPairHandler::Initialise(const float* negative, const float* positive)
{
    m_negative = negative;
    m_positive = positive;
    m_gain = kGain;
    m_current = ClampedValue();
    m_previous = m_current;
    // Each call moves the value by at most one rate limit, so it starts no more than two steps
    // along towards the target.
    Update();
    Update();
}

float InputAxisPairHandler::ClampedValue() const
{
    return ClampUnit(m_difference * m_gain);
}

void InputAxisPairHandler::Update()
{
    m_difference = ReadValue(m_positive) - ReadValue(m_negative);
    const float target = ShapeDigital(ClampedValue());
    const float change = target - m_previous;
    // Starting from rest counts as moving away from zero.
    const bool growing = (change > 0.0f && m_previous >= 0.0f) || (change < 0.0f && m_previous <= 0.0f);
    const float limit = growing ? m_rate.m_growing : m_rate.m_shrinking;
    m_current = m_previous + std::clamp(change, -limit, limit);
    m_previous = m_current;
}

void AnalogueFilter::Update()
{
    const float value = ReadValue(m_value);
    // Squaring loses the sign, so it is put back: -0.5 becomes -0.25.
    const float squared = std::copysign(value * value, value);
    m_filtered += std::clamp(squared - m_filtered, -kMaxChange, kMaxChange);
}

// Opposite inputs offset each other, so 0.6 and -1 give -0.4. On the same side the stronger one
// wins instead of adding up, and a tie goes to the digital value.
float CombineAnalogueAndDigital(float analogue, float digital)
{
    if ((analogue > 0.0f && digital < 0.0f) || (analogue < 0.0f && digital > 0.0f))
        return digital + analogue;
    return std::fabs(digital) >= std::fabs(analogue) ? digital : analogue;
}

CombinedSteerSource::CombinedSteerSource(AnalogueFilter* analogue, InputAxisPairHandler* digital)
    : m_analogue(analogue), m_digital(digital)
{
}

CombinedSteerSource::~CombinedSteerSource()
{
    // Both parts are owned, so neither may be shared with another source.
    delete m_analogue;
    delete m_digital;
}

float CombinedSteerSource::Value() const
{
    const float analogue = m_analogue != nullptr ? m_analogue->Value() * kAnalogueScale : 0.0f;
    const float digital = m_digital != nullptr ? m_digital->Value() : 0.0f;
    return CombineAnalogueAndDigital(analogue, digital);
}

void CombinedSteerSource::Update()
{
    if (m_analogue != nullptr)
        m_analogue->Update();
    if (m_digital != nullptr)
        m_digital->Update();
}

CombinedLeanSource::CombinedLeanSource(const float* lean, InputAxisPairHandler* digital)
    : m_lean(lean), m_digital(digital)
{
}

CombinedLeanSource::~CombinedLeanSource()
{
    // Only the digital part is owned; the lean value belongs to the caller and must outlive this
    // source.
    delete m_digital;
}

float CombinedLeanSource::Value() const
{
    return CombineAnalogueAndDigital(ReadValue(m_lean), m_digital != nullptr ? m_digital->Value() : 0.0f);
}

void CombinedLeanSource::Update()
{
    if (m_digital != nullptr)
        m_digital->Update();
}

float ScaledButtonSource::Value() const
{
    // Clamped after scaling, so a large scale reaches full deflection early.
    return ClampUnit(m_scale * ReadValue(m_value));
}

FilteredAxisSource::~FilteredAxisSource()
{
    delete m_filter;
}

float FilteredAxisSource::Value() const
{
    return m_filter != nullptr ? m_filter->Value() * kAnalogueScale : 0.0f;
}

void FilteredAxisSource::Update()
{
    if (m_filter != nullptr)
        m_filter->Update();
}
