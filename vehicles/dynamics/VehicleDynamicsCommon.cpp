/*
 * Does the work on the physics body that motion models share: placement queries, physics state
 * changes, sleep, the height guard, and saving and restoring motion. Nearly everything hangs on
 * m_physicsBody, which CreatePhysicsBody sets and RemovePhysicsBody clears; without it queries
 * fall back to the previous transform or neutral values, and changes do nothing or answer false.
 * m_physicsState records the state last requested, and StepRest brings it back in line when a
 * sleeping body has been woken elsewhere. The derived model supplies Initialise, the wheel slot
 * count and ClearDriveValues.
 */
#include "vehicles/dynamics/VehicleDynamicsCommon.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleGroundSource.h"
#include "vehicles/VehicleDefaultHandling.h"
#include "vehicles/VehicleDefinition.h"

#include "core/maths/FastTrig.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace
{
// Axes and position are rows of the transform, so a direction or place is read as one whole row.
constexpr int kUpRow = 1;
constexpr int kForwardRow = 2;
constexpr int kPositionRow = 3;
/// Squared speed (linear or angular) from which a snapshot carries the motion block.
constexpr float kMovingSquared = 0.015625f;

float LengthSquared3(const Vector4& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// The caller gives w instead of having it blended, so a position keeps w = 1. Going from x = 2 to
// x = 6 at t = 0.25 gives 2 * 0.75 + 6 * 0.25 = 3.
Vector4 Lerp3(const Vector4& a, const Vector4& b, float t, float w)
{
    return Vector4{a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t, w};
}
} // namespace

float HandlingMass(const HandlingBlock& handling)
{
    return handling.GetFloat(0);
}

Vector4 HandlingInertia(const HandlingBlock& handling)
{
    // One factor scales all three axes: values 2, 3, 4 with a factor of 0.5 give 1, 1.5, 2. A zero
    // factor therefore makes the whole inertia unusable for ApplyMassAndInertia.
    const float scale = handling.GetFloat(26);
    return Vector4{handling.GetFloat(15) * scale, handling.GetFloat(16) * scale, handling.GetFloat(17) * scale, 0.0f};
}

void VehicleDynamicsCommon::GetInterpolatedMatrix(Matrix44& out, float fraction) const
{
    // With no body there is no current transform to blend towards, so the fraction is ignored.
    if (m_physicsBody == nullptr)
    {
        out = m_previousTransform;
        return;
    }
    out = Matrix44::Blend(m_previousTransform, m_physicsBody->GetTransform(), fraction, kForwardRow, kUpRow);
}

void VehicleDynamicsCommon::GetMatrix(Matrix44& out) const
{
    out = m_physicsBody != nullptr ? m_physicsBody->GetTransform() : m_previousTransform;
}

void VehicleDynamicsCommon::GetPosition(Vector4& out) const
{
    Matrix44 transform;
    GetMatrix(transform);
    out = transform.m_rows[kPositionRow];
}

void VehicleDynamicsCommon::GetOrientation(Quaternion& out) const
{
    // Without a body this is the identity, while GetMatrix still answers the previous transform,
    // so the two may disagree then.
    out = m_physicsBody != nullptr ? m_physicsBody->GetOrientation() : Quaternion::Identity();
}

float VehicleDynamicsCommon::GetHeading() const
{
    Matrix44 transform;
    GetMatrix(transform);
    // The angle is taken in the ground plane, leaving out the forward axis's y: forward along +z
    // gives 0, along +x about pi/2.
    return ApproxAtan2(transform.m_rows[kForwardRow].x, transform.m_rows[kForwardRow].z);
}

void VehicleDynamicsCommon::GetVelocity(Vector4& out) const
{
    if (m_physicsBody == nullptr)
    {
        out = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    m_physicsBody->CopyLinearVelocity(out);
}

bool VehicleDynamicsCommon::InitialiseAt(const Vector4& position, const Quaternion& orientation,
                                         VehicleDefinition* definition)
{
    // Only the placement is filled in; the request then takes the same byte record route as any
    // other creation, so a model needs just one Initialise.
    DynamicsCreation creation;
    creation.m_position = Vector4{position.x, position.y, position.z, 1.0f};
    creation.m_orientation = orientation;
    DynamicsCreationRecord record;
    WriteCreationRecord(creation, GetCreationWheelSlots(), record);
    return Initialise(record.GetBytes(), definition);
}

// Asking is not free of effects, since it tells the body to release parts. Callers therefore test
// m_physicsBody first and ask only when the change would really follow.
bool VehicleDynamicsCommon::BodyAllowsStateChange()
{
    if (m_body == nullptr || m_body->GetPhysicsBody() == nullptr)
        return true;
    return m_body->ReleaseLooseParts(0);
}

bool VehicleDynamicsCommon::Freeze()
{
    if (m_physicsBody == nullptr || !BodyAllowsStateChange())
        return false;
    m_physicsBody->Freeze();
    ClearDriveValues();
    // Wake and StepRest leave a frozen state as it is; Unfreeze or MakeKinematic replaces it.
    m_physicsState = EPhysicsState_Frozen;
    return true;
}

bool VehicleDynamicsCommon::Unfreeze()
{
    if (m_physicsBody == nullptr || !BodyAllowsStateChange())
        return false;
    m_physicsBody->Unfreeze();
    m_physicsBody->Wake();
    m_physicsState = EPhysicsState_Awake;
    // Still time gathered earlier would otherwise count on, and StepRest could put the body
    // straight back to sleep.
    m_rest.ClearTimer();
    return true;
}

void VehicleDynamicsCommon::Wake()
{
    if (m_physicsBody == nullptr)
        return;
    m_physicsBody->Wake();
    m_rest.ClearTimer();
    // Only sleep ends here. A frozen or kinematic vehicle keeps its recorded state.
    if (m_physicsState == EPhysicsState_Asleep)
        m_physicsState = EPhysicsState_Awake;
}

// Drive values are kept, unlike in Freeze. StepRest will not put a kinematic body to sleep, but
// the height guard still runs for it.
bool VehicleDynamicsCommon::MakeKinematic()
{
    if (m_physicsBody == nullptr || !BodyAllowsStateChange())
        return false;
    m_physicsBody->SetKinematic();
    m_physicsState = EPhysicsState_Kinematic;
    return true;
}

void VehicleDynamicsCommon::ApplyMotion(const DynamicsMotionRecord& record)
{
    if (m_physicsBody == nullptr)
        return;
    m_physicsBody->SetLinearVelocity(record.m_velocity);
    m_physicsBody->SetPositionAndOrientation(record.m_position, record.m_orientation);
    // The previous transform must jump along with the body, or interpolated drawing would sweep
    // the vehicle from its old place to the new one.
    RefreshFromBody(false);
}

void VehicleDynamicsCommon::RefreshFromBody(bool keepPrevious)
{
    if (!keepPrevious && m_physicsBody != nullptr)
        m_previousTransform = m_physicsBody->GetTransform();
}

const HandlingBlock& VehicleDynamicsCommon::GetHandlingInUse() const
{
    // Each case either returns its block or breaks out to the normal choice below. A class preset
    // asked for without a definition therefore ends at the body's block or the default handling.
    switch (m_handlingOverride)
    {
    case EHandlingOverride_ReferenceB:
        return HandlingPresetBlock(EHandlingPreset_ReferenceB);
    case EHandlingOverride_Default:
        return VehicleDefaultHandling();
    case EHandlingOverride_ClassPreset:
        if (m_definition != nullptr)
            return VehicleDefinition::GetClassPreset(m_definition->GetVehicleClass());
        break;
    case EHandlingOverride_ReferenceA:
        return HandlingPresetBlock(EHandlingPreset_ReferenceA);
    default:
        break;
    }
    if (m_body != nullptr)
    {
        if (const HandlingBlock* handling = m_body->GetHandling())
            return *handling;
    }
    return m_definition != nullptr ? m_definition->GetHandling() : VehicleDefaultHandling();
}

void VehicleDynamicsCommon::StepRest()
{
    if (m_physicsBody == nullptr)
        return;
    // The detector is fed on every step with a body, whatever the state, so that movement of a
    // sleeping vehicle is noticed too.
    const bool moved = m_rest.Update(m_physicsBody->GetTransform());
    // The physics body can leave sleep without Wake being called here; m_physicsState would then
    // still say asleep.
    const bool wokenElsewhere =
        m_physicsState == EPhysicsState_Asleep && m_physicsBody->GetMotionState() != EMotionState_Asleep;
    if (moved || wokenElsewhere)
    {
        m_rest.ClearTimer();
        if (m_physicsState == EPhysicsState_Asleep)
        {
            m_physicsBody->Wake();
            m_physicsState = EPhysicsState_Awake;
        }
    }

    float sleepAfter = RestDetector::kSleepAfter;
    const bool holdsActiveBody = m_body != nullptr && m_body->GetPhysicsBody() != nullptr;
    if (holdsActiveBody)
    {
        // A vehicle body with an active physics body has its own waiting time. If word 1 of the
        // partner message comes back non-zero, the timer is cleared on each step, which keeps the
        // vehicle awake.
        sleepAfter = RestDetector::kSleepAfterWhileActive;
        VehicleMessage message;
        message.m_kind = kPartnerMessage;
        m_body->HandleMessage(message);
        if (message.GetWord(1) != 0)
            m_rest.ClearTimer();
    }
    // The still time must exceed the limit; reaching it exactly is not enough. Kinematic and
    // frozen bodies stop here.
    if (m_rest.GetStillTime() <= sleepAfter || m_physicsState != EPhysicsState_Awake)
        return;
    // Asked last because it acts on the parts. On a refusal the timer keeps its value, so the
    // question is put again next step if the vehicle stays still.
    if (holdsActiveBody && !m_body->ReleaseLooseParts(0))
        return;
    m_physicsBody->PutToSleep();
    m_physicsState = EPhysicsState_Asleep;
    ClearDriveValues();
}

void VehicleDynamicsCommon::StepHeightGuard(bool mayTurnBack)
{
    // Relies on the order of the enum: awake (0) and kinematic (1) pass, asleep (2) and frozen (3)
    // do not.
    if (m_physicsBody == nullptr || m_physicsState >= EPhysicsState_Asleep)
        return;
    const Vector4 reference = m_rest.GetReferencePosition();
    const HeightGuard::Heights heights = QueryVehicleGround(reference);
    Vector4 velocity;
    m_physicsBody->CopyLinearVelocity(velocity);
    // Apply works on the local copy of the velocity, which goes back to the body only when the
    // guard answers true.
    if (m_heightGuard.Apply(reference.y, heights, mayTurnBack, velocity))
        m_physicsBody->SetLinearVelocity(velocity);
}

// Any body already held must be removed first, since the pointer is overwritten. On failure
// m_physicsBody stays unchanged. Mass and inertia are not set here; that is left to
// ApplyMassAndInertia.
bool VehicleDynamicsCommon::CreatePhysicsBody(const DynamicsCreation& creation)
{
    PhysicsWorld* world = PhysicsWorld::GetCurrent();
    // A body without shapes would meet no ground and fall for ever.
    if (world == nullptr || m_definition == nullptr || m_definition->GetCollisionShape() == nullptr)
        return false;
    PhysicsBody* body = nullptr;
    const Vector4 position{creation.m_position.x, creation.m_position.y, creation.m_position.z, 1.0f};
    if (world->AddBody(m_definition->GetCollisionShape(), position, creation.m_orientation, body) !=
            EPhysicsResult_Success ||
        body == nullptr)
        return false;
    m_physicsBody = body;
    if (creation.m_hasMotion)
    {
        m_physicsBody->SetLinearVelocity(creation.m_linearVelocity);
        m_physicsBody->SetAngularVelocity(creation.m_angularVelocity);
    }
    return true;
}

void VehicleDynamicsCommon::RemovePhysicsBody()
{
    if (m_physicsBody == nullptr)
        return;
    if (PhysicsWorld* world = PhysicsWorld::GetCurrent())
        world->RemoveBody(m_physicsBody);
    // Cleared even when the world is already gone, so no later call reaches a removed body.
    m_physicsBody = nullptr;
}

void VehicleDynamicsCommon::ApplyMassAndInertia(const HandlingBlock& handling)
{
    if (m_physicsBody == nullptr)
        return;
    // The mass divides reaction ratios and impact measures: a block without a usable mass or
    // inertia takes the class preset's.
    const HandlingBlock& preset =
        m_definition != nullptr ? VehicleDefinition::GetClassPreset(m_definition->GetVehicleClass()) : VehicleDefaultHandling();
    // The comparison is false for zero, negative values and NaN; isfinite rules out infinity.
    const auto usable = [](float value) { return value > 0.0f && std::isfinite(value); };
    float mass = HandlingMass(handling);
    if (!usable(mass))
        mass = HandlingMass(preset);
    Vector4 inertia = HandlingInertia(handling);
    // One bad axis replaces all three, so axes of two blocks are never mixed. Mass is judged
    // separately: a good mass with a zero y inertia keeps the mass and takes the preset's inertia.
    if (!usable(inertia.x) || !usable(inertia.y) || !usable(inertia.z))
        inertia = HandlingInertia(preset);
    m_physicsBody->SetMass(mass);
    m_physicsBody->SetInertia(inertia);
}

void VehicleDynamicsCommon::WriteMotion(DynamicsMotionSnapshot& out, const float* compressions, int32_t count) const
{
    // Starts from defaults, so slots from count upwards do not carry old values: a count of 2
    // fills slots 0 and 1 only.
    out = DynamicsMotionSnapshot{};
    if (m_physicsBody != nullptr)
    {
        const Vector4 position = m_physicsBody->GetTransform().m_rows[kPositionRow];
        out.m_position = Vector4{position.x, position.y, position.z, 1.0f};
        out.m_orientation = m_physicsBody->GetOrientation();
        m_physicsBody->CopyLinearVelocity(out.m_linearVelocity);
        out.m_angularMomentum = m_physicsBody->GetAngularMomentum();
    }
    for (int32_t i = 0; i < count && i < DynamicsMotionSnapshot::kWheelSlots; ++i)
        out.m_wheelCompressions[i] = compressions[i];
}

DynamicsMotionSnapshot VehicleDynamicsCommon::ReadMotion(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b,
                                                         float fraction)
{
    // Velocity and angular momentum are taken from a even when b is given; only position,
    // orientation and compressions are blended.
    DynamicsMotionSnapshot motion = a;
    if (b != nullptr)
    {
        motion.m_position = Lerp3(a.m_position, b->m_position, fraction, 1.0f);
        motion.m_orientation = a.m_orientation.Slerp(b->m_orientation, fraction);
        for (int32_t i = 0; i < DynamicsMotionSnapshot::kWheelSlots; ++i)
            motion.m_wheelCompressions[i] =
                a.m_wheelCompressions[i] * (1.0f - fraction) + b->m_wheelCompressions[i] * fraction;
    }
    if (m_physicsBody != nullptr)
    {
        m_physicsBody->SetPositionAndOrientation(motion.m_position, motion.m_orientation);
        m_physicsBody->SetLinearVelocity(motion.m_linearVelocity);
        m_physicsBody->SetAngularMomentum(motion.m_angularMomentum);
    }
    // The compressions are not stored here; the caller takes them from the answer.
    // m_previousTransform is not touched either.
    return motion;
}

bool VehicleDynamicsCommon::IsMoving() const
{
    if (m_physicsBody == nullptr)
        return false;
    Vector4 linear;
    Vector4 angular;
    m_physicsBody->CopyLinearVelocity(linear);
    m_physicsBody->CopyAngularVelocity(angular);
    // Either speed is enough. A velocity of (0.1, 0, 0.1) gives 0.02 and counts as moving; (0.1,
    // 0, 0) gives 0.01 and does not.
    return LengthSquared3(linear) >= kMovingSquared || LengthSquared3(angular) >= kMovingSquared;
}

void VehicleDynamicsCommon::WriteCreation(DynamicsCreationRecord& out, DynamicsSnapshotHeader& header,
                                          const float* compressions) const
{
    DynamicsCreation creation;
    const int32_t slots = GetCreationWheelSlots();
    // The caller's array must hold at least as many floats as the model has creation slots.
    for (int32_t i = 0; i < slots; ++i)
        creation.m_wheelCompressions[i] = compressions[i];
    if (m_physicsBody != nullptr)
    {
        const Vector4 position = m_physicsBody->GetTransform().m_rows[kPositionRow];
        creation.m_position = Vector4{position.x, position.y, position.z, 1.0f};
        creation.m_orientation = m_physicsBody->GetOrientation();
        creation.m_hasMotion = IsMoving();
        m_physicsBody->CopyLinearVelocity(creation.m_linearVelocity);
        m_physicsBody->CopyAngularVelocity(creation.m_angularVelocity);
    }
    WriteCreationRecord(creation, slots, out);
    // Four bytes plus the wheel floats: 4 + 8 * 4 = 36 for a car, 4 + 2 * 4 = 12 for a motorbike.
    header.m_firstBlockSize = 4 + slots * int32_t(sizeof(float));
}
