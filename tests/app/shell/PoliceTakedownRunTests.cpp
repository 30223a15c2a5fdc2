// A game begun as a player begins one, from the title by the keys in the "Then" era. A police car
// stands at the kerb along the road from the person standing nearest the player's car, its crew
// aboard and facing the person, placed through the police's own operation as a cop spawn places one.
// The player gets out (F), draws the era's weapon (the left button) and walks on the keys up to the
// person; there, with the person in reach and in front, the left button again takes the person down
// by hand.
// - Assault: the crew sees it; the police hold the assault (the attack row of a civilian injured)
//   and the felony rises to that row's floor.
// - Officers: the player then walks to the police car's wheel-seat side. The crew's driver gets out
//   through its door, draws its weapon and, weapon in hand, walks where the on-foot AI sends it.
#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/police/OffenceTables.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PoliceRunAccess.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/TitleStart.h"
#include "tests/support/app/WalkOnKeys.h"
#include "tools/content/DemoRing.h"
#include "vehicle_use/weapons/Weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace police_takedown_run
{
constexpr int32_t kTakedownSettleSteps = 120;
/// Every phase ends within this many world steps, or the run stops there.
constexpr int32_t kTakedownPhaseLimit = 4800;
constexpr int32_t kTakedownTap = 8;
/// The police car stands this far along the road from the person, facing it.
constexpr float kTakedownPoliceAhead = 12.0f;
/// The person is taken down from this near (a takedown reaches 1.1), in front of the player.
constexpr float kTakedownReachAt = 1.0f;
constexpr float kTakedownInFront = 0.3f;
/// Steps between two presses of the left button at the person.
constexpr int32_t kTakedownRetry = 40;
/// Steps the police are watched after the takedown began.
constexpr int32_t kTakedownWatch = 240;
/// The officers' run: steps the crew is watched on foot after that, and the steps of an armed
/// officer walking that end it.
constexpr int32_t kOfficersWatch = 30 * 120;
constexpr int32_t kArmedWalkingSteps = 60;
/// The player waits this far out from the police car's wheel-seat side, where its driver gets out.
constexpr float kOfficersDoorSide = 3.0f;

enum ETakedownPhase
{
    ETakedownPhase_Settle,
    ETakedownPhase_GetOut,
    ETakedownPhase_Draw,
    ETakedownPhase_Approach,
    ETakedownPhase_Watch,
    ETakedownPhase_Officers,
    ETakedownPhase_Done,
};

struct TakedownSeen
{
    ETakedownPhase m_phase = ETakedownPhase_Settle;
    int32_t m_phaseFrom = 0;
    int32_t m_failedPhase = -1;
    bool m_placed = false;
    bool m_personFound = false;
    bool m_drawn = false;
    int32_t m_presses = 0;
    float m_nearest = 1e9f;
    /// The player in its takedown mode and the person taken down by it.
    bool m_playerTookDown = false;
    bool m_personTakenDown = false;
    bool m_witnessed = false;
    bool m_attackRow = false;
    float m_footFelonyBefore = -1.0f;
    float m_footFelonyAfter = -1.0f;
    uint32_t m_roundsDrawn = 0;
    uint32_t m_roundsLeft = 0;
    bool m_quitPosted = false;
    // The officers' run: what the crew does on foot after the assault.
    bool m_watchOfficers = false;
    int32_t m_officersOnFoot = 0;
    int32_t m_armedSteps = 0;
    /// Steps in which an officer on foot with a weapon in hand walked where the AI sent it.
    int32_t m_armedWalkingSteps = 0;
};
TakedownSeen s_takedown;
std::unique_ptr<TitleStart> s_takedownStart;

/// The living person standing on foot nearest the point, of the lists other than the player's.
Character* NearestStandingPerson(const Vector4& point)
{
    CharacterManager* const manager = CharacterManager::Get();
    if (manager == nullptr)
        return nullptr;
    Character* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (int32_t list = 0; list < CharacterManager::kLists; ++list)
    {
        if (list == Character::kPlayerList)
            continue;
        const CharacterManager::List& entries = manager->GetList(list);
        for (int32_t i = 0; i < entries.m_count; ++i)
        {
            Character* const other = entries.m_characters[i];
            if (other == nullptr || other->GetState() != ECharacterState_OnFoot || other->GetBody().m_health <= 0.0f ||
                other->GetBody().m_onFoot.GetFullBodyMode() != EFullBodyMode_Stand)
                continue;
            const float distance = GroundDistance(other->GetPositionValue(), point);
            if (nearest == nullptr || distance < nearestDistance)
            {
                nearest = other;
                nearestDistance = distance;
            }
        }
    }
    return nearest;
}

class TakedownScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_takedownStart->Update();
        TakedownSeen& seen = s_takedown;
        const SessionController* const session = PlaySession();
        PoliceResponseService* const police = RunningPolice();
        auto* const player = dynamic_cast<Character*>(PlayersCharacter());
        if (!s_takedownStart->InPlay() || session == nullptr || police == nullptr || player == nullptr ||
            seen.m_phase == ETakedownPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (steps == m_lastStep)
            return;
        m_lastStep = steps;
        if (m_playFrom < 0)
            m_playFrom = steps;
        const int32_t in = steps - seen.m_phaseFrom;
        if (seen.m_phase != ETakedownPhase_Settle && in > kTakedownPhaseLimit)
        {
            seen.m_failedPhase = seen.m_phase;
            return Finish();
        }
        switch (seen.m_phase)
        {
        case ETakedownPhase_Settle:
            if (steps - m_playFrom < kTakedownSettleSteps || PlayersCar() == nullptr)
                break;
            Place(*police, *PlayersCar());
            if (!seen.m_placed)
                return Finish();
            Next(steps, ETakedownPhase_GetOut);
            break;
        case ETakedownPhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, m_f, in < kTakedownTap);
            if (player->GetState() == ECharacterState_OnFoot && in >= 240)
                Next(steps, ETakedownPhase_Draw);
            break;
        case ETakedownPhase_Draw:
            HoldScriptedMouseButton(kLeftButton, m_left, in < kTakedownTap);
            if (in >= kTakedownTap && player->GetHeldWeapon() != nullptr &&
                player->GetBody().m_onFoot.GetOverlayCountdown() == 0)
            {
                seen.m_drawn = true;
                seen.m_roundsDrawn = player->GetHeldWeapon()->GetRoundsInClip();
                if (const OffenderRecord* record = police->FindRecord(player))
                    seen.m_footFelonyBefore = record->m_channels[0].m_footFelony;
                else
                    seen.m_footFelonyBefore = 0.0f;
                Next(steps, ETakedownPhase_Approach);
            }
            break;
        case ETakedownPhase_Approach:
            Approach(*player, steps);
            break;
        case ETakedownPhase_Watch:
            Watch(*police, *player);
            if (in >= kTakedownWatch)
            {
                if (!seen.m_watchOfficers)
                    return Finish();
                Next(steps, ETakedownPhase_Officers);
            }
            break;
        case ETakedownPhase_Officers:
            GoToDoorSide(*player);
            WatchOfficers(*police);
            if (seen.m_armedWalkingSteps >= kArmedWalkingSteps || in >= kOfficersWatch)
                Finish();
            break;
        case ETakedownPhase_Done:
            break;
        }
    }

