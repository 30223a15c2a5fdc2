#pragma once

#include "core/input/InputBindingObject.h"

/// How fast a digital pair's shaped value may move per refresh: `m_growing` while the change keeps
/// the sign of the previous value (moving away from zero, or starting from it), `m_shrinking`
/// otherwise.
struct DigitalRateLimit
{
    float m_growing = 0.09f;
    float m_shrinking = 0.18f;
};

/// Cars and tanks steer slowly onto a key and let go twice as fast.
inline constexpr DigitalRateLimit kCarDigitalRate{0.09f, 0.18f};
/// Motorbikes steer and lean quickly either way.
inline constexpr DigitalRateLimit kMotorbikeDigitalRate{0.4f, 0.4f};

/// Two digital inputs as one shaped axis: the positive input's value minus the negative one's,
/// times the gain 2 and clamped to [-1, 1], then shaped to (0.8 |v| + 0.2) |v| with v's sign and
/// moved towards that at the pair's rate. Reads the values where the action domain keeps them.
class InputAxisPairHandler final : public InputBindingObject
{
public:
    static constexpr float kGain = 2.0f;

    InputAxisPairHandler(const float* negative, const float* positive, DigitalRateLimit rate);

    /// Stores both inputs, sets the value from the inputs as they stand, then refreshes twice, so
    /// that a pair starts from the keys held when it is made.
    void Initialise(const float* negative, const float* positive);
    /// The raw difference times the gain, limited to [-1, 1].
    float ClampedValue() const;

    /// The shaped value.
    float Value() const override { return m_current; }
    void Update() override;

private:
    const float* m_negative;
    const float* m_positive;
    float m_difference = 0.0f;
    float m_gain = kGain;
    float m_current = 0.0f;
    float m_previous = 0.0f;
    DigitalRateLimit m_rate;
};

/// An analogue input squared with its sign kept, its change limited to 0.4 per refresh.
class AnalogueFilter final : public InputBindingObject
{
public:
    static constexpr float kMaxChange = 0.4f;

    explicit AnalogueFilter(const float* value) : m_value(value) {}
    float Value() const override { return m_filtered; }
    void Update() override;

private:
    const float* m_value;
    float m_filtered = 0.0f;
};

/// Analogue values are scaled by this so that a full stick stays a little short of a full key.
inline constexpr float kAnalogueScale = 0.92897725f;

/// Two values as one: of opposite signs they add up, otherwise the larger in magnitude wins.
float CombineAnalogueAndDigital(float analogue, float digital);

/// Steering from the analogue steer through its filter and the two digital steer keys: the
/// filtered value times kAnalogueScale combined with the pair's shaped value. Owns both parts.
class CombinedSteerSource final : public InputBindingObject
{
public:
    /// Takes both parts (either may be null: it then reads 0).
    CombinedSteerSource(AnalogueFilter* analogue, InputAxisPairHandler* digital);
    ~CombinedSteerSource() override;
    CombinedSteerSource(const CombinedSteerSource&) = delete;
    CombinedSteerSource& operator=(const CombinedSteerSource&) = delete;

    float Value() const override;
    void Update() override;
    /// Active while the value is not 0 (steering either way).
    bool IsActive() const override { return Value() != 0.0f; }

private:
    AnalogueFilter* m_analogue;
    InputAxisPairHandler* m_digital;
};

/// Leaning from the raw lean value and the two digital lean keys. Owns the pair.
class CombinedLeanSource final : public InputBindingObject
{
public:
    CombinedLeanSource(const float* lean, InputAxisPairHandler* digital);
    ~CombinedLeanSource() override;
    CombinedLeanSource(const CombinedLeanSource&) = delete;
    CombinedLeanSource& operator=(const CombinedLeanSource&) = delete;

    float Value() const override;
    void Update() override;
    bool IsActive() const override { return Value() != 0.0f; }

private:
    const float* m_lean;
    InputAxisPairHandler* m_digital;
};

/// A button's value times a scale, clamped to [-1, 1]; read as it stands.
class ScaledButtonSource final : public InputBindingObject
{
public:
    ScaledButtonSource(const float* value, float scale) : m_value(value), m_scale(scale) {}
    float Value() const override;
    void Update() override {}
    bool IsActive() const override { return Value() != 0.0f; }

private:
    const float* m_value;
    float m_scale;
};

/// An analogue axis through its filter, times kAnalogueScale. Owns the filter.
class FilteredAxisSource final : public InputBindingObject
{
public:
    explicit FilteredAxisSource(AnalogueFilter* filter) : m_filter(filter) {}
    ~FilteredAxisSource() override;
    FilteredAxisSource(const FilteredAxisSource&) = delete;
    FilteredAxisSource& operator=(const FilteredAxisSource&) = delete;

    float Value() const override;
    void Update() override;
    bool IsActive() const override { return Value() != 0.0f; }

private:
    AnalogueFilter* m_filter;
};
