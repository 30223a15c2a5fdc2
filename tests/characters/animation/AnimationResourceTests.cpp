// The skeleton bank, the clip index and clip sets attached from the builder's bytes, and the
// damaged entries they refuse.
#include "tests/characters/animation/AnimationTestFixture.h"

#include "characters/animation/AnimationClipReader.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace AnimationFixtures;

namespace
{
using namespace AnimationFormat;

constexpr uint32_t kBlock = kBankHeaderSize;
constexpr uint32_t kBones = 22;
// Each offset builds on the one before: bank header, skeleton header, bone records, parents of 4
// bytes each with their count padded, then the locator header and the locators. A change to one
// part moves everything behind it.
constexpr uint32_t kParentsAt = kBlock + kSkeletonHeaderSize + kBoneRecordSize * kBones;
constexpr uint32_t kLocatorCountAt = kParentsAt + 4 * Pad4(kBones);
constexpr uint32_t kLocatorsAt = kLocatorCountAt + kLocatorHeaderSize;

template <typename T>
void Poke(std::vector<uint8_t>& bytes, uint32_t at, T value)
{
    // Copies bytes, so `at` need not be aligned for T. Nothing checks the range: `at` plus the
    // size of T has to stay within the vector.
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

uint32_t BoneAt(uint32_t bone)
{
    return kBlock + kSkeletonHeaderSize + kBoneRecordSize * bone;
}
} // namespace

class SkeletonBankTest : public AnimationServicesTest
{
};

TEST_F(SkeletonBankTest, TheDemoSkeletonLoadsWithItsBindPoseNamesAndLocators)
{
    const Skeleton& skeleton = DemoSkeleton();
    ASSERT_EQ(skeleton.GetBoneCount(), 22u);
    EXPECT_EQ(skeleton.FindBone(ComputeNameKey("head")), int32_t(DemoAnimationData::kHeadBone));
    EXPECT_EQ(skeleton.GetParent(21), int32_t(DemoAnimationData::kHeadBone));
    for (const char* name : {"skeleton", "pelvis", "left_foot"})
        EXPECT_GE(skeleton.FindBone(ComputeNameKey(name)), 0) << name;
    // A locator is looked up by the key of its full name, prefix included, and an unknown key
    // answers null.
    ASSERT_NE(skeleton.GetLocators().FindByKey(ComputeNameKey("LOC_right_hand_one")), nullptr);
    ASSERT_NE(skeleton.GetLocators().FindByKey(ComputeNameKey("LOC_left_hand_one")), nullptr);
    EXPECT_EQ(skeleton.GetLocators().FindByKey(ComputeNameKey("LOC_nowhere")), nullptr);

    // The builder's bind pose: each bone at its parent's place plus its offset; every inverse bind
    // undoes its world bind.
    const AnimationDataWriter::SkeletonSource source = DemoAnimationData::Skeleton();
    for (uint32_t bone = 0; bone < 22; ++bone)
    {
        Vector4 expected(0.0f, 0.0f, 0.0f, 1.0f);
        // Walks from the bone up to the root, whose parent is negative, adding up the local
        // offsets. Each offset has w = 1, so subtracting (0, 0, 0, 1) keeps the sum at w = 1.
        // Adding offsets without turning them fits as long as the demo's local binds hold no
        // rotation.
        for (int32_t b = int32_t(bone); b >= 0; b = source.m_bones[uint32_t(b)].m_parent)
            expected = expected.Add(source.m_bones[uint32_t(b)].m_local.m_rows[3]).Subtract(Vector4(0, 0, 0, 1));
        const Vector4 world = skeleton.GetWorldBind(bone).m_rows[3];
        EXPECT_NEAR(world.x, expected.x, 1e-5f) << bone;
        EXPECT_NEAR(world.y, expected.y, 1e-5f) << bone;
        EXPECT_NEAR(world.z, expected.z, 1e-5f) << bone;
        // World bind times inverse bind has to be the identity; otherwise a mesh in its bind pose
        // would be moved by its own skeleton.
        const Matrix44 product = Matrix44::Multiply(skeleton.GetWorldBind(bone), skeleton.GetInverseBind(bone));
        for (int row = 0; row < 4; ++row)
        {
            const float* const values = &product.m_rows[row].x;
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(values[column], row == column ? 1.0f : 0.0f, 1e-5f) << bone;
        }
    }
    EXPECT_EQ(Bank().GetSkeleton(7), Bank().GetSkeleton(0)) << "an index past the count gives skeleton 0";
}

TEST_F(SkeletonBankTest, DamagedEntriesAreRefusedWholeAndLeaveTheBankEmpty)
{
    struct Case
    {
        const char* m_what;
        // A plain function pointer, so the lambdas below cannot capture anything; they work from
        // the constants at the top.
        void (*m_damage)(std::vector<uint8_t>&);
    };
    // Parents need a lower index than their child, which lets a single pass from bone 0 up find
    // each parent's world bind ready. Bone 5 with parent 5 breaks this, and −1 is refused for bone
    // 3 because it marks a root.
    const Case cases[] = {
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 10); }},
        {"two skeletons announced", [](std::vector<uint8_t>& b) { Poke<uint32_t>(b, 0, 2); }},
        {"23 bones", [](std::vector<uint8_t>& b) { Poke<uint32_t>(b, kBlock + kBoneCountOffset, 23); }},
        {"bones beyond the entry",
         [](std::vector<uint8_t>& b) {
             // 21 is within the limit of 22 bones, so the refusal has to come from the missing
             // bytes and not from the count.
             Poke<uint32_t>(b, kBlock + kBoneCountOffset, 21);
             b.resize(b.size() - 400);
         }},
        {"a parent not below its child", [](std::vector<uint8_t>& b) { Poke<int32_t>(b, kParentsAt + 4 * 5, 5); }},
        {"a negative parent", [](std::vector<uint8_t>& b) { Poke<int32_t>(b, kParentsAt + 4 * 3, -1); }},
        {"a name without its zero",
         [](std::vector<uint8_t>& b) { std::memset(b.data() + BoneAt(2), 'a', kBoneNameSize); }},
        {"locators beyond the entry", [](std::vector<uint8_t>& b) { Poke<uint32_t>(b, kLocatorCountAt, 3); }},
        {"a locator on bone 22", [](std::vector<uint8_t>& b) { Poke<uint32_t>(b, kLocatorsAt + 4, 22); }},
        {"a non-finite bind",
         [](std::vector<uint8_t>& b) {
             // In a matrix of four rows of four floats, byte 52 is float 13 counted from 0, the y
             // of row 3, which holds the translation.
             Poke<float>(b, BoneAt(4) + kBoneLocalOffset + 52, std::numeric_limits<float>::quiet_NaN());
         }},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case, so that one kind of damage cannot hide behind that of an
        // earlier case.
        std::vector<uint8_t> bytes = m_skeletonBytes;
        c.m_damage(bytes);
        // CheckEntry answers null for a sound entry, so anything else means a refusal. AttachData
        // has to agree with it.
        EXPECT_NE(SkeletonBank::CheckEntry(bytes.data(), uint32_t(bytes.size())), nullptr) << c.m_what;
        EXPECT_FALSE(Bank().AttachData(bytes.data(), uint32_t(bytes.size()))) << c.m_what;
        EXPECT_EQ(Bank().GetSkeletonCount(), 0u) << c.m_what;
        // Skeleton 0 normally stands in for an index past the count, so callers must expect null
        // when the bank holds nothing.
        EXPECT_EQ(Bank().GetSkeleton(0), nullptr) << c.m_what << ": an empty bank answers none";
    }
}

