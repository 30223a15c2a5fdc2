/*
 * Turns a queued draw into its 64-bit sort key. KeyForPacket takes the bin and effect order from
 * the material's pass block when the packet has a parameter block, and from the sprite material
 * otherwise, then packs them with the view group, vertex buffer and draw-once flag.
 */
#include "render/queue/RenderQueueKey.h"

#include "render/effects/EffectKey.h"
#include "render/effects/GeometryRecord.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/core/RenderHandleTables.h"
#include "render/effects/RenderPacket.h"
#include "render/queue/RenderPass.h"

#include <cstring>

namespace
{
/// Where a sprite material keeps its 16-bit sort value, bytes from the start of the record.
constexpr uint32_t kMaterialSortValueOffset = 24;

uint16_t MaterialSortValue(const RenderMaterial& material)
{
    // The low byte comes first: bytes 0x34, 0x12 give 0x1234. The key's effect order has only 15
    // bits, so bit 15 is lost there and 0x8001 sorts like 1.
    uint8_t bytes[2];
    std::memcpy(bytes, reinterpret_cast<const uint8_t*>(&material) + kMaterialSortValueOffset, sizeof(bytes));
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

/// Screen-space and overlay work goes by view in reverse inside its bin.
uint32_t LastBinsEffectOrder(uint32_t viewGroup)
{
    return (kSortKeyViewGroups - 1) - viewGroup;
}
}

RenderSortKey KeyForPacket(const RenderPacket& packet, const GeometryRecord* geometry,
                           const MaterialParameterSet* material)
{
    // Placing and reading back keeps the low 4 bits, so view 17 becomes group 1.
    // LastBinsEffectOrder needs this: it subtracts from 15, and an unfolded 17 would wrap around.
    const uint32_t viewGroup = kSortKeyViewGroup.Read(kSortKeyViewGroup.Place(packet.m_viewIndex));
    uint32_t bufferOrder = geometry != nullptr ? static_cast<uint32_t>(geometry->m_vertexBuffer) : 0;
    bool drawOnce = packet.IsDrawOnce();
    uint32_t bin = 0;
    uint32_t effectOrder = 0;

    if (packet.HasComponent(EPacketComponent_ParameterBlock))
    {
        // Without a material or pass block the draw is still keyed, with bin 0 and effect order 0.
        const MaterialPassBlock* record =
            material != nullptr ? material->GetPassBlock(packet.m_frame, packet.m_passIndex) : nullptr;
        if (record != nullptr)
        {
            bin = record->m_renderBin;
            effectOrder = record->m_effectKey.m_mask;
        }
        if (bin >= kRenderBinLastFirst)
            effectOrder = LastBinsEffectOrder(viewGroup);
        // The depth test is an exact float comparison, so a value merely close to the keep depth
        // still moves the draw to the sorted bin.
        if (bin == kRenderBinSprites && packet.m_effectType != EEffectType_Sprite &&
            packet.m_depth != kSpriteBinKeepDepth)
            bin = kRenderBinSpritesSorted;
        // Draws of this bin keep only view group and bin in their key, so within one view their
        // keys are equal.
        if (bin == kRenderBinUnordered)
        {
            effectOrder = 0;
            bufferOrder = 0;
            drawOnce = false;
        }
    }
    else
    {
        const SubstanceBlock* substance = packet.Get<EPacketComponent_Substance>();
        const RenderMaterial* sprite = substance != nullptr ? substance->m_material : nullptr;
        if (sprite == nullptr)
        {
            // With no sprite material the draw stays in bin 0, grouped by effect type.
            effectOrder = packet.m_effectType;
        }
        else
        {
            bin = sprite->m_renderBin;
            if (bin >= kRenderBinLastFirst)
            {
                effectOrder = LastBinsEffectOrder(viewGroup);
            }
            else
            {
                effectOrder = MaterialSortValue(*sprite);
                if (bin == kRenderBinSprites && packet.m_effectType != EEffectType_Sprite)
                    bin = kRenderBinSpritesSorted;
            }
        }
    }
    return SortKey(viewGroup, bin, effectOrder, bufferOrder, 0, drawOnce, static_cast<uint16_t>(packet.m_sortHashSource));
}
