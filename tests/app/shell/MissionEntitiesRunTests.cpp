// The demo game run with Delivery loaded beside the level's own mission, played on the keys: the
// player gets out of the car and walks into Delivery's start area, whose volume holds the player on
// the step it enters; it walks on towards the fountain on the plaza, whose sound fades in and grows
// louder as it comes near; back at the car it gets in and drives into the lamp post at the kerb,
// and a listener on the car's body hears the post's body with a non-zero impulse.
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/ingame/LevelServices.h"
#include "missions/entities/PlayerProximityInstances.h"
#include "missions/files/MissionInstance.h"
#include "physics/world/PhysicsBody.h"
#include "sound/SoundVoice.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/WalkOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/ImpactListenerList.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A scripted play-through runs inside the game: the test puts EntitiesScript in the countdown
// timer's service slot, and each Update reads the player's state, presses keys and moves a chain
// of phases on. What the script and the car's impact listener notice goes into the static
// s_entities, because the script is created inside the run and the checks come after it. The
// phases depend on their order: Load finds the area and the emitter that later phases use without
// looking again, and GetIn points the listener at the car before Drive hits the post. A phase that
// overruns its limit ends the script early through the same Finish as a full run.
constexpr double kEntitiesSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kEntitiesFrames = "3000";
constexpr int32_t kEntitiesSettleSteps = 60;
// Counted in world steps from the start of each phase. The test is strict, so a phase may use 1500
// steps and fails at 1501.
constexpr int32_t kEntitiesPhaseLimit = 1500;
/// Steps the player stands at the car's door before F.
constexpr int32_t kEntitiesStandSteps = 30;
constexpr int32_t kFreeRoam = DemoMissionData::kBaseMissionId;
constexpr int32_t kDelivery = DemoMissionData::kDeliveryId;
/// Delivery's start area: a cylinder of radius 4 and height 4 at (4, -1, -420) (data-src/Missions).
constexpr float kAreaX = 4.0f;
// With the height of 4 this gives a vertical range of -1 to 3, both ends counted as inside.
constexpr float kAreaY = -1.0f;
constexpr float kAreaZ = -420.0f;
constexpr float kAreaRadius = 4.0f;
constexpr float kAreaHeight = 4.0f;
/// The fountain's sound on the plaza, at full volume within 6 m, fading out over 20 m more.
constexpr float kFountainX = -20.0f;
// The start area's centre is hypot(24, 20), about 31 m, from here, beyond the 26 m at which the
// sound has faded out, so the walk between them crosses the whole fade.
constexpr float kFountainZ = -400.0f;
// The walk to the fountain stops once the emitter reaches this volume, so the player need not get
// within the full-volume radius.
constexpr float kFountainWalkedVolume = 0.5f;
/// The lamp post at the inner kerb ahead of the start (the builder's city table).
constexpr float kPostX = -24.0f;
constexpr float kPostZ = -417.0f;

// Negative defaults mark values that were never recorded, so a run that stops early can't pass
// them off as measurements.
struct EntitiesSeen
{
    // Phases run in the order declared. m_failedPhase keeps the number of the one that overran, so
    // 1 is Load and 7 is Drive.
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Load,
        EPhase_GetOut,
        EPhase_IntoArea,
        EPhase_ToFountain,
        EPhase_BackToCar,
        EPhase_GetIn,
        EPhase_Drive,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_areaFound = false;
    bool m_emitterFound = false;
    // The start area.
    int32_t m_stepsWatched = 0;
    // Counts mismatches in both directions: the area claiming a player who is outside, and missing
    // one who is inside.
    int32_t m_disagreements = 0;
    bool m_outsideBefore = false;
    int32_t m_enteredStep = -1;
    float m_enteredDistance = -1.0f;
    // The fountain.
    float m_firstVolume = 0.0f;
    float m_lastVolume = 0.0f;
    int32_t m_volumeDrops = 0;
    bool m_voicePlaying = false;
    float m_voiceVolume = -1.0f;
    // The crash.
    bool m_heardPost = false;
    float m_postImpulse = 0.0f;
    int32_t m_reportsHeard = 0;
};
EntitiesSeen s_entities;

