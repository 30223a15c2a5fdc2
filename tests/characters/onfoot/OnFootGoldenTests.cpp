// A golden run of the on-foot controller: eight characters on a ground with a 3 m step, walking and
// running, stumbling, two knocked over by a 1,500 kg box and two going off the step (the player
// walking, a person falling out as from a vehicle), 150
// character steps (600 world steps); the hash of every position and mode each step must stay as
// stored, in every build.
#include "tests/characters/onfoot/OnFootTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kGoldenSteps = 150;
constexpr uint64_t kGoldenHash = 0xd257da5a6b896498ull;
/// The ground is 3 m up for x below 0.
constexpr float kStepHeight = 3.0f;

void SteppedGround(const Vector4& point, GroundSample& out)
{
    out.m_height = point.x < 0.0f ? kStepHeight : 0.0f;
    out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    out.m_surface = RayTestGround::kSurface;
}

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

using OnFootGoldenTest = OnFootTest;

TEST_F(OnFootGoldenTest, EightCharactersWalkingStumblingKnockedOverAndFallingStayOnTheirGoldenPaths)
{
    m_physics.Get()->SetGroundCallback(&SteppedGround);
    RayTestShapes box;
    box.MakeBox({1.0f, 1.0f, 1.0f, 0.0f}, 3);
    PhysicsBody* const heavy = AddRayTestBody(*m_physics.Get(), box.m_set, {30.0f, 1.0f, 10.0f, 0.0f});
    ASSERT_NE(heavy, nullptr);
    heavy->SetMass(1500.0f);
    RefreshBroadphaseEndpoints(*m_physics.Get());

    struct Start
    {
        Vector4 m_at;
        Vector4 m_desired;
        bool m_stumbles;
        bool m_knocked;
    };
    const Start starts[] = {
        {{-1.0f, kStepHeight, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f, 0.0f}, false, false},   // the player, off the step
        {{-0.5f, kStepHeight + 1.0f, 4.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, false, false}, // falls out, off it
        {{5.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 0.0f}, false, false},           // walks
        {{8.0f, 0.0f, -4.0f, 1.0f}, {0.0f, 0.0f, 5.5f, 0.0f}, false, false},          // runs
        {{12.0f, 0.0f, 0.0f, 1.0f}, {2.5f, 0.0f, 0.0f, 0.0f}, true, false},           // stumbles
        {{16.0f, 0.0f, 0.0f, 1.0f}, {-1.5f, 0.0f, 2.0f, 0.0f}, true, false},          // stumbles
        {{29.0f, 0.0f, 8.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, false, true},           // knocked over
        {{31.0f, 0.0f, 8.5f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, false, true}};          // knocked over
    std::vector<Character*> characters;
    for (const Start& start : starts)
    {
        Character* const character = characters.empty() ? Player(start.m_at) : Person(start.m_at);
        ASSERT_NE(character, nullptr);
        characters.push_back(character);
    }
    // The second leaves as if falling out of a vehicle seat a metre up, at 4 m/s across the edge.
    characters[1]->GetBody().m_extraVelocity = Vector4{4.0f, 0.0f, 0.0f, 0.0f};
    Controller(characters[1]).EnterFallOut();
    uint64_t hash = 1469598103934665603ull;
    for (int32_t step = 0; step < kGoldenSteps; ++step)
    {
        for (size_t i = 0; i < characters.size(); ++i)
        {
            Character* const character = characters[i];
            Walk(character, starts[i].m_desired);
            if (starts[i].m_stumbles && step == 30)
                character->RequestSide(i % 2 == 0);
            if (starts[i].m_knocked && step == 20)
            {
                Vector4 offset = At(character).Subtract(heavy->GetPosition());
                offset.w = 0.0f;
                Controller(character).HandleImpact({0.0f, 0.0f, -8.0f, 0.0f}, offset, heavy, 0);
            }
        }
        Step();
        for (Character* const character : characters)
        {
            hash = HashFloats(hash, &At(character).x, 3);
            const float mode = float(Mode(character));
            hash = HashFloats(hash, &mode, 1);
        }
    }
    // Both went off the step and stand on the low ground.
    EXPECT_NEAR(At(characters[0]).y, 0.0f, 1e-3f);
    EXPECT_NEAR(At(characters[1]).y, 0.0f, 1e-3f) << At(characters[1]).x << " in mode " << Mode(characters[1]);
    EXPECT_GT(At(characters[0]).x, 0.0f);
    EXPECT_EQ(hash, kGoldenHash) << std::hex << "0x" << hash;
}
} // namespace
