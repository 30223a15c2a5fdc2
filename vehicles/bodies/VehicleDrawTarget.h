#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/DrawRequest.h"

#include <cstdint>

class QuadBatch;
class RenderView;

/// Where vehicles draw: the view's camera, its bounds test and its model, sprite and projector
/// draws. The game draws into a RenderView through RenderViewDrawTarget.
class VehicleDrawTarget
{
public:
    virtual ~VehicleDrawTarget() = default;
    /// Camera-to-world: row 2 points away from the view direction, row 3 is the camera position.
    virtual const Matrix44& GetCameraMatrix() const = 0;
    virtual float GetFieldOfView() const = 0;
    /// Whether a box of eight world corners may be visible.
    virtual bool TestBounds(const Vector4 (&corners)[8]) const = 0;
    /// A model with the view's lights.
    virtual void DrawPlainModel(const DrawRequest& request) = 0;
    /// A model also lit by its own light instance.
    virtual void DrawLitModel(const DrawRequest& request, const DrawLightInstance& light) = 0;
    /// A camera-facing sprite of `size` metres at the request's position (the request's handle names it).
    virtual void DrawSprite(const DrawRequest& request, float size) = 0;
    /// A lamp's light thrown on the world from the matrix's position along its row 2.
    virtual void AddHeadlightProjector(const Matrix44& matrix, float spread, float reach) = 0;
    /// The quads of a batch (crack marks) at the world matrix, unlit; nothing for an empty batch.
    virtual void DrawQuadBatch(QuadBatch& batch, const Matrix44& world) = 0;
};

/// Vehicles drawing into a render view. The view has no projected lamp light yet: a headlight
/// projector adds nothing until the renderer's projectors come.
class RenderViewDrawTarget final : public VehicleDrawTarget
{
public:
    explicit RenderViewDrawTarget(RenderView& view) : m_view(view) {}

    const Matrix44& GetCameraMatrix() const override;
    float GetFieldOfView() const override;
    bool TestBounds(const Vector4 (&corners)[8]) const override;
    void DrawPlainModel(const DrawRequest& request) override;
    void DrawLitModel(const DrawRequest& request, const DrawLightInstance& light) override;
    void DrawSprite(const DrawRequest& request, float size) override;
    void AddHeadlightProjector(const Matrix44& /*matrix*/, float /*spread*/, float /*reach*/) override {}
    void DrawQuadBatch(QuadBatch& batch, const Matrix44& world) override;

    RenderView& GetView() const { return m_view; }

private:
    RenderView& m_view;
};
