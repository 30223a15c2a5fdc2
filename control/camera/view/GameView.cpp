#include "control/camera/view/GameView.h"

#include "core/app/timing/GameClock.h"
#include "core/maths/Matrix44.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "render/core/RenderView.h"
#include "render/services/OcclusionCuller.h"
#include "render/services/RendererServiceFacade.h"
#include "sound/SoundManager.h"
#include "world/seams/InGameAccess.h"
#include "world/WorldServiceIds.h"
#include "world/seams/GameViewDrawing.h"
#include "world/seams/PresentationSeams.h"

namespace
{
/// The shader time of one world step, seconds.
constexpr float kShaderSecondsPerWorldStep = 1.0f / 120.0f;
/// Listener updates per second: the movement of one call times this is its velocity.
constexpr float kListenerRate = 120.0f;
Vector4 s_previousListenerPosition{0.0f, 0.0f, 0.0f, 1.0f};
bool s_hasListenerPosition = false;
} // namespace

void ResetAudioListener()
{
    s_hasListenerPosition = false;
}

void UpdateAudioListener()
{
    const Camera* const camera = GetCurrentCamera();
    SoundManager* const sounds = GetService<SoundManager>(EService_SoundManager);
    Matrix44 matrix;
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    bool followsTarget = false;
    if (camera == nullptr || !camera->GetListener(matrix, velocity, followsTarget))
        return;
    const Vector4 position = matrix.m_rows[3];
    if (!followsTarget)
    {
        // The first position seen stands still: the listener does not rush in from the origin.
        const Vector4 previous = s_hasListenerPosition ? s_previousListenerPosition : position;
        velocity = position.Subtract(previous).Scale3(kListenerRate);
    }
    s_previousListenerPosition = position;
    s_hasListenerPosition = true;
    if (sounds != nullptr)
        sounds->SetListener(matrix, velocity);
}

void DrawWorldScene(RenderView& view)
{
    // The effects' overlays start empty for the view, then the time of day lights it; the world
    // adds its shadows, lamp quads and glows as it draws, and the effects come last.
    auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    if (effects != nullptr)
        effects->DrawOverlays(view);
    static TimeOfDay s_defaultMood;
    auto* time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
    (time != nullptr ? *time : s_defaultMood).PushRenderParameters(view);
    const Camera* const camera = GetCurrentCamera();
    const Matrix44 frame = camera != nullptr ? camera->GetMatrix() : Matrix44::Identity();
    InGameAccess::DrawWorld(frame, view);
    if (effects != nullptr)
        effects->Draw(view);
}

void DrawGameView(RenderView& view, const RenderViewport& viewport)
{
    // Animated materials, scrolling textures, particle variants and the post-process distortion
    // run on the shader time: the world steps taken, in seconds.
    RendererServiceFacade* const renderer = GetRendererServiceFacade();
    const GameClock* const clock = GameClock::Get();
    if (renderer != nullptr && clock != nullptr)
        renderer->SetShaderTime(float(clock->m_worldTickCount) * kShaderSecondsPerWorldStep);
    if (viewport.m_height != 0)
        view.SetAspect(float(viewport.m_width) / float(viewport.m_height));
    Camera* const camera = GetCurrentCamera();
    if (camera != nullptr)
        camera->ApplyToView(view);
    else
    {
        view.SetFieldOfView(Camera::kDefaultFieldOfView);
        view.SetCamera(Matrix44::Identity());
    }
    // Occlusion culling is open while the world draws: the view culls against the culler's frustum,
    // occluders and the portals' clip volumes (a view without a culler draws no batched models).
    auto* const occlusion = GetService<OcclusionCuller>(EService_OcclusionCuller);
    if (occlusion != nullptr)
        occlusion->BeginView(view);
    DrawWorldScene(view);
    // The missions' and the collectables' own drawing, then the world markers of the blips.
    if (auto* missions = GetService<MissionSystem>(EWorldService_MissionSystem))
        missions->Draw(view);
    if (auto* collectables = GetService<CollectablesManagerService>(EWorldService_CollectablesManager))
        collectables->Draw(view);
    if (auto* blips = GetService<BlipManagerService>(EWorldService_BlipManager))
        blips->DrawWorldMarkers(view);
    if (occlusion != nullptr)
        occlusion->EndView(view);
}

void UseGameViewDrawing()
{
    GameViewDrawing::Install(GameViewDrawing{&DrawGameView, &UpdateAudioListener});
}

static const StaticRegistration s_registration{[] { UseGameViewDrawing(); }};
