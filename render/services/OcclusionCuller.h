#pragma once

#include "core/files/ChunkResource.h"
#include "core/registry/ServiceTypes.h"
#include "render/services/OccluderData.h"
#include "render/services/VisibilityCuller.h"

#include <cstdint>

class OccluderSet;
class RenderView;

/// The occlusion culler (service 7): for the view being drawn it fills the view's culler with the
/// frustum and the occluders of every loaded package. As a chunk resource it hands each chunk
/// loader that carries it a fresh OccluderSet for that loader's "OCGD" entry; up to kSetSlots
/// loaders at once. Everything lives in fixed arrays: nothing is allocated per frame. Main thread only.
class OcclusionCuller final : public ChunkResource
{
public:
    static constexpr uint32_t kSetSlots = 9;
    /// Half the side of the square area round a set's centre (x and z, metres) inside which the
    /// camera counts as in that set's place, edges included.
    static constexpr float kAreaHalfExtent = 240.0f;

    /// One loader's set, with what the frame takes from it.
    struct SetSlot
    {
        OccluderSet* m_set = nullptr;
        uint32_t m_count = 0;
        bool m_used = false;   ///< still to be fed this frame
        const OccluderRecord* m_occluders = nullptr;
    };

    OcclusionCuller();
    /// Deletes any set a loader never gave back (loaders must go before the culler).
    ~OcclusionCuller() override;
    OcclusionCuller(const OcclusionCuller&) = delete;
    OcclusionCuller& operator=(const OcclusionCuller&) = delete;

    /// A new OccluderSet kept in the first free slot; null, with nothing kept, when all are taken.
    ChunkInterface* GetChunkInterface() override;
    /// Clears every slot holding the loader's set and, when any did, deletes the set.
    void OnLoaderDestroyed(ChunkInterface*& chunk) override;

    /// Hands the view this culler's VisibilityCuller (the view resets it and adds its frustum),
    /// then feeds it the occluders of every set, those of the set whose area holds the eye first.
    void BeginView(RenderView& view);
    /// Takes the VisibilityCuller back from the view.
    void EndView(RenderView& view);
    /// A clip volume seen through a portal: four points in outline order, and its zone bits.
    void AddClipVolume(const Vector4& a0, const Vector4& a1, const Vector4& a2, const Vector4& a3, uint32_t mask);
    /// Zone bits whose models skip the clip volume test this view.
    void SetMask(uint32_t mask);

    const SetSlot& GetSlot(uint32_t index) const { return m_slots[index]; }
    const VisibilityCuller& GetVisibilityCuller() const { return m_culler; }

private:
    /// Entries go to the sets, never to the culler itself.
    void AttachChunk(const ChunkArchive&, uint32_t) override {}
    void DetachChunk() override {}
    /// Takes the slot's occluders from its set and feeds them to the culler.
    void FeedSlot(SetSlot& slot);

    SetSlot m_slots[kSetSlots];
    VisibilityCuller m_culler;
};

TAMSOL_SERVICE_TYPE(EService_OcclusionCuller, OcclusionCuller);
