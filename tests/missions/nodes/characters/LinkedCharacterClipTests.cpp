// The animation node on a character linked into the world: the node's clip is a character
// animation number, and its "Animation Type" chooses which clip of the number plays and on which
// layer: type 1 the full-body clip on layer 0, type 2 the overlay clip on layer 1.
#include "characters/animation/NameKey.h"
#include "missions/nodes/characters/CharacterClipNodes.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kTicksPerStep = 4;

struct ClipTypeCase
{
    const char* m_name;
    int32_t m_animation;
    int32_t m_animationType;
    /// The layer the clip plays on and the clip's name.
    int32_t m_layer;
    const char* m_clip;
};

class LinkedClipTypeTest : public LinkedAnimatedCharacterTest, public ::testing::WithParamInterface<ClipTypeCase>
{
};

TEST_P(LinkedClipTypeTest, TheClipTypeChoosesTheClipAndItsLayerAndTheNodeEndsWithTheClip)
{
    const ClipTypeCase& c = GetParam();
    // The node's success starts a crouch node on the same character.
    ASSERT_NE(Build({CharacterAt(0, 0, 0)},
                    {NodeRecord("MNTYPE_CHARACTER_ANIMATION_CONTROL",
                                {ActorProperty("Character", 0), IntegerProperty("Animation Clip", c.m_animation),
                                 EnumProperty("Animation Type", c.m_animationType), WiresProperty(0)}),
                     NodeRecord("MNTYPE_CHARACTERCROUCH", {ActorProperty("Character", 0)})},
                    {}, {{{1, 2}}}),
              nullptr);
    LinkActors();
    ::Character* const actor = Linked(0);
    ASSERT_NE(actor, nullptr);
    for (int i = 0; i < 10 * kTicksPerStep; ++i)
        WorldTick();

    Node(0)->Start();
    const CharacterBody& body = actor->GetBody();
    int steps = 0;
    while (body.m_clipHandles[c.m_layer].m_animation != ::Character::kScriptedAnimation && steps < 30)
    {
        for (int i = 0; i < kTicksPerStep; ++i)
            WorldTick();
        ++steps;
    }
    ASSERT_EQ(body.m_clipHandles[c.m_layer].m_animation, ::Character::kScriptedAnimation)
        << "no scripted clip on layer " << c.m_layer << " within 30 steps";
    ASSERT_TRUE(body.m_clipHandles[c.m_layer].m_handle.IsValid());
    EXPECT_EQ(body.m_clipHandles[c.m_layer].m_handle.GetClip().GetKey(), ComputeNameKey(c.m_clip));
    EXPECT_NE(body.m_clipHandles[1 - c.m_layer].m_animation, ::Character::kScriptedAnimation)
        << "the other layer plays none";
    EXPECT_EQ(GetCharacterClipState(*Character(0), c.m_animation, c.m_layer),
              CharacterAnimationControlNode::EClipState_Playing);

    // The clip runs to its end and the node succeeds.
    while (Node(0)->IsRegistered() && steps < 150)
    {
        for (int i = 0; i < kTicksPerStep; ++i)
            WorldTick();
        ++steps;
    }
    EXPECT_FALSE(Node(0)->IsRegistered()) << "still playing after 5 s";
    EXPECT_TRUE(Node(1)->IsRegistered()) << "the node did not succeed";
}

// Animation 6 is the gesture of the generic group, 88 the arms' holster overlay (the clips of the
// first era).
INSTANTIATE_TEST_SUITE_P(Types, LinkedClipTypeTest,
                         ::testing::Values(ClipTypeCase{"full_body_gesture", 6, 1, 0, "ThenGenericCharacterGesture"},
                                           ClipTypeCase{"overlay_holster", 88, 2, 1, "ThenGenericArmsHolster"},
                                           ClipTypeCase{"full_body_number_as_overlay", 6, 2, 1,
                                                        "ThenGenericCharacterGesture"}),
                         CaseName<ClipTypeCase>);
} // namespace