class ClipLibraryTest : public AnimationServicesTest
{
};

TEST_F(ClipLibraryTest, DamagedIndexEntriesAreRefused)
{
    std::vector<uint8_t> sound;
    std::string error;
    ASSERT_TRUE(AnimationDataWriter::WriteClipIndex({{"a"}, {"b"}, {"c"}}, sound, error));
    struct Case
    {
        const char* m_what;
        void (*m_damage)(std::vector<uint8_t>&);
    };
    // Keys must rise strictly from record to record. Raising the first key to 0xFFFFFFFF puts the
    // second below it, and copying the first key over the second makes them equal; both are
    // refused. The count of 4 claims one record more than the three written.
    const Case cases[] = {
        {"a negative count", [](std::vector<uint8_t>& b) { Poke<int16_t>(b, kIndexCountOffset, -1); }},
        {"a count beyond the entry", [](std::vector<uint8_t>& b) { Poke<int16_t>(b, kIndexCountOffset, 4); }},
        {"keys that fall", [](std::vector<uint8_t>& b) { Poke<uint32_t>(b, kIndexHeaderSize, 0xFFFFFFFFu); }},
        {"a key twice",
         [](std::vector<uint8_t>& b) {
             std::memcpy(b.data() + kIndexHeaderSize + kIndexRecordSize, b.data() + kIndexHeaderSize, 4);
         }},
    };
    // The sound index is attached first, so the first damaged one meets a filled library: a count
    // of 0 afterwards shows that a refused entry also drops the old index.
    ASSERT_TRUE(Library().AttachData(sound.data(), uint32_t(sound.size())));
    EXPECT_GE(Library().FindEntry(ComputeNameKey("b")), 0);
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = sound;
        c.m_damage(bytes);
        EXPECT_FALSE(Library().AttachData(bytes.data(), uint32_t(bytes.size()))) << c.m_what;
        EXPECT_EQ(Library().GetEntryCount(), 0u) << c.m_what;
        EXPECT_EQ(Library().FindEntry(ComputeNameKey("b")), AnimationClipLibrary::kNoEntry) << c.m_what;
    }
    // The fifth character is added to the first one's byte, so swapping 'a' and 'e' changes
    // nothing: 0x61 + 0x65 and 0x65 + 0x61 both give 0xC6, and both names have the key 0x646362C6.
    EXPECT_TRUE(AnimationDataWriter::WriteClipIndex({{"abcde"}, {"ebcda"}}, sound, error) == false)
        << "the builder refuses two names of one key";
}

