#include "vehicles/bodies/StandardVehicle.h"

#include "physics/dynamics/ArticulationApi.h"
#include "physics/world/MotionState.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"

// Part damage, the part state machine, hinges and detachment.

namespace
{
/// At this physics level a vehicle takes no physics holds.
constexpr int32_t kNoHoldPhysicsLevel = 5;
} // namespace

bool StandardVehicle::AcquirePhysics()
{
    PhysicsBody* const body = MainBody();
    if (m_jointRefs >= kMaxPhysicsHolders || m_physicsAllowed == 0 || m_tower != nullptr ||
        m_physicsLod == kNoHoldPhysicsLevel || m_physicsMode != EPhysicsState_Simulated || body == nullptr ||
        body->GetMotionState() != EMotionState_Awake)
        return false;
    if (m_jointRefs == 0)
    {
        if (m_vehicleSystem == nullptr || !m_vehicleSystem->CreatePartArticulation(this, body))
            return false;
        m_jointBody = body;
    }
    ++m_jointRefs;
    return true;
}

void StandardVehicle::ReleasePhysics()
{
    if (m_jointRefs == 0 || --m_jointRefs > 0)
        return;
    if (m_jointBody != nullptr)
    {
        RemoveArticulationLink(m_jointBody);
        if (m_vehicleSystem != nullptr)
            m_vehicleSystem->ReleasePartArticulation();
    }
    m_jointBody = nullptr;
}

bool StandardVehicle::ReleaseLooseParts(int32_t /*keepLids*/)
{
    return m_jointRefs == 0;
}

bool StandardVehicle::MayLoseParts() const
{
    return false;
}

Matrix44 StandardVehicle::GetPartTransform(int32_t /*part*/) const
{
    Matrix44 vehicle;
    GetMatrix(vehicle);
    return vehicle;
}

void StandardVehicle::SetPartState(int32_t part, int32_t state, PhysicsBody* attachTo, bool keepBody)
{
    if (FindPart(part) == nullptr)
        return;
    SetPartState(part, state, GetPartTransform(part), true, attachTo, keepBody);
}

PhysicsBody* StandardVehicle::SetPartState(int32_t /*part*/, int32_t /*state*/, const Matrix44& /*partTransform*/,
                                           bool /*notify*/, PhysicsBody* /*attachTo*/, bool /*keepBody*/)
{
    return nullptr;
}

void StandardVehicle::ApplyPartHit(int32_t /*node*/, float /*impactSpeed*/, const Vector4& /*direction*/,
                                   float /*sideRatio*/, const Matrix44& /*partTransform*/,
                                   const Vector4& /*contactPoint*/, bool /*apply*/)
{
}

float StandardVehicle::AccumulatePartDamage(int32_t /*hitPart*/, int32_t /*receivingPart*/, float /*impactSpeed*/,
                                            float /*distance*/, float /*hitRadius*/, float /*sideRatio*/,
                                            float /*strengthScale*/, bool /*apply*/, bool /*countForVehicle*/)
{
    return 0.0f;
}

void StandardVehicle::UpdatePartTimers(int32_t /*part*/, float /*dt*/)
{
}

void StandardVehicle::ResetPart(int32_t /*part*/)
{
}

void StandardVehicle::ResetAllParts()
{
}

void StandardVehicle::RestorePart(int32_t /*part*/, bool /*keepLids*/)
{
}

void StandardVehicle::DetachHangingChildren(int32_t /*node*/, const Matrix44& /*partTransform*/, bool /*keepBody*/)
{
}

void StandardVehicle::BreakChildren(int32_t /*part*/, int32_t /*node*/, const Matrix44& /*partTransform*/,
                                    bool /*keepBody*/)
{
}
