// The game run on the demo tree with a frame-stepped clock, the player's car left at the start:
// people walk the pavements round the player; when the streaming focus goes to the north side of
// the ring, those left behind go and others walk the pavements there.
#include "ai/population/pedestrians/Pedestrian.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/roads/RoadNetwork.h"
#include "characters/Character.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FixedPedestrianSeed.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoRing.h"
#include "world/GameWorld.h"
#include "world/StreamingFocus.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// Puts a watching timer in the game's countdown timer service and reads the test's results from
// file-level records once the run returns. On each new world tick the timer samples every
// pedestrian: where it was first seen, and whether it moved by its own step or was placed. At the
// end of the settling steps it measures everyone against the pavements, then sends the streaming
// focus north; after a second stretch it measures again round the new focus and asks the game to
// quit. The records have to be reset before the run, as the timer only adds to them.
constexpr double kPedestrianRunSecondsPerFrame = 1.0 / 20.0;
// The first look falls on step 1200 and the second on step 1200 + 600 = 1800, so the people have
// 600 steps to change over after the focus moves.
constexpr int32_t kPedestrianSettleSteps = 1200;
constexpr int32_t kPedestrianAfterMoveSteps = 600;
/// The middle of the ring's north side, where the focus goes.
constexpr float kPedestrianNorthX = 0.0f;
constexpr float kPedestrianNorthZ = DemoRing::kCentreHalfSide;

// Filled by the timer and read by the test after the run. Several counts are expected to be zero
// and are zero from the start, so they mean something only when m_steps shows that both looks took
// place.
struct PedestrianRunSeen
{
    int32_t m_steps = 0;
    bool m_managerPresent = false;
    uint32_t m_largestCount = 0;
    uint32_t m_limit = 0;
    // At the end of the settling steps.
    uint32_t m_countSettled = 0;
    uint32_t m_offPath = 0;
    uint32_t m_onCarriageway = 0;
    uint32_t m_walked = 0;
    float m_largestPathDistance = 0.0f;
    // After the focus moved north.
    uint32_t m_leftBehind = 0;
    uint32_t m_walkingNorth = 0;
    uint32_t m_northOffPath = 0;
    // Over the whole run: steps on which a far walker in its simple pose was put further along
    // without a step of its own, and on which one drawn near took its own step.
    uint32_t m_placedMoves = 0;
    uint32_t m_nearSteps = 0;
};

/// What a pedestrian's character showed on the last step seen.
struct PedestrianLastSeen
{
    Vector4 m_position;
    float m_stepTime = 0.0f;
};
// Holds the previous sample for each character, so that WatchHowItMoves can compare two samples;
// the key is the character's address.
std::map<const CharacterInterface*, PedestrianLastSeen> s_pedestrianLastSeen;

PedestrianRunSeen s_pedestrianRun;
// The place where each character was first sampled; both looks measure from here how far it has
// walked.
std::map<const CharacterInterface*, Vector4> s_pedestrianFirstPlace;

float PedestrianHorizontalDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// How far across the pedestrian stands from the nearest pavement, and whether it stands on a
/// carriageway (within the road's half width of a section's centre line).
float PedestrianDistanceFromPath(const Vector4& position, bool& onCarriageway)
{
    // The two answers are separate: the distance is to the nearest point of a pavement path, the
    // carriageway test to the nearest section's centre line. With no path found the distance is
    // 1.0e9, which the callers count as off the pavement; with no section found the carriageway
    // answer is false.
    const RoadNetwork& network = RoadNetwork::Current();
    const RoadQueryResult path = network.FindNearestPedestrianPath(position);
    const RoadQueryResult section = network.FindNearestSection(position, true, true);
    onCarriageway = section.m_section != nullptr && PedestrianHorizontalDistance(section.m_point, position) <
                                                        DemoRing::kRoadHalfWidth;
    return path.m_pedestrianPath != nullptr ? PedestrianHorizontalDistance(path.m_point, position) : 1.0e9f;
}