TEST_F(ClipLibraryTest, SetsRegisterTheirClipsAndUnloadingLeavesReferencesUsableButNotValid)
{
    // "Absent" is indexed with no clip in the set, and the set's "NotIndexed" has no index entry,
    // so both mismatches are covered. The `true` pins Walk, which the set reports below.
    AttachIndex({{"Walk", true}, {"Run"}, {"Absent"}});
    AnimationClipSet& set = AttachSet(
        1, {TurningClip("Walk", 22, 1.0f), TurningClip("Run", 22, 2.0f, 0.5f), TurningClip("NotIndexed", 22, 1.0f)});
    EXPECT_EQ(set.GetId(), 1);
    EXPECT_EQ(set.GetClipCount(), 3u);
    EXPECT_EQ(Library().GetRegisteredCount(), 2u) << "a clip whose key has no entry is not registered";
    EXPECT_TRUE(set.ContainsPinnedClip());

    const ClipRef walk = Find("Walk");
    const ClipRef absent = Find("Absent");
    EXPECT_TRUE(walk.IsValid());
    EXPECT_FALSE(absent.IsValid()) << "known, not resident";
    EXPECT_FALSE(absent.IsNullRef());
    // A reference has three states: valid, known without a resident clip, and a null reference for
    // a name the index does not hold.
    EXPECT_TRUE(Find("Unknown").IsNullRef());
    EXPECT_FLOAT_EQ(Find("Run").GetDuration(), 0.5f);
    EXPECT_NEAR(walk.GetRootDisplacement().z, 1.4f, 1e-3f);
    EXPECT_EQ(Library().GetRootTrackOffset(uint32_t(walk.GetEntry())), walk.GetClip().RootTrackOffset());

    // Detaching removes the clips but leaves the index entries. The reference names an entry, so
    // it still knows its key, while the duration falls back to 0.
    set.DetachChunk();
    EXPECT_FALSE(walk.IsValid());
    EXPECT_TRUE(walk.IsNull());
    EXPECT_FALSE(walk.IsNullRef()) << "the reference itself stays usable";
    EXPECT_EQ(walk.GetDuration(), 0.0f);
    EXPECT_EQ(walk.GetKey(), ComputeNameKey("Walk"));
    EXPECT_EQ(Library().GetRegisteredCount(), 0u);
}

TEST_F(ClipLibraryTest, ASecondClipOfOneKeyIsIgnoredAndItsUnloadLeavesTheFirst)
{
    AttachIndex({{"Walk"}});
    AttachSet(1, {TurningClip("Walk", 22, 1.0f, 1.0f)});
    // The durations of 1 s and 2 s show which of the two clips answers for the shared key.
    AnimationClipSet& second = AttachSet(2, {TurningClip("Walk", 22, 1.0f, 2.0f)});
    EXPECT_FLOAT_EQ(Find("Walk").GetDuration(), 1.0f);
    EXPECT_EQ(Library().GetRegisteredCount(), 1u);
    // Detaching has to clear just the entries that point at this set's own clips; clearing by key
    // alone would remove the first set's Walk.
    second.DetachChunk();
    EXPECT_TRUE(Find("Walk").IsValid()) << "the set that never registered the key does not clear it";
    EXPECT_FLOAT_EQ(Find("Walk").GetDuration(), 1.0f);
}

