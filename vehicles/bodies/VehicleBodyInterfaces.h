#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>
#include <cstddef>
#include <span>

struct ContactReport;
struct DynamicsMotionSnapshot;
struct PhysicsBody;
class VehicleSetupRecord;

// The secondary interfaces of a vehicle body. A VehicleBody holds them in this order after its own
// operations; each starts with its destructor, which reaches the vehicle's.

/// How the vehicle takes part in the physics world.
class VehiclePhysicsControl
{
public:
    virtual ~VehiclePhysicsControl() = default;
    /// Keeps the level and sets collision group and body flags from the per-level tables.
    virtual void SetPhysicsLevel(int32_t level) = 0;
    virtual int32_t GetPhysicsLevel() const = 0;
    /// The vehicle system draws vehicles whose draw state is 1 or 2.
    virtual void SetDrawState(int32_t state) = 0;
    virtual int32_t GetDrawState() const = 0;
    /// Main body group; part bodies get the same group, except that 4 becomes 5.
    virtual void SetCollisionGroup(int32_t group) = 0;
    virtual int32_t GetCollisionGroup() const = 0;
    /// Main body: flags without 0x40; part bodies: flags without 0x42.
    virtual void SetBodyFlags(uint32_t flags) = 0;
    virtual uint32_t GetBodyFlags() const = 0;
    /// Kept and passed on to the dynamics.
    virtual void SetDynamicsOption(int32_t option) = 0;
};

/// Contacts of the vehicle's body.
class VehicleContactHandler
{
public:
    virtual ~VehicleContactHandler() = default;
    /// A contact of one of the vehicle's bodies (`bodyHit`) reported by the physics world, with the
    /// contact's impulse (world); `kind` is handed on unread.
    virtual void OnImpact(PhysicsBody* bodyHit, int32_t kind, ContactReport& contact, const Vector4& impulse) = 0;
};

/// Paint and appearance values.
class VehicleAppearance
{
public:
    virtual ~VehicleAppearance() = default;
    /// Paint 0-7.
    virtual void SetPaint(int32_t paint) = 0;
    virtual int32_t GetPaint() const = 0;
    /// One of five values (index 0-4); a negative value becomes 0.
    virtual void SetLimit(int32_t index, float value) = 0;
    /// The value SetLimit keeps under the index (0 for an index outside 0-4).
    virtual float GetLimitOf(int32_t index) const = 0;
    virtual void SetAppearanceFlag(int32_t flag) = 0;
};

/// Size and alignment of a record.
struct RecordLayout
{
    int32_t m_size = 0;
    int32_t m_alignment = 4;
};

/// The whole vehicle's state as one record (header, dynamics snapshot, packed body state).
class VehicleStateSnapshot
{
public:
    /// Flag bit 0: leave the dynamics snapshot out.
    static constexpr int32_t kWithoutDynamics = 1;

    virtual ~VehicleStateSnapshot() = default;
    virtual RecordLayout GetSnapshotSize(int32_t flags) const = 0;
    /// Answers the bytes written; 0 when the destination is too small.
    virtual size_t WriteSnapshot(std::span<uint8_t> destination, uint32_t ignored, int32_t flags) = 0;
};

/// The AI's mode of the vehicle.
class VehicleAiLink
{
public:
    virtual ~VehicleAiLink() = default;
    virtual int32_t GetAiMode() const = 0;
    virtual void SetAiMode(int32_t mode) = 0;
};

/// The draw state alone.
class VehicleDrawStateQuery
{
public:
    virtual ~VehicleDrawStateQuery() = default;
    virtual int32_t GetDrawState() const = 0;
};

/// The motion snapshot of the vehicle's dynamics.
class VehicleMotionSnapshot
{
public:
    virtual ~VehicleMotionSnapshot() = default;
    virtual RecordLayout GetLayout() const = 0;
    virtual void Write(DynamicsMotionSnapshot& out) const = 0;
    /// With b, blends a and b at the fraction first.
    virtual void Read(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b, float fraction) = 0;
};

/// Which handling block the dynamics use.
class VehicleHandlingSelect
{
public:
    virtual ~VehicleHandlingSelect() = default;
    virtual int32_t SetHandlingOverride(int32_t mode) = 0;
};

/// Placing and pushing the vehicle.
class VehicleMotionSetup
{
public:
    virtual ~VehicleMotionSetup() = default;
    virtual void ApplySetup(const VehicleSetupRecord& record) = 0;
    virtual void ApplyImpulse(const Vector4& linear, const Vector4& angular) = 0;
    /// An impulse at a world point.
    virtual void ApplyImpulseAtPoint(const Vector4& impulse, const Vector4& point) = 0;
};
