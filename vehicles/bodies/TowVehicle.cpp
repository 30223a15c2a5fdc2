/*
 * Feeds each control record to the wrapped vehicle, letting the towed one go first on the action
 * control, and registers the type for pool and heap creation.
 */
#include "vehicles/bodies/TowVehicle.h"

#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/bodies/ControlRecorder.h"
#include "vehicles/bodies/VehicleControlRecord.h"

#include <new>

void TowVehicle::ApplyControls(const VehicleControlRecord& record)
{
    VehicleBody* const wrapped = GetWrapped();
    if (wrapped == nullptr)
        return;
    if (ControlRecorder* recorder = wrapped->GetControlRecorder(); recorder != nullptr && recorder->IsRecording())
        recorder->Record(record);
    // Letting go comes before the wrapped vehicle takes the record, which still reaches it
    // unchanged, action value included.
    if (record.m_action != 0 && IsHitched())
        Unhitch();
    wrapped->ApplyControlRecord(record);
}

Vector4 TowVehicle::GetHitchPoint() const
{
    const VehicleBody* const wrapped = GetWrapped();
    return wrapped != nullptr ? wrapped->GetHitchPoint() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

namespace
{
void* ConstructTowVehicle(void* element)
{
    // The cast fixes which address becomes void*: with several base classes, the pointer may be
    // turned back only as VehicleBody*.
    return static_cast<VehicleBody*>(new (element) TowVehicle());
}
} // namespace

static const StaticRegistration s_registration{[] {
    VehiclePoolSet::RegisterPooledType(EVehicleObjectType_SpecialBody332, VehiclePoolSet::EPool_SpecialBodies,
                                       sizeof(TowVehicle), &ConstructTowVehicle);
    RegisterObjectType(&CreateOnHeap<TowVehicle, VehicleBody>, EVehicleObjectType_SpecialBody332);
}};
