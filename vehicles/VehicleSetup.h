#pragma once

#include <cstdint>

/// One tuning factor's range in the garage: the factor stays within [min, max]; reset takes the default.
struct VehicleTuningRangeRow
{
    float m_min;
    float m_max;
    float m_default;
};

/// The garage's tuning factors, by factor number.
inline constexpr int32_t kVehicleTuningFactorCount = 6;
inline constexpr VehicleTuningRangeRow VehicleTuningRange[kVehicleTuningFactorCount] = {
    {0.8f, 1.2f, 1.0f}, {0.8f, 1.2f, 1.0f}, {0.8f, 1.2f, 1.0f},
    {1.0f, 1.2f, 1.1f}, {0.8f, 1.2f, 1.1f}, {0.8f, 1.2f, 1.1f},
};

/// A vehicle's tuning: six tuning factors and the fitted optional parts. The garage edits it;
/// VehicleTuning::ApplyToHandling turns it into handling values.
///
/// A part option is named by a group (the handling value that describes the option) and a value
/// (one bit of that option word). HasPart reads the option groups 240, 242 and 243; FitPart sets
/// fitted-part bits from the option words 271, 272 and 273.
class VehicleSetup
{
public:
    static constexpr int32_t kResetKind = 4;
    /// The option groups.
    static constexpr int32_t kGroupOptions = 240;
    static constexpr int32_t kGroupChoice = 242;
    static constexpr int32_t kGroupExtras = 243;
    static constexpr int32_t kGroupFittedA = 271;
    static constexpr int32_t kGroupFittedB = 272;
    static constexpr int32_t kGroupFittedC = 273;
    /// The fitted-part bit that enables each tuning factor.
    static constexpr int32_t kTuningEnableBit[kVehicleTuningFactorCount] = {6, 9, 10, 11, 7, 8};
    /// The values of group 242, one per choice 0-5.
    static constexpr uint32_t kChoiceValues[6] = {0x40000, 0x80000, 0x100000, 0x200000, 0x400000, 0x800000};

    VehicleSetup() { Reset(); }

    /// Kind 4, the default tuning factors, everything else 0.
    void Reset();
    /// Whether the option (group, value) is fitted; false for any other group or value.
    bool HasPart(int32_t group, uint32_t value) const;
    /// Sets the fitted-part bit that the option (group, value) stands for; other options are ignored.
    void FitPart(int32_t group, uint32_t value);

    bool HasFittedBit(int32_t bit) const { return bit >= 0 && bit < 32 && (m_fittedParts & (1u << bit)) != 0; }
    uint32_t GetFittedParts() const { return m_fittedParts; }
    void SetFittedParts(uint32_t bits) { m_fittedParts = bits; }
    float GetTuningFactor(int32_t i) const { return m_tuning[i]; }
    void SetTuningFactor(int32_t i, float value) { m_tuning[i] = value; }
    int32_t GetKind() const { return m_kind; }
    uint8_t GetChoice() const { return m_choice; }
    /// Seconds of boost left to a boost-fitted vehicle (the record's float).
    float GetBoostTime() const { return m_value; }
    void SetBoostTime(float seconds) { m_value = seconds; }
    /// The body colour: red, green and blue in bytes 0, 1 and 2 of the first option word.
    uint32_t GetColourBytes() const { return m_wordsA[0] & 0x00FFFFFFu; }
    void SetColourBytes(uint8_t red, uint8_t green, uint8_t blue)
    {
        m_wordsA[0] = (m_wordsA[0] & 0xFF000000u) | uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
    }
    void SetChoice(uint8_t choice) { m_choice = choice; }

private:
    int32_t m_kind = kResetKind;
    float m_tuning[kVehicleTuningFactorCount] = {};
    float m_value = 0.0f;
    uint32_t m_fittedParts = 0;
    uint32_t m_wordsA[15] = {};
    uint32_t m_wordsB[5] = {};
    /// The choice of option group 242 (0-5).
    uint8_t m_choice = 0;
    uint8_t m_extra = 0;
};
