// The model state's drawing on a view that takes no request: the skinning matrices of a live pose
// (inverse bind × world, translations × the size), the half-second cross-fades between the cached
// and the live pose, the cached pose shared by two characters of one pass, and a size within a
// thousandth of 1 leaving cached matrices unscaled while live ones are scaled, and a look's head
// override turning the head where the pose put it.
#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipSet.h"
#include "characters/animation/AnimationPose.h"
#include "characters/animation/Skeleton.h"
#include "render/core/RenderView.h"
#include "tests/characters/entity/CharacterWorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// A clip of every bone turning about y by `angle` over a second, the root moving forward.
AnimationDataWriter::ClipSource TurnClip(const std::string& name, float angle)
{
    // The clip gets 22 rotation tracks, one for each bone, and then one more that only moves. At
    // phase 0.25 a bone has turned by about a quarter of the angle against its parent, and the
    // turns add up along a chain of bones.
    AnimationDataWriter::ClipSource clip;
    clip.m_name = name;
    clip.m_duration = 1.0f;
    clip.m_flags = AnimationFormat::kClipFlag_Looping;
    for (uint32_t bone = 0; bone < 22; ++bone)
    {
        AnimationDataWriter::TrackSource track;
        // The keys run from 0 to 30 over a duration of one second, so key times count thirtieths
        // of a second.
        track.m_rotationTimes = {0, 30};
        track.m_rotations = {Quaternion::Identity(), Quaternion::FromAxisAngle(Vector4{0.0f, 1.0f, 0.0f, 0.0f}, angle)};
        clip.m_tracks.push_back(track);
    }
    // Pushed after the bone loop, so it is track 22. The forward motion stays apart from the
    // bones' own tracks, which hold rotations only.
    AnimationDataWriter::TrackSource root;
    root.m_positionTimes = {0, 30};
    root.m_positions = {Vector4{0.0f, 0.0f, 0.0f, 0.0f}, Vector4{0.0f, 0.0f, 1.0f, 0.0f}};
    clip.m_tracks.push_back(root);
    return clip;
}

// The tolerance is absolute and applies to each of the sixteen elements, so translations are held
// as tightly as rotations. A difference equal to the tolerance still passes.
bool NearlyEqual(const Matrix44& a, const Matrix44& b, float tolerance = 1e-4f)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (std::fabs(a.m_rows[row][column] - b.m_rows[row][column]) > tolerance)
                return false;
    return true;
}

