/*
 * Makes the render commands of a frame in frame arena memory. Each maker hands its command struct
 * and the matching type value to one template, which allocates, constructs and fills the header.
 * The two must agree, because the command list casts a command by its type alone.
 */
#include "render/queue/RenderCommand.h"

#include "render/device/FrameArena.h"

#include <new>

namespace
{
/// Commands hold matrices and vectors, read with aligned loads.
constexpr uint32_t kCommandAlignment = 16;

template <class Command>
Command* NewCommand(RenderSortKey key, ERenderCommandType type)
{
    void* const memory = FrameArena::Instance().Allocate(uint32_t(sizeof(Command)), kCommandAlignment);
    if (memory == nullptr)
        return nullptr;
    // Placement new applies the member defaults; type and key have none and are set below. The
    // arena memory is not deleted through this pointer.
    auto* const command = new (memory) Command();
    command->m_type = type;
    command->m_key = key;
    return command;
}
} // namespace

PassCommand* NewPassCommand(RenderSortKey key)
{
    return NewCommand<PassCommand>(key, ERenderCommandType_Pass);
}

ThresholdPass* NewThresholdPass(RenderSortKey key)
{
    ThresholdPass* const command = NewCommand<ThresholdPass>(key, ERenderCommandType_ThresholdPass);
    // ThresholdPass inherits the plain pass's effect type as its default, so its own is set here.
    if (command != nullptr)
        command->m_effectType = EEffectType_PostProcessColourThres;
    return command;
}

FourTapPass* NewFourTapPass(RenderSortKey key)
{
    return NewCommand<FourTapPass>(key, ERenderCommandType_FourTapPass);
}

SetTargetCommand* NewSetTargetCommand(RenderSortKey key)
{
    return NewCommand<SetTargetCommand>(key, ERenderCommandType_SetTarget);
}

ClearCommand* NewClearCommand(RenderSortKey key)
{
    return NewCommand<ClearCommand>(key, ERenderCommandType_Clear);
}

ClipPlaneCommand* NewClipPlaneCommand(RenderSortKey key)
{
    return NewCommand<ClipPlaneCommand>(key, ERenderCommandType_ClipPlane);
}

OcclusionQueryCommand* NewOcclusionQueryCommand(RenderSortKey key)
{
    return NewCommand<OcclusionQueryCommand>(key, ERenderCommandType_OcclusionQuery);
}

CopyCommand* NewCopyCommand(RenderSortKey key)
{
    return NewCommand<CopyCommand>(key, ERenderCommandType_Copy);
}
