#include "app/demo/DemoGlow.h"

#include "render/passes/PostProcessCommands.h"
#include "render/passes/PostProcessViewCommands.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RenderView.h"

namespace
{
/// Screen fractions (0 to 1, y downwards) to clip space (−1 to 1, y upwards).
float ClipX(float fraction)
{
    return fraction * 2.0f - 1.0f;
}

float ClipY(float fraction)
{
    return 1.0f - fraction * 2.0f;
}
} // namespace

void DemoGlow::Start(RenderView& view)
{
    view.SetViewportOrigin(0.0f, 0.0f);
    view.SetViewportSize(1.0f, 1.0f);
    view.GetParameters().SetPostProcessing(true);
}

void DemoGlow::Draw(RenderView& view)
{
    const Vector4 onScreen = view.Project(kLampPosition);
    if (!(onScreen.w > 0.0f))
        return;
    PostProcessCommands commands(view.GetId(), ViewportFractionsOf(view.GetParameters()));
    commands.StartBin(kLampBin);
    PassCommand* const lamp = commands.AddPass(ERenderCommandTarget_White);
    if (lamp == nullptr)
        return;
    // The screen quad spans clip space from −1 to 1: scaled down to the lamp and moved to its place,
    // as wide in pixels as it is high.
    const float halfHeight = kLampHalfHeight * 2.0f;
    const float aspect = view.GetAspect() > 0.0f ? view.GetAspect() : 1.0f;
    lamp->m_objectMatrix.m_rows[0].x = halfHeight / aspect;
    lamp->m_objectMatrix.m_rows[1].y = halfHeight;
    lamp->m_objectMatrix.m_rows[3].x = ClipX(onScreen.x);
    lamp->m_objectMatrix.m_rows[3].y = ClipY(onScreen.y);
    RenderQueue::Instance().GetCommandList().AppendAll(commands.GetCommands(), commands.GetCount());
}
