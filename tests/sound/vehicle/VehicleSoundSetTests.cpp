// The vehicle sound sets on the recording audio device: the engine layers crossfaded by load, the
// tyre skid, the lift-off cue's rest, and which vehicles get a set.
#include "core/registry/ServiceTable.h"
#include "sound/SoundVoice.h"
#include "sound/vehicle/SurfaceSoundTables.h"
#include "sound/vehicle/VehicleSoundNeighbours.h"
#include "sound/vehicle/VehicleSoundSets.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/sound/vehicle/VehicleSoundTestBlocks.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/vehicles/LeastVehicleBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kSkidSound = 5;

class VehicleSoundSetTest : public ::testing::Test
{
protected:
    VehicleSoundSetTest()
    {
        SetService<SoundSystem>(EService_SoundSystem, m_sound.m_system.get());
        std::vector<TestSound> loops(8);
        for (TestSound& loop : loops)
            loop.m_loop = 0;
        loops[4].m_loop = -1;   // the lift-off cue plays once
        EXPECT_TRUE(m_sound.Register(kTestVehicleBank, loops));
        m_tables.Attach(GameSoundData(m_data.data(), uint32_t(m_data.size())));
    }
    ~VehicleSoundSetTest() override
    {
        m_set.Release();
        SetService<SoundSystem>(EService_SoundSystem, nullptr);
    }

    /// A running engine at the speed and load on surface 1 under every wheel.
    static VehicleSoundState Running(float speed, float load)
    {
        VehicleSoundState state;
        state.m_engineRunning = 1;
        state.m_engineSpeed = speed;
        state.m_load = load;
        state.m_liftOff = load;
        for (int32_t& surface : state.m_surfaces)
            surface = 1;
        return state;
    }
    void Compute(const VehicleSoundState& state) { m_set.ComputeState(state, m_block, m_tables); }

    ServiceRegistryScope m_registry;
    SoundSystemFixture m_sound;
    std::vector<uint8_t> m_blockBytes = MakeTestParamBlock(0);
    VehicleSoundParamBlock m_block{m_blockBytes.data()};
    std::vector<uint8_t> m_data =
        MakeTyreTableData({{uint64_t(1) << 1, kSkidSound, 100, kSkidSound, 100, 1, ~0u, 1.25f, 1.0f}},
                          {{uint64_t(1) << 1, 6, 100, 6, 100, 1, 0u, 1.0f, 1.0f}});
    SurfaceSoundTables m_tables;
    VehicleSoundSet m_set;
};
} // namespace

TEST_F(VehicleSoundSetTest, LoadCrossfadesSetsAAndBAndALayerNotCoveringTheEngineSpeedIsSilent)
{
    // At 1000 only layer 0 covers the speed (its plateau 500-1500); its pitch is 1000 / 1000.
    const struct
    {
        float m_load;
        float m_a;
        float m_b;
    } cases[] = {{1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.5f, std::sqrt(0.5f), std::sqrt(0.5f)}};
    for (const auto& c : cases)
    {
        Compute(Running(1000.0f, c.m_load));
        ASSERT_EQ(m_set.GetLayerCountA(), 4);
        ASSERT_EQ(m_set.GetLayerCountB(), 4);
        EXPECT_FLOAT_EQ(m_set.GetLayerA(0).GetVolume(), c.m_a) << c.m_load;
        EXPECT_FLOAT_EQ(m_set.GetLayerB(0).GetVolume(), c.m_b) << c.m_load;
        EXPECT_FLOAT_EQ(m_set.GetLayerA(0).GetPitch(), 1.0f);
        for (int layer = 1; layer < 4; ++layer)
        {
            EXPECT_EQ(m_set.GetLayerA(layer).GetVolume(), 0.0f) << layer;
            EXPECT_EQ(m_set.GetLayerB(layer).GetVolume(), 0.0f) << layer;
        }
    }
    // Applied, the voices carry the values and the car's place.
    VehicleSoundState moved = Running(3200.0f, 1.0f);
    moved.m_position = Vector4{10.0f, 1.0f, -4.0f, 1.0f};
    Compute(moved);
    m_set.Apply();
    const Voice* const layer3 = m_set.GetLayerA(3).GetVoice();
    ASSERT_NE(layer3, nullptr);
    EXPECT_FLOAT_EQ(layer3->GetPitch(), 0.8f);
    EXPECT_FLOAT_EQ(layer3->GetVolume(), 0.4f) << "rising from 3000 to 3500";
    EXPECT_EQ(m_set.GetLayerA(3).GetPosition().x, 10.0f);
    EXPECT_EQ(m_set.GetLayerA(3).GetPosition().z, -4.0f);
    // A stopped engine leaves set B at speed 0, where layer 0's curve starts at 0.
    VehicleSoundState stopped = Running(3200.0f, 1.0f);
    stopped.m_engineRunning = 0;
    Compute(stopped);
    EXPECT_EQ(m_set.GetLayerA(0).GetVolume(), 0.0f);
    EXPECT_EQ(m_set.GetLayerB(0).GetPitch(), 0.0f);
}

