/*
 * Brings at most one kind of vehicle reinforcement per channel into the world in a cycle, and foot
 * officers or a police unit before that. Spawn reads the most wanted record from m_assignments, so
 * assignment has to be done first; it picks what to send, gathers the spawn points and tries them
 * in order. SpawnVehicle either sets the new vehicle on the target or passes it to HandToTraffic,
 * and whatever was sent is counted back into the assignments. A success starts the group's spawn
 * countdown, which holds off the next spawn.
 */
#include "ai/pursuit/police/PoliceDispatchCycle.h"

#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/manager/VehicleAiTrafficLink.h"
#include "ai/pursuit/police/PoliceDispatchHelpers.h"
#include "ai/pursuit/police/PoliceDispatchSpawnPoints.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/registry/ServiceTable.h"
#include "world/Spooling/CityStreamer.h"
#include "world/WorldServiceIds.h"

#include <algorithm>
#include <array>

using namespace PoliceDispatchHelpers;

// ---- Spawning ------------------------------------------------------------------------------

namespace
{
/// The vehicle behaviour mode of a police vehicle left to the traffic.
constexpr int32_t kTrafficAiMode = 9;
constexpr uint32_t kMaxSpawnPoints = PoliceDispatchSpawnPoints::kMaxCrossings;

/// What a spawn is for: where the target is and heads, how fast and how wanted it is.
struct SpawnTarget
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_forward{0.0f, 0.0f, 1.0f, 0.0f};
    float m_speed = 0.0f;
    // Stays 0 when read from a character, as a patrol is not sent for a felony.
    float m_felony = 0.0f;
    bool m_onFoot = false;
};

bool MainViewer(Vector4& position)
{
    // On false the position is left unset, so callers must not read it.
    const auto* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    if (streamer == nullptr || streamer->GetMainViewer() == nullptr)
        return false;
    position = streamer->GetMainViewerPosition();
    return true;
}

SpawnTarget ReadTarget(const AiPursuitTargetRef& target, float felony)
{
    SpawnTarget read;
    read.m_position = target.GetPosition();
    read.m_forward = target.GetForward();
    read.m_speed = target.GetSpeed();
    read.m_felony = felony;
    const auto* const character =
        target.m_kind == EAiTargetKind_Entity ? dynamic_cast<const CharacterInterface*>(target.m_entity) : nullptr;
    // Only a target that is a character without a vehicle is on foot; a target of another kind
    // never is, and so never draws a heavy vehicle.
    read.m_onFoot = character != nullptr && character->GetCurrentVehicle() == nullptr;
    return read;
}

SpawnTarget ReadCharacter(const CharacterInterface& character)
{
    SpawnTarget read;
    const VehicleBody* const vehicle = character.GetCurrentVehicle();
    read.m_position = character.GetPositionValue();
    // In a vehicle, its direction and speed are what tell where the character is heading.
    read.m_forward = vehicle != nullptr ? vehicle->GetForward() : character.GetForward();
    read.m_speed = vehicle != nullptr ? vehicle->GetSpeed() : character.GetSpeed();
    read.m_onFoot = vehicle == nullptr;
    return read;
}
} // namespace

