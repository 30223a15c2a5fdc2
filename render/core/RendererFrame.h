#pragma once

#include "render/device/HandlePool.h"

#include <cstdint>

class ViewParameters;

/// What the frame asks of the render queue, in the frame's order. The queue implements it; with
/// none installed the frame only walks the views and the targets.
class RenderFrameQueue
{
public:
    virtual ~RenderFrameQueue() = default;

    virtual void ResetPacketIds() = 0;
    virtual void Clear() = 0;
    /// Turns the frame's render commands into queue entries.
    virtual void ExecuteCommands() = 0;
    virtual void ResetBuffers() = 0;
    virtual void Sort() = 0;
    virtual void ExecuteView(uint32_t viewId, ViewParameters& parameters) = 0;
    virtual void EndViews() = 0;
};

/// Finds the colour and depth-stencil textures of the render-target pair registered under a key
/// (render-target category of the resource registry).
class RenderTargetResolver
{
public:
    virtual ~RenderTargetResolver() = default;
    /// False when no pair is registered under the key.
    virtual bool Resolve(uint64_t key, PoolHandle& colour, PoolHandle& depth) = 0;
};
