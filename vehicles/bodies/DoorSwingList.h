#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleDefinition;

/// What a swing is asked for: the door's key (its node id), a delay before it starts, its
/// duration (seconds), its start and end opening fractions (0 shut, 1 a quarter turn open) and
/// DoorSwing flags.
struct DoorSwingRequest
{
    int32_t m_key = 0;
    float m_delay = 0.0f;
    float m_duration = 0.0f;
    float m_start = 0.0f;
    float m_end = 0.0f;
    int32_t m_flags = 0;
};

/// One door or lid swinging (or waiting to swing) between two poses relative to its rest placement.
struct DoorSwing
{
    /// Start from / end at the part's current hinge angle.
    static constexpr int32_t kFlagStartAtHinge = 1 << 0;
    static constexpr int32_t kFlagEndAtHinge = 1 << 1;
    /// The start and end poses are given, not made from the fractions.
    static constexpr int32_t kFlagGivenPoses = 1 << 4;

    int32_t m_key = 0;
    /// Seconds before the swing starts; 0 while it runs.
    float m_delay = 0.0f;
    /// Seconds of swing left.
    float m_timeLeft = 0.0f;
    float m_start = 0.0f;
    float m_end = 0.0f;
    int32_t m_flags = 0;
    Matrix44 m_startPose = Matrix44::Identity();
    Matrix44 m_endPose = Matrix44::Identity();
    /// Metres per second and radians per second while the swing runs.
    Vector4 m_linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    /// 1 / duration.
    float m_rate = 1.0f;

    bool IsRunning() const { return m_delay == 0.0f; }
    /// Fills the record from a request, turning about the hinge axis unless the poses are given.
    void Fill(const DoorSwingRequest& request, const Vector4& hingeAxis);
    /// The linear and angular velocities that carry the start pose to the end pose at the rate.
    void ComputeVelocities();
};

/// The four values a swing reports: start, end, time left (with the step in progress) and duration.
struct DoorSwingValues
{
    float m_start = 0.0f;
    float m_end = 0.0f;
    float m_timeLeft = 0.0f;
    float m_duration = 0.0f;
};

/// The door swings of one vehicle, borrowed from the vehicle system while any is queued or runs.
/// Records are unordered: a removed one is replaced by the last.
class DoorSwingList
{
public:
    static constexpr int32_t kMaxSwings = 8;
    static constexpr float kStep = 1.0f / 120.0f;

    /// The first running swing of the key and its values; -1 and zeros when there is none.
    int32_t Find(int32_t key, DoorSwingValues* out) const;
    /// Drops the key's pending swings; answers its last running swing with time left, or -1.
    int32_t CancelPending(int32_t key);
    /// Drops the key's swings that end after the new one starts, then adds it; null when the list
    /// is full. The hinge axis comes from the pivot of the door node (an upright axis without).
    DoorSwing* Add(const DoorSwingRequest& request, const VehicleDefinition* definition);
    /// One step of 1/120 s: delays count down, finished swings go one step after reaching 0.
    void Advance(float step = kStep);

    int32_t GetCount() const { return m_count; }
    DoorSwing& Get(int32_t i) { return m_swings[i]; }
    const DoorSwing& Get(int32_t i) const { return m_swings[i]; }
    /// Whether a swing of the key is running (delay 0).
    bool IsRunning(int32_t key) const { return Find(key, nullptr) >= 0; }
    /// The hinge axis of a door: its pivot's axis, or (0, 1, 0).
    static Vector4 HingeAxisOfDoor(const VehicleDefinition* definition, int32_t key);

private:
    void RemoveAt(int32_t i);

    DoorSwing m_swings[kMaxSwings];
    int32_t m_count = 0;
};

/// A turn about a hinge axis through the origin by an angle (radians).
Matrix44 HingeRotation(const Vector4& axis, float angle);
/// An opening fraction (1 a quarter turn) as a hinge angle.
float OpeningAngle(float fraction);
