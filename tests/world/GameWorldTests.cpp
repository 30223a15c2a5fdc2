// The game world's own rules: the fast-forward's end, the player and the police, the step phase,
// the population channels and the weighted model lists of ambient traffic.
#include "tests/support/characters/IdleCharacter.h"
#include "tests/world/WorldFrameFixture.h"
#include "world/frame/GameWorldFrame.h"
#include "world/MissionCharacterCapsules.h"
#include "world/StreamingFocus.h"
#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"

#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

/// The log entries that start with `prefix`.
Log Only(const std::string& prefix)
{
    Log kept;
    // A reverse search from position 0 can match only at the start of the entry, which makes it a
    // prefix test. The entries keep their logged order.
    for (const std::string& entry : WorldLog())
        if (entry.rfind(prefix, 0) == 0)
            kept.push_back(entry);
    return kept;
}

class FakeCharacter : public IdleCharacter
{
public:
    void SetHealth(float health) override { m_health = health; }
    bool IsDead() const override { return m_dead; }
    bool IsUncontrolled() const override { return m_ride; }
    // Starts at a value the player never hands out, so 1.5 proves that SetHealth was called.
    float m_health = -1.0f;
    bool m_dead = false;
    bool m_ride = false;
};

// The character is borrowed, not owned, and may be null; a test that sets one keeps it alive until
// the player is cleared.
class FakePlayer : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override
    {
        // Noted before the answer, so a test can tell that the world asked even when there is no
        // character to return.
        m_asked = true;
        return m_character;
    }
    float GetStartingHealth() const override { return 1.5f; }
    void GetPosition(Vector4& out) const override { out = Vector4{1.0f, 2.0f, 3.0f, 1.0f}; }
    CharacterInterface* m_character = nullptr;
    bool m_asked = false;
};

/// A game world started over least services, with a few recording ones.
class GameWorldTest : public WorldFrameFixture
{
protected:
    // The police recorder and the effect manager are in place before the world starts. The log is
    // cleared last, so the tests see only what their own steps cause.
    GameWorldTest()
    {
        RegisterRecording<RecordingPolice, PoliceResponse, 44>();
        ServiceTable[EService_CameraEffectManager] = &m_effects;
        m_world.Start();
        WorldLog().clear();
    }
    ~GameWorldTest() override
    {
        // The session ends while the effect manager is still in the table; the entry is cleared
        // afterwards, before m_effects itself is destroyed.
        m_world.EndSession();
        ServiceTable[EService_CameraEffectManager] = nullptr;
    }

    GameWorldFrame m_world;
    /// The fades the world started, as "fade <duration> <remaining>".
    std::vector<std::string> Fades() const
    {
        std::vector<std::string> fades;
        for (uint32_t i = 0; i < m_effects.GetActiveCount(); ++i)
        {
            // Active effects of other types fail the cast and are skipped. The numbers are printed
            // with six decimals, which hides float rounding in the compared text.
            if (const auto* fade = dynamic_cast<const ScreenFade*>(m_effects.GetActiveEffect(i)))
                fades.push_back("fade " + std::to_string(fade->GetDuration()) + " " +
                                std::to_string(fade->GetRemaining()));
        }
        return fades;
    }

    CameraEffectManager m_effects;
};
} // namespace

TEST_F(GameWorldTest, TheFirstStepAfterStartSeesStepPhaseOneAndThePhaseWrapsAfterThree)
{
    EXPECT_EQ(m_world.GetStepPhase(), 1u);
    std::vector<uint32_t> phases;
    // The phase is read after each step: from 1 it goes 2, 3, 0, 1, a cycle of four values.
    for (int step = 0; step < 4; ++step)
    {
        m_world.Update();
        phases.push_back(m_world.GetStepPhase());
    }
    EXPECT_EQ(phases, (std::vector<uint32_t>{2, 3, 0, 1}));
}

TEST_F(GameWorldTest, TheFadeAndNormalSpeedComeOnTheFirstStepAfterTheWaitEnds)
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    // Both flags are needed for this state: a fast-forward is running and a wait holds it. Two
    // steps then show that nothing ends while the wait lasts.
    flags.m_waitInProgress = true;
    flags.m_fastForward = true;
    m_world.Update();
    m_world.Update();
    EXPECT_EQ(GameSpeed::Get().GetTimeScale(), GameSpeed::kFastForward) << "the wait still runs";
    EXPECT_TRUE(Fades().empty()) << "no fade while the wait runs";

    flags.m_waitInProgress = false;
    m_world.Update();
    // Black and fully covering at first: it clears on the manager's own real-time tick.
    EXPECT_EQ(Fades(), (std::vector<std::string>{"fade 0.700000 1.000000"}));
    EXPECT_EQ(GameSpeed::Get().GetTimeScale(), GameSpeed::kNormal);
    EXPECT_FALSE(flags.m_fastForward);

    // The fast-forward flag was cleared by the step before, so this step must not start a second
    // fade.
    m_world.Update();
    EXPECT_EQ(Fades().size(), 1u) << "one fade only";
    // One tick of the manager takes 1/84 off the remaining 1.0, which prints as 0.988095. The
    // extra world step above took nothing off, so the fade does not advance with the world's
    // steps.
    m_effects.Fire();
    EXPECT_EQ(Fades(), (std::vector<std::string>{"fade 0.700000 0.988095"})) << "a real-time fade: 1 - 1/84";
}

