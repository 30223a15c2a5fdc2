// Golden runs of the characters' movement and settles: the player and six people on flat ground,
// pushed by extra velocities into each other and into a wall box, 150 character steps (600 world
// steps); then the same on the demo city's ground at the start of the ring road. The hash of every
// position each step must stay as stored, in every build.
#include "physics/collision/BroadphaseWorldApi.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/support/world/DemoLayoutImage.h"
#include "tools/content/DemoRing.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/GroundDataChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kGoldenSteps = 150;
constexpr uint64_t kGoldenHash = 0xfa8013b92935d8dcull;
constexpr uint64_t kDemoGroundGoldenHash = 0x0a050ab965485271ull;

uint64_t HashFloats(uint64_t hash, const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        for (int32_t b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}
} // namespace

namespace
{
/// Seven characters, the player first, on foot round a point with extra velocities that push them
/// into each other and towards +x, run for the golden number of steps.
class PushedGoldenTest : public CharacterWorldTest
{
protected:
    /// Answers the hash of every position each step; the ground height comes from `groundAt`.
    template <typename GroundAt>
    uint64_t RunSeven(float x0, float z0, GroundAt&& groundAt, std::vector<Character*>& characters)
    {
        struct Start
        {
            int32_t m_list;
            float m_x;
            float m_z;
            Vector4 m_velocity;
        };
        const Start starts[] = {{0, 0.0f, 0.0f, {2.0f, 0.0f, 0.3f, 0.0f}},   {5, 1.0f, 0.2f, {1.5f, 0.0f, 0.0f, 0.0f}},
                                {5, -1.0f, 1.0f, {1.0f, 0.0f, -1.0f, 0.0f}}, {5, 0.5f, -1.5f, {2.5f, 0.0f, 1.0f, 0.0f}},
                                {5, 2.0f, 2.0f, {1.2f, 0.0f, -2.0f, 0.0f}},  {5, -2.0f, -2.0f, {3.0f, 0.0f, 2.0f, 0.0f}},
                                {5, 1.5f, -0.8f, {0.8f, 0.0f, 0.5f, 0.0f}}};
        for (const Start& start : starts)
        {
            const float x = x0 + start.m_x;
            const float z = z0 + start.m_z;
            Character* const character = OnFoot(start.m_list, Vector4{x, groundAt(x, z), z, 1.0f}, 1.0f,
                                                start.m_list == 0 ? kPlayerType : kPersonType);
            if (character == nullptr)
                return 0;
            character->GetBody().m_extraVelocity = start.m_velocity;
            characters.push_back(character);
        }
        uint64_t hash = 1469598103934665603ull;
        for (int32_t step = 0; step < kGoldenSteps; ++step)
        {
            Tick(4);
            m_manager->Update();
            for (const Character* character : characters)
                hash = HashFloats(hash, &character->GetBody().m_worldMatrix.m_rows[3].x, 3);
        }
        return hash;
    }
};
} // namespace

TEST_F(PushedGoldenTest, SevenCharactersPushedIntoEachOtherAndAWallStayOnTheirGoldenPaths)
{
    RayTestGround::Install(*m_physics.Get(), 0.0f);
    RayTestShapes wall;
    wall.MakeBox({1.0f, 2.0f, 6.0f, 0.0f}, 3);
    ASSERT_NE(AddRayTestBody(*m_physics.Get(), wall.m_set, {4.0f, 1.5f, 0.0f, 0.0f}), nullptr);
    RefreshBroadphaseEndpoints(*m_physics.Get());
    std::vector<Character*> characters;
    const uint64_t hash = RunSeven(0.0f, 0.0f, [](float, float) { return 0.0f; }, characters);
    ASSERT_EQ(characters.size(), 7u);
    // The player settles against the wall, whose face is at x = 3; the people settle only when
    // something knocks them about, so they go where their velocities take them.
    EXPECT_LT(characters[0]->GetBody().m_worldMatrix.m_rows[3].x + 0.39f, 3.0f);
    EXPECT_EQ(hash, kGoldenHash) << std::hex << "0x" << hash;
}

namespace
{
/// The demo city's ground as the builder writes it, read by the ground service from the ground
/// data manager's handlers, and the physics world's ground taken from it.
class DemoGroundCharacterTest : public PushedGoldenTest
{
protected:
    void SetUp() override
    {
        PushedGoldenTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_layout.Build(TAMSOL_DATA_SRC_DIR, error)) << error;
        for (const DemoLayoutImage::Block& block : m_layout.Blocks())
            for (uint32_t j = 0; j < block.m_archive->EntryCount(); ++j)
                if (block.m_archive->EntryTag(j) == LevelChunkKinds::kGrtd)
                {
                    ChunkInterface* const handler = m_groundData.GetChunkInterface();
                    ASSERT_NE(handler, nullptr);
                    handler->AttachChunk(*block.m_archive, j);
                }
        m_demoGround.SetChunkSource(&m_groundData);
        ServiceTable[EWorldService_GroundBsp] = &m_demoGround;
        m_physics.Get()->SetGroundCallback(&GroundBsp::PhysicsGround);
    }
    void TearDown() override
    {
        m_manager.reset();
        ServiceTable[EWorldService_CharacterManager] = nullptr;
        ServiceTable[EWorldService_GroundBsp] = nullptr;
        PushedGoldenTest::TearDown();
    }
    float GroundAt(float x, float z) { return m_demoGround.QueryGround(Vector4{x, 0.0f, z, 1.0f}).m_groundHeight; }

    DemoLayoutImage m_layout;
    GroundDataManager m_groundData;
    GroundBsp m_demoGround;
};
} // namespace

TEST_F(DemoGroundCharacterTest, SevenCharactersPushedIntoEachOtherAndAWallOnTheDemoGroundStayOnTheirGoldenPaths)
{
    const float x0 = DemoRing::kStartPosition[0];
    const float z0 = DemoRing::kStartPosition[2];
    ASSERT_GT(GroundAt(x0, z0), GroundBsp::kNoGround) << "the ring road at the start has ground";
    RayTestShapes wall;
    wall.MakeBox({1.0f, 2.0f, 6.0f, 0.0f}, 3);
    ASSERT_NE(AddRayTestBody(*m_physics.Get(), wall.m_set, {x0 + 4.0f, GroundAt(x0 + 4.0f, z0) + 1.5f, z0, 0.0f}),
              nullptr);
    RefreshBroadphaseEndpoints(*m_physics.Get());

    std::vector<Character*> characters;
    const uint64_t hash = RunSeven(x0, z0, [this](float x, float z) { return GroundAt(x, z); }, characters);
    ASSERT_EQ(characters.size(), 7u);
    // The player stops at the wall's face, on the ground there.
    const Vector4& player = characters[0]->GetBody().m_worldMatrix.m_rows[3];
    EXPECT_LT(player.x + 0.39f, x0 + 3.0f);
    EXPECT_NEAR(player.y, GroundAt(player.x, player.z), 0.01f);
    EXPECT_EQ(hash, kDemoGroundGoldenHash) << std::hex << "0x" << hash;
}