private:
    static constexpr int8_t kLeftButton = 0;

    /// The police car at the kerb beside the road, on the person's side of it, the person ahead of
    /// its crew: the nearest person standing on foot to the player's car is the one the player goes for.
    void Place(PoliceResponseService& police, const VehicleBody& car)
    {
        Matrix44 matrix;
        car.GetMatrix(matrix);
        m_person = NearestStandingPerson(matrix.m_rows[3]);
        s_takedown.m_personFound = m_person != nullptr;
        if (m_person == nullptr)
            return;
        const Vector4 forward = Vector4{matrix.m_rows[2].x, 0.0f, matrix.m_rows[2].z, 0.0f}.SetNormalised3();
        const Vector4 right = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(forward);
        const Vector4 toPerson = m_person->GetPositionValue().Subtract(matrix.m_rows[3]);
        const float along = toPerson.Dot3(forward) + kTakedownPoliceAhead;
        const float side = toPerson.Dot3(right) < 0.0f ? -DemoRing::kParkingOffset : DemoRing::kParkingOffset;
        const Vector4 spot = matrix.m_rows[3].Add3(forward.Scale3(along)).Add3(right.Scale3(side));
        const PoliceDataRecordB* const record = police.GetGroup(0).AddPoliceVehicle(
            spot, std::atan2(-forward.x, -forward.z), Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0, false);
        m_policeCar = record != nullptr ? record->m_vehicle : nullptr;
        s_takedown.m_placed = m_policeCar != nullptr;
    }

    /// Up to the nearest person on foot on the keys; within reach and in front, the left button.
    void Approach(Character& player, int32_t steps)
    {
        TakedownSeen& seen = s_takedown;
        const Vector4 at = player.GetPositionValue();
        Character* const person = m_person;
        if (person == nullptr)
            return;
        const Vector4 offset = person->GetPositionValue().Subtract(at);
        const float distance = std::hypot(offset.x, offset.z);
        seen.m_nearest = std::fmin(seen.m_nearest, distance);
        const Vector4 facing = player.GetBody().m_worldMatrix.m_rows[2];
        const bool inFront =
            distance > 0.0f && (offset.x * facing.x + offset.z * facing.z) / distance > kTakedownInFront;
        const bool inReach = distance < kTakedownReachAt && inFront;
        WalkTowardOnKeys(m_walk, at, person->GetPositionValue(), !inReach);
        const bool press = inReach && (m_lastPress < 0 || steps - m_lastPress >= kTakedownRetry);
        if (press)
        {
            m_lastPress = steps;
            ++seen.m_presses;
        }
        HoldScriptedMouseButton(kLeftButton, m_left, m_lastPress >= 0 && steps - m_lastPress < kTakedownTap);
        if (player.GetBody().m_onFoot.GetFullBodyMode() == EFullBodyMode_Takedown)
        {
            seen.m_playerTookDown = true;
            Next(steps, ETakedownPhase_Watch);
        }
    }

    void Watch(const PoliceResponseService& police, const Character& player)
    {
        TakedownSeen& seen = s_takedown;
        if (m_person != nullptr)
            seen.m_personTakenDown =
                seen.m_personTakenDown || m_person->GetBody().m_onFoot.GetFullBodyMode() == EFullBodyMode_TakenDown;
        if (const OffenderRecord* record = police.FindRecord(&player))
        {
            seen.m_witnessed = seen.m_witnessed || record->IsWitnessed();
            seen.m_attackRow =
                seen.m_attackRow || record->m_footOffences[EFootOffence_AttackInjuredCivilian].m_latched != 0;
            seen.m_footFelonyAfter = std::fmax(seen.m_footFelonyAfter, record->m_channels[0].m_footFelony);
        }
        if (const Weapon* held = player.GetHeldWeapon())
            seen.m_roundsLeft = held->GetRoundsInClip();
    }

    /// On the keys to the police car's wheel-seat side, a few steps out from its door, and there
    /// the player stands.
    void GoToDoorSide(const Character& player)
    {
        if (m_policeCar == nullptr)
            return;
        Matrix44 matrix;
        m_policeCar->GetMatrix(matrix);
        const Vector4 spot =
            matrix.m_rows[3].Add3(matrix.m_rows[0].Scale3(0.5f * m_policeCar->GetWidth() + kOfficersDoorSide));
        const Vector4 at = player.GetPositionValue();
        WalkTowardOnKeys(m_walk, at, spot, std::hypot(spot.x - at.x, spot.z - at.z) > 1.0f);
    }

    /// The channel-0 officers on foot: those with a weapon in hand, and those of them walking.
    static void WatchOfficers(const PoliceResponseService& police)
    {
        TakedownSeen& seen = s_takedown;
        const PoliceResponseGroup& group = police.GetGroup(0);
        int32_t onFoot = 0;
        for (uint32_t i = 0; i < group.GetMemberCount(); ++i)
        {
            const PoliceDataRecordA* const member = group.GetMember(i);
            const auto* const officer = member != nullptr && member->m_control != nullptr
                                            ? dynamic_cast<const Character*>(member->m_control->m_character)
                                            : nullptr;
            if (officer == nullptr || member->m_state != EPoliceMemberState_OnFoot ||
                officer->GetState() != ECharacterState_OnFoot)
                continue;
            ++onFoot;
            if (officer->GetHeldWeapon() == nullptr)
                continue;
            ++seen.m_armedSteps;
            // Only a move the AI asks for takes the body into the walking modes.
            const int32_t mode = officer->GetBody().m_onFoot.GetFullBodyMode();
            if (mode == EFullBodyMode_Move || mode == EFullBodyMode_AimMove)
                ++seen.m_armedWalkingSteps;
        }
        seen.m_officersOnFoot = std::max(seen.m_officersOnFoot, onFoot);
    }

    static void Next(int32_t steps, ETakedownPhase phase)
    {
        s_takedown.m_phase = phase;
        s_takedown.m_phaseFrom = steps;
    }
    void Finish()
    {
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        HoldScriptedMouseButton(kLeftButton, m_left, false);
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
        s_takedown.m_phase = ETakedownPhase_Done;
        PostQuitOnce(s_takedown.m_quitPosted);
    }

    int32_t m_lastStep = -1;
    int32_t m_playFrom = -1;
    int32_t m_lastPress = -1;
    Character* m_person = nullptr;
    VehicleBody* m_policeCar = nullptr;
    WalkKeys m_walk;
    bool m_f = false;
    bool m_left = false;
};

