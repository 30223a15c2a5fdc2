// Making police: officers on foot, police vehicles with their crew, and the parts they are made of.
#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceGroupImpl.h"
#include "ai/pursuit/police/PoliceGroupWorld.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/seams/SimulationSeams.h"

namespace
{
/// The officers' character lists: the police's own, and the missions' people.
constexpr int32_t kOfficerList = 2;
constexpr int32_t kPursuerList = 4;
/// The control record's countdown for an officer.
constexpr uint8_t kOfficerCountdown = 120;
} // namespace

int32_t PoliceResponseGroup::Impl::CharacterList(int32_t spawnKind)
{
    return spawnKind == kChannel0SpawnKind ? kOfficerList : kPursuerList;
}

// On any channel but 0 the passenger flag has no effect and the type comes from the group's own
// list: with 3 models a draw of 7 picks index 7 % 3 = 1. An empty list gives -1, which the
// spawning methods treat as a refusal.
int32_t PoliceResponseGroup::Impl::PickCharacterType(PoliceResponseGroup& group, bool passenger)
{
    if (group.m_channel != 0)
    {
        const uint32_t count = group.m_characterModels.Count();
        return count != 0 ? group.m_characterModels[group.m_random.Next() % count] : -1;
    }
    CharacterManager* const characters = PoliceGroupWorld::Characters();
    if (characters == nullptr)
        return -1;
    return passenger ? characters->PickSpawnCharacterType(0, kPassengerRequired, kPassengerExcluded, false, false)
                     : characters->PickSpawnCharacterType(0, kOfficerRequired, kOfficerExcluded, false, false);
}

// The record joins no list, so the caller must delete it if no member takes it.
AiControlRecord* PoliceResponseGroup::Impl::MakeControl(PoliceResponseGroup& group, CharacterInterface* character)
{
    auto* const control = CreateObjectOfType<AiControlRecord>(EObjectType_AiControlRecord);
    if (control == nullptr)
        return nullptr;
    control->m_channel = group.m_channel;
    control->BindCharacter(character);
    control->m_countdown = kOfficerCountdown;
    return control;
}

// A null control is accepted and gives null, so callers can pass MakeControl's result straight in.
// On failure the control still belongs to the caller, who has to delete it.
PoliceDataRecordA* PoliceResponseGroup::Impl::MakeMember(PoliceResponseGroup& group, AiControlRecord* control,
                                                         int32_t state)
{
    if (control == nullptr || group.m_members.IsFull())
        return nullptr;
    auto* const member = CreateObjectOfType<PoliceDataRecordA>(EObjectType_PoliceDataRecordA);
    if (member == nullptr)
        return nullptr;
    member->m_control = control;
    member->m_state = state;
    group.m_members.PushBack(member);
    return member;
}

// Shared by first spawns and returning crews. Any seat but 0 asks for a passenger type.
Character* PoliceResponseGroup::Impl::SpawnSeated(PoliceResponseGroup& group, VehicleBody* vehicle, int32_t seat)
{
    CharacterManager* const characters = PoliceGroupWorld::Characters();
    const int32_t type = PickCharacterType(group, seat != 0);
    if (characters == nullptr || vehicle == nullptr || type < 0)
        return nullptr;
    CharacterSeatSpawn spawn;
    spawn.m_vehicle = vehicle;
    spawn.m_characterType = type;
    spawn.m_list = CharacterList(group.m_spawnKind);
    spawn.m_seatType = seat;
    Character* character = characters->SpawnCharacter(spawn);
    PedestrianManager* const pedestrians = PoliceGroupWorld::Pedestrians();
    // One try was made above, so there are at most kCreateRetries + 1. The loop ends early when no
    // pedestrian could be removed, since another try would meet the same crowd.
    for (int32_t retry = 0; character == nullptr && retry < kCreateRetries && pedestrians != nullptr; ++retry)
    {
        if (!pedestrians->RemoveOnePedestrian())
            break;
        character = characters->SpawnCharacter(spawn);
    }
    return character;
}

