#pragma once

#include "render/queue/DrawListEntry.h"
#include "render/effects/GeometryRecord.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/RenderPacket.h"
#include "render/queue/RenderCommandList.h"

#include <cstdint>
#include <deque>
#include <memory>

/// Packets, geometry and command records that draw-list entries of a test point at; they stay where
/// they are while more are made.
class DrawListTestEntries
{
public:
    /// A draw entry whose packet has the depth and id, drawn with the material if one is given.
    DrawListEntry Draw(RenderSortKey key, float depth, uint32_t id, const MaterialParameterSet* material = nullptr)
    {
        RenderPacket& packet = m_packets.emplace_back();
        packet.m_depth = depth;
        packet.m_id = id;
        return DrawListEntry::MakeDraw(&packet, &m_geometry, key, material);
    }
    /// A material of one variant whose passes all take the render flags.
    const MaterialParameterSet& Material(uint32_t keyLow, uint32_t renderFlags = 0)
    {
        auto& material = m_materials.emplace_back(std::make_unique<MaterialParameterSet>(keyLow, 0));
        material->m_ownedBlocks = std::make_unique<MaterialPassBlock[]>(MaterialParameterSet::kPassCount);
        for (uint32_t pass = 0; pass < MaterialParameterSet::kPassCount; ++pass)
            material->m_ownedBlocks[pass].m_renderFlags = renderFlags;
        material->m_passBlocks = material->m_ownedBlocks.get();
        material->m_variantCount = 1;
        return *material;
    }
    /// A render-command entry; its record's key is the entry's key.
    DrawListEntry Command(RenderSortKey key)
    {
        RenderCommand& command = m_commands.emplace_back();
        command.m_type = 3;
        command.m_key = key;
        return DrawListEntry::MakeCommand(&command, key);
    }

    GeometryRecord m_geometry{};
    std::deque<RenderPacket> m_packets;
    std::deque<RenderCommand> m_commands;
    std::deque<std::unique_ptr<MaterialParameterSet>> m_materials;
};
