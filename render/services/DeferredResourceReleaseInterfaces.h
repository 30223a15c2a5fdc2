#pragma once

/// What a deferred release needs of a render resource: starting its unload and advancing it.
/// Render resources (spooled models, dynamic vertex buffers, particle resources) implement it.
class ReleasableRenderResource
{
public:
    virtual ~ReleasableRenderResource() = default;

    /// Makes the unload of the resource's chunk data pending, stamped with the current frame.
    virtual void DetachChunk() = 0;
    /// Advances the resource's loading and unloading; true when nothing is pending any more.
    virtual bool Update() = 0;
};

/// The renderer's release of a render resource: takes it out of the renderer's resource list,
/// destroys it and sets the caller's variable to null.
class RenderResourceReleaser
{
public:
    virtual ~RenderResourceReleaser() = default;

    virtual void ReleaseRenderResource(ReleasableRenderResource*& resource) = 0;
};
