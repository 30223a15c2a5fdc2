// Requests and scripted clips: the move direction along the ground, the clip queue of two requests
// a layer, the root motion and turn of a started clip, stopping and freeing requests not started.
#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipSet.h"
#include "characters/animation/AnimationFormat.h"
#include "tests/characters/entity/CharacterWorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
/// A clip whose root walks `distance` along z and turns by `turn` about y over `duration`.
AnimationDataWriter::ClipSource WalkingClip(const std::string& name, uint32_t bones, float duration, float distance,
                                            float turn, uint16_t flags)
{
    AnimationDataWriter::ClipSource clip;
    clip.m_name = name;
    clip.m_duration = duration;
    clip.m_flags = flags;
    // Key times are frames at 30 a second held in a byte: 0.5 s gives 15, and durations must stay
    // within about 8.5 s to fit. A clip of no length still gets 1, so that its two keys have
    // different times.
    const uint8_t last = uint8_t(std::max(duration * 30.0f, 1.0f));
    // Each bone gets a track that holds still, so any motion or turn the tests see comes from the
    // root track alone.
    for (uint32_t bone = 0; bone < bones; ++bone)
    {
        AnimationDataWriter::TrackSource track;
        track.m_rotationTimes = {0, last};
        track.m_rotations = {Quaternion::Identity(), Quaternion::Identity()};
        clip.m_tracks.push_back(track);
    }
    // The root track has to be added after the bone tracks, which puts it at index `bones`.
    AnimationDataWriter::TrackSource root;
    root.m_positionTimes = {0, last};
    root.m_positions = {Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, distance, 0.0f)};
    root.m_rotationTimes = {0, last};
    root.m_rotations = {Quaternion::Identity(), Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), turn)};
    clip.m_tracks.push_back(root);
    return clip;
}

/// Characters with a clip index and one set of scripted clips: three full-body, one overlay and
/// one without length.
class ScriptedClipTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        m_character = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(m_character, nullptr);
        ASSERT_NE(m_character->GetAnimationPlayer(), nullptr);
        // The track count is taken from the character's own player, so the clips fit its skeleton
        // without a fixed number here.
        const uint32_t bones = m_character->GetAnimationPlayer()->GetBoneCount();
        std::string error;
        // The index names six clips but the set below holds five: script_missing is known by name
        // and never loaded, which is what the test of unloaded clips needs.
        ASSERT_TRUE(AnimationDataWriter::WriteClipIndex(
            {{"script_walk"}, {"script_wave"}, {"script_bow"}, {"script_nod"}, {"script_still"}, {"script_missing"}},
            m_indexBytes, error))
            << error;
        auto* library = GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary);
        ASSERT_TRUE(library->AttachData(m_indexBytes.data(), uint32_t(m_indexBytes.size())));
        // Only script_walk has both a length and a moving root: 1.5 along z and a turn of 0.5 in
        // 0.5 s. script_nod carries the partial flag, which sends it to layer 1. script_still has
        // a distance and a turn but a duration of 0, so a rate worked out from it would divide by
        // zero.
        ASSERT_TRUE(AnimationDataWriter::WriteClipSet(
            900,
            {WalkingClip("script_walk", bones, 0.5f, 1.5f, 0.5f, 0),
             WalkingClip("script_wave", bones, 1.0f, 0.0f, 0.0f, 0),
             WalkingClip("script_bow", bones, 1.0f, 0.0f, 0.0f, 0),
             WalkingClip("script_nod", bones, 1.0f, 0.0f, 0.0f, AnimationFormat::kClipFlag_Partial),
             WalkingClip("script_still", bones, 0.0f, 1.0f, 1.0f, 0)},
            m_setBytes, error))
            << error;
        m_set.AttachData(m_setBytes.data(), uint32_t(m_setBytes.size()));
        // Without this check a set that failed to load would leave every request free, and the
        // tests that expect free would pass for the wrong reason.
        ASSERT_TRUE(m_animation->FindClip(Key("script_walk")).IsValid());
    }
    static uint32_t Key(const char* name) { return ComputeNameKey(name); }

    Character* m_character = nullptr;
    // The attached bytes are members and not locals of SetUp, so they stay in place for the whole
    // test.
    std::vector<uint8_t> m_indexBytes;
    std::vector<uint8_t> m_setBytes;
    AnimationClipSet m_set;
};
} // namespace

TEST_F(CharacterWorldTest, TheMoveDirectionRunsAlongTheGroundAtItsFullLength)
{
    Character* const character = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f});
    // The vector has length 5 and its level part is (3, 0, 0), which is scaled back up to 5. A
    // direction that points up a slope therefore loses no speed.
    character->SetMoveDirection({3.0f, 4.0f, 0.0f, 0.0f}, true, false);
    // A reference into the body, so the checks further down see the result of the later calls.
    const Vector4& d = character->GetBody().m_moveDirection;
    EXPECT_NEAR(d.x, 5.0f, 1e-5f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_TRUE(character->GetBody().m_moveFlag);
    // A purely vertical direction has no level part to scale up. It must give zero and not a
    // division by a zero length.
    character->SetMoveDirection({0.0f, -2.0f, 0.0f, 0.0f}, false, true);
    EXPECT_EQ(d.LengthSquared4(), 0.0f);
    character->SetMoveDirection({1.0f, 0.0f, 2.0f, 0.0f}, false, true);
    EXPECT_EQ(d.z, 2.0f);
    EXPECT_TRUE(character->GetBody().m_moveFlag2);
    // The side flag picks the slot: false sets index 1 and leaves index 0 alone.
    character->RequestSide(false);
    EXPECT_TRUE(character->GetBody().m_sideRequests[1]);
    EXPECT_FALSE(character->GetBody().m_sideRequests[0]);
}