class ModelStateTest : public CharacterWorldTest
{
protected:
    // Clips are looked up by a key computed from the name. The index, the clip set and the playing
    // all use this one constant so that the keys agree.
    static constexpr const char* kLiveClip = "NowModelStateLiveTurn";
    static constexpr const char* kBreathingClip = "NowGenericCharacterBreathing";

    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        std::string error;
        // The bytes go into members and not into locals, so the memory handed over by pointer
        // below stays in place for the whole test.
        ASSERT_TRUE(AnimationDataWriter::WriteClipIndex({{kLiveClip}, {kBreathingClip}}, m_indexBytes, error)) << error;
        ASSERT_TRUE(GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary)
                        ->AttachData(m_indexBytes.data(), uint32_t(m_indexBytes.size())));
        // The two clips turn opposite ways, 1 against -0.6, so poses taken from them lie well
        // apart. The cross-fade test needs that distance to tell a blend from either end.
        ASSERT_TRUE(AnimationDataWriter::WriteClipSet(1, {TurnClip(kLiveClip, 1.0f), TurnClip(kBreathingClip, -0.6f)},
                                                      m_setBytes, error))
            << error;
        m_set.AttachData(m_setBytes.data(), uint32_t(m_setBytes.size()));
        // Comes after the clips are attached, since a refresh made earlier could not have found
        // them.
        m_roster->RefreshEraClips();
        // The cached poses belong to the class and not to one character, so poses left by an
        // earlier test could otherwise reach this one.
        CharacterModelState::InvalidateCachedPoses();
        // Drawing finds the cache through this static pointer. With the fixture's own cache in
        // place, a test can read the slots directly and empty them between passes.
        CharacterPoseDrawCache::SetCurrent(&m_cache);
    }
    void TearDown() override
    {
        // The pointer is static and would outlive the member it points to.
        CharacterPoseDrawCache::SetCurrent(nullptr);
        CharacterModelState::InvalidateCachedPoses();
        // The manager goes before the clip set is detached, so no character is left playing a clip
        // whose data has been taken away.
        m_manager.reset();
        ServiceTable[EWorldService_CharacterManager] = nullptr;
        m_set.DetachChunk();
        CharacterWorldTest::TearDown();
    }

    /// A character whose live pose plays the turning clip a quarter of the way through.
    Character* LiveCharacter(const Vector4& position)
    {
        Character* const character = OnFoot(5, position);
        if (character == nullptr)
            return nullptr;
        AnimationPlayer& player = *character->GetAnimationPlayer();
        AnimHandle handle = player.PlayByKey(ComputeNameKey(kLiveClip), 0, 0.0f);
        player.Update();
        handle.SetPhase(0.25f, 0, true);
        // Paused so that the phase holds at 0.25 through the ticks the tests make. The expected
        // skin can then be computed after a draw and still describe the pose that was drawn.
        handle.Pause();
        return character;
    }
    /// A new drawing pass: the shared cache is empty again.
    void NewPass()
    {
        // Clearing the flags is what starts a new pass; the old matrices stay in their slots. An
        // equal address therefore tells which buffer was used, not that its contents are new.
        for (bool& filled : m_cache.m_filled)
            filled = false;
    }
    /// Draws the character's model state at its matrix, cached in slot 0 or live.
    const Matrix44* DrawState(Character& character, int32_t flags, int32_t slot)
    {
        Matrix44 matrix;
        character.GetMatrix(matrix);
        CharacterModelDrawArgs args;
        args.m_matrix = &matrix;
        args.m_flags = flags;
        // The tests pass -1 for no cached pose and 0 for the first slot. They pair this with flags
        // 4 to draw from the cache and 48 to draw live.
        args.m_cachedSlot = slot;
        character.GetModelState()->Draw(m_view, args, nullptr);
        // A pointer and not a copy. When the cached pose is drawn alone it is the address of the
        // pass's own slot, which lets the tests tell shared matrices from a character's own. A
        // later draw can overwrite what it points to.
        return character.GetModelState()->GetLastSkin();
    }
    /// The skin of the live pose as the formula gives it: inverse bind × world, the translation × size.
    std::vector<Matrix44> ExpectedLiveSkin(Character& character, float size)
    {
        const AnimationPlayer& player = *character.GetAnimationPlayer();
        const Skeleton& skeleton = *player.GetSkeleton();
        // The evaluated pose is not returned but read back through GetPoseBoneMatrix. It has to be
        // evaluated for this character right before the loop, as evaluating another player would
        // replace it.
        EvaluatePose(player, 1.0f);
        std::vector<Matrix44> world(skeleton.GetBoneCount());
        std::vector<Matrix44> skin(skeleton.GetBoneCount());
        for (uint32_t i = 0; i < skeleton.GetBoneCount(); ++i)
        {
            const int32_t parent = skeleton.GetParent(i);
            // The pose gives each bone relative to its parent, and a negative parent marks a root.
            // Parents must come before their children in the skeleton's order, because the
            // parent's world matrix is read here as already filled.
            world[i] =
                parent >= 0 ? Matrix44::Multiply(GetPoseBoneMatrix(i), world[size_t(parent)]) : GetPoseBoneMatrix(i);
            // With row vectors the left factor acts first: a vertex goes from the bind pose into
            // the bone's space and from there to the bone's posed place. A bone still in its bind
            // pose gives the identity.
            skin[i] = Matrix44::Multiply(skeleton.GetInverseBind(i), world[i]);
            // The size touches only x, y and z of the translation; the rotation rows and w stay.
            // With 1.08 a translation of 0.5 becomes 0.54.
            skin[i].m_rows[3] = Vector4{skin[i].m_rows[3].x * size, skin[i].m_rows[3].y * size,
                                        skin[i].m_rows[3].z * size, skin[i].m_rows[3].w};
        }
        return skin;
    }

    std::vector<uint8_t> m_indexBytes;
    std::vector<uint8_t> m_setBytes;
    AnimationClipSet m_set;
    CharacterPoseDrawCache m_cache;
    RenderView m_view{0};
};
} // namespace

