// The demo game run on roads emptied of traffic with the police switched on, the player's car driven
// west from the start by the keys. A police car stands at the inner kerb ahead with its crew aboard,
// placed through the police's own operation, as a cop spawn places one.
// - Ram: the player steers into the police car. The crew saw it: the felony rises. The player then
//   drives on round the ring at a pace the police close in on; the dispatch brings police cars from
//   within 200 m, one of them touches the player's car within 60 s of play, and the HUD lights its
//   heat meter and marks the pursuers on the minimap.
// - Run over: the police car is only a witness; a passer-by steps into the road ahead of the car at
//   speed and is knocked over: the police hear of the hit (a civilian run over, traffic row 3) and
//   the felony of the player's car jumps to the row's floor.
// - Touched: the player gets out (F) and walks on the keys into the police car's side at its driver
//   door, in sight of its crew: touching a police car is an offence on foot, and the felony rises.
// - Taken: the player gets out (F), walks to the police car's driver door on the keys and takes it
//   (F): it sits at the wheel, the police hold the car as taken, and the police are what offered
//   it; F again gets it out and the police have the car back.
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/OffenceTables.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "control/player/HumanPlayer.h"
#include "control/player/PlayerController.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PoliceHudReading.h"
#include "tests/support/app/PoliceRunAccess.h"
#include "tests/support/app/WalkOnKeys.h"
#include "tools/content/DemoRing.h"
#include "ui/hud/HudHeatMeter.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace police_kerb_run
{
constexpr double kSecondsPerFrame = 1.0 / 30.0;
constexpr int32_t kWorldStepsPerSecond = 120;
constexpr int32_t kSettleSteps = 120;
/// The police car stands this far ahead of the start, at the kerb on the car's right.
constexpr float kRamAhead = 45.0f;
constexpr float kWitnessAhead = 30.0f;
constexpr float kRamSpeed = 12.0f;
/// Steps the ram may take, and the play after it in which a pursuer must touch the player's car.
constexpr int32_t kRamSteps = 1800;
constexpr int32_t kChaseSteps = 60 * kWorldStepsPerSecond;
constexpr int32_t kBackSteps = 90;
/// The pace the player keeps round the ring: slow enough that the police close in directly.
constexpr float kPaceLow = 6.0f;
constexpr float kPaceHigh = 8.0f;
constexpr float kDispatchReach = 200.0f;
/// Two boxes closer than this count as touching.
constexpr float kTouchMargin = 0.3f;
/// A touch counts from a police car moving at least this fast, this far from the rammed car's place.
constexpr float kClosingSpeed = 3.0f;
constexpr float kAwayFromRam = 30.0f;
/// The run over: at this forward speed the passer-by appears this far ahead of the car's centre.
constexpr float kHitSpeed = 9.0f;
constexpr float kHitAhead = 8.0f;
constexpr int32_t kWatchSteps = 240;
constexpr float kDeadBand = 0.3f;

enum EPhase
{
    EPhase_Settle,
    EPhase_Ram,
    EPhase_Back,
    EPhase_Chase,
    EPhase_RunOver,
    EPhase_Done,
};

struct KerbSeen
{
    bool m_runOver = false;
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_placed = false;
    // The ram and the chase.
    float m_felonyBefore = -1.0f;
    float m_felonyAfterRam = 0.0f;
    int32_t m_rammedAfter = -1;
    int32_t m_dispatchedNearAfter = -1;
    int32_t m_touchedAfter = -1;
    bool m_heatMeterLit = false;
    bool m_pursuerMarked = false;
    bool m_alert = false;
    // The run over.
    bool m_passerByMade = false;
    bool m_knockedOver = false;
    bool m_witnessed = false;
    float m_felonyAfterHit = -1.0f;
};
KerbSeen s_kerb;

/// Whether two vehicles' boxes in the ground plane come within the margin of each other.
bool Touching(const VehicleBody& a, const VehicleBody& b)
{
    Matrix44 ma;
    Matrix44 mb;
    a.GetMatrix(ma);
    b.GetMatrix(mb);
    const Vector4 axes[4] = {ma.m_rows[0], ma.m_rows[2], mb.m_rows[0], mb.m_rows[2]};
    const Vector4 d = mb.m_rows[3].Subtract(ma.m_rows[3]);
    const auto reach = [](const Matrix44& m, const VehicleBody& v, const Vector4& axis) {
        const float side = std::fabs(m.m_rows[0].x * axis.x + m.m_rows[0].z * axis.z) * 0.5f * v.GetWidth();
        const float along = std::fabs(m.m_rows[2].x * axis.x + m.m_rows[2].z * axis.z) * 0.5f * v.GetLength();
        return side + along;
    };
    for (const Vector4& raw : axes)
    {
        const float length = std::hypot(raw.x, raw.z);
        if (length <= 0.0f)
            continue;
        const Vector4 axis{raw.x / length, 0.0f, raw.z / length, 0.0f};
        const float gap = std::fabs(d.x * axis.x + d.z * axis.z) - reach(ma, a, axis) - reach(mb, b, axis);
        if (gap > kTouchMargin)
            return false;
    }
    return true;
}

/// A point 20 m on round the ring from the position, the way the car goes (west along the south
/// side, clockwise seen from above).
Vector4 RingCarrot(const Vector4& at)
{
    constexpr float side = DemoRing::kCentreHalfSide;
    constexpr float ahead = 20.0f;
    constexpr float turn = 15.0f;
    const float south = std::fabs(at.z + side);
    const float west = std::fabs(at.x + side);
    const float north = std::fabs(at.z - side);
    const float east = std::fabs(at.x - side);
    const float nearest = std::fmin(std::fmin(south, west), std::fmin(north, east));
    if (nearest == south)
        return at.x < -side + turn ? Vector4{-side, 0.0f, at.z + ahead, 1.0f}
                                   : Vector4{at.x - ahead, 0.0f, -side, 1.0f};
    if (nearest == west)
        return at.z > side - turn ? Vector4{at.x + ahead, 0.0f, side, 1.0f} : Vector4{-side, 0.0f, at.z + ahead, 1.0f};
    if (nearest == north)
        return at.x > side - turn ? Vector4{side, 0.0f, at.z - ahead, 1.0f} : Vector4{at.x + ahead, 0.0f, side, 1.0f};
    return at.z < -side + turn ? Vector4{at.x - ahead, 0.0f, -side, 1.0f} : Vector4{side, 0.0f, at.z - ahead, 1.0f};
}

class KerbScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        PoliceResponseService* const police = RunningPolice();
        CharacterInterface* const player = RunningPlayer();
        VehicleBody* const car = player != nullptr ? player->GetCurrentVehicle() : nullptr;
        if (session == nullptr || police == nullptr || car == nullptr || s_kerb.m_phase == EPhase_Done ||
            session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        const int32_t in = steps - s_kerb.m_phaseStart;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        switch (s_kerb.m_phase)
        {
        case EPhase_Settle:
            if (steps < kSettleSteps)
                break;
            // The roads to the player and the police alone; the people stay off them too.
            EmptyTheRoads();
            if (GameWorld* world = GameWorld::Get())
                world->SetPopulationDensity(2, 0.0f);
            PlaceAtKerb(*police, matrix, s_kerb.m_runOver ? kWitnessAhead : kRamAhead);
            if (m_policeCar == nullptr)
                return Finish();
            s_kerb.m_felonyBefore = Felony(*police, *player);
            Next(steps, s_kerb.m_runOver ? EPhase_RunOver : EPhase_Ram);
            break;
        case EPhase_Ram:
            SteerToward(matrix, m_policeCar != nullptr ? m_policeCar->GetPositionValue() : at);
            HoldScriptedKey(DemoKeys::kUp, m_up, std::fabs(car->GetSpeed()) < kRamSpeed);
            if (Felony(*police, *player) > s_kerb.m_felonyBefore)
            {
                s_kerb.m_rammedAfter = in;
                s_kerb.m_felonyAfterRam = Felony(*police, *player);
                m_rammedAt = at;
                HoldScriptedKey(DemoKeys::kUp, m_up, false);
                Next(steps, EPhase_Back);
            }
            else if (in > kRamSteps)
                Finish();
            break;
        case EPhase_Back:
            // Off the rammed car, then on round the ring.
            HoldScriptedKey(DemoKeys::kDown, m_down, in < kBackSteps);
            Steer(0.0f);
            if (in >= kBackSteps)
            {
                m_chaseStart = steps;
                Next(steps, EPhase_Chase);
            }
            break;
        case EPhase_Chase:
            DriveOn(matrix, car->GetSpeed());
            Watch(*police, *player, *car, steps - m_chaseStart);
            if ((s_kerb.m_touchedAfter >= 0 && s_kerb.m_dispatchedNearAfter >= 0 && s_kerb.m_heatMeterLit &&
                 s_kerb.m_pursuerMarked) ||
                steps - m_chaseStart > kChaseSteps)
                Finish();
            break;
        case EPhase_RunOver:
            RunOver(*police, *player, matrix, *car, steps);
            break;
        case EPhase_Done:
            break;
        }
    }

private:
    static float Felony(const PoliceResponseService& police, const CharacterInterface& player)
    {
        return police.GetVehicleFelonyOf(&player, 0) + police.GetPoliceFelony(&player);
    }

    /// The police car at the kerb on the car's right, facing the way the car faces, as a mission's
    /// cop spawn places one.
    void PlaceAtKerb(PoliceResponseService& police, const Matrix44& matrix, float ahead)
    {
        const Vector4 forward = Vector4{matrix.m_rows[2].x, 0.0f, matrix.m_rows[2].z, 0.0f}.SetNormalised3();
        const Vector4 right = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(forward);
        const Vector4 spot = matrix.m_rows[3].Add3(forward.Scale3(ahead)).Add3(right.Scale3(DemoRing::kParkingOffset));
        const float heading = std::atan2(forward.x, forward.z);
        m_record = police.GetGroup(0).AddPoliceVehicle(spot, heading, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0, false);
        m_policeCar = m_record != nullptr ? m_record->m_vehicle : nullptr;
        s_kerb.m_placed = m_policeCar != nullptr;
        m_start = matrix.m_rows[3];
        m_direction = forward;
    }

    void Steer(float side)
    {
        HoldScriptedKey(DemoKeys::kRight, m_right, side > kDeadBand);
        HoldScriptedKey(DemoKeys::kLeft, m_left, side < -kDeadBand);
    }
    void SteerToward(const Matrix44& matrix, const Vector4& aim)
    {
        const Vector4 right = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(matrix.m_rows[2]);
        const Vector4 way = aim.Subtract(matrix.m_rows[3]);
        const float length = std::hypot(way.x, way.z);
        Steer(length > 0.0f ? way.Dot3(right) / length * 4.0f : 0.0f);
    }
    /// On round the ring at the pace: the throttle up to it, the brake above it (a car let go of
    /// hardly slows by itself), neither within it.
    void DriveOn(const Matrix44& matrix, float forwardSpeed)
    {
        SteerToward(matrix, RingCarrot(matrix.m_rows[3]));
        if (forwardSpeed < kPaceLow)
            HoldScriptedKey(DemoKeys::kUp, m_up, true);
        else if (forwardSpeed > kPaceHigh)
            HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, forwardSpeed > kPaceHigh);
    }

    void Watch(const PoliceResponseService& police, const CharacterInterface& player, const VehicleBody& car,
               int32_t in)
    {
        s_kerb.m_alert = s_kerb.m_alert || police.IsHudAlert();
        const PoliceResponseGroup& group = police.GetGroup(0);
        for (uint32_t i = 0; i < group.GetVehicleRecordCount(); ++i)
        {
            const PoliceDataRecordB* const record = group.GetVehicleRecord(i);
            const VehicleBody* const vehicle = record->m_vehicle;
            if (vehicle == nullptr)
                continue;
            // A car the dispatch brought, besides the one at the kerb.
            if (record != m_record && s_kerb.m_dispatchedNearAfter < 0 &&
                GroundDistance(vehicle->GetPositionValue(), player.GetPositionValue()) < kDispatchReach)
                s_kerb.m_dispatchedNearAfter = in;
            // A touch of a police car that drives at the player, away from where it was rammed.
            if (std::fabs(vehicle->GetSpeed()) < kClosingSpeed ||
                GroundDistance(car.GetPositionValue(), m_rammedAt) < kAwayFromRam || !Touching(*vehicle, car))
                continue;
            if (s_kerb.m_touchedAfter < 0)
                s_kerb.m_touchedAfter = in;
        }
        s_kerb.m_heatMeterLit = s_kerb.m_heatMeterLit || PoliceHeatMeterLit();
        s_kerb.m_pursuerMarked = s_kerb.m_pursuerMarked || PoliceCarOnMinimap(police);
    }

    void RunOver(const PoliceResponseService& police, const CharacterInterface& player, const Matrix44& matrix,
                 const VehicleBody& car, int32_t steps)
    {
        // Along the start's line on the throttle until the passer-by is down, then on the brake.
        const float along = matrix.m_rows[3].Subtract(m_start).Dot3(m_direction);
        SteerToward(matrix, m_start.Add3(m_direction.Scale3(along + 20.0f)));
        HoldScriptedKey(DemoKeys::kUp, m_up, !s_kerb.m_knockedOver);
        HoldScriptedKey(DemoKeys::kDown, m_down, s_kerb.m_knockedOver);
        if (m_passerBy == nullptr && car.GetSpeed() >= kHitSpeed)
        {
            m_passerBy = PasserBy(matrix.m_rows[3].Add3(m_direction.Scale3(kHitAhead)));
            s_kerb.m_passerByMade = m_passerBy != nullptr;
            m_hitFrom = steps;
            if (const OffenderRecord* record = police.FindRecord(&player))
                s_kerb.m_witnessed = record->IsWitnessed();
        }
        if (m_passerBy != nullptr)
            s_kerb.m_knockedOver =
                s_kerb.m_knockedOver || m_passerBy->GetBody().m_onFoot.GetFullBodyMode() == EFullBodyMode_KnockedOver;
        if ((m_hitFrom >= 0 && steps - m_hitFrom >= kWatchSteps) || steps - s_kerb.m_phaseStart > kRamSteps)
        {
            s_kerb.m_felonyAfterHit = Felony(police, player);
            Finish();
        }
    }

    /// A passer-by of the kerb people standing in the road at the point.
    static Character* PasserBy(const Vector4& point)
    {
        CharacterManager* const characters = CharacterManager::Get();
        if (characters == nullptr)
            return nullptr;
        const int32_t type = characters->PickSpawnCharacterType(0, 0x800, 0, true, false);
        return characters->SpawnCharacterFacing(type, point, 0.0f, 0, 0);
    }

    static void Next(int32_t steps, EPhase phase)
    {
        s_kerb.m_phase = phase;
        s_kerb.m_phaseStart = steps;
    }
    void Finish()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        Steer(0.0f);
        Next(m_lastStep, EPhase_Done);
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

    int32_t m_lastStep = -1;
    int32_t m_chaseStart = 0;
    int32_t m_hitFrom = -1;
    PoliceDataRecordB* m_record = nullptr;
    VehicleBody* m_policeCar = nullptr;
    Character* m_passerBy = nullptr;
    Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_rammedAt{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    bool m_up = false;
    bool m_down = false;
    bool m_left = false;
    bool m_right = false;
};

