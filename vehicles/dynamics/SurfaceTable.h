#pragma once

#include <cstdint>

/// One surface record as the game keeps it beside the physics engine's material table (same ids).
/// The wheels read the grip and the bump amplitude; the other columns belong to the physics
/// engine and the effects.
struct SurfaceRecord
{
    float m_first;
    float m_second;
    float m_grip;
    uint32_t m_colour;
    float m_bump;
    float m_last;
};

static_assert(sizeof(SurfaceRecord) == 24, "a surface record is 24 bytes");

/// The 72 surface records indexed by surface id.
class SurfaceTable
{
public:
    static constexpr int32_t kCount = 72;

    /// The record of a surface, or null for an id outside 0-71 (among them -1, no surface).
    static const SurfaceRecord* Find(int32_t surface);
    /// Grip of a surface; 1 for an id outside the table.
    static float GetGrip(int32_t surface);
    /// Bump amplitude of a surface; 0 for an id outside the table.
    static float GetBump(int32_t surface);
    /// Paved surfaces take no slope penalty: ids 0, 5 and 21.
    static bool IsPaved(int32_t surface);
    /// Share of the drive a wheel passes on: 0.75 on id 2, 0.5 on ids 28 and 31, else 1.
    static float GetDriveFactor(int32_t surface);
};