TEST_F(ModelStateTest, ALiveSkinIsTheInverseBindTimesTheWorldWithItsTranslationSized)
{
    // Checked before any drawing, so a clip that failed to load is reported as that and not as 22
    // wrong matrices.
    ASSERT_FALSE(m_animation->FindClip(ComputeNameKey(kLiveClip)).IsNull()) << "the live clip is loaded";
    Character* const character = LiveCharacter(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(character, nullptr);
    ASSERT_NE(character->GetAnimationPlayer()->GetChain(0), nullptr) << "it plays";
    character->GetModelState()->SetSizeFactor(1.08f);
    // This is the character's first draw and it names no cached slot, so there is nothing to fade
    // from and the skin must be the live pose alone.
    const Matrix44* const skin = DrawState(*character, 48, -1);
    ASSERT_NE(skin, nullptr);
    const std::vector<Matrix44> expected = ExpectedLiveSkin(*character, 1.08f);
    // Without this, a clip that never moved a bone would pass, since the drawn and the expected
    // matrices would both be the identity.
    bool turned = false;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE(NearlyEqual(skin[i], expected[i])) << "bone " << i;
        turned = turned || !NearlyEqual(skin[i], Matrix44::Identity(), 1e-3f);
    }
    EXPECT_TRUE(turned) << "the clip turns the bones away from their bind";
}