/// Hears the contacts of the player's car; notes one with a body at the lamp post.
class CarImpactListener final : public ImpactListener
{
public:
    // Null until GetIn sets m_body, since the car's physics body is looked up only once the player
    // is seated again.
    PhysicsBody* GetWatchedObject() const override { return m_body; }
    void OnImpact(PhysicsBody* other, const Vector4& /*impulse*/, float magnitude, bool /*weaponHit*/) override
    {
        // Counted before the filters, so it includes contacts with no other body and those away
        // from the post.
        ++s_entities.m_reportsHeard;
        if (other == nullptr || magnitude <= 0.0f)
            return;
        // Row 3 of the transform is the body's position. The post is recognised by place alone: a
        // body within 2 m of it on the ground plane counts, whatever its height.
        const Vector4& at = other->m_transform.m_rows[3];
        if (std::hypot(at.x - kPostX, at.z - kPostZ) < 2.0f)
        {
            s_entities.m_heardPost = true;
            // One crash can bring several reports, so the strongest is kept.
            s_entities.m_postImpulse = std::max(s_entities.m_postImpulse, magnitude);
        }
    }
    PhysicsBody* m_body = nullptr;
};
CarImpactListener s_carListener;

// Returns null until the world, its first player and that player's character all exist; Update
// then simply tries again on its next call.
CharacterInterface* EntitiesPlayer()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    return player != nullptr ? player->GetCharacter() : nullptr;
}

/// The first instance of the type in the active mission, or null.
EntityInstance* FindInstance(int32_t missionId, uint32_t typeId, float extent)
{
    auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    MissionInstance* const mission = missions != nullptr ? missions->FindActiveMission(missionId) : nullptr;
    if (mission == nullptr)
        return nullptr;
    // Slots can be null and are skipped. An extent of zero or less matches on type alone; a
    // positive one also demands a volume of exactly that extent, so the constant must equal the
    // authored radius, as 4.0 does.
    for (uint32_t i = 0; i < mission->Actors().InstanceCount(); ++i)
    {
        EntityInstance* const instance = mission->Actors().GetInstance(int32_t(i));
        if (instance == nullptr || instance->GetTypeId() != typeId)
            continue;
        const auto* const volume = static_cast<VolumeInterface*>(instance->QueryInterface(EInterfaceKind_Volume));
        if (extent <= 0.0f || (volume != nullptr && volume->GetExtent() == extent))
            return instance;
    }
    return nullptr;
}

// Height is ignored, so a target's origin may lie above or below the player's without affecting
// the distance.
float FlatDistance(const Vector4& a, float x, float z)
{
    return std::hypot(a.x - x, a.z - z);
}

