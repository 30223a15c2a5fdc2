// A mission character's vehicle events: the mission vehicle it enters becomes the vehicle it
// belongs to (and one its own vehicle put out keeps its seat); a plain vehicle the player takes is
// offered among the missions' vehicles until the player leaves it, and the tracker keeps its model.
#include "characters/Character.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/MissionEntityTrackerService.h"
#include "missions/actors/MissionVehicle.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

namespace
{
enum ECharacterVehicleEvent : int32_t
{
    EVehicleEvent_Changed = 0,
    EVehicleEvent_Seated = 1,
    EVehicleEvent_OutOfSeat = 2,
    EVehicleEvent_OffSeatPoint = 3,
    EVehicleEvent_Entered = 4,
    EVehicleEvent_Left = 5,
};

MissionVehicleProvider* Offered()
{
    return GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider);
}

MissionEntityTrackerService* OwnTracker()
{
    return dynamic_cast<MissionEntityTrackerService*>(&MissionEntityTracker::Get());
}

int32_t ModelOf(const VehicleBody& vehicle)
{
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    return definition != nullptr ? int32_t(definition->GetModelId()) : -1;
}
} // namespace

void CharacterActor::OnCharacterEvent(int32_t event, int32_t /*seat*/, int32_t /*value*/, CharacterInterface* character)
{
    if (character != m_character || m_character == nullptr)
        return;
    // The vehicle being taken is the linked one until the character sits in it.
    VehicleBody* const vehicle = m_character->GetCurrentVehicle() != nullptr ? m_character->GetCurrentVehicle()
                                                                             : m_character->GetLinkedVehicle();
    switch (event)
    {
    case EVehicleEvent_Changed:
        OnVehicleChanged(vehicle);
        break;
    case EVehicleEvent_Seated:
    case EVehicleEvent_Entered:
        OnVehicleEntered(vehicle, event == EVehicleEvent_Entered);
        break;
    case EVehicleEvent_OutOfSeat:
    case EVehicleEvent_OffSeatPoint:
    case EVehicleEvent_Left:
        // Put out of the seat because its own vehicle gives its body back: the seat is kept, and
        // the next link seats the character in that vehicle again.
        if (!(m_vehicle != nullptr && m_vehicle->IsGivingBodyBack()))
            m_vehicle.Set(nullptr);
        if (event == EVehicleEvent_Left)
            OnVehicleLeft(vehicle);
        break;
    default:
        break;
    }
}

MissionVehicleBase* CharacterActor::MissionVehicleOfBody(VehicleBody* vehicle) const
{
    const MissionVehicleProvider* const offered = Offered();
    const void* const owner = offered != nullptr && vehicle != nullptr ? offered->FindOwner(vehicle) : nullptr;
    auto* const missionVehicle = static_cast<const MissionVehicleBase*>(owner);
    return missionVehicle != nullptr && missionVehicle->GetBody() == vehicle
               ? const_cast<MissionVehicleBase*>(missionVehicle)
               : nullptr;
}

void CharacterActor::OnVehicleChanged(VehicleBody* vehicle)
{
    if (!m_isPlayer || vehicle == nullptr)
        return;
    if (MissionEntityTrackerService* const tracker = OwnTracker())
        tracker->SetHeldVehicleModel(ModelOf(*vehicle), GetPosition());
    // A plain vehicle the player takes is offered among the missions' vehicles (owned by none).
    MissionVehicleProvider* const offered = Offered();
    if (offered == nullptr || offered->FindOwner(vehicle) != nullptr || MissionVehicleOfBody(vehicle) != nullptr ||
        vehicle == m_offeredPlain)
        return;
    if (!offered->Add(vehicle, nullptr))
        return;
    m_offeredPlain = vehicle;
    // Every source of vehicles hears that it is taken.
    if (AllVehiclesProvider* const all = GetVehicleProvider())
        all->TakeVehicle(vehicle);
}

void CharacterActor::OnVehicleEntered(VehicleBody* vehicle, bool entered)
{
    // Seated: a mission vehicle becomes the vehicle this character belongs to; entering it opens
    // its parts 57 and 58.
    MissionVehicleBase* const missionVehicle = MissionVehicleOfBody(vehicle);
    if (missionVehicle == nullptr)
        return;
    m_vehicle.Set(missionVehicle);
    if (entered)
        missionVehicle->OpenEntryParts();
}

void CharacterActor::OnVehicleLeft(VehicleBody* vehicle)
{
    if (!m_isPlayer)
        return;
    MissionEntityTrackerService* const tracker = OwnTracker();
    // The tracker keeps the model of the vehicle left, where it was left.
    if (tracker != nullptr && vehicle != nullptr)
    {
        Vector4 at;
        vehicle->GetPosition(at);
        tracker->SetHeldVehicleModel(ModelOf(*vehicle), at);
    }
    // The plain vehicle is withdrawn again, unless the tracker keeps it as the player's; every
    // source of vehicles hears that it is given back (traffic may take a car left far off away).
    VehicleBody* plain = m_offeredPlain;
    m_offeredPlain = nullptr;
    if (plain == nullptr || (tracker != nullptr && tracker->GetHeldVehicle() == plain))
        return;
    if (MissionVehicleProvider* const offered = Offered())
        offered->Remove(plain);
    if (AllVehiclesProvider* const all = GetVehicleProvider())
        all->ReleaseVehicle(plain);
}

void CharacterActor::OnFollowedVehicleGone(const void* vehicle)
{
    if (m_vehicle.ForgetIf(vehicle) && m_values.m_vehicle == vehicle)
        m_values.m_vehicle = nullptr;
}
