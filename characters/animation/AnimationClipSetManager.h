#pragma once

#include "characters/animation/AnimationClipSet.h"
#include "core/files/ChunkResource.h"
#include "world/seams/VehicleAudioSeams.h"

#include <cstdint>

/// Service 25: the owner of the Animation kind. It holds the three clip sets that can be resident
/// at once: each loader of an animation package's clip sets gets one as its "ACLP" handler, and the
/// set goes with the loader.
class AnimationClipSetManager : public AnimationKindOwner, public ChunkResource
{
public:
    static constexpr uint32_t kSlots = 3;

    AnimationClipSetManager();
    ~AnimationClipSetManager() override;

    /// A new clip set in a free slot; null (reported) when all three are in use.
    AnimationClipSet* CreateClipSet();
    /// Clears the set's slot and deletes the set.
    void RemoveClipSet(AnimationClipSet* set);
    /// The first slot whose set has the id; kSlots when none.
    uint32_t FindClipSetSlot(int16_t setId) const;
    /// The slot's set, or null.
    AnimationClipSet* GetClipSet(uint32_t slot) const { return slot < kSlots ? m_slots[slot] : nullptr; }
    uint32_t GetCount() const { return m_count; }

    void AppendIndexReceivers(std::vector<ChunkResource*>& receivers) override;
    ChunkResource* GetAssetReceiver() override { return this; }

    /// A clip set for the loader being made.
    ChunkInterface* GetChunkInterface() override { return CreateClipSet(); }
    void OnLoaderDestroyed(ChunkInterface*& chunk) override;
    void AttachChunk(const ChunkArchive&, uint32_t) override {}
    void DetachChunk() override {}

private:
    AnimationClipSet* m_slots[kSlots] = {};
    uint32_t m_count = 0;
};