TEST_F(VehicleSoundSetTest, SkidStartsAboveAFifthAndIsFullAtOne)
{
    const struct
    {
        float m_skid;
        float m_volume;
    } cases[] = {{0.0f, 0.0f}, {0.2f, 0.0f}, {0.3f, 0.125f}, {0.6f, 0.5f}, {1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        VehicleSoundState state = Running(1000.0f, 1.0f);
        state.m_skid = c.m_skid;
        Compute(state);
        EXPECT_NEAR(m_set.GetSkid().GetVolume(), c.m_volume, 1e-6f) << c.m_skid;
        EXPECT_FLOAT_EQ(m_set.GetSkid().GetPitch(), c.m_volume > 0.0f ? 1.25f : 0.0f) << c.m_skid;
    }
    // Both rear-right and front-right wheels off the ground: no skid sound at all.
    VehicleSoundState airborne = Running(1000.0f, 1.0f);
    airborne.m_skid = 1.0f;
    airborne.m_offGround[1] = airborne.m_offGround[3] = 1;
    Compute(airborne);
    EXPECT_EQ(m_set.GetSkid().GetVolume(), 0.0f);
    m_set.Apply();
    EXPECT_EQ(m_set.GetSkid().GetCurrentSound(), kSkidSound);
}

TEST_F(VehicleSoundSetTest, TheLiftOffCueCannotRepeatWithinFiftyPasses)
{
    // The throttle lifted on every second pass: the cue plays on the first lift and then only once
    // fifty passes have gone by.
    std::vector<int> played;
    for (int pass = 0; pass < 130; ++pass)
    {
        Compute(Running(1000.0f, pass % 2 == 0 ? 0.5f : 0.05f));
        if (m_set.GetLiftOffCooldown() == VehicleSoundSet::kLiftOffCooldown)
            played.push_back(pass);
        if (pass == 1)
        {
            EXPECT_TRUE(m_set.GetLiftOffHandle().IsPlaying());
        }
    }
    EXPECT_EQ(played, (std::vector<int>{1, 53, 105}));
}

namespace
{
/// Nearby vehicles as a list the test writes, nearest first.
class ListedNeighbours final : public VehicleSoundNeighbours
{
public:
    int32_t FindVehiclesNear(const Vector4&, VehicleBody** out, int32_t max, float) const override
    {
        int32_t count = 0;
        for (; count < max && count < int32_t(m_list.size()); ++count)
            out[count] = m_list[size_t(count)];
        return count;
    }
    VehicleBody* GetPlayerVehicle() const override { return m_player; }

    std::vector<VehicleBody*> m_list;
    VehicleBody* m_player = nullptr;
};

class VehicleSoundMatchTest : public ::testing::Test
{
protected:
    VehicleSoundMatchTest() { VehicleSoundNeighbours::Install(&m_neighbours); }
    ~VehicleSoundMatchTest() override
    {
        m_sets.ReleaseAll();
        VehicleSoundNeighbours::Install(nullptr);
    }
    /// Steps that only send the voices, so matching alone decides.
    void Steps(int count)
    {
        for (int n = 0; n < count; ++n)
            m_sets.Update(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 0);
    }
    std::vector<VehicleBody*> Listed(int first, int count)
    {
        std::vector<VehicleBody*> list;
        for (int n = first; n < first + count; ++n)
            list.push_back(&m_bodies[n]);
        return list;
    }

    LeastVehicleBody m_bodies[10];
    ListedNeighbours m_neighbours;
    VehicleSoundSets m_sets;
};
} // namespace

TEST_F(VehicleSoundMatchTest, ANinthVehicleWaitsForAFreedSetUnlessItIsThePlayers)
{
    m_neighbours.m_list = Listed(0, 8);
    Steps(2);
    for (int n = 0; n < 8; ++n)
        EXPECT_NE(m_sets.FindSet(&m_bodies[n]), nullptr) << n;

    // Vehicle 8 comes nearer than vehicle 7: every set is still kept alive, so it waits.
    m_neighbours.m_list = Listed(0, 7);
    m_neighbours.m_list.insert(m_neighbours.m_list.begin(), &m_bodies[8]);
    Steps(VehicleSoundSets::kMatchSteps);
    EXPECT_EQ(m_sets.FindSet(&m_bodies[8]), nullptr);
    ASSERT_NE(m_sets.FindSet(&m_bodies[7]), nullptr);
    EXPECT_EQ(m_sets.FindSet(&m_bodies[7])->GetKeepAlive(), VehicleSoundSet::kKeepAlive - 1);

    // The player's vehicle takes the set kept alive the least at the next match.
    m_neighbours.m_list[0] = &m_bodies[9];
    m_neighbours.m_player = &m_bodies[9];
    Steps(VehicleSoundSets::kMatchSteps);
    ASSERT_NE(m_sets.FindSet(&m_bodies[9]), nullptr);
    EXPECT_EQ(m_sets.FindSet(&m_bodies[9])->GetKeepAlive(), VehicleSoundSet::kKeepAlive);
    EXPECT_EQ(m_sets.FindSet(&m_bodies[7]), nullptr) << "vehicle 7's set went to the player";
    EXPECT_EQ(m_sets.FindSet(&m_bodies[8]), nullptr);

    // A released vehicle frees its set at once.
    m_sets.ReleaseVehicle(&m_bodies[9]);
    EXPECT_EQ(m_sets.FindSet(&m_bodies[9]), nullptr);
}