class PedestrianWatchingCountdown final : public CountdownTimer
{
public:
    // Runs inside the game's own timer update, so the base class goes first and the timer keeps
    // working as usual.
    void Update() override
    {
        CountdownTimer::Update();
        const GameClock* const clock = GameClock::Get();
        GameWorld* const world = GameWorld::Get();
        // The cast gives null if the service is of another type. No step is then counted and
        // m_managerPresent stays false, which the test's first assertion reports.
        auto* const manager = dynamic_cast<PedestrianManagerService*>(
            GetService<PedestrianManager>(EWorldService_PedestrianManager));
        // Does nothing before play has begun, and counts a world tick once even if several updates
        // fall within it. m_lastTick starts at -1, so a first tick of 0 still counts.
        if (PlaySession() == nullptr || clock == nullptr || world == nullptr || world->GetPlayer(0) == nullptr ||
            manager == nullptr || clock->m_worldTickCount == m_lastTick)
            return;
        // Stands ahead of the counting, so m_steps stays at exactly 1800 while the game winds
        // down. Later updates may come through here again, which is why the posted flag is a
        // member.
        if (s_pedestrianRun.m_steps >= kPedestrianSettleSteps + kPedestrianAfterMoveSteps)
        {
            PostQuitOnce(m_quitPosted);
            return;
        }
        m_lastTick = clock->m_worldTickCount;
        ++s_pedestrianRun.m_steps;
        s_pedestrianRun.m_managerPresent = true;
        s_pedestrianRun.m_limit = manager->GetLimit();
        s_pedestrianRun.m_largestCount = std::max(s_pedestrianRun.m_largestCount, manager->GetCount());
        // Has to come before the two looks below: they read s_pedestrianFirstPlace with
        // operator[], which would insert a default place for a character not yet noted.
        for (uint32_t n = 0; n < manager->GetCount(); ++n)
        {
            const CharacterInterface* const character = manager->GetPedestrian(n)->GetCharacter();
            if (character != nullptr && s_pedestrianFirstPlace.count(character) == 0)
                s_pedestrianFirstPlace[character] = character->GetPositionValue();
            WatchHowItMoves(*manager->GetPedestrian(n));
        }
        // The settled look is taken before the focus moves within this same step, so it sees the
        // people still gathered round the player.
        if (s_pedestrianRun.m_steps == kPedestrianSettleSteps)
            LookAtTheSettled(*manager);
        if (s_pedestrianRun.m_steps == kPedestrianSettleSteps)
        {
            // The focus stops following the player and goes to the north side.
            if (auto* focus = GetService<StreamingFocus>(EService_StreamingFocus))
            {
                focus->Follow(nullptr);
                focus->PlaceAt(kPedestrianNorthX, kPedestrianNorthZ);
            }
        }
        if (s_pedestrianRun.m_steps == kPedestrianSettleSteps + kPedestrianAfterMoveSteps)
            LookAtTheNorth(*manager);
    }

private:
    /// Far walkers drawn in the simple pose outside the nearest group are put along their way
    /// without their own step; those drawn near step themselves.
    static void WatchHowItMoves(const Pedestrian& pedestrian)
    {
        // A null character, or one that is not a Character, gives null here and is left out.
        const auto* const character = dynamic_cast<const Character*>(pedestrian.GetCharacter());
        if (character == nullptr)
            return;
        const PedestrianLastSeen now{character->GetPositionValue(), character->GetBody().m_lastStepTime};
        const auto last = s_pedestrianLastSeen.find(character);
        // A character seen for the first time has nothing to be compared with; its sample is only
        // stored.
        if (last != s_pedestrianLastSeen.end())
        {
            // A changed last step time is the sign that the body took its own step, whatever
            // distance it covered.
            const bool stepped = now.m_stepTime != last->second.m_stepTime;
            const bool moved = PedestrianHorizontalDistance(now.m_position, last->second.m_position) > 0.001f;
            // Walkers at level 4 count when they moved without stepping, those above 4 when they
            // stepped. One at level 4 in the first group enters neither count, since the second
            // branch asks for more than 4.
            if (character->GetLevelOfDetail() == 4 && pedestrian.GetGroup() != Pedestrian::kFirstGroup)
                s_pedestrianRun.m_placedMoves += moved && !stepped ? 1u : 0u;
            else if (character->GetLevelOfDetail() > 4)
                s_pedestrianRun.m_nearSteps += stepped ? 1u : 0u;
        }
        s_pedestrianLastSeen[character] = now;
    }

    static void LookAtTheSettled(const PedestrianManagerService& manager)
    {
        s_pedestrianRun.m_countSettled = manager.GetCount();
        for (uint32_t n = 0; n < manager.GetCount(); ++n)
        {
            const CharacterInterface* const character = manager.GetPedestrian(n)->GetCharacter();
            const Vector4 position = character->GetPositionValue();
            bool carriageway = false;
            const float away = PedestrianDistanceFromPath(position, carriageway);
            // Kept only for the failure message; the verdict comes from the count of those more
            // than 1 m away.
            s_pedestrianRun.m_largestPathDistance = std::max(s_pedestrianRun.m_largestPathDistance, away);
            s_pedestrianRun.m_offPath += away > 1.0f ? 1u : 0u;
            s_pedestrianRun.m_onCarriageway += carriageway ? 1u : 0u;
            // Measures the straight line from the first place, not the path walked: someone who
            // went 5 m out and 4 m back is 1 m away and does not count.
            s_pedestrianRun.m_walked += PedestrianHorizontalDistance(position, s_pedestrianFirstPlace[character]) > 2.0f ? 1u : 0u;
        }
    }