TEST_F(GameWorldTest, SixtyFourMissionCharactersFillTheCapsulesWhichEmptyAtTheNextStep)
{
    MissionCharacterCapsules& capsules = MissionCharacterCapsules::Get();
    // The capsules are reached through a shared instance, so whatever was added earlier must go
    // before counting to the capacity.
    capsules.Clear();
    for (int32_t i = 0; i < MissionCharacterCapsules::kCapacity; ++i)
        EXPECT_TRUE(capsules.Add(Vector4{float(i), 0.0f, 0.0f, 1.0f}));
    // A full list refuses the new entry and keeps the old ones: index 63 still has x = 63 below,
    // not 99.
    EXPECT_FALSE(capsules.Add(Vector4{99.0f, 0.0f, 0.0f, 1.0f})) << "the 65th";
    ASSERT_EQ(capsules.GetCount(), 64);
    EXPECT_FLOAT_EQ(capsules.GetCapsules()[63].m_base.x, 63.0f);
    EXPECT_FLOAT_EQ(capsules.GetCapsules()[0].m_height, 1.8f);
    EXPECT_FLOAT_EQ(capsules.GetCapsules()[0].m_radius, 0.35f);
    m_world.Update();
    EXPECT_EQ(capsules.GetCount(), 0);
}

TEST_F(GameWorldTest, ThePoliceAreToldOnceWhileTheCharacterStaysDead)
{
    FakeCharacter character;
    FakePlayer player;
    player.m_character = &character;
    // The first step after this hands the player's starting health of 1.5 to the character and
    // settles the pending flag.
    m_world.SetPlayer(&player);
    m_world.Update();
    EXPECT_EQ(character.m_health, 1.5f) << "the first step gives the starting health";
    EXPECT_FALSE(m_world.IsStartHealthPending());

    character.m_dead = true;
    // The character stays dead for all five steps, yet one entry is expected: the police hear of
    // the change, not of every step.
    for (int step = 0; step < 5; ++step)
        m_world.Update();
    EXPECT_EQ(Only("PoliceResponse::On"), (Log{"PoliceResponse::OnPlayerDead"}));
    // The player and the character are locals that die before the fixture's destructor ends the
    // session, so the world must let go of them here.
    m_world.ClearPlayer();
}

TEST_F(GameWorldTest, ACharacterOutOfPlayInAVehicleTellsThePoliceItIsOutOfPlay)
{
    FakeCharacter character;
    character.m_ride = true;
    FakePlayer player;
    player.m_character = &character;
    m_world.SetPlayer(&player);
    m_world.Update();
    // The second step repeats the same state and must not add another entry.
    m_world.Update();
    EXPECT_EQ(Only("PoliceResponse::On"), (Log{"PoliceResponse::OnPlayerOutOfPlay"}));
    m_world.ClearPlayer();
}

TEST_F(GameWorldTest, APlayerWithoutACharacterIsNeverAskedWhetherItIsDead)
{
    // Its character stays null, so the world has nobody to give health to or to ask about death,
    // and the starting health has to wait.
    FakePlayer player;
    m_world.SetPlayer(&player);
    m_world.Update();
    EXPECT_TRUE(player.m_asked);
    EXPECT_TRUE(Only("PoliceResponse::On").empty());
    EXPECT_TRUE(m_world.IsStartHealthPending()) << "kept until a character comes";
    m_world.ClearPlayer();
}

