// The demo game run with characters on foot against the world: once the game has started, the
// player's character is put on foot two metres in front of the north face of the demo's "Block"
// building with an extra velocity towards it, and stops with its capsule against the face at ground
// height; put beside the first kerb person and sent at it, it slides round and past; the two kerb
// people stay on the ground throughout; walked into the lamp post at the kerb, it sets it loose.
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FirstStaticHitListener.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/KerbPeople.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"
#include "world/WorldServiceIds.h"
#include "world/static/GroundBsp.h"
#include "world/static/PortalVisibility.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kWalkSecondsPerFrame = 1.0 / 60.0;
/// World steps (120 a second): the start, then 120 character steps each for the wall and the person.
constexpr int32_t kWalkStartSteps = 240;
constexpr int32_t kWalkPhaseSteps = 480;
/// Sent at the person for 60 character steps: six metres, past both kerb people and short of the
/// lamp post.
constexpr int32_t kWalkPersonSteps = 240;
/// The north face of the "Block" at (-120, -470), 12 either way along z (data-src/Cities/Demo/city.txt).
constexpr float kBlockX = -120.0f;
constexpr float kBlockFaceZ = -470.0f + 12.0f;
/// Sent at the wall at 0.6 m/s (0.02 a character step), it stops within a step of its capsule's
/// radius from the face; sent at the person at 3 m/s.
constexpr float kWallSpeed = 0.6f;
/// The lamp post at the inner kerb ahead of the start (the builder's city table).
constexpr float kLampPostX = -24.0f;
constexpr float kLampPostZ = -417.0f;
constexpr float kTowardsSpeed = 3.0f;

struct WalkSeen
{
    bool m_done = false;
    int32_t m_start = -1;
    Vector4 m_atWall{0.0f, 0.0f, 0.0f, 1.0f};
    float m_groundAtWall = -1000.0f;
    int32_t m_stateAtWall = -1;
    Vector4 m_personPlace{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_pastPerson{0.0f, 0.0f, 0.0f, 1.0f};
    float m_nearestToPerson = 1e9f;
    float m_peopleOffGround = 0.0f;
    float m_peopleMoved = 0.0f;
    bool m_postHit = false;
    uint32_t m_postResult = 0;
    bool m_postActivated = false;
};

/// Hears the first hit on a static instance while the player walks at the lamp post.
FirstStaticHitListener s_walkHits;

WalkSeen s_walk;

Character* PlayerOnFoot()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

float GroundAt(const Vector4& position)
{
    GroundBsp* const ground = GroundBsp::GetMade();
    return ground != nullptr ? ground->QueryGround(position).m_groundHeight : -1000.0f;
}

/// Puts the player on foot at a point with an extra velocity.
void PutPlayer(Character& player, const Vector4& at, float heading, const Vector4& velocity)
{
    CharacterFootSpawn spawn;
    spawn.m_position = at;
    spawn.m_position.y = GroundAt(at);
    spawn.m_heading = heading;
    spawn.m_characterType = player.GetCharacterType();
    spawn.m_list = 0;
    spawn.m_health = player.GetHealth();
    player.PlaceAt(spawn);
    player.GetBody().m_extraVelocity = velocity;
}

class WalkScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        Character* const player = PlayerOnFoot();
        CharacterManager* const manager = CharacterManager::Get();
        if (session == nullptr || player == nullptr || manager == nullptr || s_walk.m_done)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (s_walk.m_start < 0)
        {
            // The walk is about the people and the wall: no traffic drives or parks in its way.
            EmptyTheStreets();
            s_walk.m_start = steps;
        }
        const int32_t in = steps - s_walk.m_start;
        if (in >= kWalkStartSteps)
            WatchPeople(*manager);
        if (in == kWalkStartSteps)
            PutPlayer(*player, {kBlockX, 0.0f, kBlockFaceZ + 2.0f, 1.0f}, 3.14159265f, {0.0f, 0.0f, -kWallSpeed, 0.0f});
        else if (in == kWalkStartSteps + kWalkPhaseSteps)
        {
            player->GetPosition(s_walk.m_atWall);
            s_walk.m_groundAtWall = GroundAt(s_walk.m_atWall);
            s_walk.m_stateAtWall = player->GetState();
            if (const Character* const person = KerbPeople::Person(*manager, 0))
            {
                person->GetPosition(s_walk.m_personPlace);
                // Two metres east of the person, a hand's width off its line, sent west at it.
                const Vector4 from{s_walk.m_personPlace.x + 2.0f, 0.0f, s_walk.m_personPlace.z + 0.1f, 1.0f};
                PutPlayer(*player, from, -1.5707964f, {-kTowardsSpeed, 0.0f, 0.0f, 0.0f});
            }
        }
        else if (in > kWalkStartSteps + kWalkPhaseSteps && in < kWalkStartSteps + kWalkPhaseSteps + kWalkPersonSteps)
        {
            Vector4 at;
            player->GetPosition(at);
            s_walk.m_nearestToPerson = std::min(
                s_walk.m_nearestToPerson, std::hypot(at.x - s_walk.m_personPlace.x, at.z - s_walk.m_personPlace.z));
        }
        else if (in == kWalkStartSteps + kWalkPhaseSteps + kWalkPersonSteps)
        {
            player->GetPosition(s_walk.m_pastPerson);
            s_walkHits = FirstStaticHitListener{};
            if (auto* props = GetService<WorldProps>(EWorldService_WorldProps))
                props->SetHitListener(&s_walkHits, 0);
            PutPlayer(*player, {kLampPostX + 2.0f, 0.0f, kLampPostZ, 1.0f}, -1.5707964f,
                      {-kTowardsSpeed, 0.0f, 0.0f, 0.0f});
        }
        else if (in == kWalkStartSteps + 2 * kWalkPhaseSteps + kWalkPersonSteps)
        {
            NotePostHit();
            s_walk.m_done = true;
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
        }
    }

