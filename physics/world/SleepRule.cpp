#include "physics/world/SleepRule.h"

namespace
{
/// Squared horizontal offset below which a contact lies straight above or below the centre.
constexpr float kCentredOffsetSquared = 0.001f;
/// Horizontal dot products below this put a support on the far side of a direction.
constexpr float kFarSideDot = 0.01f;
/// Contacts that fail to enclose the centre before the supports are forgotten.
constexpr int32_t kUnsupportedLimit = 50;
/// Linear speed (m/s) above which a body is too fast to sleep.
constexpr float kSleepSpeed = 0.5f;
/// Angular speed (rad/s) above which a body is too fast to sleep.
constexpr float kSleepAngularSpeed = 1.0f;

float HorizontalDot(const Vector4& a, const Vector4& b)
{
    return a.x * b.x + a.z * b.z;
}

bool IsRestingOn(const MotionState* other)
{
    return other->m_state == EMotionState_Frozen || other->m_state == EMotionState_Asleep
        || other->m_state == EMotionState_Static;
}

/// Only asleep bodies are remembered: they are the ones whose waking must wake this body.
void AddPartner(RestingContactRecord& record, MotionState* other)
{
    if (other == nullptr || other->m_state != EMotionState_Asleep)
        return;
    for (MotionState*& partner : record.m_partners)
    {
        if (partner == other)
            return;
        if (partner == nullptr)
        {
            partner = other;
            return;
        }
    }
}
} // namespace

void TrackSupport(MotionState& motion, MotionState* other, const Vector4& offset)
{
    if (motion.m_state == EMotionState_Kinematic)
        return;
    if (other != nullptr && !IsRestingOn(other))
        return;
    if (offset.x * offset.x + offset.z * offset.z < kCentredOffsetSquared)
        return;

    RestingContactRecord& record = motion.m_restingRecord;
    if (record.m_directionCount == 0)
    {
        record.m_firstDirection = offset;
        record.m_directionCount = 1;
        AddPartner(record, other);
        return;
    }
    if (record.m_directionCount == 1 && HorizontalDot(record.m_firstDirection, offset) < kFarSideDot)
    {
        // Supports on opposite sides: the centre lies in the wedge between the two perpendiculars,
        // each turned to face the other support.
        const Vector4 first = record.m_firstDirection;
        Vector4 firstPerpendicular(first.z, 0.0f, -first.x, 0.0f);
        Vector4 secondPerpendicular(offset.z, 0.0f, -offset.x, 0.0f);
        if (HorizontalDot(firstPerpendicular, offset) < 0.0f)
            firstPerpendicular = firstPerpendicular.Negate3();
        if (HorizontalDot(secondPerpendicular, first) < 0.0f)
            secondPerpendicular = secondPerpendicular.Negate3();
        record.m_firstDirection = firstPerpendicular;
        record.m_secondDirection = secondPerpendicular;
        record.m_directionCount = 2;
        AddPartner(record, other);
        return;
    }
    if (record.m_directionCount == 2 && HorizontalDot(offset, record.m_firstDirection) < kFarSideDot
        && HorizontalDot(offset, record.m_secondDirection) < kFarSideDot)
    {
        AddPartner(record, other);
        TryToSleep(motion);
        return;
    }

    const int32_t before = record.m_unsupportedCount;
    ++record.m_unsupportedCount;
    if (before > kUnsupportedLimit)
        motion.ResetRestingRecord();
}

void TryToSleep(MotionState& motion)
{
    const bool tooFast = motion.m_linearVelocity.Dot3(motion.m_linearVelocity) > kSleepSpeed * kSleepSpeed
        || motion.m_angularVelocity.Dot3(motion.m_angularVelocity) > kSleepAngularSpeed * kSleepAngularSpeed;
    if (tooFast)
    {
        motion.m_linearVelocity = motion.m_linearVelocity.Scale3(0.5f);
        motion.m_angularMomentum = motion.m_angularMomentum.Scale3(0.5f);
        motion.RecomputeAngularVelocity();
        motion.ResetRestingRecord();
        return;
    }
    motion.m_linearVelocity = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    motion.m_angularMomentum = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    motion.RecomputeAngularVelocity();
    motion.m_state = EMotionState_Asleep;
}

void WakeIfPartnerMoves(MotionState& motion)
{
    for (MotionState* partner : motion.m_restingRecord.m_partners)
    {
        if (partner != nullptr && partner->m_state != EMotionState_Asleep)
        {
            motion.m_state = EMotionState_Awake;
            motion.ResetRestingRecord();
            return;
        }
    }
}