void PoliceDispatchCycle::Spawn(PoliceResponseService& police, int32_t channel, RoadNetwork* roads)
{
    PoliceResponseGroup& group = police.GetGroup(channel);
    Vector4 viewer;
    // The disabling flag stops channel 0 only. MainViewer comes last because it also fills the
    // viewer position used below.
    if ((channel == 0 && police.m_policeDisabled != 0) || group.GetMaxVehicles() == 0 ||
        group.GetSpawnCountdown() > 0 || roads == nullptr || !MainViewer(viewer))
        return;
    const VehicleAiManagerService* const manager = GetVehicleAiManager();
    const uint32_t underAi = manager != nullptr ? manager->GetVehicleCount(channel) : 0u;
    const uint32_t totalUnderAi = manager != nullptr ? manager->GetTotalVehicleCount() : 0u;
    // The comparison comes before the subtraction because the counts are unsigned and would wrap.
    // With a group limit of 4 and 1 under AI, 3 are wanted; if 3 are under AI over all channels,
    // the shared limit of 5 cuts that to 2.
    uint32_t wantedVehicles = group.GetMaxVehicles() > underAi ? group.GetMaxVehicles() - underAi : 0u;
    wantedVehicles = std::min(wantedVehicles, totalUnderAi < 5u ? 5u - totalUnderAi : 0u);

    const PoliceModeParameters& mode = kPoliceModeParameters[police.m_policeMode];
    const uint32_t target = m_assignments.MostWanted();
    SpawnTarget spawnTarget;
    bool footBlock = false;
    bool unit = false;
    bool heavy = false;
    bool roadBlock = false;
    if (target != PursuitAssignments::kNone)
    {
        spawnTarget = ReadTarget(*m_assignments[target].m_target, m_assignments[target].m_felony);
        // A target slower than 20 m/s can be met by officers on foot. Above 20 the felony serves
        // as the chance of a road block, and the random draw is made only then, so slow targets do
        // not advance the sequence.
        footBlock = spawnTarget.m_speed < kFootBlockSpeed;
        // No crossing lies beyond the circle's 200 m, so a road block comes as a normal vehicle.
        roadBlock = spawnTarget.m_speed > kFootBlockSpeed && m_random.NextUnitFloat() < spawnTarget.m_felony;
        // One police unit at a time over both channels, and only for a slow target whose felony
        // passes the mode's level.
        unit = police.GetGroup(0).GetPoliceUnitCount() == 0 && police.GetGroup(1).GetPoliceUnitCount() == 0 &&
               police.m_dispatchSuppression == 0 && spawnTarget.m_felony > mode.m_policeUnitFelony &&
               spawnTarget.m_speed < kFootBlockSpeed;
        heavy = group.GetHeavyVehicleCount() < 2 && spawnTarget.m_felony > mode.m_heavyVehicleFelony &&
                spawnTarget.m_onFoot;
    }
    else
    {
        // Without a target only a patrol can come, so there is nothing to do when no vehicle is
        // wanted. The offender count must also be above zero for the modulo below.
        if (wantedVehicles == 0 || police.m_offenderCount == 0)
            return;
        const OffenderRecord* const record = police.m_playerRecord != nullptr
                                                 ? police.m_playerRecord
                                                 : &police.m_offenders[m_random.Next() % police.m_offenderCount];
        if (record->m_character == nullptr)
            return;
        spawnTarget = ReadCharacter(*record->m_character);
    }

    std::array<PoliceSpawnPoint, kMaxSpawnPoints> points{};
    const Vector4 ahead = PoliceDispatchSpawnPoints::AheadOfTarget(spawnTarget.m_position, spawnTarget.m_forward);
    const uint32_t count = PoliceDispatchSpawnPoints::Gather(
        *roads, viewer, police.m_viewerVelocity[0], police.m_viewerVelocity[1], ahead, points.data(), kMaxSpawnPoints);
    // The foot block and the police unit use points[0] without a further check.
    if (count == 0)
        return;
    // The foot block and the police unit are both tried, so one cycle may place both; a vehicle
    // comes only when neither did.
    bool spawned = false;
    if (footBlock)
        spawned = PlaceFootBlock(police, group, channel, points[0], target);
    if (unit && group.AddPoliceUnit(points[0].m_position, points[0].m_heading) != nullptr)
    {
        spawned = true;
        if (channel == 0)
            police.m_radio.NoteUnitKind(ERadioUnit_PoliceUnit);
    }
    // The wanted number only opens or closes this step, since the loop ends at the first vehicle
    // placed. A point that is blocked or fails in SpawnVehicle passes the turn to the next best.
    // The radio hears of a heavy vehicle before a road block when both hold.
    if (wantedVehicles != 0)
        for (uint32_t i = 0; i < count && !spawned; ++i)
            if (PoliceDispatchSpawnPoints::IsClear(points[i]))
                spawned = SpawnVehicle(police, group, channel, points[i], target, heavy,
                                       target == PursuitAssignments::kNone ? ERadioUnit_Patrol
                                       : heavy                             ? ERadioUnit_Heavy
                                       : roadBlock                         ? ERadioUnit_RoadBlock
                                                                           : ERadioUnit_Patrol);
    // After a failure the countdown is not restarted, so the next cycle may try again.
    if (spawned)
        group.SetSpawnCountdown(group.GetSpawnPeriod());
}

