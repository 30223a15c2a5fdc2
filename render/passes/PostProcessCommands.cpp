/*
 * Fills a fixed list of commands, each allocated under the next sort key. The Add and Emit calls
 * all go through Make, the one place that takes keys, lists commands and records failure; MakePass
 * adds the source and view. A producer calls BeginGroup, then StartBin, then the emitters, and
 * ends with EndGroup, which keeps the group or cuts the list back to where it began. The emitters
 * answer null on failure, so callers check before filling in fields.
 */
#include "render/passes/PostProcessCommands.h"

namespace
{
/// The fill pass draws the white texture under this render flag word, with the alpha fill in
/// bin 54 (block 76) and the colour fill in bin 53 (block 77).
constexpr uint32_t kFillFlags = 18;
constexpr uint32_t kFillAlphaBin = 54;
constexpr uint32_t kFillColourBin = 53;
} // namespace

PostProcessCommands::PostProcessCommands(uint32_t viewIndex, const ViewportFractions& viewport)
    : m_viewIndex(viewIndex), m_viewport(viewport), m_nextKey(SortKey(viewIndex, 0))
{
}

void PostProcessCommands::BeginGroup()
{
    m_groupStart = m_count;
    m_groupFailed = false;
}

bool PostProcessCommands::EndGroup()
{
    // Cutting the count back is enough to drop the group. The next key isn't wound back, so a
    // producer picks its bin again with StartBin.
    if (m_groupFailed)
        m_count = m_groupStart;
    const bool stands = !m_groupFailed;
    m_groupFailed = false;
    m_groupStart = m_count;
    return stands;
}

void PostProcessCommands::Clear()
{
    m_count = 0;
    m_groupStart = 0;
    m_groupFailed = false;
}

template <class Command>
Command* PostProcessCommands::Make(Command* (*allocate)(RenderSortKey))
{
    // The list is checked before a key is taken, so a full list uses neither a key nor arena
    // memory; a failed allocation does use up its key.
    Command* const command = m_count < kCapacity ? allocate(TakeKey()) : nullptr;
    if (command == nullptr)
    {
        // One failure spoils the whole group, even if later commands in it succeed.
        m_groupFailed = true;
        return nullptr;
    }
    m_commands[m_count++] = command;
    return command;
}

template <class Pass>
Pass* PostProcessCommands::MakePass(Pass* (*allocate)(RenderSortKey), uint32_t source)
{
    Pass* const pass = Make(allocate);
    if (pass != nullptr)
    {
        pass->m_source = source;
        pass->m_viewIndex = m_viewIndex;
    }
    return pass;
}

PassCommand* PostProcessCommands::AddPass(uint32_t source)
{
    return MakePass(&NewPassCommand, source);
}

ThresholdPass* PostProcessCommands::AddThresholdPass(uint32_t source)
{
    return MakePass(&NewThresholdPass, source);
}

FourTapPass* PostProcessCommands::AddFourTapPass(uint32_t source)
{
    FourTapPass* const pass = Make(&NewFourTapPass);
    if (pass != nullptr)
    {
        // A four-tap pass has one source per tap instead of a single one, so MakePass doesn't fit
        // it.
        for (uint32_t& tapSource : pass->m_sources)
            tapSource = source;
        pass->m_viewIndex = m_viewIndex;
    }
    return pass;
}

ClearCommand* PostProcessCommands::AddClear(bool colour, bool depth, bool stencil)
{
    ClearCommand* const clear = Make(&NewClearCommand);
    if (clear != nullptr)
    {
        clear->m_clearColour = colour;
        clear->m_clearDepth = depth;
        clear->m_clearStencil = stencil;
        clear->m_colour = 0;
    }
    return clear;
}

SetTargetCommand* PostProcessCommands::EmitSetTarget(uint32_t colourTarget, uint32_t depthTarget)
{
    SetTargetCommand* const command = Make(&NewSetTargetCommand);
    if (command != nullptr)
    {
        command->m_viewIndex = m_viewIndex;
        command->m_colourTargetId = colourTarget;
        command->m_depthTargetId = depthTarget;
        // Either half is enough: the back buffer with the placeholder depth still gets its
        // viewport set.
        command->m_setViewport =
            colourTarget == ERenderCommandTarget_BackBuffer || depthTarget == ERenderCommandTarget_DepthStencil;
    }
    return command;
}

CopyCommand* PostProcessCommands::EmitCopyViewTo(uint32_t target)
{
    CopyCommand* const copy = Make(&NewCopyCommand);
    if (copy != nullptr)
    {
        copy->m_source = ERenderCommandTarget_BackBuffer;
        copy->m_destination = target;
        copy->m_sourceRect[0] = m_viewport.m_x;
        copy->m_sourceRect[1] = m_viewport.m_y;
        // The rectangle holds edges, not a size: a right-hand half view (x 0.5, width 0.5) gives
        // 0.5, 0, 1, 1.
        copy->m_sourceRect[2] = m_viewport.m_x + m_viewport.m_width;
        copy->m_sourceRect[3] = m_viewport.m_y + m_viewport.m_height;
    }
    return copy;
}

PassCommand* PostProcessCommands::EmitFill(bool alpha)
{
    PassCommand* const fill = AddPass(ERenderCommandTarget_White);
    if (fill != nullptr)
    {
        fill->m_renderFlags = kFillFlags;
        fill->m_renderBin = alpha ? kFillAlphaBin : kFillColourBin;
        fill->m_colourMultiplier = alpha ? Vector4{0.0f, 0.0f, 0.0f, 1.0f} : Vector4{1.0f, 1.0f, 1.0f, 0.0f};
    }
    return fill;
}

ClipPlaneCommand* PostProcessCommands::EmitClipPlane(float height)
{
    ClipPlaneCommand* const plane = Make(&NewClipPlaneCommand);
    if (plane != nullptr)
        plane->m_height = height;
    return plane;
}

OcclusionQueryCommand* PostProcessCommands::EmitOcclusionQuery(bool begin)
{
    OcclusionQueryCommand* const query = Make(&NewOcclusionQueryCommand);
    if (query != nullptr)
        query->m_begin = begin ? 1u : 0u;
    return query;
}
