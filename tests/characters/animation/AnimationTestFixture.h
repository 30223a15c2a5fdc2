#pragma once

#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipSet.h"
#include "characters/animation/AnimationFormat.h"
#include "characters/animation/AnimationSystem.h"
#include "characters/animation/NameKey.h"
#include "characters/animation/SkeletonBank.h"
#include "core/registry/ServiceTable.h"
#include "tools/content/AnimationDataWriter.h"
#include "tools/content/DemoAnimationData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace AnimationFixtures
{
using AnimationDataWriter::ClipSource;
using AnimationDataWriter::TrackSource;

/// A track of rotations about y at the byte times given, and optionally positions.
inline TrackSource YawTrack(const std::vector<uint8_t>& times, const std::vector<float>& angles)
{
    TrackSource track;
    track.m_rotationTimes = times;
    for (const float angle : angles)
        track.m_rotations.push_back(Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), angle));
    return track;
}

/// A full-body clip of `bones` bone tracks turning about y from 0 to `angle`, and a root track.
inline ClipSource TurningClip(const std::string& name, uint32_t bones, float angle, float duration = 1.0f,
                              uint16_t flags = AnimationFormat::kClipFlag_Looping)
{
    ClipSource clip;
    clip.m_name = name;
    clip.m_duration = duration;
    clip.m_flags = flags;
    const uint8_t last = uint8_t(duration * 30.0f);
    for (uint32_t bone = 0; bone < bones; ++bone)
        clip.m_tracks.push_back(YawTrack({0, last}, {0.0f, angle}));
    TrackSource root;
    root.m_positionTimes = {0, last};
    root.m_positions = {Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.4f * duration, 0.0f)};
    clip.m_tracks.push_back(root);
    return clip;
}

inline std::vector<uint8_t> SetBytes(uint16_t id, const std::vector<ClipSource>& clips)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(AnimationDataWriter::WriteClipSet(id, clips, bytes, error)) << error;
    return bytes;
}

/// The animation services as a session makes them, with the demo skeleton and a clip index of the
/// names given attached; sets made by the test attach to them.
class AnimationServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_system = std::make_unique<AnimationSystem>();
        ServiceTable[EWorldService_AnimationSystem] = static_cast<AnimationService*>(m_system.get());
        m_system->Initialise();
        std::string error;
        ASSERT_TRUE(AnimationDataWriter::WriteSkeletons({DemoAnimationData::Skeleton()}, m_skeletonBytes, error))
            << error;
        ASSERT_TRUE(Bank().AttachData(m_skeletonBytes.data(), uint32_t(m_skeletonBytes.size())));
    }
    void TearDown() override
    {
        m_sets.clear();
        m_system->Shutdown();
        ServiceTable[EWorldService_AnimationSystem] = nullptr;
        m_system.reset();
    }

    SkeletonBank& Bank() { return *GetService<SkeletonBank>(EWorldService_SkeletonBank); }
    AnimationClipLibrary& Library() { return *GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary); }
    const Skeleton& DemoSkeleton() { return *Bank().GetSkeleton(0); }

    void AttachIndex(const std::vector<AnimationDataWriter::IndexSource>& names)
    {
        std::string error;
        ASSERT_TRUE(AnimationDataWriter::WriteClipIndex(names, m_indexBytes, error)) << error;
        ASSERT_TRUE(Library().AttachData(m_indexBytes.data(), uint32_t(m_indexBytes.size())));
    }
    /// A set attached from the clips (its bytes live as long as the test).
    AnimationClipSet& AttachSet(uint16_t id, const std::vector<ClipSource>& clips)
    {
        m_setBytes.push_back(std::make_unique<std::vector<uint8_t>>(SetBytes(id, clips)));
        m_sets.push_back(std::make_unique<AnimationClipSet>());
        m_sets.back()->AttachData(m_setBytes.back()->data(), uint32_t(m_setBytes.back()->size()));
        return *m_sets.back();
    }
    ClipRef Find(const std::string& name) { return m_system->FindClip(ComputeNameKey(name)); }

    std::unique_ptr<AnimationSystem> m_system;
    std::vector<uint8_t> m_skeletonBytes;
    std::vector<uint8_t> m_indexBytes;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_setBytes;
    std::vector<std::unique_ptr<AnimationClipSet>> m_sets;
};
} // namespace AnimationFixtures
