// How pedestrians notice what happens round them: vehicles coming at them, the player's horn, the
// player aiming at them or armed in front of them, reported incidents, and alarm that spreads.
#include "ai/population/pedestrians/Pedestrian.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/pedestrians/PedestrianShared.h"
#include "characters/Character.h"
#include "core/maths/PositionedObject.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
using PedestrianShared::NowSeconds;

// Compared with a squared distance, so about 28 m. HazardPass has already cut off at the hazard's
// radius plus 10, so this limit matters for hazards with a radius above some 18 m.
constexpr float kNearHazard = 800.0f;
constexpr float kHazardSpeedSquared = 3.0f;
// Distance squared over speed squared is the square of the time to arrival: a hazard 10 m off at
// 10 m/s gives 1 and reaction 9, one 20 m off at the same speed gives 4 and reaction 8. The change
// comes at about 1.4 seconds.
constexpr float kDodgeRatio = 2.0f;
constexpr float kHornReachSquared = 225.0f;
constexpr uint8_t kHornCount = 13;
constexpr float kArmedReach = 13.0f;
constexpr float kIncidentReachSquared = 625.0f;
constexpr float kAlarmForget = 20.0f;
constexpr float kAlarmPoint = 10.0f;
constexpr float kAlarmObject = 5.0f;
constexpr float kAlarmNeighbourSquared = 4.0f;
constexpr int32_t kMaxHazards = 32;
constexpr int16_t kCalmDrop = -200;

// Heading 0 looks along +z and a quarter turn along +x. The result is level, so a dot product with
// it ignores height.
Vector4 FacingOf(float heading)
{
    return Vector4{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
}
} // namespace

// --- The pedestrian's checks -----------------------------------------------------------------