    static void LookAtTheNorth(const PedestrianManagerService& manager)
    {
        bool cameraBased = false;
        // The outer edge of the spawn ring, measured from the new focus. The cameraBased answer is
        // required by the call but not used.
        const float reach = manager.SpawnRadius(cameraBased) + PedestrianManagerService::kRingWidth;
        const Vector4 north{kPedestrianNorthX, 0.0f, kPedestrianNorthZ, 1.0f};
        for (uint32_t n = 0; n < manager.GetCount(); ++n)
        {
            const CharacterInterface* const character = manager.GetPedestrian(n)->GetCharacter();
            const Vector4 position = character->GetPositionValue();
            // Being left behind is judged by distance alone. Such a person is skipped for the
            // other two counts, which describe only the people round the north side.
            if (PedestrianHorizontalDistance(position, north) > reach)
            {
                ++s_pedestrianRun.m_leftBehind;
                continue;
            }
            bool carriageway = false;
            // The distance call is made first and fills in carriageway, so reading it on the right
            // of the || is well ordered. Someone both too far away and on the carriageway counts
            // once.
            s_pedestrianRun.m_northOffPath += PedestrianDistanceFromPath(position, carriageway) > 1.0f || carriageway ? 1u : 0u;
            s_pedestrianRun.m_walkingNorth += PedestrianHorizontalDistance(position, s_pedestrianFirstPlace[character]) > 1.0f ? 1u : 0u;
        }
    }

    int32_t m_lastTick = -1;
    bool m_quitPosted = false;
};
} // namespace

TEST(PedestrianRun, PeopleWalkThePavementsRoundThePlayerAndGoWhenTheFocusMovesOn)
{
    s_pedestrianRun = PedestrianRunSeen{};
    s_pedestrianFirstPlace.clear();
    LevelData::Get().Reset();
    // Named objects, so that they last until the test ends and cover the whole run; an unnamed
    // temporary would be gone after its own statement.
    const FixedPedestrianSeed people(7200u);
    const LowRateDrawing lowRate;
    // The lambda captures nothing and the game makes the timer itself, so the results come back
    // through the file-level records.
    RunGameOverDemoTree(FrameClockedParts(kPedestrianRunSecondsPerFrame), "2000", [] {
        RegisterService(&CreateOnHeap<PedestrianWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    s_pedestrianFirstPlace.clear();

    ASSERT_TRUE(s_pedestrianRun.m_managerPresent) << "the game's service 39 is the pedestrian manager";
    // An exact match proves that both looks were taken; otherwise the zero counts below could pass
    // without anyone having been measured.
    ASSERT_EQ(s_pedestrianRun.m_steps, kPedestrianSettleSteps + kPedestrianAfterMoveSteps);
    EXPECT_GE(s_pedestrianRun.m_countSettled, 8u) << "people round the player after 1200 steps";
    EXPECT_EQ(s_pedestrianRun.m_offPath, 0u) << "each within 1 m of a pavement; the farthest " << s_pedestrianRun.m_largestPathDistance;
    EXPECT_EQ(s_pedestrianRun.m_onCarriageway, 0u) << "none on the carriageway";
    // Whole-number division: with 9 people settled, 4 walkers are enough.
    EXPECT_GE(s_pedestrianRun.m_walked, s_pedestrianRun.m_countSettled / 2) << "they walk along their pavements";
    EXPECT_LE(s_pedestrianRun.m_largestCount, s_pedestrianRun.m_limit) << "never more than the limit";
    EXPECT_EQ(s_pedestrianRun.m_leftBehind, 0u) << "those left behind by the focus have gone";
    EXPECT_GT(s_pedestrianRun.m_walkingNorth, 0u) << "others walk the north side's pavements";
    EXPECT_EQ(s_pedestrianRun.m_northOffPath, 0u);
    EXPECT_GT(s_pedestrianRun.m_placedMoves, 0u) << "far walkers in the simple pose are put along without a step";
    EXPECT_GT(s_pedestrianRun.m_nearSteps, 0u) << "walkers drawn near take their own steps";
}
