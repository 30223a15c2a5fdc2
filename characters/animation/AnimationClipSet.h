#pragma once

#include "characters/animation/AnimationClip.h"
#include "characters/animation/AnimationFormat.h"
#include "core/files/ChunkResource.h"
#include "core/maths/FixedVector.h"

#include <cstdint>

/// One streamed clip set (object type 14, an "ACLP" entry): up to 720 clips, sorted by key, each
/// registered with the clip index while the set is attached.
class AnimationClipSet : public ChunkResource
{
public:
    static constexpr int16_t kNoSet = -1;

    AnimationClipSet();
    /// Detaches.
    ~AnimationClipSet() override;

    /// Reads the entry's clips: beyond 720 the rest are dropped, a clip whose duration is not a
    /// positive finite number is left out (reported), and the reading stops at a clip that runs
    /// past the entry.
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;
    /// Attaches the entry's bytes as AttachChunk does.
    void AttachData(const uint8_t* data, uint32_t size);

    /// Some clip of the set has an index entry with a nonzero pin word.
    bool ContainsPinnedClip() const;
    int16_t GetId() const { return m_id; }
    bool IsLoaded() const { return m_loaded; }
    /// The last attach read every clip its entry announced.
    bool IsComplete() const { return m_complete; }
    uint32_t GetClipCount() const { return m_clips.Count(); }
    const AnimationClip& GetClip(uint32_t i) const { return m_clips[i]; }

private:
    FixedVector<AnimationClip, AnimationFormat::kMaxClipsPerSet> m_clips;
    int16_t m_id = kNoSet;
    bool m_loaded = false;
    bool m_complete = false;
    const char* m_fault = nullptr; ///< the last attach's problem, told once it is done
};