TEST_F(GameWorldTest, WithoutAPlayerThePositionIsNotWritten)
{
    // The nines show whether the call wrote anything: without a player it returns false and leaves
    // them, with one z becomes 3.
    Vector4 position{9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(m_world.GetPlayerPosition(position));
    EXPECT_EQ(position.x, 9.0f);
    EXPECT_EQ(m_world.GetPlayerCharacter(), nullptr);
    FakePlayer player;
    m_world.SetPlayer(&player);
    EXPECT_TRUE(m_world.GetPlayerPosition(position));
    EXPECT_EQ(position.z, 3.0f);
    m_world.ClearPlayer();
}

TEST_F(GameWorldTest, TheStreamingFocusLetsGoOfAPlayerThatGoesAwayBetweenTwoSteps)
{
    StreamingFocus focus;
    ServiceTable[EService_StreamingFocus] = &focus;
    // Held on the heap so that the player can be freed in the middle of the test, while the world
    // and the focus live on.
    auto player = std::make_unique<FakePlayer>();
    m_world.SetPlayer(player.get());
    m_world.Update();
    EXPECT_EQ(focus.GetFollowed(), player.get());

    // The player goes the way a human player's end goes: cleared from the world, then freed.
    m_world.ClearPlayer();
    player.reset();
    // The player's memory is gone by now, so this step must leave the focus following nobody
    // instead of the old address.
    m_world.Update();
    EXPECT_EQ(focus.GetFollowed(), nullptr);
    // The focus is a local and is destroyed before the fixture ends the session, so its table
    // entry must be emptied first.
    ServiceTable[EService_StreamingFocus] = nullptr;
}

TEST_F(GameWorldTest, TheAreaRadiiAre200And210)
{
    float radii[2] = {};
    m_world.GetAreaRadii(radii);
    EXPECT_EQ(radii[0], 200.0f);
    EXPECT_EQ(radii[1], 210.0f);
}

struct ChannelCase
{
    const char* m_name;
    int32_t m_channel;
    float m_density;
    float m_multiplier;
    Log m_expected;   ///< what the traffic population or the pedestrians hear after both are set
};

// Uses a plain GameWorld that is never started; the two recording services are all that its tests
// add to the base fixture.
class PopulationChannelTest : public WorldFrameFixture, public testing::WithParamInterface<ChannelCase>
{
};

TEST_P(PopulationChannelTest, TheEffectiveValueIsAppliedToItsService)
{
    const ChannelCase& c = GetParam();
    RegisterRecording<RecordingTraffic, TrafficPopulationService, 42>();
    RegisterRecording<RecordingPedestrians, PedestrianManager, 39>();
    StoreCreatedService(EWorldService_TrafficPopulation);
    StoreCreatedService(EWorldService_PedestrianManager);
    GameWorld world;
    world.SetPopulationDensity(c.m_channel, c.m_density);
    // Setting the density may already have reached the service, so the log is emptied and only the
    // effect of the multiplier is compared.
    WorldLog().clear();
    world.SetPopulationMultiplier(c.m_channel, c.m_multiplier);
    EXPECT_EQ(WorldLog(), c.m_expected);
    // The valid channels are 0 to 2. Any other reads back as 0, and the three real densities must
    // still hold their initial 1.0, which would reveal a write outside its own entry.
    if (c.m_channel < 0 || c.m_channel > 2)
    {
        EXPECT_EQ(world.GetPopulationDensity(c.m_channel), 0.0f) << "nothing stored";
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(world.GetPopulationDensity(channel), 1.0f) << "no neighbour overwritten";
    }
    DestroyService<TrafficPopulationService>(EWorldService_TrafficPopulation);
    DestroyService<PedestrianManager>(EWorldService_PedestrianManager);
}

// The effective value is density times multiplier. For the traffic channels 0 and 1 the interval
// is 2 seconds divided by it: 1 * 1 gives 2.0 and 2 * 2 gives 0.5, set before the channel is
// switched on. A product of 0 only switches the channel off, with no interval. Channel 2 passes
// the product on as it is: 0.5 * 0.5 = 0.25.
INSTANTIATE_TEST_SUITE_P(
    Channels, PopulationChannelTest,
    testing::Values(ChannelCase{"TrafficZeroSwitchesOff", 0, 0.0f, 1.0f, {"channel 0 off"}},
                    ChannelCase{"TrafficOneSpawnsEveryTwoSeconds", 1, 1.0f, 1.0f, {"interval 1 2.000000", "channel 1 on"}},
                    ChannelCase{"TrafficDensityTimesMultiplier", 0, 2.0f, 2.0f, {"interval 0 0.500000", "channel 0 on"}},
                    ChannelCase{"PedestriansTakeTheProduct", 2, 0.5f, 0.5f, {"PedestrianManager::SetDensity 0.250000"}},
                    ChannelCase{"ChannelThreeDoesNothing", 3, 0.5f, 0.5f, {}},
                    ChannelCase{"NegativeChannelDoesNothing", -1, 0.5f, 0.5f, {}}),
    [](const testing::TestParamInfo<ChannelCase>& entry) { return std::string(entry.param.m_name); });

TEST(GameWorldWithheld, TheListKeepsTwentyDistinctModelsAndReleasesByValue)
{
    GameWorld world;
    // Ids 1 to 20 fill the list and 21 to 25 are turned away, so the last entry, at index 19, is
    // 20.
    for (uint32_t id = 1; id <= 25; ++id)
        world.WithholdTrafficModel(id);
    world.WithholdTrafficModel(3);
    ASSERT_EQ(world.GetWithheldModelCount(), 20);
    EXPECT_EQ(world.GetWithheldModels()[19], 20u);
    // Model 3 sits at index 2, and its removal moves 4 into that place. Releasing 99, which is not
    // in the list, changes nothing, so 20 - 1 = 19 remain.
    world.ReleaseTrafficModel(3);
    world.ReleaseTrafficModel(99);
    EXPECT_EQ(world.GetWithheldModelCount(), 19);
    EXPECT_EQ(world.GetWithheldModels()[2], 4u) << "the later models move down";
}
