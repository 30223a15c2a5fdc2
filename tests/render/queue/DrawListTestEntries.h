#pragma once

#include "render/queue/DrawListEntry.h"
#include "render/effects/GeometryRecord.h"
#include "render/effects/RenderPacket.h"
#include "render/queue/RenderCommandList.h"

#include <cstdint>
#include <deque>

/// Packets, geometry and command records that draw-list entries of a test point at; they stay where
/// they are while more are made.
class DrawListTestEntries
{
public:
    /// A draw entry whose packet has the depth and id.
    DrawListEntry Draw(RenderSortKey key, float depth, uint32_t id)
    {
        RenderPacket& packet = m_packets.emplace_back();
        packet.m_depth = depth;
        packet.m_id = id;
        return DrawListEntry::MakeDraw(&packet, &m_geometry, key, nullptr);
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
};
