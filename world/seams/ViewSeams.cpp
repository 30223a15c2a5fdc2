/*
 * Supplies a fixed camera near the level's start position, plus shared view settings held as
 * function-local statics. GetMatrix computes the pose afresh on each call, and both ApplyToView
 * and GetListener take theirs from it.
 */
#include "world/seams/ViewSeams.h"

#include "control/input/InputActionDomain.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderParameters.h"
#include "render/core/RenderView.h"
#include "render/core/ViewLighting.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelList.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"

LevelZoomSettings& LevelZoomSettings::Get()
{
    static LevelZoomSettings settings;
    return settings;
}

HudPanelColour& HudPanelColour::Get()
{
    static HudPanelColour colour;
    return colour;
}

float& MissionTextAlphaFactor()
{
    static float factor = 1.0f;
    return factor;
}

// Without a level list the start stays at the origin.
Matrix44 Camera::GetMatrix() const
{
    Vector4 start{0.0f, 0.0f, 0.0f, 1.0f};
    if (const auto* levels = GetService<LevelList>(EService_LevelList))
        levels->GetStartPosition(start);
    const Vector4 eye{start.x, start.y + kFixedHeight, start.z, 1.0f};
    // The target lies one unit along negative x, so kFixedDownSlope is the drop per unit of
    // distance: an eye at x 100 looks towards x 99.
    const Vector4 target{eye.x - 1.0f, eye.y - kFixedDownSlope, eye.z, 1.0f};
    Matrix44 frame;
    frame.MakeLookAt(eye, target, Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    return frame;
}

void Camera::ApplyToView(RenderView& view)
{
    view.SetFieldOfView(GetFieldOfView());
    view.SetCamera(GetMatrix());
}

bool Camera::GetListener(Matrix44& matrix, Vector4& targetVelocity, bool& followsTarget) const
{
    matrix = GetMatrix();
    // This camera tracks no target, hence the zero velocity.
    targetVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    followsTarget = false;
    return true;
}
