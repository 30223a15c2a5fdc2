#pragma once

#include "render/RenderCommand.h"

#include <cstdint>

class RenderQueue;

/// The frame's render commands (operations on the device at exact points of the draw order),
/// collected during the frame and turned into draw-list entries once before the sort. Owned by the
/// render queue. For now every command becomes one command entry under its own key and carrying a
/// command out does nothing: the command types and their work come with the post-processing.
class RenderCommandList
{
public:
    static constexpr uint32_t kCapacity = 500;
    /// Types from here on end a translation.
    static constexpr uint32_t kFirstInvalidType = 8;

    /// Starts the list with the renderer; 0 or a negative result.
    int32_t Initialise();
    void Shutdown();

    /// Appends a command; false (nothing added) when the list is full.
    bool Add(RenderCommand* command);
    /// Adds the commands in order, as many as fit; how many were added.
    uint32_t AppendAll(RenderCommand* const* commands, uint32_t count);
    /// Turns every listed command into a queue entry, in list order.
    void Translate(RenderQueue& queue);
    /// Carries out one command when its entry comes up in sorted order.
    void ExecuteCommand(RenderCommand& command);
    void Clear() { m_count = 0; }

    uint32_t GetCount() const { return m_count; }
    RenderCommand* GetCommand(uint32_t index) const { return m_commands[index]; }

private:
    RenderCommand* m_commands[kCapacity] = {};
    uint32_t m_count = 0;
};
