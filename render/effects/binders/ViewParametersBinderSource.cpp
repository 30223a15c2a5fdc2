/*
 * Looks up the view's record in the renderer state on each call and answers from it, or forwards
 * to the base class when the state has no record for the index. Nothing is cached here, so a
 * record that changes or goes away shows in the very next answer.
 */
#include "render/effects/binders/ViewParametersBinderSource.h"

#include "render/core/RendererState.h"
#include "render/core/ViewParameters.h"

Matrix44 ViewParametersBinderSource::GetWorldToScreen(uint32_t viewIndex) const
{
    const ViewParameters* record = m_state.GetViewRecord(viewIndex);
    // The qualified base call avoids virtual dispatch, which would come straight back here.
    return record != nullptr ? record->GetCamera().m_worldToScreen : BinderViewSource::GetWorldToScreen(viewIndex);
}

Matrix44 ViewParametersBinderSource::GetCameraToScreen(uint32_t viewIndex) const
{
    const ViewParameters* record = m_state.GetViewRecord(viewIndex);
    return record != nullptr ? record->GetCamera().m_cameraToScreen : BinderViewSource::GetCameraToScreen(viewIndex);
}

Matrix44 ViewParametersBinderSource::GetCameraToWorld(uint32_t viewIndex) const
{
    const ViewParameters* record = m_state.GetViewRecord(viewIndex);
    return record != nullptr ? record->GetCamera().m_cameraToWorld : BinderViewSource::GetCameraToWorld(viewIndex);
}

void ViewParametersBinderSource::GetFogParams(uint32_t viewIndex, Vector4& params, Vector4& colour) const
{
    if (const ViewParameters* record = m_state.GetViewRecord(viewIndex))
        record->GetFogParams(params, colour);
    else
        BinderViewSource::GetFogParams(viewIndex, params, colour);
}