/// The entry run's phases end within this many world steps, or the run stops.
constexpr int32_t kEntryPhaseLimit = 4800;
constexpr int32_t kEntryTap = 8;
constexpr float kEntryAhead = 15.0f;
/// Steps the player walks on into the police car's side at its door.
constexpr int32_t kEntryPressSteps = 60;

struct EntrySeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_ToDoor,
        EPhase_GetIn,
        EPhase_Leave,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    /// The touch run: the walk ends pressing against the car's side, and the run with it.
    bool m_pressOnly = false;
    bool m_placed = false;
    bool m_offeredByPolice = false;
    bool m_takenBefore = true;
    /// On foot at the door, the player's touch of the car raised the police car contact row.
    bool m_contactRaised = false;
    float m_footFelonyAtDoor = 0.0f;
    bool m_seatedInIt = false;
    bool m_takenWhileSeated = false;
    bool m_controllerHeldIt = false;
    bool m_takenAfterLeaving = true;
    bool m_policeHoldIt = false;
};
EntrySeen s_entry;

class EntryScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        EntrySeen& run = s_entry;
        SessionController* const session = PlaySession();
        PoliceResponseService* const police = RunningPolice();
        CharacterInterface* const player = RunningPlayer();
        if (run.m_phase == EntrySeen::EPhase_Done || session == nullptr || police == nullptr || player == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kEntryPhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            return Finish();
        }
        const Vector4 at = player->GetPositionValue();
        switch (run.m_phase)
        {
        case EntrySeen::EPhase_Settle:
            if (steps < kSettleSteps || player->GetCurrentVehicle() == nullptr)
                break;
            EmptyTheRoads();
            Place(*police, *player->GetCurrentVehicle());
            if (m_car == nullptr)
                return Finish();
            run.m_takenBefore = m_record->m_taken != 0;
            Enter(EntrySeen::EPhase_GetOut, steps);
            break;
        case EntrySeen::EPhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, m_f, in < kEntryTap);
            if (player->GetState() == ECharacterState_OnFoot && in >= 240)
                Enter(EntrySeen::EPhase_ToDoor, steps);
            break;
        case EntrySeen::EPhase_ToDoor:
        {
            NoteBodyContact(*police, *player);
            // Round the car's rear to its door side, then to the door.
            const Vector4 waypoint = Waypoint(m_waypoint);
            const bool near = std::hypot(at.x - waypoint.x, at.z - waypoint.z) < (m_waypoint < 2 ? 0.8f : 1.2f);
            if (near && m_waypoint < 2)
                ++m_waypoint;
            // At the door, a few steps on into the car's side: the player presses against it.
            const bool pressing = run.m_pressOnly && near && m_waypoint == 2 && m_pressSteps < kEntryPressSteps;
            if (run.m_pressOnly && m_pressSteps >= kEntryPressSteps)
                return Finish();
            m_pressSteps += pressing ? 1 : 0;
            WalkTowardOnKeys(m_walk, at, pressing ? m_car->GetPositionValue() : waypoint,
                             pressing || !near || m_waypoint < 2);
            m_stillSteps = near && m_waypoint == 2 && !pressing ? m_stillSteps + 1 : 0;
            if (m_stillSteps >= 30)
            {
                // What the enter key will find: the police's car, offered by the police themselves.
                const VehicleBody* const offered = GetVehicleProvider() != nullptr
                                                       ? GetVehicleProvider()->FindNearestEnterable(player, 6.0f, 5.0f)
                                                       : nullptr;
                run.m_offeredByPolice = offered == m_car && police->FindNearestEnterable(player, 6.0f, 5.0f) == m_car;
                Enter(EntrySeen::EPhase_GetIn, steps);
            }
            break;
        }
        case EntrySeen::EPhase_GetIn:
            HoldScriptedKey(DemoKeys::kF, m_f, in < kEntryTap);
            if (in >= kEntryTap && player->GetState() == ECharacterState_Seated && player->GetCurrentVehicle() == m_car)
            {
                run.m_seatedInIt = true;
                run.m_takenWhileSeated = m_record->m_taken != 0;
                run.m_controllerHeldIt = Controller() != nullptr && Controller()->GetTakenVehicle() == m_car;
                Enter(EntrySeen::EPhase_Leave, steps);
            }
            break;
        case EntrySeen::EPhase_Leave:
            HoldScriptedKey(DemoKeys::kF, m_f, in >= 60 && in < 60 + kEntryTap);
            if (in >= 360 && player->GetState() == ECharacterState_OnFoot && player->GetLinkedVehicle() == nullptr)
            {
                run.m_policeHoldIt = police->GetGroup(0).FindVehicleRecord(m_car) == m_record;
                run.m_takenAfterLeaving = m_record->m_taken != 0;
                Finish();
            }
            break;
        case EntrySeen::EPhase_Done:
            break;
        }
    }

