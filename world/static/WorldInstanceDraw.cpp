/*
 * Draws one world instance model: it asks the view whether the model can be seen, copies the
 * description into a draw request and submits it lit or unlit.
 */
#include "world/static/WorldInstanceDraw.h"

#include "render/core/RenderView.h"
#include "render/services/DrawRequest.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldInstanceKinds.h"

bool DrawWorldInstanceModel(RenderView& view, const WorldInstanceServices& services, const WorldInstanceModelDraw& draw)
{
    // All bits set, so no room restricts either the visibility test or the draw.
    constexpr uint32_t kAllRooms = 0xFFFFFFFFu;
    if (!view.IsModelVisible(draw.m_matrix, draw.m_modelId, kAllRooms))
        return false;
    DrawRequest request{};
    request.m_world = draw.m_matrix;
    request.m_handle = draw.m_modelId;
    request.m_occluderMask = kAllRooms;
    request.m_flags = draw.m_flags;
    request.m_alpha = draw.m_alpha;
    request.m_tint = draw.m_tint;
    request.m_damage[0] = draw.m_parameters[0];
    request.m_damage[1] = draw.m_parameters[1];
    // Light is gathered only for models that passed the test; without a light service, a lit model
    // is still drawn through the plain path.
    if (draw.m_lit && services.m_lights != nullptr)
    {
        DrawLightInstance light;
        services.m_lights->FillInstanceLighting(draw.m_matrix.m_rows[3], light);
        view.DrawModelLit(request, light);
    }
    else
    {
        view.DrawModel(request);
    }
    return true;
}
