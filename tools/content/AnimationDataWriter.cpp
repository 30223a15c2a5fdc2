/*
 * Builds the binary animation data in byte vectors: skeletons, clip sets and the index of clip
 * names. The writers only append, so the order of the calls is the file layout, and a changed
 * width or padding shifts everything behind it. Names are stored as keys from ComputeNameKey,
 * beside the text itself in the case of bones. Rotations and positions are packed by the two
 * encoders, which lose precision. A writer that answers false has set error, and its output must
 * not be used.
 */
#include "tools/content/AnimationDataWriter.h"

#include "characters/animation/AnimationFormat.h"
#include "characters/animation/NameKey.h"
#include "characters/animation/PackedAnimationKeys.h"
#include "core/maths/MathsConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace AnimationFormat;

namespace AnimationDataWriter
{
namespace
{
// Writes the bytes of the value in the host's order, without alignment. Callers name T to fix the
// width: a plain 0 would be deduced as int and take 4 bytes where a uint16_t field needs 2.
template <typename T>
void Append(std::vector<uint8_t>& bytes, T value)
{
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

void AppendMatrix(std::vector<uint8_t>& bytes, const Matrix44& m)
{
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(Matrix44));
    std::memcpy(bytes.data() + at, &m, sizeof(Matrix44));
}

void Pad(std::vector<uint8_t>& bytes, size_t count)
{
    bytes.resize(bytes.size() + count, 0);
}

// The result is unsigned, so low must not be negative; the callers here pass 0.
uint32_t Clamp(long value, long low, long high)
{
    return uint32_t(std::min(std::max(value, low), high));
}
} // namespace

// Packs a rotation into one word: three sign bits, the scalar part s and a direction number n. The
// input should be of unit length, since w alone gives the angle and x, y, z only the direction.
uint32_t EncodeQuaternion(const Quaternion& input)
{
    Quaternion q = input;
    // A quaternion and its negation are the same rotation, so w can be made non-negative and its
    // sign needs no bit.
    if (q.w < 0.0f)
        q = Quaternion(-q.x, -q.y, -q.z, -q.w);
    const float w = std::min(std::max(q.w, 0.0f), 1.0f);
    // w = 1 − s'², s' = s / 2047.
    const uint32_t s = Clamp(std::lround(std::sqrt(1.0f - w) * 2047.0f), 0, 2047);
    const float h = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    uint32_t n = 0;
    // With almost no vector part there is no direction to measure, and dividing by h would blow
    // up; n stays 0.
    if (h > 1e-6f)
    {
        // The direction (|x|, |y|, |z|) = (sin θ sin φ, cos θ, sin θ cos φ).
        const float e = std::fabs(q.x) / h;
        // Rounding can push the quotient just above 1, where acos answers NaN.
        const float f = std::min(std::fabs(q.y) / h, 1.0f);
        const float d = std::fabs(q.z) / h;
        const float theta = std::acos(f);
        const uint32_t a = Clamp(std::lround(theta / PackedQuaternion::kRingAngle), 0, PackedQuaternion::kMaxRing);
        uint32_t k = 0;
        // Ring 0 is the single point on the y axis, where phi has no meaning.
        if (a > 0)
        {
            const float phi = std::atan2(e, d);
            k = Clamp(std::lround(phi * float(2 * a) / kHalfPi), 0, long(2 * a));
        }
        // Ring a has 2a + 1 points, k from 0 to 2a, so the rings before it hold 1 + 3 + 5 + ... =
        // a * a points. For ring 3 and phi of 45 degrees, k = 3 and n = 9 + 3 = 12; ring 3 covers
        // 9 to 15 and ring 4 starts at 16.
        n = a * a + k;
    }
    // The direction number covers absolute values only, so the signs are kept here. A set bit
    // means not negative, and zero counts as positive.
    const uint32_t signs = (q.x >= 0.0f ? 1u : 0u) | (q.y >= 0.0f ? 2u : 0u) | (q.z >= 0.0f ? 4u : 0u);
    return signs | s << PackedQuaternion::kScalarShift | n << PackedQuaternion::kDirectionShift;
}

// Stores x, y and z as 16-bit steps of 1/1024 and drops w. 1.5 becomes 1536. The range is -32 to
// just under 32, and values beyond it stick at the limit: 40 would be 40960 and is stored as
// 32767.
void EncodePosition(const Vector4& position, uint8_t (&out)[6])
{
    const float values[3] = {position.x, position.y, position.z};
    for (int i = 0; i < 3; ++i)
    {
        const long scaled = std::lround(values[i] * 1024.0f);
        const int16_t value = int16_t(std::min(std::max(scaled, long(std::numeric_limits<int16_t>::min())),
                                               long(std::numeric_limits<int16_t>::max())));
        std::memcpy(out + 2 * i, &value, 2);
    }
}

bool WriteSkeletons(const std::vector<SkeletonSource>& skeletons, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    Append<uint32_t>(out, uint32_t(skeletons.size()));
    Pad(out, 12);
    for (const SkeletonSource& skeleton : skeletons)
    {
        const uint32_t bones = uint32_t(skeleton.m_bones.size());
        if (bones == 0 || bones > kMaxBones)
        {
            error = "a skeleton must have 1 to 22 bones";
            return false;
        }
        Pad(out, kBoneCountOffset);
        Append<uint32_t>(out, bones);
        // World binds, to write the root's inverse (the game computes the others).
        std::vector<Matrix44> world(bones);
        for (uint32_t i = 0; i < bones; ++i)
        {
            const BoneSource& bone = skeleton.m_bones[i];
            // A name of exactly kBoneNameSize is refused as well, so at least one zero byte
            // follows each stored name.
            if (bone.m_name.size() >= kBoneNameSize)
            {
                error = "the bone name " + bone.m_name + " is too long";
                return false;
            }
            // Parents must come before their children, because the world matrix below is built
            // from the parent's finished one. The root's parent value is not checked and is
            // written as given.
            if (i > 0 && (bone.m_parent < 0 || uint32_t(bone.m_parent) >= i))
            {
                error = "the bone " + bone.m_name + " does not follow its parent";
                return false;
            }
            world[i] = i == 0 ? bone.m_local : Matrix44::Multiply(bone.m_local, world[uint32_t(bone.m_parent)]);
            const size_t at = out.size();
            // The record is laid down as zeros first and then filled by offset, so the rest of the
            // name field and any gaps are zero. The address is taken from out.data() after the
            // resize, which may have moved the buffer.
            Pad(out, kBoneRecordSize);
            std::memcpy(out.data() + at, bone.m_name.data(), bone.m_name.size());
            const NameKey key = ComputeNameKey(bone.m_name);
            std::memcpy(out.data() + at + kBoneNameSize, &key, 4);
            std::memcpy(out.data() + at + kBoneLocalOffset, &bone.m_local, sizeof(Matrix44));
            Matrix44 inverse;
            inverse.AssignAffineInverse(world[i]);
            std::memcpy(out.data() + at + kBoneInverseOffset, &inverse, sizeof(Matrix44));
        }
        // The parent table has Pad4(bones) slots, and those past the last bone hold 0. That is
        // also a valid bone index, so a reader has to go by the bone count.
        for (uint32_t i = 0; i < Pad4(bones); ++i)
            Append<int32_t>(out, i < bones ? skeleton.m_bones[i].m_parent : 0);
        Append<uint32_t>(out, uint32_t(skeleton.m_locators.size()));
        Pad(out, 12);
        for (const LocatorSource& locator : skeleton.m_locators)
        {
            if (locator.m_bone >= bones)
            {
                error = "the locator " + locator.m_name + " names a bone the skeleton does not have";
                return false;
            }
            Append<uint32_t>(out, ComputeNameKey(locator.m_name));
            Append<uint32_t>(out, locator.m_bone);
            // Key, bone and these 8 bytes put the matrix 16 bytes into the locator's record.
            Pad(out, 8);
            AppendMatrix(out, locator.m_matrix);
        }
    }
    return true;
}

bool WriteClipSet(uint16_t setId, const std::vector<ClipSource>& clips, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    Append<uint16_t>(out, 0);
    Append<uint16_t>(out, setId);
    Append<uint32_t>(out, uint32_t(clips.size()));
    Pad(out, 8);
    for (const ClipSource& clip : clips)
    {
        // The fixed part of a clip takes 28 bytes; its events, 8 bytes each, and then its tracks
        // follow directly. Clips therefore vary in size and can only be reached by walking from
        // the first.
        Append<float>(out, clip.m_duration);
        Append<uint16_t>(out, clip.m_flags);
        Append<uint16_t>(out, uint16_t(clip.m_tracks.size()));
        Append<float>(out, clip.m_fadeIn);
        Append<float>(out, clip.m_fadeOut);
        Append<uint16_t>(out, 0);
        Append<uint16_t>(out, uint16_t(clip.m_events.size()));
        Append<uint32_t>(out, ComputeNameKey(clip.m_name));
        Append<uint32_t>(out, clip.m_boneMask);
        for (const EventSource& event : clip.m_events)
        {
            Append<float>(out, event.m_phase);
            Append<uint32_t>(out, event.m_bit);
        }
        for (const TrackSource& track : clip.m_tracks)
        {
            const uint32_t r = uint32_t(track.m_rotations.size());
            const uint32_t p = uint32_t(track.m_positions.size());
            // Each key needs its own time, and both counts must fit the 16-bit fields written
            // below. A track without keys passes.
            if (track.m_rotationTimes.size() != r || track.m_positionTimes.size() != p || r > 0xFFFF || p > 0xFFFF)
            {
                error = "a track of " + clip.m_name + " has keys and times that disagree";
                return false;
            }
            Append<uint16_t>(out, uint16_t(r));
            Append<uint16_t>(out, uint16_t(p));
            out.insert(out.end(), track.m_rotationTimes.begin(), track.m_rotationTimes.end());
            // The counts written above are the real ones; the padding after the times is not
            // included in them, so a reader must apply Pad4 itself to find the keys.
            Pad(out, Pad4(r) - r);
            for (const Quaternion& q : track.m_rotations)
                Append<uint32_t>(out, EncodeQuaternion(q));
            out.insert(out.end(), track.m_positionTimes.begin(), track.m_positionTimes.end());
            Pad(out, Pad4(p) - p);
            for (const Vector4& position : track.m_positions)
            {
                uint8_t bytes[6];
                EncodePosition(position, bytes);
                out.insert(out.end(), bytes, bytes + 6);
            }
            // This padding is counted in whole keys, not bytes: zero positions fill the array up
            // to Pad4(p) slots.
            Pad(out, PackedPosition::kSize * (Pad4(p) - p));
        }
    }
    return true;
}

bool WriteClipIndex(const std::vector<IndexSource>& names, std::vector<uint8_t>& out, std::string& error)
{
    struct Entry
    {
        NameKey m_key;
        bool m_pinned;
        const std::string* m_name;
    };
    std::vector<Entry> entries;
    for (const IndexSource& name : names)
        entries.push_back({ComputeNameKey(name.m_name), name.m_pinned, &name.m_name});
    // Sorting by key puts equal keys side by side, so comparing neighbours finds every clash,
    // including one name given twice.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.m_key < b.m_key; });
    for (size_t i = 1; i < entries.size(); ++i)
    {
        if (entries[i].m_key == entries[i - 1].m_key)
        {
            error = "the clip names " + *entries[i - 1].m_name + " and " + *entries[i].m_name + " have one key";
            return false;
        }
    }
    // The count is stored as a signed 16-bit number, so 32767 names are the most it can hold.
    if (entries.size() > size_t(std::numeric_limits<int16_t>::max()))
    {
        error = "the clip index holds too many names";
        return false;
    }
    // Cleared only after all checks, so a refused index leaves the caller's bytes as they were.
    out.clear();
    Append<uint16_t>(out, 0);
    Append<int16_t>(out, int16_t(entries.size()));
    for (const Entry& entry : entries)
    {
        // Each record takes 12 bytes behind a 4-byte head: 1000 names make 12004 bytes.
        Append<uint32_t>(out, entry.m_key);
        Append<uint32_t>(out, 0);
        Append<uint16_t>(out, entry.m_pinned ? 1 : 0);
        Append<uint16_t>(out, 0);
    }
    return true;
}
} // namespace AnimationDataWriter