// Builds the officer from the character outward and links it to the vehicle record last. Seat 0 is
// the wheelman, other seats are the passenger.
PoliceDataRecordA* PoliceResponseGroup::Impl::SpawnCrew(PoliceResponseGroup& group, PoliceDataRecordB& record,
                                                        int32_t seat)
{
    Character* const character = SpawnSeated(group, record.m_vehicle, seat);
    if (character == nullptr)
        return nullptr;
    FootCharacterAi::Shared().Track(character);
    character->AddListener(&group);
    AiControlRecord* const control = MakeControl(group, character);
    PoliceDataRecordA* const member =
        MakeMember(group, control, seat == 0 ? EPoliceMemberState_Driving : EPoliceMemberState_Passenger);
    VehicleAiManagerService* const manager = PoliceGroupWorld::VehicleAi();
    // A passenger needs only a member record. A wheelman must also be taken by the vehicle AI, so
    // a missing manager or a refusal fails the whole spawn.
    const bool accepted =
        member != nullptr && (seat != 0 || (manager != nullptr && manager->RegisterVehicle(control, group.m_channel)));
    if (!accepted)
    {
        // Nothing of the officer stays: its member and control records, the listener, the character.
        if (member != nullptr)
        {
            // MakeMember has already put the member on the list, so it is erased there before it
            // is deleted.
            group.m_members.Erase(group.m_members.Find(member));
            DeleteObject(member);
        }
        DeleteObject(control);
        character->RemoveListener(&group);
        PoliceGroupWorld::DropCharacter(character);
        return nullptr;
    }
    // The links are made only after acceptance, so the failure path above has none to undo.
    member->m_vehicle = &record;
    if (seat == 0)
    {
        control->m_thirdFactor = group.m_aiFactor;
        record.m_wheelman = member;
    }
    else
    {
        record.m_passenger = member;
    }
    return member;
}

// The member and its control record lived on while the vehicle was parked; only a new character is
// bound to them in place of the waypoint. There is no new registration with the vehicle AI,
// because Park does not end the old one. On false the member is unchanged.
bool PoliceResponseGroup::Impl::RespawnCrew(PoliceResponseGroup& group, PoliceDataRecordA& member, VehicleBody* vehicle,
                                            int32_t seat)
{
    // The type is picked afresh, so the officer who returns may look different from the one who
    // was parked.
    Character* const character = SpawnSeated(group, vehicle, seat);
    if (character == nullptr)
        return false;
    FootCharacterAi::Shared().Track(character);
    character->AddListener(&group);
    member.m_control->BindCharacter(character);
    return true;
}

// An empty list gives -1, which MakeVehicle answers with null.
int32_t PoliceResponseGroup::Impl::PickModel(PoliceResponseGroup& group, bool heavy)
{
    const ModelList& models = group.VehicleModels(heavy);
    return models.IsEmpty() ? -1 : models[group.m_random.Next() % models.Count()];
}

// Used for new vehicles and for parked ones coming back. A success raises the live count and the
// hazard roster, so each vehicle made here has to end in LetVehicleGo, which undoes both.
VehicleBody* PoliceResponseGroup::Impl::MakeVehicle(PoliceResponseGroup& group, const Vector4& position, float heading,
                                                    const Vector4& velocity, bool heavy, int32_t model)
{
    VehicleSystem* const vehicles = PoliceGroupWorld::Vehicles();
    const VehicleDefinition* const definition =
        model >= 0 ? PoliceGroupWorld::LoadedDefinition(static_cast<uint32_t>(model)) : nullptr;
    if (vehicles == nullptr || definition == nullptr)
        return nullptr;
    // The position given is at ground level and the body is placed its rest height above: y 10
    // with a rest height of 0.5 spawns at 10.5.
    const Vector4 at{position.x, position.y + definition->GetRestHeight(true), position.z, 1.0f};
    VehicleBody* vehicle = nullptr;
    for (int32_t attempt = 0; attempt <= kCreateRetries; ++attempt)
    {
        // Set again on each attempt, because the vehicle system may write another model into it.
        uint32_t used = static_cast<uint32_t>(model);
        vehicle = vehicles->SpawnVehicle(used, at, heading, false, false, false);
        // Another model in its place is not a police vehicle.
        if (vehicle != nullptr && used != static_cast<uint32_t>(model))
            vehicles->Release(vehicle);
        // Stops on success, or when there was no traffic agent left to remove and a further try
        // would be pointless.
        if (vehicle != nullptr || !PoliceGroupWorld::RemoveFarthestTrafficAgent())
            break;
    }
    if (vehicle == nullptr)
        return nullptr;
    if (PhysicsBody* const body = vehicle->GetPhysicsBody())
        body->SetLinearVelocity(velocity);
    ++group.m_vehicleCount;
    if (group.m_channel != 0 && !group.m_paintIndices.IsEmpty())
        vehicle->SetPaint(group.m_paintIndices[group.m_random.Next() % group.m_paintIndices.Count()]);
    if (heavy)
        vehicle->SetDynamicsOption(1);
    PoliceGroupWorld::RegisterHazard(EHazardKind_Vehicle, vehicle, true);
    return vehicle;
}

