#pragma once

#include "render/effects/GeometryRecord.h"
#include "render/device/HandlePool.h"
#include "render/queue/RenderCommand.h"

#include <cstdint>

class RenderQueue;
struct RenderMaterial;

/// The frame's render commands (operations on the device at exact points of the draw order),
/// collected during the frame and turned into draw-list entries once before the sort: passes
/// become post-process packets drawn with one of the two screen quads, every other command a
/// command entry that ExecuteCommand carries out when its turn comes. Owns the screen quads and
/// the post-processing targets 8-15. One, inside the render queue; main thread only.
class RenderCommandList
{
public:
    static constexpr uint32_t kCapacity = 500;
    /// Types from here on end a translation.
    static constexpr uint32_t kFirstInvalidType = ERenderCommandType_Count;
    static constexpr uint32_t kTargetCount = ERenderCommandTarget_Count;
    /// The depth range every viewport a command sets spans.
    static constexpr float kViewportMinZ = 0.0f;
    static constexpr float kViewportMaxZ = 1.0f;

    /// A viewport rectangle in pixels.
    struct Rect
    {
        float m_x0;
        float m_y0;
        float m_x1;
        float m_y1;
    };

    RenderCommandList();
    /// Releases nothing: the owner calls Shutdown while the GPU handle pools still exist.
    ~RenderCommandList() = default;
    RenderCommandList(const RenderCommandList&) = delete;
    RenderCommandList& operator=(const RenderCommandList&) = delete;

    /// Empties the list and the target slots, builds the screen quads and makes targets 8-15 on
    /// the render device (a list already started is shut down first). A target that cannot be
    /// made leaves its slot empty; without a quad buffer passes are not queued. Answers 0.
    int32_t Initialise();
    /// Releases the quads' vertex buffer and every target the list made.
    void Shutdown();

    /// Appends a command; false (nothing added) for null or when the list is full.
    bool Add(RenderCommand* command);
    /// Adds the commands in order, as many as fit; how many were added.
    uint32_t AppendAll(RenderCommand* const* commands, uint32_t count);
    /// Turns every listed command into a queue entry, in list order, up to the first command of a
    /// type from kFirstInvalidType on.
    void Translate(RenderQueue& queue);
    /// Carries out one command when its entry comes up in sorted order.
    void ExecuteCommand(RenderCommand& command);
    void Clear() { m_count = 0; }

    uint32_t GetCount() const { return m_count; }
    RenderCommand* GetCommand(uint32_t index) const { return m_commands[index]; }

    /// The texture a target id names: 0-6 through the renderer's shared texture table, 7-15 the
    /// list's own slots; kNoHandle for an empty slot or an id above 15.
    PoolHandle GetTarget(uint32_t id) const;
    /// The quad a pass reading `sourceId` draws: A for the back buffer's ids 1-3, B for the other
    /// ids up to 15, null above.
    const GeometryRecord* GetQuad(uint32_t sourceId) const;
    PoolHandle GetQuadBuffer() const { return m_quadBuffer; }
    /// The target id the translation is drawing into (0 outside a translation's first target).
    uint32_t GetCurrentTarget() const { return m_currentTarget; }

    /// The rectangle a SetTargetCommand of the view sets as its viewport for a colour target id.
    static Rect ViewportRect(uint32_t targetId, uint32_t viewIndex);
    /// The half-pixel step of a target id, (0, 0) for ids without one.
    static void HalfPixelStep(uint32_t targetId, float backBufferWidth, float backBufferHeight, float& x, float& y);

private:
    void CreateQuads();
    void CreateTargets();
    /// Rewrites quad A when the back buffer's size changed since it was written.
    void RefreshPixelQuad();
    GeometryRecord* QuadFor(uint32_t sourceId);
    /// The one-texture material a pass reads its source through (frame memory); null when the
    /// arena is exhausted.
    RenderMaterial* MakeBinding(uint32_t sourceId, uint32_t renderBin, uint32_t renderFlags) const;
    void ApplyHalfPixelStep(Matrix44& objectMatrix) const;
    /// Scales a texture matrix's translation to back-buffer pixels for the back buffer's ids.
    void ScaleToPixels(uint32_t sourceId, Matrix44& textureMatrix) const;
    void TranslatePass(RenderQueue& queue, PassCommand& command);
    void TranslateFourTap(RenderQueue& queue, FourTapPass& command);
    /// Queues a pass's packet over the quad under the command's key: the bindings are its sources'
    /// textures, the first also its sprite material.
    void QueuePassPacket(RenderQueue& queue, GeometryRecord* quad, RenderCommand& command, uint32_t viewIndex,
                         uint32_t effectType, RenderMaterial* const* bindings, uint32_t bindingCount);

    RenderCommand* m_commands[kCapacity] = {};
    uint32_t m_count = 0;
    GeometryRecord m_quads[2] = {};
    PoolHandle m_quadBuffer = kNoHandle;
    PoolHandle m_targets[kTargetCount] = {};
    uint32_t m_currentTarget = ERenderCommandTarget_Placeholder;
    float m_quadWidth = 0.0f;    ///< the back-buffer size quad A was written for, pixels
    float m_quadHeight = 0.0f;
};
