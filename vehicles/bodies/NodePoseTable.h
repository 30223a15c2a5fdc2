#pragma once

#include "core/maths/Matrix44.h"

#include <cstdint>

/// The pose of one posed node of a vehicle: where it is now and where it was a step ago, for
/// drawing between steps.
struct NodePose
{
    NodePose() = default;
    virtual ~NodePose() = default;

    /// Back at rest (identity current and previous pose, not placed, nothing to refresh).
    void Reset();

    Matrix44 m_current = Matrix44::Identity();
    Matrix44 m_previous = Matrix44::Identity();
    /// The pose equals the rest placement.
    uint8_t m_atRest = 1;
    /// The current pose is a world placement taken from a physics piece.
    uint8_t m_placed = 0;
    uint8_t m_previousAtRest = 1;
    uint8_t m_previousPlaced = 0;
    /// Set when the pose was written from outside the step (a part deformation): the next
    /// AdvanceFrame counts it as changed without copying it to the previous pose.
    uint8_t m_refresh = 0;
};

/// The node poses of one vehicle, by pose index, and the node world matrices derived from them,
/// borrowed from the vehicle system while any node is off its rest placement.
struct NodePoseTable
{
    static constexpr int32_t kPoseCount = 20;

    NodePose m_poses[kPoseCount];
    Matrix44 m_worldMatrices[kPoseCount];

    /// Every pose at rest and every world matrix the identity.
    void ResetAll();
    /// The step's turn for the first `count` poses (at most 20): a refreshed pose only loses its
    /// refresh byte; a pose that did not change is left; any other pose copies its current pose
    /// and bytes to the previous ones. True when any changed.
    bool AdvanceFrame(int32_t count);
    /// The pose of an index, or null outside 0-19.
    NodePose* GetPose(int32_t index) { return IsPoseIndex(index) ? &m_poses[index] : nullptr; }
    const NodePose* GetPose(int32_t index) const { return IsPoseIndex(index) ? &m_poses[index] : nullptr; }
    static bool IsPoseIndex(int32_t index) { return index >= 0 && index < kPoseCount; }
};

/// Each of the four rows = (1 - t) x first row + t x second row, not re-orthonormalised.
Matrix44 LerpMatrixRows(const Matrix44& first, const Matrix44& second, float t);