class EntitiesScript final : public CountdownTimer
{
public:
    void Update() override
    {
        // The base class still runs first, so the game keeps a working countdown timer while the
        // script occupies its slot.
        CountdownTimer::Update();
        EntitiesSeen& run = s_entities;
        SessionController* const session = PlaySession();
        CharacterInterface* const player = EntitiesPlayer();
        if (session == nullptr || player == nullptr || run.m_phase == EntitiesSeen::EPhase_Done)
            return;
        // Remembered from the first sighting, because the later phases need the car while the
        // player is on foot and has no current vehicle to ask for.
        if (m_car == nullptr)
            m_car = player->GetCurrentVehicle();
        if (m_car == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kEntitiesPhaseLimit)
        {
            // Recorded before Finish, which moves the phase to Done.
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        Vector4 at;
        player->GetPosition(at);
        switch (run.m_phase)
        {
        case EntitiesSeen::EPhase_Settle:
            if (steps < kEntitiesSettleSteps)
                break;
            // The run is about the player: no traffic walks or drives in the way.
            EmptyTheStreets();
            if (SpoolableResourceManager* const spooler = GetSpooler())
            {
                const SpoolPosition position{at.x, at.z};
                // The request may take many steps to come through, so the Load phase polls for the
                // mission's area instead of expecting it at once.
                spooler->RequestEntity(EResourceKind_Mission, kDelivery, &position, ERequestMode_Pinned);
            }
            NextScriptPhase(run, steps, EntitiesSeen::EPhase_Load);
            break;
        case EntitiesSeen::EPhase_Load:
            // The radius singles out the start area among attached primitives. Both pointers are
            // kept for the rest of the run, so both missions must stay active until the script
            // ends.
            m_area = FindInstance(kDelivery, EEntityTypeId_AttachedPrimitive, kAreaRadius);
            m_emitter = static_cast<AudioEmitterInstance*>(FindInstance(kFreeRoam, EEntityTypeId_AudioEmitter, 0.0f));
            // Written on each poll, so after a timeout the results show which of the two was
            // missing.
            run.m_areaFound = m_area != nullptr;
            run.m_emitterFound = m_emitter != nullptr;
            if (m_area != nullptr && m_emitter != nullptr)
                NextScriptPhase(run, steps, EntitiesSeen::EPhase_GetOut);
            break;
        case EntitiesSeen::EPhase_GetOut:
            // F is down for steps 0 to 7 of the phase and released from step 8. The state is
            // checked only from then on, so the key is up before the walk begins.
            HoldScriptedKey(DemoKeys::kF, m_f, in < 8);
            if (in >= 8 && player->GetState() == ECharacterState_OnFoot)
                NextScriptPhase(run, steps, EntitiesSeen::EPhase_IntoArea);
            break;
        case EntitiesSeen::EPhase_IntoArea:
            WatchArea(at, steps);
            // The walk keys are let go once entry is noted, so the player comes to rest instead of
            // crossing the area.
            WalkTowardOnKeys(m_walk, at, Vector4{kAreaX, at.y, kAreaZ, 1.0f}, run.m_enteredStep < 0);
            // The difference is the number of steps since entry. With the phase begun at step 200
            // and entry at 350, step 380 gives 180 - 150 = 30 and the phase ends, after 30 more
            // steps of watching the area.
            if (run.m_enteredStep >= 0 && in - (run.m_enteredStep - run.m_phaseStart) >= 30)
                NextScriptPhase(run, steps, EntitiesSeen::EPhase_ToFountain);
            break;
        case EntitiesSeen::EPhase_ToFountain:
        {
            WatchArea(at, steps);
            WatchFountain(run.m_phaseStart == steps);
            // Uses the volume WatchFountain has just stored, so that call must come first. At 0.5
            // the keys are released and the phase ends in the same Update.
            const bool go = run.m_lastVolume < kFountainWalkedVolume;
            WalkTowardOnKeys(m_walk, at, Vector4{kFountainX, at.y, kFountainZ, 1.0f}, go);
            if (!go)
                NextScriptPhase(run, steps, EntitiesSeen::EPhase_BackToCar);
            break;
        }
        case EntitiesSeen::EPhase_BackToCar:
        {
            Matrix44 matrix;
            m_car->GetMatrix(matrix);
            // Half the car's width along its sideways axis, from its centre: a point on its flank.
            // For a car 2 m wide that is 1 m out.
            const Vector4 door = matrix.m_rows[3].Add3(matrix.m_rows[0].Scale3(m_car->GetWidth() * 0.5f));
            const bool go = FlatDistance(at, door.x, door.z) > 2.0f;
            WalkTowardOnKeys(m_walk, at, door, go);
            // At the door, the player lets the walk come to a stand before reaching for it.
            m_standingSteps = go ? 0 : m_standingSteps + 1;
            if (m_standingSteps >= kEntitiesStandSteps)
                NextScriptPhase(run, steps, EntitiesSeen::EPhase_GetIn);
            break;
        }
        case EntitiesSeen::EPhase_GetIn:
            HoldScriptedKey(DemoKeys::kF, m_f, in < 8);
            // Being seated is not enough: it must be the remembered car, since that is the one
            // steered and listened to next.
            if (in >= 8 && player->GetState() == ECharacterState_Seated && player->GetCurrentVehicle() == m_car)
            {
                // The rigid body the car's dynamics move: the one its contacts name.
                s_carListener.m_body =
                    m_car->GetDynamics() != nullptr ? m_car->GetDynamics()->GetPhysicsBody() : nullptr;
                if (auto* const listeners = GetService<ImpactListenerList>(EWorldService_ImpactListenerList))
                    listeners->Add(&s_carListener);
                NextScriptPhase(run, steps, EntitiesSeen::EPhase_Drive);
            }
            break;
        case EntitiesSeen::EPhase_Drive:
            // Into the lamp post at full throttle, steered at it.
            HoldScriptedKey(DemoKeys::kUp, m_up, true);
            SteerAt(*m_car, kPostX, kPostZ);
            if (run.m_heardPost)
                Finish(steps);
            break;
        case EntitiesSeen::EPhase_Done:
            break;
        }
    }

private:
    /// The area's answer against where the player stands, on every step.
    void WatchArea(const Vector4& at, int32_t steps)
    {
        EntitiesSeen& run = s_entities;
        // Used without a null check: FindInstance was given a positive extent, so it returned this
        // instance only after reading a volume from it.
        auto* const volume = static_cast<VolumeInterface*>(m_area->QueryInterface(EInterfaceKind_Volume));
        const bool contains = volume->Contains(at);
        // Worked out from the constants, independently of the volume's own answer. A player at (4,
        // 0, -416.1) is 3.9 m from the axis and inside; at -415.9 it is 4.1 m and outside.
        const bool inside =
            FlatDistance(at, kAreaX, kAreaZ) < kAreaRadius && at.y >= kAreaY && at.y <= kAreaY + kAreaHeight;
        ++run.m_stepsWatched;
        run.m_disagreements += contains != inside ? 1 : 0;
        // Entry counts only after the area has once denied holding the player, so an area that
        // answers yes from the start never records one.
        if (!contains && run.m_enteredStep < 0)
            run.m_outsideBefore = true;
        if (contains && run.m_enteredStep < 0 && run.m_outsideBefore)
        {
            run.m_enteredStep = steps;
            run.m_enteredDistance = FlatDistance(at, kAreaX, kAreaZ);
        }
    }

    /// The fountain's volume as the player walks up to it.
    void WatchFountain(bool first)
    {
        EntitiesSeen& run = s_entities;
        const float volume = m_emitter->GetVolume();
        if (first)
            run.m_firstVolume = volume;
        // The margin of 0.001 absorbs rounding: going from 0.300 to 0.2995 is no drop, while 0.298
        // counts as one. It must be compared before the last volume is overwritten.
        run.m_volumeDrops += volume + 0.001f < run.m_lastVolume ? 1 : 0;
        run.m_lastVolume = volume;
        run.m_voicePlaying = m_emitter->GetVoice().IsPlaying();
        if (const Voice* const voice = m_emitter->GetVoice().GetVoice())
            run.m_voiceVolume = voice->GetVolume();
    }

    void SteerAt(const VehicleBody& car, float x, float z) { SteerOnKeysTowards(car, x, z, m_left, m_right); }

    // Reached both from the crash and from a timeout in any phase, so it releases every key the
    // script uses and removes the listener even if it was never added.
    void Finish(int32_t steps)
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        // With walking switched off the position and target don't matter, so zero vectors will do.
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
        if (auto* const listeners = GetService<ImpactListenerList>(EWorldService_ImpactListenerList))
            listeners->Remove(&s_carListener);
        FinishScript(s_entities, steps, EntitiesSeen::EPhase_Done);
    }

