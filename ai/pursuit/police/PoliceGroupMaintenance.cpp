// The group's upkeep each world step: police stay near the viewers, far vehicles are parked with
// their crew standing in waypoints and come back when a viewer draws near; the dead are cleared.
#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/driving/PoliceWaypoint.h"
#include "ai/pursuit/police/PoliceGroupImpl.h"
#include "ai/pursuit/police/PoliceGroupWorld.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/DynamicsRecords.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"
#include "world/WorldServiceIds.h"

#include <cstring>

namespace
{
constexpr uint32_t kMaxViewers = 8;

static_assert(sizeof(DynamicsMotionSnapshot) <= PoliceWaypoint::kStateSize,
              "a parked vehicle's motion fits the waypoint's state block");

// One setting shared by all groups; while m_gather is null the city streamer's viewers are used.
PoliceResponseGroup::Viewers s_viewers;

uint32_t StreamViewers(Vector4* out, uint32_t max)
{
    const CityStreamer* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    if (streamer == nullptr)
        return 0;
    uint32_t count = 0;
    // The index runs over all viewers while count grows for active ones only, so inactive viewers
    // take no room in the output.
    for (uint32_t i = 0; i < streamer->GetViewerCount() && count < max; ++i)
    {
        const StreamViewer* const viewer = streamer->GetViewer(i);
        if (viewer == nullptr || !viewer->IsActive())
            continue;
        float x = 0.0f;
        float z = 0.0f;
        viewer->GetPosition(x, z);
        // Height is left at 0 because NearViewer compares x and z alone.
        out[count++] = Vector4{x, 0.0f, z, 1.0f};
    }
    return count;
}

/// The vehicle's motion written into a state block, and read back from one at a new place.
void SaveMotion(VehicleBody& vehicle, uint8_t* state)
{
    DynamicsMotionSnapshot motion;
    vehicle.AsMotionSnapshot().Write(motion);
    std::memcpy(state, &motion, sizeof(motion));
}

// The vehicle's present motion is read first and only the wheel compressions, angular momentum and
// linear velocity are replaced. Writing the saved snapshot back whole would also restore the rest
// of the parked motion.
void RestoreMotion(VehicleBody& vehicle, const uint8_t* state, const Vector4& velocity)
{
    DynamicsMotionSnapshot saved;
    std::memcpy(&saved, state, sizeof(saved));
    DynamicsMotionSnapshot motion;
    vehicle.AsMotionSnapshot().Write(motion);
    // The vehicle stays where it was made; its wheels and spin come back as they were parked.
    std::memcpy(motion.m_wheelCompressions, saved.m_wheelCompressions, sizeof(motion.m_wheelCompressions));
    motion.m_angularMomentum = saved.m_angularMomentum;
    motion.m_linearVelocity = velocity;
    vehicle.AsMotionSnapshot().Read(motion, nullptr, 0.0f);
}
} // namespace

void PoliceResponseGroup::SetViewers(const Viewers& viewers)
{
    s_viewers = viewers;
}

uint32_t PoliceResponseGroup::Impl::GatherViewers(Vector4* out, uint32_t max)
{
    return s_viewers.m_gather != nullptr ? s_viewers.m_gather(out, max) : StreamViewers(out, max);
}

// Compares squares to spare the root, and the edge counts as near: an offset of 3 and 4 with
// radius 5 gives 25 <= 25. With no viewers the answer is false for any radius, so upkeep then
// treats everything as far away.
bool PoliceResponseGroup::Impl::NearViewer(const Vector4* viewers, uint32_t count, const Vector4& position,
                                           float radius)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const float dx = viewers[i].x - position.x;
        const float dz = viewers[i].z - position.z;
        if (dx * dx + dz * dz <= radius * radius)
            return true;
    }
    return false;
}

// A member without a character, such as one parked as a waypoint, counts as alive unless its state
// says dead.
bool PoliceResponseGroup::Impl::IsAlive(const PoliceDataRecordA& member)
{
    if (member.m_state == EPoliceMemberState_Dead)
        return false;
    const CharacterInterface* const character = CharacterOf(member);
    return character == nullptr || !character->IsDead();
}

