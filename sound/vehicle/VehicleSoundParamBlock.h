#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/// A sound played once: bank slot, sound (negative: none) and volume in percent.
struct VehicleSoundCue
{
    int16_t m_bank = -1;
    int8_t m_sound = -1;
    uint8_t m_volume = 0;

    bool IsSet() const { return m_bank >= 0 && m_sound >= 0; }
    float Volume() const { return float(m_volume) * 0.01f; }
};

/// A reference engine speed and a trapezoid over engine speed: 0 outside [x0, x3], rising to 1
/// at x1, 1 up to x2, falling to 0 at x3. Equal corners make a step rather than a slope.
struct VehicleSoundCurve
{
    float m_reference = 0.0f;
    float m_x[4] = {};

    float Value(float speed) const
    {
        if (!(speed >= m_x[0] && speed <= m_x[3]))
            return 0.0f;
        if (speed < m_x[1])
            return (speed - m_x[0]) / (m_x[1] - m_x[0]);
        if (speed < m_x[2])
            return 1.0f;
        const float span = m_x[3] - m_x[2];
        return span > 0.0f ? 1.0f - (speed - m_x[2]) / span : 1.0f;
    }

    /// Engine speed over the reference speed; 0 without a reference speed.
    float Pitch(float speed) const
    {
        const float pitch = m_reference != 0.0f ? speed / m_reference : 0.0f;
        return std::isfinite(pitch) ? pitch : 0.0f;
    }
};

/// One model's vehicle sound parameters: a 316-byte record, read where it lies (not owned).
class VehicleSoundParamBlock
{
public:
    static constexpr uint32_t kBytes = 316;
    static constexpr int kLayerCount = 4;
    static constexpr uint32_t kModelMask = 0xFFF;

    /// Byte offsets of the records.
    enum EOffset : uint32_t
    {
        EOffset_ModelId = 0,
        EOffset_SetA = 4,
        EOffset_SetB = 92,
        EOffset_Special = 180,
        EOffset_SpecialFollows = 184,
        EOffset_Extra = 188,
        EOffset_ExtraFixedPitch = 192,
        EOffset_ExtraPitchScale = 196,
        EOffset_ExtraCurve = 200,
        EOffset_LiftOff = 220,
        EOffset_EngineStart = 224,
        EOffset_OccupantCue1 = 228,
        EOffset_OccupantCue0 = 232,
        EOffset_SecondSpecial = 236,
        EOffset_LevelCue = 240,
        EOffset_VoiceP = 244,
        EOffset_Unread248 = 248,
        EOffset_WheelChange = 252,
        EOffset_Unread256 = 256,
        EOffset_VoiceQ = 260,
        EOffset_Unread264 = 264,
        EOffset_LatchedB = 268,
        EOffset_LatchedA = 272,
        EOffset_Unread276 = 276,
        /// Which of the police radio's model samples names the model (one bit of 2 to 262144).
        EOffset_RadioFlag = 276,
        EOffset_Paired = 284,
        EOffset_Jolts = 292,
        EOffset_TyreTypes = 312,
    };

    /// Where a layer set's fields lie, from the set's start.
    static constexpr uint32_t kLayerBank = 0;
    static constexpr uint32_t kLayerSounds = 2;
    static constexpr uint32_t kLayerVolume = 6;
    static constexpr uint32_t kLayerCurves = 8;

    VehicleSoundParamBlock() = default;
    explicit VehicleSoundParamBlock(const uint8_t* bytes) : m_bytes(bytes) {}

    bool IsSet() const { return m_bytes != nullptr; }
    const uint8_t* GetBytes() const { return m_bytes; }
    bool operator==(const VehicleSoundParamBlock& other) const { return m_bytes == other.m_bytes; }

    uint32_t GetModelId() const { return Read<uint32_t>(EOffset_ModelId); }
    uint32_t GetLookupId() const { return GetModelId() & kModelMask; }

    int16_t GetLayerBank(EOffset set) const { return Read<int16_t>(uint32_t(set) + kLayerBank); }
    /// Layer `layer`'s sound; negative ends the list.
    int8_t GetLayerSound(EOffset set, int layer) const { return Read<int8_t>(uint32_t(set) + kLayerSounds + uint32_t(layer)); }
    float GetLayerVolume(EOffset set) const { return float(Read<uint8_t>(uint32_t(set) + kLayerVolume)) * 0.01f; }
    VehicleSoundCurve GetLayerCurve(EOffset set, int layer) const
    {
        return ReadCurve(uint32_t(set) + kLayerCurves + 20u * uint32_t(layer));
    }

    VehicleSoundCue GetCue(EOffset at) const
    {
        return VehicleSoundCue{Read<int16_t>(at), Read<int8_t>(at + 2), Read<uint8_t>(at + 3)};
    }
    bool SpecialFollowsLevel() const { return Read<uint8_t>(EOffset_SpecialFollows) == 1; }
    bool ExtraHasFixedPitch() const { return Read<uint8_t>(EOffset_ExtraFixedPitch) == 1; }
    float GetExtraPitchScale() const { return Read<float>(EOffset_ExtraPitchScale); }
    VehicleSoundCurve GetExtraCurve() const { return ReadCurve(EOffset_ExtraCurve); }

    /// The paired cues: bank, sound 1, sound 0 and volume.
    int16_t GetPairedBank() const { return Read<int16_t>(EOffset_Paired); }
    int8_t GetPairedSound(int which) const { return Read<int8_t>(EOffset_Paired + (which == 1 ? 2u : 3u)); }
    float GetPairedVolume() const { return float(Read<uint8_t>(EOffset_Paired + 4)) * 0.01f; }

    int16_t GetJoltBank() const { return Read<int16_t>(EOffset_Jolts); }
    int8_t GetJoltSound(int level) const { return Read<int8_t>(EOffset_Jolts + 2 + uint32_t(level)); }
    float GetJoltVolume() const { return float(Read<uint8_t>(EOffset_Jolts + 5)) * 0.01f; }
    float GetJoltThreshold(int level) const { return Read<float>(EOffset_Jolts + 8 + 4u * uint32_t(level)); }

    uint32_t GetTyreTypeMask() const { return Read<uint32_t>(EOffset_TyreTypes); }
    uint32_t GetRadioFlag() const { return Read<uint32_t>(EOffset_RadioFlag); }

private:
    template <typename T>
    T Read(uint32_t offset) const
    {
        T value{};
        if (m_bytes != nullptr && offset + sizeof(T) <= kBytes)
            std::memcpy(&value, m_bytes + offset, sizeof(T));
        return value;
    }

    VehicleSoundCurve ReadCurve(uint32_t offset) const
    {
        VehicleSoundCurve curve;
        curve.m_reference = Read<float>(offset);
        for (uint32_t n = 0; n < 4; ++n)
            curve.m_x[n] = Read<float>(offset + 4 + 4 * n);
        return curve;
    }

    const uint8_t* m_bytes = nullptr;
};
