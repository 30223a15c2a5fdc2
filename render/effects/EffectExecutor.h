#pragma once

#include "render/queue/RenderQueue.h"
#include "render/queue/RenderSortKey.h"

#include <cstdint>

struct GeometryRecord;
struct RenderPacket;

/// Runs sorted ranges of the draw list: markers, the per-entry path of the uber effects, and runs
/// of consecutive entries that share a simple effect, each run inside one Begin/End of the effect.
/// Entries whose packets are drawn once a frame are turned into skip markers after their drawing,
/// so a range executed again passes over them in one step. The render queue owns one.
class EffectExecutor final : public DrawRangeExecutor
{
public:
    void ExecuteRange(DrawListEntry* first, DrawListEntry* last) override;

    /// The key of the render command executed last in the current range (0 before any).
    RenderSortKey GetCommandKey() const { return m_commandKey; }

private:
    DrawListEntry* ExecuteMarker(DrawListEntry* entry, DrawListEntry* last);
    /// Draws the run of entries of the first entry's effect type; the first entry after the run.
    DrawListEntry* ExecuteRun(DrawListEntry* first, DrawListEntry* last);
    /// The draw-once bookkeeping of an entry being drawn.
    void NoteDrawn(DrawListEntry* entry);
    /// Turns an open run of draw-once entries into a skip marker over them.
    void CloseDrawOnceRun();

    RenderSortKey m_commandKey = 0;
    DrawListEntry* m_drawOnceFirst = nullptr;
    DrawListEntry* m_drawOnceEnd = nullptr;
};

/// Hands the render state cache the geometry's vertex buffer, and its index buffer for the draw
/// kinds that index from buffers.
void SetGeometryStreams(const RenderPacket& packet, const GeometryRecord& geometry);
