#include "vehicles/bodies/VehicleDrawTarget.h"

#include "render/core/RenderView.h"
#include "render/services/QuadBatch.h"

const Matrix44& RenderViewDrawTarget::GetCameraMatrix() const
{
    return m_view.GetCameraMatrix();
}

float RenderViewDrawTarget::GetFieldOfView() const
{
    return m_view.GetFieldOfView();
}

bool RenderViewDrawTarget::TestBounds(const Vector4 (&corners)[8]) const
{
    return m_view.TestBounds(corners, true, false, 1);
}

// A vehicle's models go through the view's draw with a per-instance block: it hands the effect the
// request's tint (the body's paint) and damage, and the alpha of a fading lamp.
void RenderViewDrawTarget::DrawPlainModel(const DrawRequest& request)
{
    m_view.DrawModelWithBlock(request, nullptr, nullptr);
}

void RenderViewDrawTarget::DrawLitModel(const DrawRequest& request, const DrawLightInstance& light)
{
    m_view.DrawModelWithBlock(request, &light, nullptr);
}

void RenderViewDrawTarget::DrawSprite(const DrawRequest& request, float size)
{
    // A sprite model scaled to its size, facing the camera.
    DrawRequest sprite = request;
    const Matrix44& camera = m_view.GetCameraMatrix();
    for (int row = 0; row < 3; ++row)
        sprite.m_world.m_rows[row] = camera.m_rows[row].Scale3(size);
    sprite.m_world.m_rows[3] = request.m_world.m_rows[3];
    m_view.DrawModel(sprite);
}

void RenderViewDrawTarget::DrawQuadBatch(QuadBatch& batch, const Matrix44& world)
{
    batch.Draw(m_view, world, nullptr, false, 0);
}
