/*
 * Walks a sorted range of draw list entries, sending each to the marker, per-entry uber or run
 * path, or stepping over it when none applies. Each path returns the entry to go on with, which
 * moves the loop in ExecuteRange. A run draws its entries through the queue's instance for that
 * effect type and reports them to NoteDrawn. Spans of draw-once entries gathered there are
 * overwritten in the list itself with a skip marker, so executing a range changes it.
 */
#include "render/effects/EffectExecutor.h"

#include "render/effects/EffectInstance.h"
#include "render/effects/GeometryRecord.h"
#include "render/effects/MaterialPassFilter.h"
#include "render/effects/RenderPacket.h"
#include "render/device/RenderStateCache.h"
#include "render/effects/UberExecutor.h"

#include <algorithm>

namespace
{
/// The largest skip a control word holds.
constexpr uint32_t kMaxSkipCount = 0xFFFF;

// Relies on the enum order: types 1 to 7 run here, while 0, 8 and 9 fall outside and are stepped
// over when their entry has no material.
bool IsRunEffectType(uint32_t type)
{
    return type >= EEffectType_Sprite && type <= EEffectType_PostProcess4xTransform;
}

const RenderMaterial* SubstanceMaterial(const RenderPacket& packet)
{
    const SubstanceBlock* const block = packet.Get<EPacketComponent_Substance>();
    return block != nullptr ? block->m_material : nullptr;
}
} // namespace

void SetGeometryStreams(const RenderPacket& /*packet*/, const GeometryRecord& geometry)
{
    RenderStateCache& cache = RenderStateCache::Instance();
    cache.SetVertexBuffer(geometry.m_vertexBuffer);
    // For the other draw kinds the cached index buffer stays as it was.
    if (geometry.m_drawKind == EGeometryDrawKind_IndexedFromBuffers ||
        geometry.m_drawKind == EGeometryDrawKind_IndexedFromMemory)
        cache.SetIndexBuffer(geometry.m_indexBuffer);
}

void EffectExecutor::ExecuteRange(DrawListEntry* first, DrawListEntry* last)
{
    m_commandKey = 0;
    DrawListEntry* entry = first;
    while (entry != nullptr && entry < last)
    {
        if (entry->IsMarker())
        {
            entry = ExecuteMarker(entry, last);
            continue;
        }
        if (entry->m_material != nullptr)
        {
            entry = UberExecutor::ExecuteUberEntry(entry);
            continue;
        }
        UberExecutor::ExecuteUberEntry(nullptr);
        const RenderPacket* const packet = entry->GetPacket();
        if (packet != nullptr && IsRunEffectType(packet->m_effectType))
            entry = ExecuteRun(entry, last);
        else
            ++entry;
    }
    UberExecutor::ExecuteUberEntry(nullptr);
}

DrawListEntry* EffectExecutor::ExecuteMarker(DrawListEntry* entry, DrawListEntry* last)
{
    // The key is taken even when the entry holds no command object.
    if (entry->IsCommand())
    {
        m_commandKey = entry->m_key;
        if (RenderCommand* const command = entry->GetCommand(); command != nullptr)
            RenderQueue::Instance().GetCommandList().ExecuteCommand(*command);
        return entry + 1;
    }
    if (entry->GetControlKind() == EDrawControlKind_Skip && entry->GetControlSkipCount() > 0)
    {
        // Clamped so the walk cannot pass the range: a skip of 5 with 3 entries left returns last.
        const uint32_t left = uint32_t(last - entry);
        return entry + std::min(entry->GetControlSkipCount(), left);
    }
    // A skip of 0 also lands here; adding its count would leave the loop on the same entry
    // forever.
    return entry + 1;
}

DrawListEntry* EffectExecutor::ExecuteRun(DrawListEntry* first, DrawListEntry* last)
{
    UberExecutor::ExecuteUberEntry(nullptr);
    const uint32_t type = first->GetPacket()->m_effectType;
    RenderQueue& queue = RenderQueue::Instance();
    EffectInstance* const instance = queue.GetEffectSlot(type);

    // The run: entries of the same effect type, up to a marker or a per-entry draw.
    DrawListEntry* end = first;
    while (end < last && !end->IsMarker() && end->m_material == nullptr && end->GetPacket() != nullptr &&
           end->GetPacket()->m_effectType == type)
        ++end;
    // An effect missing from the archive leaves its slot empty: its entries are not drawn.
    if (instance == nullptr)
        return end;

    // The base Begin returns 0 without a device effect, and then nothing is drawn or noted.
    const uint32_t passes = instance->Begin();
    instance->BeginPass(0);
    const uint32_t queuePass = queue.GetCurrentPass();
    RenderStateCache& cache = RenderStateCache::Instance();
    for (DrawListEntry* entry = first; entry < end; ++entry)
    {
        const RenderPacket& packet = *entry->GetPacket();
        const GeometryRecord* const geometry = entry->GetGeometry();
        const RenderMaterial* const material = SubstanceMaterial(packet);
        if (geometry == nullptr || !MaterialPassFilter(material, queuePass))
            continue;
        for (uint32_t pass = 0; pass < passes; ++pass)
        {
            NoteDrawn(entry);
            SetGeometryStreams(packet, *geometry);
            instance->BindGeometry(packet, *geometry);
            instance->BindPacket(packet);
            instance->BindMaterial(packet, material, *geometry);
            // Must follow the binds and precede the draw, which otherwise would not see this
            // entry's values.
            instance->CommitChanges();
            cache.Commit(false);
            cache.Flush();
            instance->AfterCommit(packet, material, *geometry);
            instance->Draw(packet, *geometry);
            instance->AfterDraw();
        }
    }
    instance->EndPass();
    instance->End();
    // Closing here keeps a skip marker from reaching across two runs.
    CloseDrawOnceRun();
    return end;
}

// Extends the open span to this entry, or closes it when the entry is not draw-once. Repeated
// calls for further passes of one entry change nothing.
void EffectExecutor::NoteDrawn(DrawListEntry* entry)
{
    if (!entry->GetPacket()->IsDrawOnce())
    {
        CloseDrawOnceRun();
        return;
    }
    if (m_drawOnceFirst == nullptr)
        m_drawOnceFirst = entry;
    m_drawOnceEnd = entry + 1;
}

void EffectExecutor::CloseDrawOnceRun()
{
    if (m_drawOnceFirst == nullptr)
        return;
    // With entries 4 to 6 drawn, the end is 7 and the count 3, so a skip from 4 lands on 7. Past
    // 65535 entries the tail stays ordinary and is drawn again.
    const uint32_t count = std::min(uint32_t(m_drawOnceEnd - m_drawOnceFirst), kMaxSkipCount);
    *m_drawOnceFirst = DrawListEntry::MakeControl(EDrawControlKind_Skip, count, m_drawOnceFirst->m_key);
    m_drawOnceFirst = nullptr;
    m_drawOnceEnd = nullptr;
}