/// The run from the title to the takedown, and on with the officers when asked; where the title
/// start stood comes back.
std::string RunTakedown(bool watchOfficers)
{
    s_takedown = TakedownSeen{};
    s_takedown.m_watchOfficers = watchOfficers;
    s_takedownStart = std::make_unique<TitleStart>(ETitleEra_Then);
    {
        const LowRateDrawing lowRate;
        RunGameFromTitle(FrameClockedParts(1.0 / 60.0), "30000", [] {
            RegisterService(&CreateOnHeap<TakedownScript, CountdownTimer>, EService_CountdownTimer);
        });
    }
    const std::string where = s_takedownStart->WhereItStands();
    s_takedownStart.reset();
    return where;
}
} // namespace police_takedown_run

TEST(PoliceTakedownRun, FromANewGameThePlayerTakesAPersonDownByHandInSightOfAPoliceCrewAndTheAssaultIsAnOffence)
{
    using namespace police_takedown_run;
    const std::string where = RunTakedown(false);
    const TakedownSeen& seen = s_takedown;
    ASSERT_TRUE(seen.m_quitPosted) << where << ", phase " << seen.m_phase;
    EXPECT_EQ(seen.m_failedPhase, -1) << "the run stopped in a phase; nearest person " << seen.m_nearest
                                      << " m, presses " << seen.m_presses;
    ASSERT_TRUE(seen.m_personFound) << "a person on foot in the world";
    ASSERT_TRUE(seen.m_placed) << "the police car stood at the kerb";
    EXPECT_TRUE(seen.m_drawn) << "the left button drew the era's weapon";
    ASSERT_TRUE(seen.m_playerTookDown) << "no takedown from the left button; nearest person " << seen.m_nearest
                                       << " m, presses " << seen.m_presses;
    EXPECT_TRUE(seen.m_personTakenDown);
    EXPECT_EQ(seen.m_roundsLeft, seen.m_roundsDrawn) << "the press took the person down rather than firing";
    EXPECT_TRUE(seen.m_witnessed) << "the crew at the kerb saw the player";
    EXPECT_TRUE(seen.m_attackRow) << "the police hold the assault";
    // The weapon in sight alone holds the felony lower, at its own row's floor.
    const OffenceRule& row = GetOffenceTable(EOffenceTable_OnFoot)[EFootOffence_AttackInjuredCivilian];
    EXPECT_GE(seen.m_footFelonyAfter, static_cast<float>(row.m_floorPercent) / 100.0f)
        << "before the takedown " << seen.m_footFelonyBefore;
}

TEST(PoliceTakedownRun, AfterTheAssaultTheCrewOnFootDrawsItsWeaponsAndArmedOfficersStillWalkWhereTheAiSendsThem)
{
    using namespace police_takedown_run;
    const std::string where = RunTakedown(true);
    const TakedownSeen& seen = s_takedown;
    ASSERT_TRUE(seen.m_quitPosted) << where << ", phase " << seen.m_phase;
    ASSERT_TRUE(seen.m_playerTookDown) << "no takedown; nearest person " << seen.m_nearest << " m";
    EXPECT_EQ(seen.m_failedPhase, -1) << "the run stopped in a phase";
    ASSERT_GT(seen.m_officersOnFoot, 0) << "the crew stayed in its car";
    ASSERT_GT(seen.m_armedSteps, 0) << "no officer on foot drew a weapon";
    // A weapon in hand does not lock an officer out of the AI's orders.
    EXPECT_GE(seen.m_armedWalkingSteps, kArmedWalkingSteps) << "armed steps " << seen.m_armedSteps;
}
