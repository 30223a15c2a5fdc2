#pragma once

#include "render/queue/RenderSortKey.h"

#include <cstdint>

struct GeometryRecord;
struct RenderPacket;
struct RenderCommand;
struct MaterialParameterSet;

/// Geometry-field values that mark an entry as something other than a draw. Any value at or above
/// the control marker is a marker (the two are the top of the unsigned range).
inline constexpr uintptr_t kDrawEntryCommandMarker = ~uintptr_t{0};       ///< -1: a render command
inline constexpr uintptr_t kDrawEntryControlMarker = ~uintptr_t{0} - 1;   ///< -2: a control word

/// Kinds of control word (its low 16 bits); the high 16 bits count the entries a skip passes over,
/// counted from the marker itself.
enum EDrawControlKind : uint32_t
{
    EDrawControlKind_NoOperation = 1,
    EDrawControlKind_Skip = 2,
};

/// One queued draw, render command or control word. Plain record, copied by value while sorting.
/// (Wider than a 4-byte-pointer layout's 24 bytes; the fields and their meaning are the same.)
struct DrawListEntry
{
    uintptr_t m_geometry;                    ///< GeometryRecord address, or a marker value
    uintptr_t m_packet;                      ///< RenderPacket, command record, or control word
    RenderSortKey m_key;
    const MaterialParameterSet* m_material;  ///< set for entries that take the per-entry effect path
    uint32_t m_reserved;                     ///< always 0

    bool IsMarker() const { return m_geometry >= kDrawEntryControlMarker; }
    bool IsCommand() const { return m_geometry == kDrawEntryCommandMarker; }
    bool IsControl() const { return m_geometry == kDrawEntryControlMarker; }

    GeometryRecord* GetGeometry() const { return IsMarker() ? nullptr : reinterpret_cast<GeometryRecord*>(m_geometry); }
    RenderPacket* GetPacket() const { return IsMarker() ? nullptr : reinterpret_cast<RenderPacket*>(m_packet); }
    RenderCommand* GetCommand() const { return IsCommand() ? reinterpret_cast<RenderCommand*>(m_packet) : nullptr; }
    uint32_t GetControlKind() const { return static_cast<uint32_t>(m_packet & 0xFFFFu); }
    uint32_t GetControlSkipCount() const { return static_cast<uint32_t>((m_packet >> 16) & 0xFFFFu); }

    static DrawListEntry MakeDraw(RenderPacket* packet, GeometryRecord* geometry, RenderSortKey key,
                                  const MaterialParameterSet* material)
    {
        return {reinterpret_cast<uintptr_t>(geometry), reinterpret_cast<uintptr_t>(packet), key, material, 0};
    }
    static DrawListEntry MakeCommand(RenderCommand* command, RenderSortKey key)
    {
        return {kDrawEntryCommandMarker, reinterpret_cast<uintptr_t>(command), key, nullptr, 0};
    }
    /// A control marker in place of this entry, keeping its key.
    static DrawListEntry MakeControl(EDrawControlKind kind, uint32_t skipCount, RenderSortKey key)
    {
        return {kDrawEntryControlMarker, (uintptr_t{skipCount & 0xFFFFu} << 16) | kind, key, nullptr, 0};
    }
};
