#include "vehicles/bodies/TowVehicle.h"

#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/bodies/ControlRecorder.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/bodies/VehicleHitchMessages.h"

#include <new>

TowVehicle::~TowVehicle()
{
    Unhitch();
    ReleaseWrapped();
}

void TowVehicle::ApplyControls(const VehicleControlRecord& record)
{
    VehicleBody* const wrapped = GetWrapped();
    if (wrapped == nullptr)
        return;
    if (ControlRecorder* recorder = wrapped->GetControlRecorder(); recorder != nullptr && recorder->IsRecording())
        recorder->Record(record);
    if (record.m_action != 0 && IsHitched())
        Unhitch();
    wrapped->ApplyControlRecord(record);
}

void TowVehicle::RefreshAfterPhysics()
{
    WrappedVehicleBody::RefreshAfterPhysics();
    m_coupling.CouplePending(*this, GetHitchPoint());
}

void TowVehicle::HandleMessage(VehicleMessage& message)
{
    switch (message.m_kind)
    {
    case EVehicleHitchMessage_Release:
        Unhitch();
        return;
    case EVehicleHitchMessage_CanBeTowed:
        message.SetWord(1, 0);
        return;
    case EVehicleHitchMessage_Coupled:
        SetMessageVehicle(message, m_coupling.GetTowed());
        return;
    default:
        WrappedVehicleBody::HandleMessage(message);
        return;
    }
}

void TowVehicle::Wreck()
{
    Unhitch();
    WrappedVehicleBody::Wreck();
}

void TowVehicle::Explode()
{
    Unhitch();
    WrappedVehicleBody::Explode();
}

bool TowVehicle::ReleaseLooseParts(int32_t mode)
{
    Unhitch();
    return WrappedVehicleBody::ReleaseLooseParts(mode);
}

void TowVehicle::Hitch(VehicleBody* other)
{
    m_coupling.Hitch(*this, GetHitchPoint(), other);
}

void TowVehicle::Unhitch()
{
    m_coupling.Unhitch(*this);
}

Vector4 TowVehicle::GetHitchPoint() const
{
    const VehicleBody* const wrapped = GetWrapped();
    return wrapped != nullptr ? wrapped->GetHitchPoint() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

void TowVehicle::OnImpact(PhysicsBody* other, int32_t kind, ContactReport& contact, float& outValue)
{
    m_coupling.TestContact(*this, GetHitchPoint(), other);
    WrappedVehicleBody::OnImpact(other, kind, contact, outValue);
}

int32_t TowVehicle::SetHandlingOverride(int32_t mode)
{
    VehicleBody* const before = m_coupling.GetTowed();
    const int32_t answer = WrappedVehicleBody::SetHandlingOverride(mode);
    if (before != nullptr && !IsHitched())
        Hitch(before);
    return answer;
}

namespace
{
void* ConstructTowVehicle(void* element)
{
    return static_cast<VehicleBody*>(new (element) TowVehicle());
}
} // namespace

static const StaticRegistration s_registration{[] {
    VehiclePoolSet::RegisterPooledType(EVehicleObjectType_SpecialBody332, VehiclePoolSet::EPool_SpecialBodies,
                                       sizeof(TowVehicle), &ConstructTowVehicle);
    RegisterObjectType(&CreateOnHeap<TowVehicle, VehicleBody>, EVehicleObjectType_SpecialBody332);
}};
