// Pose evaluation: layers, masks, additive clips, wraps, thresholds and the bind pose fill.
#include "tests/characters/animation/AnimationTestFixture.h"

#include "characters/animation/AnimationPlayer.h"
#include "characters/animation/AnimationPose.h"

#include <cmath>

using namespace AnimationFixtures;

namespace
{
// The base clip turns about y and the masked clips about x, so a bone that took the wrong clip's
// rotation shows up clearly.
const Vector4 kUp(0.0f, 1.0f, 0.0f, 0.0f);
const Vector4 kSide(1.0f, 0.0f, 0.0f, 0.0f);

float Distance(const Quaternion& a, const Quaternion& b)
{
    // Assumes unit quaternions, so there is no division by the lengths.
    return 1.0f - std::fabs(a.Dot4(b));
}

/// The rotation a two-key track turning about `axis` from 0 to `angle` gives at phase p.
Quaternion Turned(const Vector4& axis, float angle, float phase)
{
    // Nlerp rather than an exact turn by angle × phase: sampling blends the two keys this way, and
    // the results differ slightly except at the ends and the middle.
    return Nlerp(Quaternion::Identity(), Quaternion::FromAxisAngle(axis, angle), phase);
}

/// A masked clip turning the bones of `mask` about x by `angle` throughout.
ClipSource MaskedClip(const std::string& name, uint16_t flag, uint32_t mask, float angle)
{
    ClipSource clip;
    clip.m_name = name;
    clip.m_flags = uint16_t(flag | AnimationFormat::kClipFlag_Looping);
    clip.m_boneMask = mask;
    clip.m_fadeIn = 0.2f;
    // A masked clip stores one track for each bone set in its mask, in rising bone order and with
    // no root track, so the tracks have to be pushed in this order. The single key at time 0 makes
    // the rotation the same at every phase.
    for (uint32_t bone = 0; bone < 22; ++bone)
        if ((mask & (1u << bone)) != 0)
        {
            AnimationDataWriter::TrackSource track;
            track.m_rotationTimes = {0};
            track.m_rotations = {Quaternion::FromAxisAngle(kSide, angle)};
            clip.m_tracks.push_back(track);
        }
    return clip;
}

// The two masks share no bone, so the expected rotation of a bone comes from at most one of these
// layers.
constexpr uint32_t kArms = 0x3FC00; // bones 10-17
constexpr uint32_t kSpine = 0x300;  // bones 8 and 9
} // namespace

class AnimationPoseTest : public AnimationServicesTest
{
protected:
    void SetUp() override
    {
        AnimationServicesTest::SetUp();
        AttachIndex({{"Turn"}, {"Arms"}, {"Lean"}, {"Few"}});
        AttachSet(1,
                  {TurningClip("Turn", 22, 1.2f), MaskedClip("Arms", AnimationFormat::kClipFlag_Partial, kArms, 0.9f),
                   MaskedClip("Lean", AnimationFormat::kClipFlag_Additive, kSpine, 0.5f), TurningClip("Few", 3, 1.2f)});
        m_player.SetSkeleton(0u);
    }
    void TearDown() override
    {
        m_player.Reset();
        AnimationServicesTest::TearDown();
    }

    AnimationPlayer m_player;
};

TEST_F(AnimationPoseTest, OneLoopingInstanceReproducesItsClipAndAWrapIsDrawnTheShortWay)
{
    AnimHandle turn = m_player.Play(Find("Turn"), 0, -1.0f, -1.0f);
    for (int i = 0; i < 9; ++i)
        m_player.Update();
    // Taken from the instance with the same 0.5 that EvaluatePose gets, so both speak of the
    // moment halfway between the last two steps.
    const float phase = turn.GetInstance()->PhaseAt(0.5f);
    EvaluatePose(m_player, 0.5f);
    for (uint32_t bone = 0; bone < 22; ++bone)
    {
        EXPECT_LT(Distance(GetPoseBone(bone).m_rotation, Turned(kUp, 1.2f, phase)), 2e-3f) << bone;
        const Vector4 bind = DemoSkeleton().GetBindPosition(bone);
        EXPECT_EQ(GetPoseBone(bone).m_position.y, bind.y) << bone << ": no position keys, the bind position";
    }
    const Matrix44 matrix = GetPoseBoneMatrix(5);
    EXPECT_EQ(matrix.m_rows[3].w, 1.0f);
    EXPECT_EQ(matrix.m_rows[3].y, DemoSkeleton().GetBindPosition(5).y);

    // Between two steps that wrapped from 0.95 to 0.05, halfway is 0.0, not 0.5.
    turn.GetInstance()->m_previousPhase = 0.95f;
    turn.GetInstance()->m_time = 0.05f;
    EvaluatePose(m_player, 0.5f);
    EXPECT_LT(Distance(GetPoseBone(3).m_rotation, Quaternion::Identity()), 2e-3f);
    // Shows that the check above can tell the two apart: at phase 0.5 the bone is turned by about
    // 0.6 radians, a distance of 1 − cos(0.3), about 0.045, against the limit of 0.002.
    EXPECT_GT(Distance(Turned(kUp, 1.2f, 0.5f), Quaternion::Identity()), 0.02f) << "0.5 would be far from it";
}