bool PoliceDispatchCycle::PlaceFootBlock(PoliceResponseService& police, PoliceResponseGroup& group, int32_t channel,
                                         const PoliceSpawnPoint& point, uint32_t target)
{
    PursuitAssignment& record = m_assignments[target];
    // The inward direction turned a quarter turn in the ground plane, so the two officers stand 3
    // m apart across the street.
    const Vector4 side{point.m_inward.z, 0.0f, -point.m_inward.x, 0.0f};
    const float roadHeading = point.m_heading;
    bool placed = false;
    for (const float offset : {-kFootBlockSide, kFootBlockSide})
    {
        // Checked before each officer: a target that needs one more unit gets one officer, and the
        // count below cannot go under zero.
        if (record.m_remaining == 0)
            break;
        const Vector4 at{point.m_position.x + side.x * offset, point.m_position.y, point.m_position.z + side.z * offset,
                         1.0f};
        // A draw of 0.9 turns the officer 0.12 rad from the street's line. A second draw makes
        // about half of them face the other way.
        float heading = roadHeading + (m_random.NextUnitFloat() - 0.5f) * 2.0f * kFootBlockTurn;
        if ((m_random.Next() & 1u) != 0)
            heading += 3.14159265f;
        if (group.AddOfficerOnFoot(at, heading) == nullptr)
            continue;
        --record.m_remaining;
        placed = true;
    }
    if (placed && channel == 0)
        police.m_radio.NoteUnitKind(ERadioUnit_FootBlock);
    return placed;
}

bool PoliceDispatchCycle::SpawnVehicle(PoliceResponseService& police, PoliceResponseGroup& group, int32_t channel,
                                       const PoliceSpawnPoint& point, uint32_t target, bool heavy, int32_t kind)
{
    const Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    PoliceDataRecordB* const record = group.AddPoliceVehicle(point.m_position, point.m_heading, velocity, 0, heavy);
    if (record == nullptr || record->m_vehicle == nullptr)
        return false;
    PoliceDataRecordA* const wheelman = record->m_wheelman;
    VehicleAiManagerService* const manager = GetVehicleAiManager();
    bool sent = false;
    if (target != PursuitAssignments::kNone && wheelman != nullptr && wheelman->m_control != nullptr &&
        manager != nullptr)
    {
        PursuitAssignment& assignment = m_assignments[target];
        // The wheelman needs a control record to pursue. A null answer leaves the vehicle unsent,
        // and it falls through to the traffic below.
        sent = manager->SetPursuit(wheelman->m_control, assignment.m_target, channel) != nullptr;
        if (sent)
        {
            wheelman->m_undispatched = 0;
            record->m_undispatched = 0;
            wheelman->m_control->m_speed = target == PursuitAssignments::kInvestigationRecord
                                               ? kInvestigationSpeed
                                               : kPoliceModeParameters[police.m_policeMode].m_pursuitSpeed;
            // Counted only once the pursuit is set, so a vehicle that never went leaves the
            // target's need open. The flag tells whether a passenger came along.
            m_assignments.CountSent(target, record->m_passenger != nullptr);
            if (channel == 0)
                SetLamps(record->m_vehicle);
        }
    }
    // A vehicle with neither a pursuit nor a traffic agent would have nothing to drive it, so its
    // record is taken back and false lets Spawn try the next point.
    if (!sent && !HandToTraffic(*record))
    {
        group.RemoveVehicleRecord(record);
        return false;
    }
    if (channel == 0)
        police.m_radio.NoteUnitKind(kind);
    return true;
}

bool PoliceDispatchCycle::HandToTraffic(PoliceDataRecordB& record)
{
    VehicleBody* const vehicle = record.m_vehicle;
    vehicle->SetAiMode(kTrafficAiMode);
    VehicleAiTrafficLink traffic;
    // Its wheelman may have had it adopted on getting in: one agent only, on the lane it stands on.
    traffic.DetachVehicle(vehicle);
    // Route choices draw from the cycle's own generator, so they follow from its seed along with
    // the other spawning draws. The lambda holds this cycle by pointer and must not outlive it.
    TrafficRouteFollower* const agent = traffic.AdoptMakingRoom(
        vehicle, [this] { return m_random.Next(); }, 1);
    // The wheelman's control record has to point at the new agent, as the detach above ended the
    // earlier link.
    if (agent != nullptr && record.m_wheelman != nullptr && record.m_wheelman->m_control != nullptr)
        record.m_wheelman->m_control->m_trafficAgent = agent;
    return agent != nullptr;
}
