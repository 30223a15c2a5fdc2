#pragma once

#include "characters/animation/AnimationClip.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>

/// Service 24: a cursor over the clips of one "ACLP" entry. Every clip it answers lies whole within
/// the entry, header, events and tracks: it stops at the first that does not.
class AnimationClipReader
{
public:
    virtual ~AnimationClipReader() = default;

    /// Starts on the entry: set id from offset 2, clip count from offset 4, first clip at 16.
    void Begin(const uint8_t* data, uint32_t size);
    uint32_t Count() const { return m_count; }
    int16_t GetSetId() const { return m_setId; }
    uint32_t ReadCount() const { return m_read; }
    /// A clip ran past the entry: the reading stopped before the count.
    bool Stopped() const { return m_stopped; }
    /// The current clip, then the cursor moves past it; null after the last, or at a clip that
    /// runs past the entry.
    AnimationClip Next();

    /// Bytes of the clip at `data` when it lies whole within `available` bytes, else 0.
    static uint32_t CheckedClipSize(const uint8_t* data, uint32_t available);

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_next = 0;
    uint32_t m_read = 0;
    uint32_t m_count = 0;
    int16_t m_setId = -1;
    bool m_stopped = false;
};

TAMSOL_SERVICE_TYPE(EWorldService_AnimationClipReader, AnimationClipReader);