TEST_F(ModelStateTest, TwoCharactersOnCachedSlotZeroShareOneSetOfSkinningMatrices)
{
    Character* const first = LiveCharacter(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    // Five units from the first. Sharing works at different places because the skinning matrices
    // hold the pose only, while the place goes into the draw as a separate matrix.
    Character* const second = LiveCharacter(Vector4{5.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Of the same size: a size away from 1 scales each character's own copy.
    first->GetModelState()->SetSizeFactor(1.0f);
    second->GetModelState()->SetSizeFactor(1.0f);
    // Ticks run at 120 to the second, as the quarter-second steps of 30 in the cross-fade test
    // show. So this is five seconds, well beyond a half-second fade.
    Tick(600);
    const Matrix44* const a = DrawState(*first, 4, 0);
    const Matrix44* const b = DrawState(*second, 4, 0);
    ASSERT_NE(a, nullptr);
    // The addresses are compared, not the contents: two separate copies of one pose would fail
    // here.
    EXPECT_EQ(a, b) << "the pass's cache of slot 0";
    EXPECT_EQ(a, m_cache.m_skin[0]);
    EXPECT_TRUE(m_cache.m_filled[0]);
}

TEST_F(ModelStateTest, SwitchingBetweenCachedAndLiveCrossFadesOverHalfASecondBothWays)
{
    Character* const character = LiveCharacter(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    // The reference is only ever drawn from the cache in this test, so it has nothing to fade
    // from. It shows the pure cached pose at the very moment the other character is blending.
    Character* const reference = LiveCharacter(Vector4{9.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(character, nullptr);
    ASSERT_NE(reference, nullptr);
    character->GetModelState()->SetSizeFactor(1.0f);
    reference->GetModelState()->SetSizeFactor(1.0f);
    Tick(600);

    // Live now, then cached: a quarter second on, the cached pose is still half live.
    DrawState(*character, 48, -1);
    // Thirty ticks are a quarter of a second, half of the fade.
    Tick(30);
    NewPass();
    const Matrix44* const fading = DrawState(*character, 4, 0);
    const Matrix44* const pure = DrawState(*reference, 4, 0);
    ASSERT_EQ(pure, m_cache.m_skin[0]) << "the reference draws the pure cached pose";
    // The blend needs matrices of its own. Written into the shared slot, it would change the pose
    // of the other characters drawn from that slot in the same pass.
    EXPECT_NE(fading, pure);
    EXPECT_FALSE(NearlyEqual(fading[12], pure[12])) << "half way between the live and the cached pose";
    // With the first thirty this makes sixty ticks since the live draw, the whole half second, so
    // the character is back on the shared matrices.
    Tick(30);
    NewPass();
    EXPECT_EQ(DrawState(*character, 4, 0), m_cache.m_skin[0]) << "half a second on: the cached pose alone";

    // Cached now, then live with its slot: the cached pose fades out over the next half second.
    Tick(30);
    NewPass();
    // The first live draw since the cached one thirty ticks ago is already half way through the
    // fade. The time counts from the last draw of the other kind, not from the first of the new
    // kind. The slot is still passed so that there is a cached pose to fade from.
    const Matrix44* const leaving = DrawState(*character, 48, 0);
    const std::vector<Matrix44> liveNow = ExpectedLiveSkin(*character, 1.0f);
    const Matrix44* const cachedNow = DrawState(*reference, 4, 0);
    EXPECT_FALSE(NearlyEqual(leaving[12], liveNow[12])) << "a quarter second: not yet live";
    EXPECT_FALSE(NearlyEqual(leaving[12], cachedNow[12])) << "nor cached any more";
    Tick(30);
    NewPass();
    // Sixty ticks after the last cached draw. The slot is still given, but it no longer has any
    // share in the result.
    const Matrix44* const arrived = DrawState(*character, 48, 0);
    const std::vector<Matrix44> live = ExpectedLiveSkin(*character, 1.0f);
    EXPECT_TRUE(NearlyEqual(arrived[12], live[12])) << "half a second on: the live pose";
}

TEST_F(ModelStateTest, ASizeWithinAThousandthLeavesCachedMatricesUnscaledButLiveOnesScaled)
{
    Character* const character = LiveCharacter(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(character, nullptr);
    // This is 0.0004 away from 1, inside the thousandth below which the shared matrices are used
    // as they are instead of being copied and scaled.
    character->GetModelState()->SetSizeFactor(1.0004f);
    Tick(600);
    const Matrix44* const cached = DrawState(*character, 4, 0);
    EXPECT_EQ(cached, m_cache.m_skin[0]) << "the shared, unscaled matrices";
    // Lets the cached draw just made fade out completely, so that the live matrices below hold
    // nothing of the cached pose.
    Tick(600);
    const Matrix44* const live = DrawState(*character, 48, -1);
    const std::vector<Matrix44> scaled = ExpectedLiveSkin(*character, 1.0004f);
    // The tolerance is tightened to 1e-6 because the scaling is so small: a translation of 1
    // changes by 0.0004, and a loose comparison could miss that it was left out.
    for (size_t i = 0; i < scaled.size(); ++i)
        EXPECT_TRUE(NearlyEqual(live[i], scaled[i], 1e-6f)) << "bone " << i;
}

TEST_F(ModelStateTest, AHeadOverrideTurnsTheHeadWhereThePosePutItAndLeavesTheNeck)
{
    Character* const character = LiveCharacter(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(character, nullptr);
    character->GetModelState()->SetSizeFactor(1.0f);
    // Taken before the override is drawn. The size is 1, so these translations are unscaled and
    // the head's place can be worked out from them.
    const std::vector<Matrix44> plain = ExpectedLiveSkin(*character, 1.0f);
    const Skeleton& skeleton = *character->GetAnimationPlayer()->GetSkeleton();
    // Bones 19, 20 and 21 are read below, so the skeleton needs at least 22.
    ASSERT_GT(skeleton.GetBoneCount(), 21u);
    // Undoes the inverse bind held in the skin: world bind × (inverse bind × world) leaves the
    // head's posed world matrix.
    const Matrix44 posed = Matrix44::Multiply(skeleton.GetWorldBind(20), plain[20]);

    Matrix44 look = Matrix44::FromQuaternionAndPosition(
        Quaternion::FromAxisAngle(Vector4{0.0f, 1.0f, 0.0f, 0.0f}, 0.7f), Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    Matrix44 matrix;
    character->GetMatrix(matrix);
    CharacterModelDrawArgs args;
    args.m_matrix = &matrix;
    args.m_flags = 48;
    args.m_overrideMatrix = &look;
    character->GetModelState()->Draw(m_view, args, nullptr);
    const Matrix44* const skin = character->GetModelState()->GetLastSkin();
    ASSERT_NE(skin, nullptr);

    Matrix44 head = look;
    // The look matrix has its own position at the origin, but the head must stay where the pose
    // put it. Only the rotation of the override is expected to count.
    head.m_rows[3] = posed.m_rows[3];
    EXPECT_TRUE(NearlyEqual(skin[20], Matrix44::Multiply(skeleton.GetInverseBind(20), head))) << "the head turned";
    // The end bone is rebuilt from its bind offset under the turned head and not from its posed
    // matrix, so the clip's own turn of that bone does not show while the override is on.
    const Matrix44 end = Matrix44::Multiply(skeleton.GetLocalBind(21), head);
    EXPECT_TRUE(NearlyEqual(skin[21], Matrix44::Multiply(skeleton.GetInverseBind(21), end))) << "its end with it";
    EXPECT_TRUE(NearlyEqual(skin[19], plain[19])) << "the bone below the head keeps its pose";
}
