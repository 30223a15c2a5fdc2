#pragma once

#include "world/seams/PresentationSeams.h"
#include "world/static/PortalVisibility.h"

class DemoSceneView;

// The one place where the temporary demo scene joins the world frame: it is the static city the
// portal visibility draws, and its fixed camera is the game camera, until the level's own static
// world and the camera modes replace them. Its crates step with the world's physics step.

/// The portal visibility (service 88) while the demo scene is the city: its draw draws the scene.
class DemoPortalVisibility final : public PortalVisibility
{
public:
    void Draw(const Matrix44& camera, RenderView& view) override;

    /// The scene view drawn; null: nothing.
    static void SetSceneView(DemoSceneView* sceneView);
};

/// The game camera while the demo scene is the city: the scene's fixed camera.
class DemoCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override;
    float GetFieldOfView() const override;
};

/// Makes the demo's portal visibility and camera those of the next game world (with false, the
/// least ones again).
void UseDemoWorldPlace(bool use);
