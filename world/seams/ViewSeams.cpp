#include "world/seams/ViewSeams.h"

#include "control/input/InputActionDomain.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderParameters.h"
#include "render/core/RenderView.h"
#include "render/core/ViewLighting.h"
#include "render/services/OcclusionCuller.h"
#include "sound/SoundManager.h"
#include "world/InGameState.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelList.h"
#include "world/seams/PresentationSeams.h"

LevelZoomSettings& LevelZoomSettings::Get()
{
    static LevelZoomSettings settings;
    return settings;
}

void UpdateHudFrame(uint32_t)
{
    // The HUD has no per-step work until its items come.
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

Camera::Camera()
{
    // One camera lives at a time in the game; a second one made beside it shares the first's.
    VisualsActionFlags* actions = GetService<VisualsActionFlags>(EService_VisualsActionFlags);
    if (actions == nullptr)
    {
        actions = StoreCreatedService<VisualsActionFlags>(EService_VisualsActionFlags);
        m_ownsActions = actions != nullptr;
    }
    if (actions != nullptr)
        actions->Reset();
}

Camera::~Camera()
{
    if (m_ownsActions)
        DestroyService<VisualsActionFlags>(EService_VisualsActionFlags);
}

void Camera::Update()
{
    if (VisualsActionFlags* actions = GetService<VisualsActionFlags>(EService_VisualsActionFlags))
        actions->Update();
}

Matrix44 Camera::GetMatrix() const
{
    Vector4 start{0.0f, 0.0f, 0.0f, 1.0f};
    if (const auto* levels = GetService<LevelList>(EService_LevelList))
        levels->GetStartPosition(start);
    const Vector4 eye{start.x, start.y + kFixedHeight, start.z, 1.0f};
    const Vector4 target{eye.x - 1.0f, eye.y - kFixedDownSlope, eye.z, 1.0f};
    Matrix44 frame;
    frame.MakeLookAt(eye, target, Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    return frame;
}

void TimeOfDay::PushRenderParameters(RenderView& view) const
{
    const Vector4 noRoadShine{0.0f, 0.0f, 0.0f, 0.0f};
    GetRenderParameterBlock().SetRenderParameter(ERenderParameter_ShinyRoadTint, &noRoadShine);
    const Vector4 shadow = GetShadowVector();
    view.SetLightingLock(0);
    view.SetAmbientColour(LightGatherer::kFixedAmbientColour);
    view.SetDirectionalLight(ViewLight{shadow, kFixedSunColour}, &shadow);
}

void DrawGameView(RenderView& view, const RenderViewport& viewport)
{
    const Camera* const camera = GetCurrentCamera();
    const Matrix44 frame = camera != nullptr ? camera->GetMatrix() : Matrix44::Identity();
    if (viewport.m_height != 0)
        view.SetAspect(float(viewport.m_width) / float(viewport.m_height));
    view.SetFieldOfView(camera != nullptr ? camera->GetFieldOfView() : Camera::kDefaultFieldOfView);
    view.SetCamera(frame);
    // The time of day lights the view first.
    static const TimeOfDay s_fixedDay;
    const auto* time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
    (time != nullptr ? *time : s_fixedDay).PushRenderParameters(view);
    // The camera is the listener, until the cameras give it themselves.
    if (SoundManager* sounds = GetService<SoundManager>(EService_SoundManager))
        sounds->SetListener(frame, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    // Occlusion culling is open while the world draws: the view culls against the culler's frustum,
    // occluders and the portals' clip volumes (a view without a culler draws no batched models).
    auto* const occlusion = GetService<OcclusionCuller>(EService_OcclusionCuller);
    if (occlusion != nullptr)
        occlusion->BeginView(view);
    if (auto* state = GetService<InGameState>(EWorldService_InGameState))
        state->Draw(frame, view);
    if (occlusion != nullptr)
        occlusion->EndView(view);
}
