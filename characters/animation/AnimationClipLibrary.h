#pragma once

#include "characters/animation/AnimationClip.h"
#include "characters/animation/NameKey.h"
#include "core/files/ChunkResource.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>
#include <vector>

/// Service 26: the clip index ("AIDX"), every clip name the game knows sorted by key, and the
/// clips of the resident sets registered against it. The index stays as streamed; the clip of each
/// entry and its root track's offset live in side arrays.
class AnimationClipLibrary : public ChunkResource
{
public:
    static constexpr int32_t kNoEntry = -1;

    AnimationClipLibrary();

    /// Keeps the entry table when its count and keys are sound (a negative count, a count beyond
    /// the entry or keys that do not strictly rise refuse it, reported); every clip is forgotten.
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;
    /// Attaches the entry's bytes as AttachChunk does; false (nothing attached) when refused.
    bool AttachData(const uint8_t* data, uint32_t size);

    /// Sets the entry of the clip's key when it has no clip yet; a key without an entry, or a
    /// second clip of one key, is ignored. True when the clip was registered.
    bool RegisterClip(const AnimationClip& clip);
    /// Clears the entry that holds the clip.
    void UnregisterClip(const AnimationClip& clip);
    /// The entry of the key by binary search, or kNoEntry.
    int32_t FindEntry(NameKey key) const;

    bool IsAttached() const { return m_entries != nullptr; }
    uint32_t GetEntryCount() const { return m_count; }
    uint32_t GetRegisteredCount() const { return m_registered; }
    NameKey GetEntryKey(uint32_t entry) const;
    uint16_t GetPinWord(uint32_t entry) const;
    /// The entry's clip (null while its set is not resident).
    AnimationClip GetClip(uint32_t entry) const;
    uint16_t GetRootTrackOffset(uint32_t entry) const;

    /// Why an index entry is refused (null when sound).
    static const char* CheckIndex(const uint8_t* data, uint32_t size);

private:
    int32_t ScanEntry(NameKey key) const;

    const uint8_t* m_entries = nullptr;
    uint32_t m_count = 0;
    uint32_t m_registered = 0;
    std::vector<AnimationClip> m_clips;
    std::vector<uint16_t> m_rootOffsets;
};

TAMSOL_SERVICE_TYPE(EWorldService_AnimationClipLibrary, AnimationClipLibrary);