TEST_F(ClipLibraryTest, ClipsWithoutAPlayableDurationAreLeftOutAndEventAndMaskBitsAreBounded)
{
    AttachIndex({{"Zero"}, {"Negative"}, {"NotANumber"}, {"Good"}});
    ClipSource good = TurningClip("Good", 4, 1.0f);
    good.m_flags = kClipFlag_Partial;
    // TurningClip writes four bone tracks and a root track. A partial clip has one track per
    // masked bone, so one is dropped to match the four valid bits.
    good.m_tracks.pop_back();
    // Bits 0 to 3 plus 22 to 31. The upper ten name bones that a skeleton of at most 22 cannot
    // have, and they are cleared on reading.
    good.m_boneMask = 0xFFC0000Fu;
    good.m_events = {{0.5f, 40}, {0.25f, 3}};
    AnimationClipSet& set = AttachSet(1, {TurningClip("Zero", 22, 1.0f, 0.0f), TurningClip("Negative", 22, 1.0f, -1.0f),
                                          TurningClip("NotANumber", 22, 1.0f, std::nanf("")), good});
    EXPECT_EQ(set.GetClipCount(), 1u);
    for (const char* name : {"Zero", "Negative", "NotANumber"})
        EXPECT_FALSE(Find(name).IsValid()) << name;
    const ClipRef found = Find("Good");
    ASSERT_TRUE(found.IsValid());
    // Events keep the order they were given in, not the order of their times: event 0 is the one
    // at 0.5. Bit 3 of the other gives 1 << 3 = 0x08.
    EXPECT_EQ(found.GetEventBits(0), 0u) << "bit 40 does not exist";
    EXPECT_EQ(found.GetEventBits(1), 0x08u);
    EXPECT_EQ(found.GetClip().GetBoneMask(), 0x0Fu) << "no bone from 22 up";
}

TEST_F(ClipLibraryTest, ASetStopsAtAClipThatRunsPastTheEntryAndKeepsAtMost720)
{
    AttachIndex({{"First"}, {"Second"}});
    std::vector<uint8_t> bytes = SetBytes(1, {TurningClip("First", 22, 1.0f), TurningClip("Second", 22, 1.0f)});
    // The second clip claims a further track that is not there.
    const uint32_t second =
        kSetHeaderSize +
        AnimationClipReader::CheckedClipSize(bytes.data() + kSetHeaderSize, uint32_t(bytes.size()) - kSetHeaderSize);
    // Each clip has 22 bone tracks and a root track, 23 in all, so 24 sends the reader past the
    // end of the entry. The clip's start is found from the checked size of the first one.
    Poke<uint16_t>(bytes, second + kClipTrackCountOffset, 24);
    AnimationClipSet set;
    set.AttachData(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(set.GetClipCount(), 1u);
    // The set keeps the clips read before the bad one, and IsComplete is how a caller learns that
    // some were lost.
    EXPECT_FALSE(set.IsComplete());
    EXPECT_TRUE(Find("First").IsValid());
    EXPECT_FALSE(Find("Second").IsValid());
    // Unregisters First before the next set is attached, and while `bytes` still exists.
    set.DetachChunk();

    // 721 one-track clips: the last is dropped.
    std::vector<ClipSource> many;
    for (int i = 0; i < 721; ++i)
    {
        ClipSource clip;
        // The names must have distinct keys. The digits are added into bytes 0 to 2, one digit to
        // a byte, so no two names meet: "Clip720" gives 0x70999E7A.
        clip.m_name = "Clip" + std::to_string(i);
        clip.m_tracks.push_back(YawTrack({0}, {0.0f}));
        many.push_back(clip);
    }
    AnimationClipSet& full = AttachSet(2, many);
    // None of these names is in the index, yet the set keeps the clips: being held by a set and
    // being registered in the library are separate.
    EXPECT_EQ(full.GetClipCount(), 720u);
    EXPECT_FALSE(full.IsComplete());
    // The comparison is strict, so it also shows that no key occurs twice.
    for (uint32_t i = 1; i < full.GetClipCount(); ++i)
        ASSERT_LT(full.GetClip(i - 1).GetKey(), full.GetClip(i).GetKey()) << "kept sorted by key";
}