TEST_F(ScriptedClipTest, AnUnknownLayerOrKeyAnswersFree)
{
    m_character->PlayScriptedClip(Key("script_walk"), false);
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_walk"), 0), Character::kRequestWaiting);
    // Layers 0 and 1 exist. A layer outside them, above or below, answers free and does not read
    // past the queues.
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_walk"), 2), Character::kRequestFree);
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_walk"), -1), Character::kRequestFree);
    // Layer 1 is valid, but the clip was queued on layer 0, and a request is only found on its own
    // layer.
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_walk"), 1), Character::kRequestFree);
    // Overlay clips queue on layer 1; a clip not loaded leaves no request.
    m_character->PlayScriptedClip(Key("script_nod"), false);
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_nod"), 1), Character::kRequestWaiting);
    // Forcing can displace another request but cannot queue a clip that is not loaded.
    m_character->PlayScriptedClip(Key("script_missing"), true);
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_missing"), 0), Character::kRequestFree);
    // The walk and the nod are still waiting, so the failed request has not cleared the others.
    EXPECT_TRUE(m_character->HasPendingScriptedClip());
}

TEST_F(ScriptedClipTest, AThirdRequestIsRefusedUnlessForcedWhichReplacesTheFirst)
{
    m_character->PlayScriptedClip(Key("script_walk"), false);
    m_character->PlayScriptedClip(Key("script_wave"), false);
    m_character->PlayScriptedClip(Key("script_bow"), false);
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_bow"), 0), Character::kRequestFree);
    // The queue holds the walk and the wave. The forced bow takes the place of the walk, the
    // earlier of the two, and the wave keeps waiting.
    m_character->PlayScriptedClip(Key("script_bow"), true);
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_bow"), 0), Character::kRequestWaiting);
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_walk"), 0), Character::kRequestFree);
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_wave"), 0), Character::kRequestWaiting);
}

TEST_F(ScriptedClipTest, AStartedClipCarriesTheCharacterAndTurnsIt)
{
    m_character->PlayScriptedClip(Key("script_walk"), false);
    // The first update starts the waiting clip and sets the motion and the turn rate; the heading
    // is checked only after the second.
    EXPECT_TRUE(m_character->UpdateScriptedClips());
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_walk"), 0), Character::kRequestPlaying);
    EXPECT_EQ(m_character->GetBody().m_clipHandles[0].m_animation, Character::kScriptedAnimation);
    // 1.5 over 0.5 s: 0.1 a step along the character's forward row.
    const Vector4& motion = m_character->GetBody().m_rootMotion;
    EXPECT_NEAR(motion.Length3(), 0.1f, 1e-5f);
    EXPECT_NEAR(motion.Dot3(m_character->GetBody().m_worldMatrix.m_rows[2]), 0.1f, 1e-5f);
    // A turn of 0.5 over 0.5 s gives a rate of 1 a second. The rate is kept per second and the
    // motion per step.
    EXPECT_NEAR(m_character->GetBody().m_scriptedTurnRate, 1.0f, 1e-3f);
    // The next update turns the character by a step's share of the turn.
    const float heading = m_character->GetHeading();
    m_character->UpdateScriptedClips();
    EXPECT_NEAR(m_character->GetHeading() - heading, 1.0f / 30.0f, 1e-3f);

    // Stopping must also release the clip handle, which goes back to -1; otherwise the animation
    // would go on without a request behind it.
    m_character->StopScriptedClips();
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_walk"), 0), Character::kRequestFree);
    EXPECT_EQ(m_character->GetBody().m_clipHandles[0].m_animation, -1);
    EXPECT_FALSE(m_character->UpdateScriptedClips());
}

TEST_F(ScriptedClipTest, AClipWithoutLengthGivesNoMotionOrTurn)
{
    m_character->PlayScriptedClip(Key("script_still"), false);
    m_character->UpdateScriptedClips();
    EXPECT_EQ(m_character->GetBody().m_rootMotion.LengthSquared4(), 0.0f);
    EXPECT_EQ(m_character->GetBody().m_scriptedTurnRate, 0.0f);
    // A division by the zero duration would turn the matrix into values that are not numbers, and
    // these would stay in it for good.
    EXPECT_TRUE(std::isfinite(m_character->GetBody().m_worldMatrix.m_rows[0].x));
}

TEST_F(ScriptedClipTest, ARequestNotStartedInItsStepIsFreed)
{
    // Crouched, the on-foot controller does not start scripted clips; standing, it does.
    m_character->GetBody().m_onFoot.SetFullBodyMode(EFullBodyMode_Crouch);
    m_character->PlayScriptedClip(Key("script_wave"), false);
    // A whole step offers the request to the controller and then frees it if it was not started.
    // Otherwise the wave would begin by surprise once the character stood up.
    m_character->Update();
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_wave"), 0), Character::kRequestFree);
    EXPECT_FALSE(m_character->HasPendingScriptedClip());

    m_character->GetBody().m_onFoot.EnterStand();
    // The first request is gone, so the clip has to be asked for again.
    m_character->PlayScriptedClip(Key("script_wave"), false);
    m_character->Update();
    EXPECT_EQ(m_character->GetScriptedClipState(Key("script_wave"), 0), Character::kRequestPlaying);
    // Starting the clip also moves the controller out of Stand.
    EXPECT_EQ(m_character->GetBody().m_onFoot.GetFullBodyMode(), EFullBodyMode_ScriptedClip);
}
