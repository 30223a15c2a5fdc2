// Name keys, the packed rotation and position keys, the key search and track sampling.
#include "characters/animation/AnimationClip.h"
#include "characters/animation/NameKey.h"
#include "characters/animation/PackedAnimationKeys.h"
#include "tools/content/AnimationDataWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
float QuaternionLength(const Quaternion& q)
{
    return std::sqrt(q.Dot4(q));
}

/// The angle between two rotations (q and −q are one rotation).
float RotationDistance(const Quaternion& a, const Quaternion& b)
{
    // Dividing by both lengths keeps a decoded quaternion that is slightly off unit length from
    // counting as turned. The result is not in radians: it is 1 − cos(θ/2), about θ²/8 for a small
    // turn θ, so a limit of 0.002 allows about 0.13 radians and 1e-4 about 0.03.
    return 1.0f - std::fabs(a.Dot4(b)) / (QuaternionLength(a) * QuaternionLength(b));
}

/// The bytes of a track with byte times and yaw keys, read back through BoneTrack.
std::vector<uint8_t> KeyTrackBytes(const std::vector<uint8_t>& times, const std::vector<float>& angles,
                                   const std::vector<Vector4>& positions = {})
{
    AnimationDataWriter::ClipSource clip;
    clip.m_name = "track";
    AnimationDataWriter::TrackSource track;
    track.m_rotationTimes = times;
    for (const float angle : angles)
        track.m_rotations.push_back(Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), angle));
    // Position keys borrow the first of the rotation times, so there may be no more positions than
    // times, or the range would run past the end of `times`. The default empty list gives a track
    // without position keys.
    track.m_positionTimes.assign(times.begin(), times.begin() + long(positions.size()));
    track.m_positions = positions;
    clip.m_tracks.push_back(track);
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a function
    // returning a vector cannot do.
    EXPECT_TRUE(AnimationDataWriter::WriteClipSet(0, {clip}, bytes, error)) << error;
    return bytes;
}

// Byte 44, where the first track starts in the bytes KeyTrackBytes returns. A later track would
// also depend on the sizes of those before it.
constexpr uint32_t kFirstTrackAt = 16 + 28;
} // namespace

TEST(NameKey, AddsEachCharacterIntoItsByteOfTheKey)
{
    EXPECT_EQ(ComputeNameKey("abc"), 0x00636261u);
    // The fifth character starts again at byte 0: 'a' + 'e' is 0x61 + 0x65 = 0xC6, while 'd'
    // (0x64) fills the top byte.
    EXPECT_EQ(ComputeNameKey("abcde"), 0x646362C6u);
    EXPECT_EQ(ComputeNameKey(""), 0u);
    // The explicit length carries "cd" behind the zero into the view; without it the view itself
    // would end at the zero.
    EXPECT_EQ(ComputeNameKey(std::string_view("ab\0cd", 5)), ComputeNameKey("ab")) << "a name ends at its zero";
}

TEST(PackedQuaternion, ZeroScalarDecodesToTheIdentityWhateverTheOtherBits)
{
    for (const uint32_t other : {0u, 7u, 0xFFFFC007u, 0x12344007u, 0xFFFFFFFFu & ~(0x7FFu << 3)})
    {
        // Clears bits 3 to 13, the eleven bits of the scalar, and keeps the bits on both sides as
        // they vary.
        const Quaternion q = PackedQuaternion::Decode(other & ~(0x7FFu << 3));
        EXPECT_EQ(q.w, 1.0f) << other;
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
    }
}

TEST(PackedQuaternion, EveryInputOfASweepDecodesToAFiniteUnitQuaternion)
{
    // A stride through all 2^32 inputs that meets every field value, plus the extremes.
    for (uint64_t packed = 0; packed <= 0xFFFFFFFFull; packed += 65521)
    {
        // The counter has 64 bits because a 32-bit one would wrap and never pass the end
        // condition.
        const Quaternion q = PackedQuaternion::Decode(uint32_t(packed));
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << packed;
        ASSERT_NEAR(QuaternionLength(q), 1.0f, 0.002f) << packed;
        ASSERT_GE(q.w, 0.0f);
    }
    // The last value the stride reaches is 65521 × 65551 = 0xFFFFFF1F, so the input with all bits
    // set needs its own check.
    EXPECT_NEAR(QuaternionLength(PackedQuaternion::Decode(0xFFFFFFFFu)), 1.0f, 0.002f);
}

TEST(PackedQuaternion, TheBuildersEncoderRoundTripsWithinTwoThousandths)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 20000; ++i)
    {
        Quaternion q(unit(random), unit(random), unit(random), unit(random));
        // Inputs shorter than 0.01 are skipped, as their direction is poorly defined and
        // normalising would divide by almost nothing.
        if (q.Dot4(q) < 1e-4f)
            continue;
        q.SetNormalised();
        const Quaternion decoded = PackedQuaternion::Decode(AnimationDataWriter::EncodeQuaternion(q));
        // Decoding gives w ≥ 0, so an input with negative w comes back negated; the distance
        // ignores that sign.
        ASSERT_LT(RotationDistance(q, decoded), 0.002f) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}