private:
    /// The row of touching a police car, as the police hold it for the player.
    static void NoteBodyContact(const PoliceResponseService& police, const CharacterInterface& player)
    {
        const OffenderRecord* const record = police.FindRecord(&player);
        if (record == nullptr)
            return;
        s_entry.m_contactRaised =
            s_entry.m_contactRaised || record->m_footOffences[EFootOffence_PoliceVehicleContact].m_latched != 0;
        s_entry.m_footFelonyAtDoor = std::fmax(s_entry.m_footFelonyAtDoor, record->m_channels[0].m_footFelony);
    }
    static PlayerController* Controller()
    {
        GameWorld* const world = GameWorld::Get();
        auto* const human = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
        return human != nullptr ? human->GetController() : nullptr;
    }
    /// The police car at the kerb ahead on the right of the player's car.
    void Place(PoliceResponseService& police, const VehicleBody& car)
    {
        Matrix44 matrix;
        car.GetMatrix(matrix);
        const Vector4 forward = Vector4{matrix.m_rows[2].x, 0.0f, matrix.m_rows[2].z, 0.0f}.SetNormalised3();
        const Vector4 right = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(forward);
        const Vector4 spot =
            matrix.m_rows[3].Add3(forward.Scale3(kEntryAhead)).Add3(right.Scale3(DemoRing::kParkingOffset));
        // Facing back toward the player's car, so that its wheel side (+x) is toward the road.
        m_record = police.GetGroup(0).AddPoliceVehicle(spot, std::atan2(-forward.x, -forward.z),
                                                       Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0, false);
        m_car = m_record != nullptr ? m_record->m_vehicle : nullptr;
        s_entry.m_placed = m_car != nullptr;
    }
    /// The walk to the door of the car's wheel seat (its +x side, level with its centre): past the
    /// rear corner on that side, beside the door, and the door.
    Vector4 Waypoint(int32_t n) const
    {
        Matrix44 matrix;
        m_car->GetMatrix(matrix);
        const float out = n == 2 ? 0.0f : 1.5f;
        const float back = n == 0 ? 0.5f * m_car->GetLength() + 1.5f : 0.0f;
        return matrix.m_rows[3]
            .Add3(matrix.m_rows[0].Scale3(m_car->GetWidth() * 0.5f + out))
            .Add3(matrix.m_rows[2].Scale3(-back));
    }
    static void Enter(EntrySeen::EPhase phase, int32_t steps)
    {
        s_entry.m_phase = phase;
        s_entry.m_phaseStart = steps;
    }
    void Finish()
    {
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
        s_entry.m_phase = EntrySeen::EPhase_Done;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

    PoliceDataRecordB* m_record = nullptr;
    VehicleBody* m_car = nullptr;
    WalkKeys m_walk;
    bool m_f = false;
    int32_t m_waypoint = 0;
    int32_t m_stillSteps = 0;
    int32_t m_pressSteps = 0;
};