private:
    static void NotePostHit()
    {
        if (auto* props = GetService<WorldProps>(EWorldService_WorldProps))
            props->RemoveHitListener(&s_walkHits);
        s_walk.m_postHit = s_walkHits.m_heard;
        s_walk.m_postResult = s_walkHits.m_event.m_impact.m_result;
        const auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
        for (uint32_t i = 0; s_walkHits.m_heard && portals != nullptr && i < portals->GetSetCount(); ++i)
            if (&portals->GetSet(i).GetBlock() == s_walkHits.m_event.m_target.m_object)
                s_walk.m_postActivated = portals->GetSet(i).IsActivated(s_walkHits.m_event.m_target.m_index);
    }
    static void WatchPeople(const CharacterManager& manager)
    {
        for (size_t n = 0; n < KerbPeople::kCount; ++n)
        {
            const Character* const person = KerbPeople::Person(manager, n);
            if (person == nullptr)
                continue;
            Vector4 at;
            person->GetPosition(at);
            s_walk.m_peopleOffGround = std::max(s_walk.m_peopleOffGround, std::fabs(at.y - GroundAt(at)));
            const Vector4 place = KerbPeople::Place(n);
            s_walk.m_peopleMoved = std::max(s_walk.m_peopleMoved, std::hypot(at.x - place.x, at.z - place.z));
        }
    }
};
} // namespace

TEST(CharacterWalkRun, ThePlayerOnFootStopsAtTheWallAndSlidesPastAPerson)
{
    s_walk = WalkSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kWalkSecondsPerFrame), "2400",
                        [] { RegisterService(&CreateOnHeap<WalkScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    ASSERT_TRUE(s_walk.m_done) << "the script ran to its end";

    // Against the wall: the capsule's radius from the face, on the ground, on foot.
    EXPECT_EQ(s_walk.m_stateAtWall, ECharacterState_OnFoot);
    EXPECT_GT(s_walk.m_atWall.z - kBlockFaceZ, 0.4f) << "the player stands its radius off the face";
    EXPECT_LT(s_walk.m_atWall.z - kBlockFaceZ, 0.4f + kWallSpeed / 30.0f + 0.001f);
    EXPECT_NEAR(s_walk.m_atWall.x, kBlockX, 0.01f);
    EXPECT_NEAR(s_walk.m_atWall.y, s_walk.m_groundAtWall, 0.01f) << "at ground height";

    // At the person: it goes round it and on past it.
    EXPECT_LT(s_walk.m_pastPerson.x, s_walk.m_personPlace.x - 1.0f) << "the player went past the person";
    EXPECT_GT(s_walk.m_nearestToPerson, 0.9f) << "the player never walked into the person";

    // The kerb people stay on their ground and where they stand.
    EXPECT_LT(s_walk.m_peopleOffGround, 0.01f);
    EXPECT_LT(s_walk.m_peopleMoved, 0.01f);

    // Walking into the lamp post sets it loose.
    ASSERT_TRUE(s_walk.m_postHit) << "the player reached the post";
    EXPECT_EQ(s_walk.m_postResult, uint32_t(EPropHitResult_Moved));
    EXPECT_TRUE(s_walk.m_postActivated) << "the placement's activation bit";
}