void Pedestrian::HazardReaction(const PositionedObject& hazard)
{
    // Done before the tests below, so the route has dealt with the hazard even when the pedestrian
    // then shows no reaction to it.
    if (!m_route.ConstrainByHazard(hazard, m_routeParam))
        return;
    const Vector4 d = hazard.GetPositionValue().Subtract(GetTargetPosition());
    Vector4 v;
    hazard.GetVelocity(v);
    const float distanceSquared = d.Dot3(d);
    const float speedSquared = v.Dot3(v);
    // The offset runs from the pedestrian to the hazard: a positive product with the facing means
    // it is ahead, a negative product with its velocity means it is closing in. The negated
    // comparisons make a NaN fail too.
    if (!(distanceSquared < kNearHazard) || !(FacingOf(m_heading).Dot3(d) > 0.0f) ||
        !(speedSquared > kHazardSpeedSquared) || !(v.Dot3(d) < 0.0f))
        return;
    React(distanceSquared / speedSquared < kDodgeRatio ? 9 : 8, 0);
    if (auto* police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
        police->ReportVehicleNearPedestrian(hazard.GetPositionValue());
}

void Pedestrian::HornCheck(const VehicleBody& vehicle)
{
    // Once the event is set the pedestrian stops counting until the bit is cleared.
    if ((m_events & EPedestrianEvent_Horn) != 0)
        return;
    const Vector4 where = vehicle.GetPositionValue();
    if (!(PedestrianShared::HorizontalSquared(where, GetTargetPosition()) +
              (where.y - GetTargetPosition().y) * (where.y - GetTargetPosition().y) <
          kHornReachSquared))
        return;
    const VehicleDynamics* const dynamics = vehicle.GetDynamics();
    const bool wheels = dynamics != nullptr && (dynamics->GetTyreSqueal(false) != 0.0f || dynamics->GetTyreSqueal(true) != 0.0f);
    if (!wheels && !(vehicle.GetControlAux() > 0.0f))
        return;
    // The count is kept when a pass fails the tests above, so the passes need not follow one
    // another. Passes come every other update, so 13 of them take at least 25 updates.
    if (++m_hornCount < kHornCount)
        return;
    m_hornCount = 0;
    // Set before the draws below, so the pedestrian has the vehicle's place as its target even
    // when it neither reacts nor speaks.
    if (TargetRef* const target = GetTarget())
        target->SetPoint(where);
    PedestrianManagerService* const manager = PedestrianManagerService::Current();
    if (manager == nullptr)
        return;
    // Reaction and line are drawn separately: each has one chance in four, both together one in
    // sixteen. Without the reaction the event stays clear and counting starts again from zero.
    if (manager->NextRandomFloat() < 0.25f)
    {
        SetEventWord(uint16_t(m_events | EPedestrianEvent_Horn));
        React(10, 0);
    }
    if (manager->NextRandomFloat() < 0.25f)
        SayLine(3);
}

void Pedestrian::AimedAtCheck(CharacterInterface* player)
{
    // A null player means the aim has moved off this pedestrian; clearing the bit lets a later aim
    // startle it again.
    if (player == nullptr)
    {
        SetEventWord(uint16_t(m_events & ~EPedestrianEvent_AimedAt));
        return;
    }
    if ((m_events & EPedestrianEvent_AimedAt) != 0)
        return;
    if (TargetRef* const target = GetTarget())
        target->SetObject(player);
    const Vector4 offset = player->GetPositionValue().Subtract(GetTargetPosition());
    const float distance = offset.Length3();
    // Standing exactly on the pedestrian gives a zero direction instead of a division by zero, and
    // with it the middle reach of 12.5 m.
    const Vector4 u = distance > 0.0f ? offset.Scale3(1.0f / distance) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // The reach grows with how squarely the pedestrian faces the player: 20 m straight ahead, 12.5
    // m to the side, 5 m behind its back.
    const float reach = (FacingOf(m_heading).Dot3(u) + 1.0f) * 0.5f * 15.0f + 5.0f;
    if (!(distance < reach))
        return;
    SetEventWord(uint16_t(m_events | EPedestrianEvent_AimedAt));
    React(0, 0);
}

// --- The manager's passes --------------------------------------------------------------------

void PedestrianManagerService::HazardPass(const Vector4& player)
{
    // Limits are cleared before the registry is looked up, so those of the last pass do not linger
    // when there is nothing to gather from.
    for (uint32_t n = 0; n < m_count; ++n)
    {
        if (m_pedestrians[n] != nullptr)
            m_pedestrians[n]->GetRoute().ResetAllLimits();
    }
    const HazardRegistry* const registry = GetService<HazardRegistry>(EWorldService_HazardRegistry);
    if (registry == nullptr)
        return;
    PositionedObject* hazards[HazardRegistry::kCapacity] = {};
    // Every mission object, wherever it is; the vehicles round the player.
    const HazardKindMask missionObjects = {0, 0, 0, 1};
    int32_t count = registry->GatherNear(player.x, player.y, player.z, 1.0f, 3.0e38f, 3.0e38f, missionObjects, hazards,
                                         int32_t(HazardRegistry::kCapacity));
    const HazardKindMask vehicles = {0, 0, 1, 0};
    // The vehicles go in after the mission objects and get at most 32 places, or what is left of
    // the array if that is less.
    count += registry->GatherNear(player.x, player.y, player.z, 1.0f, 900.0f, 5.0f, vehicles, hazards + count,
                                  std::min(kMaxHazards, int32_t(HazardRegistry::kCapacity) - count));
    for (int32_t h = 0; h < count; ++h)
    {
        const PositionedObject* const hazard = hazards[h];
        if (hazard == nullptr)
            continue;
        const Vector4 where = hazard->GetPositionValue();
        const float reach = hazard->GetRadius() + 10.0f;
        for (uint32_t n = 0; n < m_count; ++n)
        {
            Pedestrian* const pedestrian = m_pedestrians[n];
            if (pedestrian == nullptr || pedestrian->GetCharacter() == nullptr)
                continue;
            const Vector4 d = where.Subtract(pedestrian->GetTargetPosition());
            if (d.Dot3(d) < reach * reach)
                pedestrian->HazardReaction(*hazard);
        }
    }
}

void PedestrianManagerService::AimPass()
{
    GameWorld* const world = GameWorld::Get();
    CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    TargetRef* aim = nullptr;
    if (player != nullptr)
        player->GetAimReference(aim);
    Pedestrian* aimed = nullptr;
    if (aim != nullptr && aim->GetKind() == ETargetKind_Pedestrian)
    {
        const void* const object = aim->GetObject();
        for (uint32_t n = 0; n < m_count && aimed == nullptr; ++n)
        {
            // The aim holds an untyped address, so the pedestrian is first turned into its
            // TargetableObject base; the two compare equal only when both point at the same base
            // part.
            if (m_pedestrians[n] != nullptr && static_cast<const TargetableObject*>(m_pedestrians[n]) == object)
                aimed = m_pedestrians[n];
        }
    }
    // The old pedestrian is let go before the new one is told. RemoveCharacter clears m_aimedAt
    // when it releases that pedestrian, which keeps this pointer usable from one pass to the next.
    if (aimed != m_aimedAt && m_aimedAt != nullptr)
        m_aimedAt->AimedAtCheck(nullptr);
    m_aimedAt = aimed;
    if (aimed == nullptr)
        return;
    aimed->AimedAtCheck(player);
    // Falls on every pass while the aim stays on a pedestrian, though AimedAtCheck itself reacts
    // once.
    AdjustCalm(kCalmDrop, 0);
}

void PedestrianManagerService::HornPass()
{
    GameWorld* const world = GameWorld::Get();
    const CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    const VehicleBody* const vehicle = player != nullptr ? player->GetCurrentVehicle() : nullptr;
    if (vehicle == nullptr)
        return;
    for (uint32_t n = 0; n < m_count; ++n)
    {
        if (m_pedestrians[n] != nullptr && !m_pedestrians[n]->IsDead())
            m_pedestrians[n]->HornCheck(*vehicle);
    }
}

void PedestrianManagerService::ArmedPlayerCheck(Pedestrian& pedestrian, CharacterInterface& player)
{
    if (!player.HasHeldWeapon() || pedestrian.GetCharacter() == nullptr)
        return;
    const Vector4 offset = player.GetPositionValue().Subtract(pedestrian.GetTargetPosition());
    const float distance = offset.Length3();
    // The lower bound keeps the division below away from zero.
    if (!(distance < kArmedReach) || !(distance > 0.0f))
        return;
    // A cosine above -0.25 takes in about 104 degrees to either side, so only a player well behind
    // goes unnoticed.
    if (!(FacingOf(pedestrian.GetCharacter()->GetHeading()).Dot3(offset.Scale3(1.0f / distance)) > -0.25f))
        return;
    if (TargetRef* const target = pedestrian.GetTarget())
        target->SetObject(&player);
    const uint16_t before = pedestrian.GetEvents();
    pedestrian.SetEventWord(uint16_t(before | EPedestrianEvent_ArmedPlayer));
    // An unchanged word means the event was already there or was not taken up: no second reaction,
    // and the alarm keeps its first time.
    if (pedestrian.GetEvents() == before)
        return;
    pedestrian.SetAlarmTime(NowSeconds());
    pedestrian.React(0, 0);
    AdjustCalm(kCalmDrop, 0);
}

void PedestrianManagerService::IncidentCheck(Pedestrian& pedestrian)
{
    const Vector4 position = pedestrian.GetTargetPosition();
    // Incidents are tried oldest first and the first within 25 m settles it; later ones are not
    // looked at.
    for (uint32_t i = 0; i < m_incidentCount; ++i)
    {
        if (!(PedestrianShared::HorizontalSquared(m_incidents[i], position) < kIncidentReachSquared))
            continue;
        // The target moves to the incident even for a pedestrian already alarmed; only the
        // reaction and the alarm time wait for a change in the events.
        if (TargetRef* const target = pedestrian.GetTarget())
            target->SetPoint(m_incidents[i]);
        const uint16_t before = pedestrian.GetEvents();
        pedestrian.SetEventWord(uint16_t(before | EPedestrianEvent_Alarmed));
        if (pedestrian.GetEvents() != before)
        {
            pedestrian.SetAlarmTime(NowSeconds());
            pedestrian.React(0, 0);
        }
        return;
    }
}

void PedestrianManagerService::AlarmPass()
{
    const float now = NowSeconds();
    // Events are read as the loop goes, so a pedestrian alarmed here passes the alarm on in the
    // same pass if it stands later in the list, and in the next pass if earlier.
    for (uint32_t n = 0; n < m_count; ++n)
    {
        Pedestrian* const alarmed = m_pedestrians[n];
        if (alarmed == nullptr ||
            (alarmed->GetEvents() & (EPedestrianEvent_ArmedPlayer | EPedestrianEvent_Alarmed)) == 0)
            continue;
        const float age = now - alarmed->GetAlarmTime();
        TargetRef* const cause = alarmed->GetTarget();
        if (age > kAlarmForget)
        {
            if (cause != nullptr)
                cause->Clear();
            continue;
        }
        Pedestrian* near[kMaxPedestrians] = {};
        const uint32_t found = FindNearestPedestrians(alarmed->GetTargetPosition(), kAlarmNeighbourSquared, near,
                                                      kMaxPedestrians);
        for (uint32_t k = 0; k < found; ++k)
        {
            Pedestrian* const other = near[k];
            if (other == nullptr || (other->GetEvents() & EPedestrianEvent_Alarmed) != 0 || cause == nullptr ||
                !cause->IsSet())
                continue;
            if (TargetRef* const target = other->GetTarget())
            {
                // What is passed on fades with age: under 5 seconds the cause itself, under 10 the
                // point where it was, up to 20 no target at all, though the neighbour is still
                // alarmed and reacts.
                if (age < kAlarmObject)
                    target->Assign(cause);
                else if (age < kAlarmPoint)
                    target->SetPoint(cause->GetSmoothedPosition());
                else
                    target->Clear();
            }
            other->SetEventWord(uint16_t(other->GetEvents() | EPedestrianEvent_Alarmed));
            // The alarm ages with its cause: passed on, it is as old as where it came from.
            other->SetAlarmTime(alarmed->GetAlarmTime());
            other->React(0, 0);
            AdjustCalm(kCalmDrop, 0);
        }
    }
}
