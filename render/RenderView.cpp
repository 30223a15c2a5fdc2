/*
 * Links a view's submitter and parameters to the renderer state from Initialise until Release, and
 * leaves drawing to the hook.
 */
#include "render/RenderView.h"

#include "render/RendererState.h"

void RenderView::Initialise(RendererState& state)
{
    m_state = &state;
    state.RegisterView(m_submitter, m_parameters, m_type);
}

void RenderView::Release()
{
    if (m_state != nullptr)
        m_state->UnregisterView(m_submitter);
    // Clearing the pointer makes a repeated Release do nothing.
    m_state = nullptr;
}

void RenderView::Render(const RenderViewport& viewport, bool firstView)
{
    if (m_drawHook != nullptr)
        m_drawHook->Draw(*this, viewport, firstView);
}
