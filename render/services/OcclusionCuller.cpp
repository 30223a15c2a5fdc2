/*
 * Keeps one occluder set per chunk loader in a fixed array of slots and feeds their occluders to
 * the culler for each view. GetChunkInterface fills a free slot, the loader attaches its data to
 * that set, and OnLoaderDestroyed empties the slot. BeginView hooks m_culler to the view and feeds
 * it; EndView unhooks it, so the two calls belong in pairs with the same view.
 */
#include "render/services/OcclusionCuller.h"

#include "core/files/ChunkKinds.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "render/services/OccluderSet.h"
#include "render/core/RenderView.h"

OcclusionCuller::OcclusionCuller() : ChunkResource(ChunkKind::kOccluders) {}

OcclusionCuller::~OcclusionCuller()
{
    // Each slot's set is its own (GetChunkInterface makes a new one per slot). A set still held
    // here belongs to a loader that never reported its end, or to none at all.
    for (SetSlot& slot : m_slots)
    {
        DeleteObject(slot.m_set);
        slot = SetSlot{};
    }
}

ChunkInterface* OcclusionCuller::GetChunkInterface()
{
    for (SetSlot& slot : m_slots)
    {
        if (slot.m_set != nullptr)
            continue;
        // The slot is written only once the set exists, so a failed creation leaves it free.
        OccluderSet* const set = CreateObjectOfType<OccluderSet>(EObjectType_OccluderSet);
        if (set == nullptr)
            return nullptr;
        slot = SetSlot{};
        slot.m_set = set;
        return set;
    }
    return nullptr;
}

void OcclusionCuller::OnLoaderDestroyed(ChunkInterface*& chunk)
{
    if (chunk == nullptr)
        return;
    bool held = false;
    for (SetSlot& slot : m_slots)
    {
        if (slot.m_set != nullptr && static_cast<ChunkInterface*>(slot.m_set) == chunk)
        {
            slot = SetSlot{};
            held = true;
        }
    }
    // A chunk that no slot holds is not deleted here, and the caller's pointer to it stays as it
    // is.
    if (!held)
        return;
    DeleteObject(chunk);
    chunk = nullptr;
}

void OcclusionCuller::FeedSlot(SetSlot& slot)
{
    // Fetched again for every view, because a loader may have attached or detached its data since
    // the last one; a detached set answers 0 and the loop adds nothing.
    slot.m_set->GetOccluders(slot.m_count, slot.m_occluders);
    for (uint32_t i = 0; i < slot.m_count; ++i)
    {
        Vector4 corners[4];
        OccluderData::OutlineCorners(slot.m_occluders[i], corners);
        m_culler.AddOccluder(corners[0], corners[1], corners[2], corners[3]);
    }
}

void OcclusionCuller::BeginView(RenderView& view)
{
    view.SetOccluderSet(&m_culler);
    if (m_culler.GetVolumeCount() != 0)
        m_culler.EnableFrustum(true);

    const Vector4& eye = m_culler.GetEye();
    SetSlot* best = nullptr;
    for (SetSlot& slot : m_slots)
    {
        // m_used marks a slot still to be fed in this call; it is cleared for the set fed early,
        // so none goes in twice. A set without bounds cannot become the best one but keeps its
        // mark and is fed in the last loop.
        slot.m_used = slot.m_set != nullptr;
        float bounds[4];
        if (!slot.m_used || !slot.m_set->GetBounds(bounds))
            continue;
        // Only x and z are compared, edges included; height plays no part.
        const float cx = bounds[0];
        const float cz = bounds[2];
        // A later set that also holds the eye replaces an earlier one.
        if (eye.x >= cx - kAreaHalfExtent && eye.x <= cx + kAreaHalfExtent && eye.z >= cz - kAreaHalfExtent &&
            eye.z <= cz + kAreaHalfExtent)
            best = &slot;
    }
    // The camera's own set takes the first records, before the limit can run out.
    if (best != nullptr)
    {
        FeedSlot(*best);
        best->m_used = false;
    }
    for (SetSlot& slot : m_slots)
        if (slot.m_used)
            FeedSlot(slot);
}

void OcclusionCuller::EndView(RenderView& view)
{
    view.SetOccluderSet(nullptr);
}

void OcclusionCuller::AddClipVolume(const Vector4& a0, const Vector4& a1, const Vector4& a2, const Vector4& a3,
                                    uint32_t mask)
{
    m_culler.AddClipVolume(a0, a1, a2, a3, mask);
}

void OcclusionCuller::SetMask(uint32_t mask)
{
    m_culler.SetMask(mask);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<OcclusionCuller>, EService_OcclusionCuller);
}};
