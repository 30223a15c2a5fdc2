#pragma once

// The animation services in their service slot with the demo's Now skeleton, clip index and both
// clip sets attached (or the earlier era's, which the clip tables read without a level), for the
// benchmarks of animation and characters.
#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipSet.h"
#include "characters/animation/AnimationSystem.h"
#include "characters/animation/SkeletonBank.h"
#include "core/registry/ServiceTable.h"
#include "tools/content/DemoAnimationData.h"

#include <cstdlib>
#include <string>

class BenchNowAnimations
{
public:
    explicit BenchNowAnimations(int era = 1)
    {
        ServiceTable[EWorldService_AnimationSystem] = static_cast<AnimationService*>(&m_system);
        m_system.Initialise();
        std::string error;
        if (!DemoAnimationData::BuildEntries(era, m_entries, error))
            std::abort();
        GetService<SkeletonBank>(EWorldService_SkeletonBank)
            ->AttachData(m_entries.m_skeletons.data(), uint32_t(m_entries.m_skeletons.size()));
        GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary)
            ->AttachData(m_entries.m_index.data(), uint32_t(m_entries.m_index.size()));
        for (int set = 0; set < 2; ++set)
            m_sets[set].AttachData(m_entries.m_sets[set].data(), uint32_t(m_entries.m_sets[set].size()));
    }
    ~BenchNowAnimations()
    {
        for (AnimationClipSet& set : m_sets)
            set.DetachChunk();
        m_system.Shutdown();
        ServiceTable[EWorldService_AnimationSystem] = nullptr;
    }
    BenchNowAnimations(const BenchNowAnimations&) = delete;
    BenchNowAnimations& operator=(const BenchNowAnimations&) = delete;

    AnimationSystem m_system;
    DemoAnimationData::PackageEntries m_entries;
    AnimationClipSet m_sets[2];
};