void RunKerb(bool runOver)
{
    s_kerb = KerbSeen{};
    s_kerb.m_runOver = runOver;
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kSecondsPerFrame), runOver ? "1200" : "3200",
                        [] { RegisterService(&CreateOnHeap<KerbScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
}
} // namespace police_kerb_run

TEST(PoliceKerbRun, ThePlayerRamsAPoliceCarAtTheKerbAndTheDispatchedPoliceCloseInAndTouchItsCar)
{
    using namespace police_kerb_run;
    RunKerb(false);
    const KerbSeen& seen = s_kerb;
    ASSERT_TRUE(seen.m_placed) << "the police car stood at the kerb";
    ASSERT_GE(seen.m_rammedAfter, 0) << "the ram raised the felony within " << kRamSteps << " steps";
    EXPECT_GT(seen.m_felonyAfterRam, seen.m_felonyBefore);
    EXPECT_TRUE(seen.m_alert) << "the police were alerted";
    ASSERT_GE(seen.m_dispatchedNearAfter, 0) << "a dispatched police car came within 200 m";
    ASSERT_GE(seen.m_touchedAfter, 0) << "no police car touched the player's car in 60 s of play";
    EXPECT_LE(seen.m_touchedAfter, kChaseSteps);
    EXPECT_TRUE(seen.m_heatMeterLit) << "the HUD's heat meter shows the felony";
    EXPECT_TRUE(seen.m_pursuerMarked) << "the minimap marks the police cars";
}

