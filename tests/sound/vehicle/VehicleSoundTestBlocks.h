#pragma once

// Vehicle sound parameter blocks, sound files and tyre tables built in memory for the tests.

#include "sound/GameSoundData.h"
#include "sound/vehicle/VehicleSoundParamBlock.h"

#include <cstdint>
#include <cstring>
#include <vector>

template <typename T>
void PutValue(std::vector<uint8_t>& bytes, size_t at, T value)
{
    if (bytes.size() < at + sizeof(T))
        bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

/// The test bank of the layers and cues.
inline constexpr int kTestVehicleBank = 4;

/// A block whose sets A and B play sounds 0-3 of the test bank at full volume with layer i's
/// curve reference 1000 (i + 1) over [1000 i, 1000 i + 500, 1000 i + 1500, 1000 i + 2000]; a
/// lift-off cue (sound 4) and the tyre types 1. Nothing else.
inline std::vector<uint8_t> MakeTestParamBlock(uint32_t modelId)
{
    std::vector<uint8_t> block(VehicleSoundParamBlock::kBytes, 0);
    PutValue<uint32_t>(block, 0, modelId);
    for (const size_t set : {size_t(4), size_t(92)})
    {
        PutValue<int16_t>(block, set, int16_t(kTestVehicleBank));
        for (size_t layer = 0; layer < 4; ++layer)
        {
            block[set + 2 + layer] = uint8_t(layer);
            const float base = 1000.0f * float(layer);
            const float curve[5] = {1000.0f * float(layer + 1), base, base + 500.0f, base + 1500.0f, base + 2000.0f};
            for (size_t n = 0; n < 5; ++n)
                PutValue<float>(block, set + 8 + 20 * layer + 4 * n, curve[n]);
        }
        block[set + 6] = 100;
    }
    for (const size_t cue : {size_t(180), size_t(188), size_t(224), size_t(228), size_t(232), size_t(236), size_t(240),
                             size_t(244), size_t(252), size_t(260), size_t(268), size_t(272), size_t(284), size_t(292)})
        PutValue<int16_t>(block, cue, int16_t(-1));
    PutValue<int16_t>(block, 220, int16_t(kTestVehicleBank));
    block[222] = 4;
    block[223] = 100;
    PutValue<uint32_t>(block, 312, 1u);
    return block;
}

/// One tyre table entry as the game data holds it.
struct TestSurfaceEntry
{
    uint64_t m_surfaces;
    uint8_t m_sound;
    uint8_t m_volume;
    uint8_t m_alternativeSound;
    uint8_t m_alternativeVolume;
    uint8_t m_priority;
    uint32_t m_tyres;
    float m_pitch;
    float m_alternativePitch;
};

/// Game data with only the tyre tables A and B, both on the test bank.
inline std::vector<uint8_t> MakeTyreTableData(const std::vector<TestSurfaceEntry>& skid,
                                              const std::vector<TestSurfaceEntry>& roll)
{
    std::vector<uint8_t> data(GameSoundData::kHeaderBytes, 0);
    std::memcpy(data.data(), "GS33", 4);
    const auto table = [&data](uint32_t countField, const std::vector<TestSurfaceEntry>& entries) {
        PutValue<uint32_t>(data, countField, uint32_t(entries.size()));
        PutValue<uint32_t>(data, countField + 4, uint32_t(data.size()));
        for (const TestSurfaceEntry& entry : entries)
        {
            const size_t at = data.size();
            data.resize(at + 32, 0);
            PutValue<uint64_t>(data, at, entry.m_surfaces);
            PutValue<int16_t>(data, at + 8, int16_t(kTestVehicleBank));
            data[at + 10] = entry.m_sound;
            data[at + 11] = entry.m_volume;
            data[at + 12] = entry.m_alternativeSound;
            data[at + 13] = entry.m_alternativeVolume;
            data[at + 15] = entry.m_priority;
            PutValue<uint32_t>(data, at + 16, entry.m_tyres);
            PutValue<float>(data, at + 20, entry.m_pitch);
            PutValue<float>(data, at + 24, entry.m_alternativePitch);
        }
    };
    table(20, skid);
    table(28, roll);
    return data;
}