TEST(PackedPosition, DecodesSignedSixteenthsOfAThousandAndTwentyFourth)
{
    uint8_t bytes[6];
    AnimationDataWriter::EncodePosition(Vector4(1.5f, -2.25f, 31.0f, 1.0f), bytes);
    const Vector4 position = PackedPosition::Decode(bytes);
    // Exact comparison works because these inputs are whole multiples of 1/1024: 1.5 is 1536,
    // −2.25 is −2304 and 31 is 31744, near the signed 16-bit end at 32767. The w of 1 passed in is
    // not stored.
    EXPECT_EQ(position.x, 1.5f);
    EXPECT_EQ(position.y, -2.25f);
    EXPECT_EQ(position.z, 31.0f);
    EXPECT_EQ(position.w, 0.0f);
}

TEST(KeySearch, FindsTheKeysAroundTheTimeOfThePhaseOfTheLastKey)
{
    const uint8_t three[] = {0, 10, 20};
    struct Case
    {
        const uint8_t* m_times;
        uint32_t m_count;
        float m_phase;
        uint32_t m_first;
        uint32_t m_second;
        float m_fraction;
    };
    const uint8_t one[] = {12};
    const uint8_t two[] = {0, 30};
    const uint8_t flat[] = {0, 10, 10};
    // The time looked for is the phase times the last key's time, so {0, 30} at 0.25 gives 7.5, a
    // quarter of the way from key 0 to key 1.
    const Case cases[] = {
        {one, 1, 0.7f, 0, 0, 0.0f},    // one key: both keys are key 0
        {three, 3, 0.75f, 1, 2, 0.5f}, // T = 15/30 s: halfway between keys 1 and 2
        {three, 3, 1.0f, 1, 2, 1.0f},  // p = 1 ends at the last pair
        {three, 3, 0.0f, 0, 1, 0.0f},  {two, 2, 0.25f, 0, 1, 0.25f},
        {flat, 3, 1.0f, 1, 2, 0.0f}, // times that do not rise: fraction 0, not a division by 0
    };
    for (const Case& c : cases)
    {
        const KeyPair keys = FindKeys(c.m_times, c.m_count, c.m_phase);
        EXPECT_EQ(keys.m_first, c.m_first) << c.m_count << " at " << c.m_phase;
        EXPECT_EQ(keys.m_second, c.m_second) << c.m_count << " at " << c.m_phase;
        EXPECT_FLOAT_EQ(keys.m_fraction, c.m_fraction) << c.m_count << " at " << c.m_phase;
    }
}

TEST(BoneTrackSampling, InterpolatesRotationsAndPositionsAndReportsWhatItSampled)
{
    const std::vector<uint8_t> bytes =
        KeyTrackBytes({0, 10, 20}, {0.0f, 0.4f, 0.8f}, {Vector4(0, 0, 0, 0), Vector4(1, 0, 0, 0), Vector4(3, 0, 0, 0)});
    const BoneTrack track(bytes.data() + kFirstTrackAt);
    Quaternion rotation = Quaternion::Identity();
    Vector4 position(9.0f, 9.0f, 9.0f, 0.0f);
    // Phase 0.75 of 20 is time 15, midway between the last two keys: the angle is (0.4 + 0.8) / 2
    // = 0.6 and x is (1 + 3) / 2 = 2.
    EXPECT_EQ(track.Sample(0.75f, rotation, position), BoneTrack::kSampledRotation | BoneTrack::kSampledPosition);
    EXPECT_LT(RotationDistance(rotation, Quaternion::FromAxisAngle(Vector4(0, 1, 0, 0), 0.6f)), 1e-4f);
    EXPECT_NEAR(position.x, 2.0f, 1e-3f);

    const std::vector<uint8_t> single = KeyTrackBytes({5}, {0.3f});
    const BoneTrack one(single.data() + kFirstTrackAt);
    // A lone key at time 5 holds for the whole clip, before and after its own time.
    for (const float phase : {0.0f, 0.4f, 1.0f})
    {
        Vector4 untouched(7.0f, 7.0f, 7.0f, 0.0f);
        EXPECT_EQ(one.Sample(phase, rotation, untouched), BoneTrack::kSampledRotation);
        EXPECT_LT(RotationDistance(rotation, Quaternion::FromAxisAngle(Vector4(0, 1, 0, 0), 0.3f)), 1e-4f);
        EXPECT_EQ(untouched.x, 7.0f) << "no position keys: the position is left for the bind pose";
    }
    const std::vector<uint8_t> empty = KeyTrackBytes({}, {});
    const BoneTrack none(empty.data() + kFirstTrackAt);
    EXPECT_EQ(none.Sample(0.5f, rotation, position), 0u);
}