    VehicleBody* m_car = nullptr;
    EntityInstance* m_area = nullptr;
    AudioEmitterInstance* m_emitter = nullptr;
    WalkKeys m_walk;
    int32_t m_standingSteps = 0;
    bool m_f = false;
    bool m_up = false;
    bool m_left = false;
    bool m_right = false;
};
} // namespace

TEST(MissionEntitiesRun, TheStartAreaHoldsThePlayerTheFountainGrowsLouderAndTheCrashIsHeard)
{
    // Both objects are static and outlive a test, so a repeat in the same process would otherwise
    // start in Done with old results.
    s_entities = EntitiesSeen{};
    s_carListener = CarImpactListener{};
    LevelData::Get().Reset();
    // Must be a named local: a temporary would be destroyed at the end of this line, before the
    // run starts.
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kEntitiesSecondsPerFrame), kEntitiesFrames, [] {
        RegisterService(&CreateOnHeap<EntitiesScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    // An expectation, not an assertion, so the number of the stuck phase is printed alongside the
    // later failures. The assertions below stop where the remaining values would only be defaults.
    EXPECT_EQ(s_entities.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_TRUE(s_entities.m_areaFound) << "Delivery loaded with its start area";
    ASSERT_TRUE(s_entities.m_emitterFound) << "the fountain's sound in free roam";
    ASSERT_GT(s_entities.m_enteredStep, 0) << "the player walked into the start area";
    EXPECT_EQ(s_entities.m_disagreements, 0)
        << "the area holds the player exactly on the steps it stands inside, out of " << s_entities.m_stepsWatched;
    EXPECT_LT(s_entities.m_enteredDistance, kAreaRadius);
    // Entry must be noted between 3.8 and 4 m from the centre, which holds only if the player
    // covers less than 0.2 m between two looks.
    EXPECT_GT(s_entities.m_enteredDistance, kAreaRadius - 0.2f) << "it knew on the step the player crossed in";
    EXPECT_LT(s_entities.m_firstVolume, 0.1f) << "the fountain is faint or silent at the start area";
    EXPECT_GE(s_entities.m_lastVolume, kFountainWalkedVolume);
    EXPECT_EQ(s_entities.m_volumeDrops, 0) << "walking up, it only grows louder";
    EXPECT_TRUE(s_entities.m_voicePlaying);
    // Both values come from the same last WatchFountain call, so they can be compared directly;
    // with no voice found the first stays at -1 and this fails.
    EXPECT_FLOAT_EQ(s_entities.m_voiceVolume, s_entities.m_lastVolume) << "the voice plays at the emitter's volume";
    EXPECT_TRUE(s_entities.m_heardPost) << "the car's listener heard the lamp post's body";
    EXPECT_GT(s_entities.m_postImpulse, 0.0f);
}
