/*
 * Answers surface questions from a constant table built at compile time, with fallbacks for ids
 * outside it. Grip and bump go through Find, while the paved test and the drive factor compare ids
 * directly.
 */
#include "vehicles/dynamics/SurfaceTable.h"

#include <array>

namespace
{
/// Grip and bump amplitude of ids 0-35; ids 36-71 repeat them.
struct SurfaceGripBump
{
    float m_grip;
    float m_bump;
};

constexpr int32_t kDistinctSurfaces = 36;

constexpr std::array<SurfaceGripBump, kDistinctSurfaces> kSurfaceGripBump{{
    {1.0f, 0.0f},   // 0
    {1.0f, 0.0f},   // 1
    {0.5f, 0.25f},  // 2
    {0.5f, 0.2f},   // 3
    {0.7f, 0.15f},  // 4
    {1.0f, 0.0f},   // 5
    {1.0f, 0.0f},   // 6
    {0.5f, 0.0f},   // 7
    {1.0f, 0.2f},   // 8
    {1.0f, 0.0f},   // 9
    {1.0f, 0.0f},   // 10
    {1.0f, 0.2f},   // 11
    {1.0f, 0.0f},   // 12
    {1.0f, 0.0f},   // 13
    {1.0f, 0.0f},   // 14
    {1.0f, 0.0f},   // 15
    {1.0f, 0.0f},   // 16
    {0.0f, 0.0f},   // 17
    {1.0f, 0.0f},   // 18
    {1.0f, 0.0f},   // 19
    {0.5f, 0.0f},   // 20
    {1.0f, 0.1f},   // 21
    {1.0f, 0.0f},   // 22
    {1.0f, 0.0f},   // 23
    {1.0f, 0.0f},   // 24
    {1.0f, 0.0f},   // 25
    {1.0f, 0.0f},   // 26
    {0.5f, 0.2f},   // 27
    {0.4f, 0.25f},  // 28
    {0.75f, 0.2f},  // 29
    {0.9f, 0.2f},   // 30
    {0.5f, 0.25f},  // 31
    {1.0f, 0.0f},   // 32
    {1.0f, 0.0f},   // 33
    {1.15f, 0.0f},  // 34
    {0.85f, 0.0f},  // 35
}};

constexpr std::array<SurfaceRecord, SurfaceTable::kCount> MakeSurfaceRecords()
{
    std::array<SurfaceRecord, SurfaceTable::kCount> records{};
    for (int32_t id = 0; id < SurfaceTable::kCount; ++id)
    {
        // The second half wraps onto the first: id 64 reads entry 28, so it has grip 0.4 and bump
        // 0.25.
        const SurfaceGripBump& values = kSurfaceGripBump[id % kDistinctSurfaces];
        records[id] = SurfaceRecord{0.0f, 0.0f, values.m_grip, 0u, values.m_bump, 0.0f};
    }
    return records;
}

constexpr std::array<SurfaceRecord, SurfaceTable::kCount> kSurfaceRecords = MakeSurfaceRecords();
} // namespace

const SurfaceRecord* SurfaceTable::Find(int32_t surface)
{
    if (surface < 0 || surface >= kCount)
        return nullptr;
    // Points into a constant table that lives as long as the program, so callers may keep it and
    // must not free it.
    return &kSurfaceRecords[surface];
}

float SurfaceTable::GetGrip(int32_t surface)
{
    const SurfaceRecord* record = Find(surface);
    // An unknown surface behaves as full grip, so a wheel without a surface id isn't left sliding.
    return record != nullptr ? record->m_grip : 1.0f;
}

float SurfaceTable::GetBump(int32_t surface)
{
    const SurfaceRecord* record = Find(surface);
    return record != nullptr ? record->m_bump : 0.0f;
}

bool SurfaceTable::IsPaved(int32_t surface)
{
    // The ids here don't wrap as the records do: 57 shares the grip and bump of 21 but doesn't
    // count as paved.
    return surface == 0 || surface == 5 || surface == 21;
}

float SurfaceTable::GetDriveFactor(int32_t surface)
{
    // Ids 36 and up get 1 here, even where their grip repeats that of 2, 28 or 31.
    if (surface == 2)
        return 0.75f;
    if (surface == 28 || surface == 31)
        return 0.5f;
    return 1.0f;
}