// The caller's pointer is nulled before anything else, so the record no longer shows a vehicle
// that is going, and a second call does nothing. The owner, the hazard roster and the traffic are
// told while the vehicle still exists; the release comes after them.
void PoliceResponseGroup::Impl::LetVehicleGo(PoliceResponseGroup& group, VehicleBody*& vehicle)
{
    if (vehicle == nullptr)
        return;
    VehicleBody* const going = vehicle;
    vehicle = nullptr;
    if (group.m_owner != nullptr)
        group.m_owner->ForgetEntity(going);
    PoliceGroupWorld::RegisterHazard(EHazardKind_Vehicle, going, false);
    PoliceGroupWorld::DetachFromTraffic(going);
    if (VehicleSystem* const vehicles = PoliceGroupWorld::Vehicles())
    {
        VehicleBody* released = going;
        vehicles->Release(released);
    }
    // The guard keeps the count from dropping below 0.
    if (group.m_vehicleCount > 0)
        --group.m_vehicleCount;
}

// A full member list is refused before the spawn, so no character is made just to be dropped.
// Unlike SpawnSeated, a refused spawn is not retried.
PoliceDataRecordA* PoliceResponseGroup::AddOfficerOnFoot(const Vector4& position, float heading)
{
    CharacterManager* const characters = PoliceGroupWorld::Characters();
    const int32_t type = Impl::PickCharacterType(*this, false);
    if (characters == nullptr || type < 0 || m_members.IsFull())
        return nullptr;
    Character* const character =
        characters->SpawnCharacterFacing(type, position, heading, Impl::CharacterList(m_spawnKind), m_spawnKind);
    if (character == nullptr)
        return nullptr;
    FootCharacterAi::Shared().Track(character);
    if (m_channel != 0)
        FootCharacterAi::Shared().ClearCharacterFlag(character);
    AiControlRecord* const control = Impl::MakeControl(*this, character);
    PoliceDataRecordA* const member = Impl::MakeMember(*this, control, EPoliceMemberState_OnFoot);
    // Null covers a control record that could not be made as well as a member that could not.
    if (member == nullptr)
    {
        DeleteObject(control);
        PoliceGroupWorld::DropCharacter(character);
        return nullptr;
    }
    return member;
}

// Succeeds once the vehicle has a wheelman. Any failure before that removes what was made and
// returns null.
PoliceDataRecordB* PoliceResponseGroup::AddPoliceVehicle(const Vector4& position, float heading,
                                                         const Vector4& velocity, int32_t /*placement*/, bool heavy)
{
    // Room for the record and its wheelman first: a full list makes nothing.
    if (m_vehicles.IsFull() || m_members.IsFull())
        return nullptr;
    const int32_t model = Impl::PickModel(*this, heavy);
    VehicleBody* vehicle = Impl::MakeVehicle(*this, position, heading, velocity, heavy, model);
    if (vehicle == nullptr)
        return nullptr;
    auto* const record = CreateObjectOfType<PoliceDataRecordB>(EObjectType_PoliceDataRecordB);
    if (record == nullptr)
    {
        // No record holds the vehicle yet, so it is let go directly.
        Impl::LetVehicleGo(*this, vehicle);
        return nullptr;
    }
    record->m_vehicle = vehicle;
    record->m_heavy = heavy ? 1 : 0;
    // Kept so that Materialise brings back the same model after parking.
    record->m_model = model;
    m_vehicles.PushBack(record);
    // Raised before the crew is spawned, so that RemoveVehicleRecord on the failure path lowers it
    // again and the count stays even.
    if (heavy)
        ++m_heavyVehicleCount;
    if (Impl::SpawnCrew(*this, *record, 0) == nullptr)
    {
        RemoveVehicleRecord(record);
        return nullptr;
    }
    // The passenger is optional: if the member list is now full or the spawn is refused, the
    // vehicle goes out with its driver alone.
    Impl::SpawnCrew(*this, *record, 1);
    return record;
}
