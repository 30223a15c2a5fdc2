#pragma once

#include "core/maths/Matrix44.h"

#include <cstdint>

/// One placement along a vehicle's recent path: where to draw its lamps, and whether it closes a
/// step between two recorded placements.
struct LightTrailEntry
{
    Matrix44 m_matrix = Matrix44::Identity();
    uint32_t m_segmentEnd = 0;
};

/// The last eight placements at which a vehicle was drawn (in the camera's frame) and, for each step
/// between two of them, how finely the lamps' streak is to be subdivided. Entry i counted from the
/// newest (i = 0) lies at ring index (head + i) mod 8.
class LightTrailHistory
{
public:
    static constexpr int32_t kCapacity = 8;
    static constexpr float kDefaultWidth = 0.25f;
    static constexpr float kDefaultUnit = 1.0f;
    /// The spacing of subdivisions is the unit times this.
    static constexpr float kSpacing = 0.015625f;
    /// More subdivisions than this between two placements are never counted (a jump across the world).
    static constexpr int32_t kMaxSubdivisions = 4096;
    /// The most sub-steps skipped between two entries when they are spread along the trail: copies
    /// stay at most eight sub-steps (1/8 m) apart, so a streak is at most a metre long and a jump
    /// (a teleport, a camera cut) does not scatter copies across the picture.
    static constexpr int32_t kMaxSpreadStride = kCapacity - 1;

    LightTrailHistory() { Reset(); }

    /// Width and unit back to their defaults; no placements.
    void Reset();
    /// Stores the placement a x b (the vehicle's world matrix and the inverse of the camera matrix)
    /// as the newest, dropping the oldest when eight are stored, and measures the step from the
    /// previous one.
    void Record(const Matrix44& a, const Matrix44& b);
    /// Up to eight placements interpolated along the stored path, newest first, `stride` sub-steps
    /// skipped between two; answers how many were written (0 with fewer than two placements).
    int32_t Build(LightTrailEntry (&out)[kCapacity], int32_t stride) const;
    /// The stride for `Build` that spreads its eight entries evenly along the stored path, from the
    /// newest placement back to the oldest: 0 while the path holds fewer than 15 sub-steps, and at
    /// most kMaxSpreadStride.
    int32_t GetSpreadingStride() const;
    /// The i-th newest placement.
    const Matrix44& GetPlacement(int32_t i) const { return m_placements[(m_head + i) & (kCapacity - 1)]; }
    /// Extra points between the i-th newest placement and the one before it.
    int32_t GetSubdivision(int32_t i) const { return m_subdivisions[(m_subdivisionHead + i) & (kCapacity - 1)]; }
    int32_t GetCount() const { return m_count; }
    /// The lateral offset of the measured point.
    void SetWidth(float width) { m_width = width; }
    float GetWidth() const { return m_width; }
    void SetUnit(float unit) { m_unit = unit; }

private:
    Matrix44 m_placements[kCapacity];
    int32_t m_head = 0;
    int32_t m_count = 0;
    int32_t m_subdivisions[kCapacity] = {};
    int32_t m_subdivisionHead = 0;
    int32_t m_subdivisionCount = 0;
    float m_width = kDefaultWidth;
    float m_unit = kDefaultUnit;
};

/// What one frame's lamp blurs are drawn with: the trail's entries (in the camera's frame), the
/// camera matrix that takes them back to the world, and the direction toward the camera in the
/// vehicle's frame.
struct LampBlurFrame
{
    LightTrailEntry m_entries[LightTrailHistory::kCapacity];
    int32_t m_count = 0;
    Matrix44 m_camera = Matrix44::Identity();
    Vector4 m_viewDirection{0.0f, 0.0f, 1.0f, 0.0f};
};
