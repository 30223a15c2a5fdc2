// A golden run of the characters' movement and settles: the player and six people on flat ground,
// pushed by extra velocities into each other and into a wall box, 150 character steps (600 world
// steps); the hash of every position each step must stay as stored.
#include "physics/collision/BroadphaseWorldApi.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/physics/queries/RayQueryTestScene.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr int32_t kGoldenSteps = 150;
constexpr uint64_t kGoldenHash = 0xfa8013b92935d8dcull;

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

TEST_F(CharacterWorldTest, SevenCharactersPushedIntoEachOtherAndAWallStayOnTheirGoldenPaths)
{
    RayTestGround::Install(*m_physics.Get(), 0.0f);
    RayTestShapes wall;
    wall.MakeBox({1.0f, 2.0f, 6.0f, 0.0f}, 3);
    ASSERT_NE(AddRayTestBody(*m_physics.Get(), wall.m_set, {4.0f, 1.5f, 0.0f, 0.0f}), nullptr);
    RefreshBroadphaseEndpoints(*m_physics.Get());

    struct Start
    {
        int32_t m_list;
        Vector4 m_at;
        Vector4 m_velocity;
    };
    const Start starts[] = {{0, {0.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.3f, 0.0f}},
                            {5, {1.0f, 0.0f, 0.2f, 1.0f}, {1.5f, 0.0f, 0.0f, 0.0f}},
                            {5, {-1.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, -1.0f, 0.0f}},
                            {5, {0.5f, 0.0f, -1.5f, 1.0f}, {2.5f, 0.0f, 1.0f, 0.0f}},
                            {5, {2.0f, 0.0f, 2.0f, 1.0f}, {1.2f, 0.0f, -2.0f, 0.0f}},
                            {5, {-2.0f, 0.0f, -2.0f, 1.0f}, {3.0f, 0.0f, 2.0f, 0.0f}},
                            {5, {1.5f, 0.0f, -0.8f, 1.0f}, {0.8f, 0.0f, 0.5f, 0.0f}}};
    std::vector<Character*> characters;
    for (const Start& start : starts)
    {
        Character* const character =
            OnFoot(start.m_list, start.m_at, 1.0f, start.m_list == 0 ? kPlayerType : kPersonType);
        ASSERT_NE(character, nullptr);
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
    // The player settles against the wall, whose face is at x = 3; the people settle only when
    // something knocks them about, so they go where their velocities take them.
    EXPECT_LT(characters[0]->GetBody().m_worldMatrix.m_rows[3].x + 0.39f, 3.0f);
    EXPECT_EQ(hash, kGoldenHash) << std::hex << "0x" << hash;
}
