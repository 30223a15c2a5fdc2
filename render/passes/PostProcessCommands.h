#pragma once

#include "render/queue/RenderCommand.h"

#include <cstdint>

/// The part of the current target a view covers, as fractions of the target.
struct ViewportFractions
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 1.0f;
    float m_height = 1.0f;
};

/// The local list one post-process producer fills before handing it to the render command list:
/// up to 500 commands from the frame arena, each under the next key of the producer's bin, plus
/// the emitters every producer shares. A producer's group is all or nothing: when the frame arena
/// or the list runs out part-way, the group is taken back so the view never gets half a sequence
/// (a target switch without its switch back). Main thread only.
class PostProcessCommands
{
public:
    static constexpr uint32_t kCapacity = 500;

    /// `viewport`: the view's rectangle, which the picture copies read.
    PostProcessCommands(uint32_t viewIndex, const ViewportFractions& viewport);
    PostProcessCommands(const PostProcessCommands&) = delete;
    PostProcessCommands& operator=(const PostProcessCommands&) = delete;

    uint32_t GetViewIndex() const { return m_viewIndex; }
    const ViewportFractions& GetViewport() const { return m_viewport; }

    // ---- Groups --------------------------------------------------------------------------------
    /// Opens a producer's group: remembers where it starts and clears the failure flag.
    void BeginGroup();
    /// Closes the group: when anything in it failed, its commands are taken back. Whether the
    /// group stands.
    bool EndGroup();
    /// The next commands take keys from the first key of the view's bin on.
    void StartBin(uint32_t bin) { m_nextKey = SortKey(m_viewIndex, bin); }
    RenderSortKey GetNextKey() const { return m_nextKey; }
    /// Continues from a key saved earlier (a producer that returns to a bin it started).
    void SetNextKey(RenderSortKey key) { m_nextKey = key; }

    // ---- Commands under the next key ------------------------------------------------------------
    /// A pass reading `source`, for this view; null when the arena or the list is full.
    PassCommand* AddPass(uint32_t source);
    ThresholdPass* AddThresholdPass(uint32_t source);
    /// A four-tap pass with every tap reading `source`.
    FourTapPass* AddFourTapPass(uint32_t source);
    /// Clears only what is asked, to colour 0.
    ClearCommand* AddClear(bool colour, bool depth, bool stencil);

    // ---- The shared emitters ---------------------------------------------------------------------
    /// Switches targets; the viewport is set exactly when drawing to the back buffer or its depth.
    SetTargetCommand* EmitSetTarget(uint32_t colourTarget, uint32_t depthTarget);
    /// Copies the view's rectangle of the current target into `target`.
    CopyCommand* EmitCopyViewTo(uint32_t target);
    /// A white pass that, with `alpha` set, makes the target's alpha opaque and leaves its colour;
    /// clear, it keeps the colour at full and clears the alpha.
    PassCommand* EmitFill(bool alpha);
    ClipPlaneCommand* EmitClipPlane(float height);
    OcclusionQueryCommand* EmitOcclusionQuery(bool begin);

    // ---- The list ------------------------------------------------------------------------------
    uint32_t GetCount() const { return m_count; }
    RenderCommand* GetCommand(uint32_t index) const { return m_commands[index]; }
    RenderCommand* const* GetCommands() const { return m_commands; }
    /// Forgets every command (their memory stays with the frame arena).
    void Clear();

private:
    RenderSortKey TakeKey() { return m_nextKey++; }
    /// Takes a command from the frame arena under the next key and lists it; when the arena or the
    /// list is full, marks the group failed and answers null.
    template <class Command>
    Command* Make(Command* (*allocate)(RenderSortKey));
    /// A one-source pass for this view.
    template <class Pass>
    Pass* MakePass(Pass* (*allocate)(RenderSortKey), uint32_t source);

    RenderCommand* m_commands[kCapacity] = {};
    uint32_t m_count = 0;
    uint32_t m_groupStart = 0;
    bool m_groupFailed = false;
    uint32_t m_viewIndex;
    ViewportFractions m_viewport;
    RenderSortKey m_nextKey = 0;
};