// Swaps the crew's characters for waypoints and lets the vehicle go, while the vehicle record,
// member records and control records stay. Materialise is the way back. False means the record
// could not be parked, and MaintainVehicle then removes it.
bool PoliceResponseGroup::Impl::Park(PoliceResponseGroup& group, PoliceDataRecordB& record)
{
    PoliceDataRecordA* const crew[2] = {record.m_wheelman, record.m_passenger};
    uint32_t needed = 0;
    for (const PoliceDataRecordA* const member : crew)
        needed += member != nullptr && CharacterOf(*member) != nullptr ? 1 : 0;
    // Room for the whole crew is checked before anything changes. With one free place and two
    // characters to park, the sum is one above capacity and nobody is touched.
    if (group.m_waypoints.Count() + needed > kWaypointCapacity)
        return false;
    for (PoliceDataRecordA* const member : crew)
    {
        CharacterInterface* const character = member != nullptr ? CharacterOf(*member) : nullptr;
        if (character == nullptr)
            continue;
        auto* const waypoint = CreateObjectOfType<PoliceWaypoint>(EObjectType_PoliceWaypoint);
        // The wheelman may already be a waypoint at this point. Nothing is rolled back here,
        // because the caller removes the record and RemoveMember deletes any waypoint a member
        // holds.
        if (waypoint == nullptr)
            return false;
        Vector4 velocity;
        character->GetVelocity(velocity);
        waypoint->SetPosition(character->GetPositionValue());
        waypoint->SetVelocity(velocity);
        waypoint->SetHeading(character->GetHeading());
        // The vehicle's motion travels in the wheelman's waypoint alone, which is where
        // Materialise reads it.
        if (member == record.m_wheelman && record.m_vehicle != nullptr)
            SaveMotion(*record.m_vehicle, waypoint->GetState());
        group.m_waypoints.PushBack(waypoint);
        member->m_waypoint = waypoint;
        // The manager hears of the switch while the character still sits in the vehicle.
        member->m_control->BindProxy(waypoint);
        character->RemoveListener(&group);
        PoliceGroupWorld::DropCharacter(character);
    }
    // This also nulls the record's vehicle pointer, and a null pointer is how MaintainVehicle
    // recognises a parked record.
    LetVehicleGo(group, record.m_vehicle);
    return true;
}

// Brings a parked vehicle back at its wheelman's waypoint. Each false return leaves the waypoint
// and the record as they were, so MaintainVehicle can ignore the result and try again on a later
// step.
bool PoliceResponseGroup::Impl::Materialise(PoliceResponseGroup& group, PoliceDataRecordB& record)
{
    PoliceDataRecordA* const wheelman = record.m_wheelman;
    PoliceWaypoint* const waypoint = wheelman != nullptr ? wheelman->m_waypoint : nullptr;
    if (waypoint == nullptr)
        return false;
    // Flags from 1 upward must all be set before the vehicle may return; flag 0 is not asked.
    for (uint32_t flag = 1; flag < PoliceWaypoint::kFlagCount; ++flag)
        if (!waypoint->GetFlag(flag))
            return false;
    Vector4 velocity;
    waypoint->GetVelocity(velocity);
    const Vector4 at = waypoint->GetPositionValue();
    VehicleBody* vehicle =
        MakeVehicle(group, at, waypoint->GetHeading(), velocity, record.m_heavy != 0, record.m_model);
    if (vehicle == nullptr)
        return false;
    RestoreMotion(*vehicle, waypoint->GetState(), velocity);
    // The wheelman is seated before the record learns of the vehicle. If that fails, letting the
    // local vehicle go is enough and the record still reads as parked.
    if (!RespawnCrew(group, *wheelman, vehicle, 0))
    {
        LetVehicleGo(group, vehicle);
        return false;
    }
    record.m_vehicle = vehicle;
    PoliceDataRecordA* const crew[2] = {wheelman, record.m_passenger};
    for (uint32_t seat = 0; seat < 2; ++seat)
    {
        PoliceDataRecordA* const member = crew[seat];
        if (member == nullptr || member->m_waypoint == nullptr)
            continue;
        // Seat 0 was filled above, so only the passenger is spawned here; for the wheelman the
        // loop just clears his waypoint.
        if (seat != 0 && !RespawnCrew(group, *member, vehicle, 1))
        {
            // A passenger who cannot come back leaves the group.
            group.RemoveMember(member);
            // RemoveMember has already deleted the member and its waypoint, so the lines below
            // must not touch them.
            continue;
        }
        group.m_waypoints.Erase(group.m_waypoints.Find(member->m_waypoint));
        DeleteObject(member->m_waypoint);
        member->m_waypoint = nullptr;
    }
    return true;
}