TEST_F(AnimationPoseTest, AMaskedLayerChangesOnlyItsBonesAndAnAdditiveOneAppliesItsFullRotation)
{
    AnimHandle turn = m_player.Play(Find("Turn"), 0, -1.0f, -1.0f);
    // Pausing keeps the base at phase 0.5 through the update below, so its expected rotation is a
    // constant.
    turn.Pause();
    turn.SetPhase(0.5f, 0, true);
    m_player.Play(Find("Arms"), 1, 0.0f, -1.0f);
    AnimHandle lean = m_player.Play(Find("Lean"), 2, -1.0f, -1.0f);
    m_player.Update();
    // The lean halfway into its 0.2 s fade-in: weight 0.5.
    lean.GetInstance()->m_fadeInElapsed = 0.1f;
    // WeightAt blends the previous weight with the current one, so both must be 0.5 for the result
    // to be 0.5.
    lean.GetInstance()->m_previousWeight = lean.GetWeight();
    ASSERT_NEAR(lean.GetInstance()->WeightAt(0.5f), 0.5f, 1e-3f);
    EvaluatePose(m_player, 0.5f);

    const Quaternion base = Turned(kUp, 1.2f, 0.5f);
    for (uint32_t bone = 0; bone < 22; ++bone)
    {
        Quaternion expected = base;
        // At full weight the arms clip replaces the base rotation and nothing of the turn is left.
        if ((kArms & (1u << bone)) != 0)
            expected = Quaternion::FromAxisAngle(kSide, 0.9f);
        // The additive turn is applied after the base and in full, although the layer's weight is
        // 0.5. A turn scaled to 0.25 radians would be off by 1 − cos(0.125), about 0.008, and fail
        // the limit.
        if ((kSpine & (1u << bone)) != 0)
            expected = base.Multiply(Quaternion::FromAxisAngle(kSide, 0.5f));
        EXPECT_LT(Distance(GetPoseBone(bone).m_rotation, expected), 2e-3f) << bone;
    }
}

TEST_F(AnimationPoseTest, ALayerAtTwoHundredthsIsSkippedAndMissingTracksTakeTheBindPose)
{
    AnimHandle turn = m_player.Play(Find("Turn"), 0, -1.0f, -1.0f);
    turn.Pause();
    turn.SetPhase(0.5f, 0, true);
    m_player.Play(Find("Arms"), 1, 0.0f, -1.0f);
    m_player.SetLayerWeight(1, 0.02f);
    m_player.SetLayerWeight(1, 0.02f);
    // The limit itself counts as skipped. Bone 12 belongs to the arms mask, so even a small share
    // of the arms clip would pull it away from the base.
    EvaluatePose(m_player, 0.5f);
    EXPECT_LT(Distance(GetPoseBone(12).m_rotation, Turned(kUp, 1.2f, 0.5f)), 2e-3f) << "the arms layer is skipped";

    // Empties the layers so that "Few" becomes the first clip and has full weight without a fade.
    m_player.Reset();
    m_player.SetSkeleton(0u);
    AnimHandle few = m_player.Play(Find("Few"), 0, -1.0f, -1.0f);
    few.Pause();
    few.SetPhase(0.5f, 0, true);
    EvaluatePose(m_player, 1.0f);
    for (uint32_t bone = 0; bone < 3; ++bone)
        EXPECT_LT(Distance(GetPoseBone(bone).m_rotation, Turned(kUp, 1.2f, 0.5f)), 2e-3f) << bone;
    for (uint32_t bone = 3; bone < 22; ++bone)
    {
        // A much tighter limit than for sampled bones, because the bind rotation does not pass
        // through a packed key.
        EXPECT_LT(Distance(GetPoseBone(bone).m_rotation, DemoSkeleton().GetBindRotation(bone)), 1e-6f)
            << bone << ": past the clip's three bone tracks (the root track is not a bone's)";
        EXPECT_EQ(GetPoseBone(bone).m_position.y, DemoSkeleton().GetBindPosition(bone).y) << bone;
    }
}