TEST(PoliceKerbRun, ThePlayerRunsAPasserByOverInFrontOfThePoliceAndTheFelonyJumpsToTheRowsFloor)
{
    using namespace police_kerb_run;
    RunKerb(true);
    const KerbSeen& seen = s_kerb;
    ASSERT_TRUE(seen.m_placed) << "the police car stood at the kerb";
    ASSERT_TRUE(seen.m_passerByMade) << "the car reached the speed and the passer-by stood ahead";
    EXPECT_TRUE(seen.m_witnessed) << "the crew at the kerb was near";
    EXPECT_TRUE(seen.m_knockedOver);
    const OffenceRule& row = GetOffenceTable(EOffenceTable_Traffic)[ETrafficOffence_HitCivilian];
    EXPECT_FLOAT_EQ(seen.m_felonyBefore, 0.0f);
    EXPECT_FLOAT_EQ(seen.m_felonyAfterHit, static_cast<float>(row.m_floorPercent) / 100.0f);
}

namespace police_kerb_run
{
/// The walk to the police car's door, to press against it or on to take the car.
void RunEntry(bool pressOnly)
{
    s_entry = EntrySeen{};
    s_entry.m_pressOnly = pressOnly;
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), "6000",
                        [] { RegisterService(&CreateOnHeap<EntryScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    ASSERT_TRUE(s_entry.m_placed) << "the police car stood at the kerb";
    ASSERT_EQ(s_entry.m_phase, EntrySeen::EPhase_Done);
    EXPECT_EQ(s_entry.m_failedPhase, -1) << "the script stopped in a phase";
}
} // namespace police_kerb_run

TEST(PoliceKerbRun, ThePlayerOnFootWalksIntoThePoliceCarInSightOfItsCrewAndTheFelonyRises)
{
    using namespace police_kerb_run;
    ASSERT_NO_FATAL_FAILURE(RunEntry(true));
    const EntrySeen& run = s_entry;
    EXPECT_TRUE(run.m_contactRaised) << "walking into the police car at its door is an offence";
    EXPECT_GT(run.m_footFelonyAtDoor, 0.0f);
}

TEST(PoliceKerbRun, ThePlayerTakesThePoliceCarAtTheKerbWhichThePoliceHoldTakenUntilItGetsOut)
{
    using namespace police_kerb_run;
    ASSERT_NO_FATAL_FAILURE(RunEntry(false));
    const EntrySeen& run = s_entry;
    EXPECT_FALSE(run.m_takenBefore);
    EXPECT_TRUE(run.m_offeredByPolice) << "the enter key finds the police's car through the police";
    // F at its door: the officer at the wheel is pulled out and the player sits there.
    EXPECT_TRUE(run.m_seatedInIt);
    EXPECT_TRUE(run.m_takenWhileSeated);
    EXPECT_TRUE(run.m_controllerHeldIt);
    // F again: out, and the police have their car back.
    EXPECT_TRUE(run.m_policeHoldIt);
    EXPECT_FALSE(run.m_takenAfterLeaving);
}