// The order matters: members go first, then vehicle records, which may take their crew along. The
// lists are walked from the end because a removal erases the current entry, and the indexes still
// to be visited stay valid.
void PoliceResponseGroup::Maintain()
{
    if (m_spawnCountdown > 0)
        --m_spawnCountdown;
    Vector4 viewers[kMaxViewers];
    const uint32_t viewerCount = Impl::GatherViewers(viewers, kMaxViewers);
    // Officers without a vehicle stay while a viewer is near.
    for (uint32_t i = m_members.Count(); i-- > 0;)
        if (m_members[i]->m_vehicle == nullptr &&
            !Impl::NearViewer(viewers, viewerCount, PositionOf(*m_members[i]), kFootKeepRadius))
            RemoveMember(m_members[i]);
    // The dead fade, then go.
    for (uint32_t i = m_members.Count(); i-- > 0;)
    {
        PoliceDataRecordA* const member = m_members[i];
        if (member->m_state != EPoliceMemberState_Dead)
            continue;
        // The timer drops by one per step. The fade starts on the one step where it equals
        // kFadeStep, and the member goes on the step that reaches 0: a timer of 1 becomes 0 and
        // the member is removed in the same pass.
        if (member->m_deathTimer > 0)
            --member->m_deathTimer;
        if (member->m_deathTimer == PoliceDataRecordA::kFadeStep)
            if (CharacterInterface* const character = CharacterOf(*member))
                character->StartFadeOut();
        if (member->m_deathTimer == 0)
            RemoveMember(member);
    }
    for (uint32_t i = m_vehicles.Count(); i-- > 0;)
        Impl::MaintainVehicle(*this, *m_vehicles[i], viewers, viewerCount);
}

// Checks run from the outside inward and the first that applies ends the work. Beyond
// kVehicleKeepRadius the record is removed, beyond kFootKeepRadius it is parked, and within
// kDetailRadius it is brought back. The record may be deleted by RemoveVehicleRecord, so each such
// call is followed by a return.
void PoliceResponseGroup::Impl::MaintainVehicle(PoliceResponseGroup& group, PoliceDataRecordB& record,
                                                const Vector4* viewers, uint32_t viewerCount)
{
    const Vector4 position = PositionOf(record);
    const auto near = [&](float radius) { return NearViewer(viewers, viewerCount, position, radius); };
    if (record.m_gone != 0)
    {
        group.RemoveVehicleRecord(&record);
        return;
    }
    // An undispatched vehicle is neither parked nor checked for wreckage; distance alone removes
    // it.
    if (record.m_undispatched != 0)
    {
        if (!near(kVehicleKeepRadius))
            group.RemoveVehicleRecord(&record);
        return;
    }
    if (IsWrecked(group, record))
    {
        group.RemoveVehicleRecord(&record);
        return;
    }
    if (!near(kVehicleKeepRadius))
    {
        group.RemoveVehicleRecord(&record);
        return;
    }
    if (!near(kFootKeepRadius))
    {
        // Already parked, or crewing the unit without a vehicle of its own: nothing to put away.
        if (record.m_vehicle == nullptr)
            return;
        // Coming back starts from the wheelman's waypoint, so a vehicle without a living wheelman
        // is removed instead of parked.
        const bool wheelmanAlive = record.m_wheelman != nullptr && IsAlive(*record.m_wheelman);
        if (!wheelmanAlive || !Park(group, record))
            group.RemoveVehicleRecord(&record);
        return;
    }
    // Between kDetailRadius and kFootKeepRadius nothing changes. A vehicle parked at the outer
    // radius returns only at the inner one, so a viewer hovering at one distance does not make it
    // come and go.
    if (!near(kDetailRadius))
        return;
    // The unit's crew has no vehicle in its record by design of this check, so a null pointer
    // there does not mean parked.
    const bool unit = record.m_wheelman != nullptr && record.m_wheelman->m_unitCrew != 0;
    if (record.m_vehicle == nullptr && !unit)
        Materialise(group, record);
    // The vehicle is tested again because Materialise may just have made it. The factor is written
    // on each step, so it falls to 0 as soon as viewers are beyond kFactorRadius.
    if (record.m_vehicle != nullptr && record.m_wheelman != nullptr && record.m_wheelman->m_control != nullptr)
        record.m_wheelman->m_control->m_thirdFactor = near(kFactorRadius) ? group.m_aiFactor : 0.0f;
}

// With a vehicle in the world the vehicle decides, and a taken one never counts as wrecked.
// Without one, only the unit's crew can be wrecked, through the unit; an ordinary parked record is
// not.
bool PoliceResponseGroup::Impl::IsWrecked(PoliceResponseGroup& group, const PoliceDataRecordB& record)
{
    if (record.m_vehicle != nullptr)
        return record.m_taken == 0 && record.m_vehicle->IsWrecked();
    const PoliceDataRecordA* const wheelman = record.m_wheelman;
    return wheelman != nullptr && wheelman->m_unitCrew != 0 && !group.m_unit.IsEmpty() &&
           UnitDestroyed(*group.m_unit[0]);
}
