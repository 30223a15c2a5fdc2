/*
 * Runs the player's camera by choosing a mode for the character's state and turning its matrix
 * into the view. Update advances blends and effects, reads the actions, then goes to the death,
 * on-foot, vehicle or thrill branch, which looks after m_playerMode. ComputeView takes the active
 * mode's parameters, publishes the matrix and adds nitro, sway and shake on top. An override mode
 * can stand in for the player's mode; this class deletes the player's mode but not the override.
 * Switches between modes blend from m_worldMatrix, the last finite matrix, or cut.
 */
#include "control/camera/modes/MainCamera.h"

#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "control/camera/modes/BonnetCamera.h"
#include "control/camera/modes/CameraProfile.h"
#include "control/camera/modes/ChaseCamera.h"
#include "control/camera/modes/OnFootCamera.h"
#include "control/camera/modes/ThrillCamera.h"
#include "control/camera/modes/DeathCamera.h"
#include "control/camera/modes/ScriptedCameras.h"
#include "control/camera/modes/VehicleCameraData.h"
#include "control/input/InputActionDomain.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/DrawModeHolder.h"
#include "core/app/timing/GameSpeed.h"
#include "core/input/InputActions.h"
#include "core/input/InputBinding.h"
#include "core/maths/MathsConstants.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "render/core/RenderParameters.h"
#include "render/core/RenderView.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/Spooling/CityStreamer.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelServiceSeams.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>

namespace
{
/// The seat pose of a character dying in its seat: a ride controller set it as it began the death
/// clip (the seat state turns to dead only once the clip has played).
constexpr int32_t kDeadSeatPose = 3;
/// Renderer parameters of the speed effect and the sway.
constexpr int32_t kSwayParameter = 19;
constexpr int32_t kGlareSizeParameter = 20;
constexpr int32_t kThresholdParameter = 23;
constexpr int32_t kScaleParameter = 24;
constexpr int32_t kAmountParameter = 25;
constexpr int32_t kColourParameter = 26;
constexpr float kThreshold = 0.000001f;
constexpr float kGlareShrink = 0.8f;

constexpr float kLeastThrillPressure = 0.00001f;
constexpr float kFlashSeconds = 0.5f;
// A starting thrill camera is tested against (reach + 1.5) squared, later steps against reach
// squared + 2.25, which is the tighter limit. With a reach of 2 these are 12.25 and 6.25.
constexpr float kThrillNearMargin = 1.5f;
constexpr float kThrillNearSquaredMargin = 2.25f;

/// Speed effect: metres per second where it starts, the highest speed counted, and with nitro
/// the speed beyond the start at which it is full.
constexpr float kSpeedEffectStart = 6.0f;
constexpr float kSpeedEffectTop = 55.0f;
constexpr float kNitroFullSpeed = 27.5f;
/// The nitro's flames burn on a vehicle moving faster than this (m/s).
constexpr float kFlameLeastSpeed = 0.1f;
constexpr float kLeastSpeed = 0.00001f;
constexpr float kAlongView = 0.996f;

constexpr float kSwayLevel = 0.8f;
constexpr float kSwayStep = 0.002f;
constexpr float kSwayTolerance = 0.005f;
constexpr float kSwayPhaseStep = 0.13f;
constexpr float kSwayFrequency = 0.4f;
constexpr float kSwayScale = 0.2f;
constexpr float kSwayPull = 0.75f;
constexpr float kSwayRise = 0.8f;
constexpr float kSwayBlurLeast = 0.1f;
constexpr float kShakeStep = 0.0333f;

constexpr int32_t kNitroSupply = 40;
constexpr int32_t kLargeNitroSupply = 80;

// Remembers that the reward switched the sway on, so that losing the reward switches it off once.
bool s_globalSway = false;
CameraRenderParameterSink s_blockSink;
CameraRenderParameterSink* s_sink = &s_blockSink;
MainCamera::PlayerSource s_playerSource = nullptr;

VisualsActionFlags* MakeVisualsDomain()
{
    auto* domain = GetService<VisualsActionFlags>(EService_VisualsActionFlags);
    if (domain == nullptr)
        domain = StoreCreatedService<VisualsActionFlags>(EService_VisualsActionFlags);
    // Found or newly made, the domain is reset for each new camera.
    if (domain != nullptr)
        domain->Reset();
    return domain;
}

bool IsFinite(const Matrix44& matrix)
{
    for (const Vector4& row : matrix.m_rows)
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z) || !std::isfinite(row.w))
            return false;
    return true;
}

float ActionValue(int action)
{
    auto* const domain = GetService<VisualsActionFlags>(EService_VisualsActionFlags);
    const InputActionState* const state = domain != nullptr ? domain->GetActionState(action) : nullptr;
    return state != nullptr && state->IsActive() ? state->m_value : 0.0f;
}

bool IsActionEnabled(int action)
{
    auto* const domain = GetService<VisualsActionFlags>(EService_VisualsActionFlags);
    return domain != nullptr && domain->IsEnabled(action);
}

} // namespace

void CameraRenderParameterSink::SetFloat(int32_t id, float value)
{
    GetRenderParameterBlock().SetRenderParameter(id, &value);
}

void CameraRenderParameterSink::SetVector(int32_t id, const Vector4& value)
{
    GetRenderParameterBlock().SetRenderParameter(id, &value);
}

void MainCamera::SetRenderParameterSink(CameraRenderParameterSink* sink)
{
    // s_sink is never null, so the senders need no check. A sink passed in must outlive its use.
    s_sink = sink != nullptr ? sink : &s_blockSink;
}

void MainCamera::SetPlayerSource(PlayerSource source)
{
    s_playerSource = source;
}

// MakeVisualsDomain runs in the first initialiser because the other three look the service up.
// Members are built in declaration order, so m_changeAction has to be declared before them.
MainCamera::MainCamera()
    : m_changeAction(EInputAction_Camera_Change, MakeVisualsDomain()),
      m_thrillPressureAction(EInputAction_Camera_Thrill_Pressure,
                             GetService<VisualsActionFlags>(EService_VisualsActionFlags)),
      m_thrillToggleAction(EInputAction_Camera_Thrill_Toggle,
                           GetService<VisualsActionFlags>(EService_VisualsActionFlags)),
      m_thrillSwitchAction(EInputAction_Camera_Thrill_Switch,
                           GetService<VisualsActionFlags>(EService_VisualsActionFlags))
{
    const int32_t stored = CameraProfile::Get().GetDefaultCamera();
    // A stored type other than chase or bonnet falls back to chase.
    m_vehiclePreference =
        stored == ECameraModeType_Chase || stored == ECameraModeType_Bonnet ? stored : ECameraModeType_Chase;
    m_lastView.m_matrix = m_worldMatrix;
}

MainCamera::~MainCamera()
{
    // Without this the vehicle system would keep a pointer to a destroyed listener.
    StopFollowingVehicle();
    RestoreDrawMode();
    DeletePlayerMode();
    m_nitro.ClearPoints();
    DestroyService<VisualsActionFlags>(EService_VisualsActionFlags);
}

PlayerObject* MainCamera::FindPlayer()
{
    if (s_playerSource != nullptr)
        return s_playerSource();
    GameWorld* const world = GetService<GameWorld>(EWorldService_GameWorld);
    return world != nullptr ? world->GetPlayer(0) : nullptr;
}

PlayerObject* MainCamera::GetPlayer() const
{
    return FindPlayer();
}

void MainCamera::SetViewScale(float scale)
{
    m_previousViewScale = m_viewScale;
    m_viewScale = scale;
}

bool MainCamera::IsFarFromStreamViewer(const Vector4& point) const
{
    const auto* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    if (streamer == nullptr)
        return false;
    const Vector4 viewer = streamer->GetMainViewerPosition();
    // Only the ground distance counts: height is left out, and squares are compared to avoid a
    // root.
    const float dx = point.x - viewer.x;
    const float dz = point.z - viewer.z;
    return dx * dx + dz * dz > kFarFromViewer * kFarFromViewer;
}

void MainCamera::DeletePlayerMode()
{
    if (m_playerMode == nullptr)
        return;
    RestoreDrawMode();
    DeleteObject(m_playerMode);
    m_playerMode = nullptr;
}

void MainCamera::StartSwitch()
{
    // The blend starts from the last published matrix, so the new mode takes over without a jump;
    // with an override set there is no blend. m_playerMode is null on return, and the caller makes
    // the new mode.
    m_blendFromMatrix = m_worldMatrix;
    m_blendCounter = 0;
    m_blendLength = m_overrideMode != nullptr ? 0 : kSwitchBlendSteps;
    DeletePlayerMode();
    m_target = nullptr;
}

void MainCamera::RestoreDrawMode()
{
    // Null means that no draw mode is borrowed, so a repeated call does nothing.
    if (m_heldDrawMode == nullptr)
        return;
    m_heldDrawMode->SetDrawMode(m_savedDrawMode);
    m_heldDrawMode = nullptr;
}

void MainCamera::PlaceSky(const Matrix44& matrix)
{
    // A camera that lost its way would carry the sky with it: the sky keeps its last place.
    if (!IsFinite(matrix))
        return;
    if (auto* sky = GetServiceInSlot<SkyRenderer>(EService_SkyRenderer))
        sky->SetCameraMatrix(matrix);
}

void MainCamera::Publish(const Matrix44& matrix)
{
    // m_freshMatrix takes any matrix, m_worldMatrix only a finite one, which makes it the fallback
    // for views and the start of blends.
    m_freshMatrix = matrix;
    if (IsFinite(matrix))
        m_worldMatrix = matrix;
}

Matrix44 MainCamera::BlendedActiveMatrix() const
{
    Matrix44 matrix = m_worldMatrix;
    if (CameraMode* const mode = GetActiveMode())
        mode->GetMatrix(matrix);
    if (m_blendLength != 0)
    {
        // The clock fraction fills in between steps: counter 3, fraction 0.5 and length 10 give
        // 0.35.
        const float t = (float(m_blendCounter) + CameraClockFraction()) / float(m_blendLength);
        matrix = Matrix44::Blend(m_blendFromMatrix, matrix, t, 1, 2);
    }
    return matrix;
}

// Null hands the view back to the player's mode, and 0 steps means a cut. A running blend is
// replaced by one from the last published matrix.
void MainCamera::SetOverrideMode(CameraMode* mode, uint32_t blendSteps)
{
    m_blendFromMatrix = m_worldMatrix;
    RestoreDrawMode();
    m_blendCounter = 0;
    m_overrideMode = mode;
    m_blendLength = blendSteps;
    // The sky takes the new matrix at once; the camera's own matrices wait for the next view.
    PlaceSky(BlendedActiveMatrix());
    m_freshCountdown = 2;
}

void MainCamera::RefreshMatrix()
{
    // Unlike SetOverrideMode, this publishes the matrix at once.
    const Matrix44 matrix = BlendedActiveMatrix();
    Publish(matrix);
    PlaceSky(matrix);
    m_freshCountdown = 2;
}

// Drops the modes so that the next Update picks afresh. The override is only forgotten, not
// deleted, and the vehicle listener stays registered. Clearing m_modeType also lets go of the
// death camera; Update makes a new one if the character is still dead.
void MainCamera::Reset(bool clearSway)
{
    RestoreDrawMode();
    m_overrideMode = nullptr;
    DeletePlayerMode();
    m_target = nullptr;
    m_thrillState = 0;
    m_blendCounter = 0;
    m_blendLength = 0;
    m_swayBlur = 0.0f;
    m_viewScale = 1.0f;
    m_previousViewScale = 1.0f;
    m_swayOn = false;
    m_noTrailer = false;
    m_thrillToggle = false;
    m_snap = true;
    m_modeType = ECameraModeType_None;
    m_speedEffectColour = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_shake.Clear();
    if (clearSway)
    {
        m_swayTarget = 0.0f;
        m_swayAmount = 0.0f;
    }
    m_freshCountdown = 2;
}

void MainCamera::UpdateSpeedEffect()
{
    if (!CameraProfile::Get().AreSpeedEffectsOn())
    {
        m_speedEffectTarget = 0.0f;
        m_speedEffectAmount = 0.0f;
    }
    // fmin and fmax stop the last step at the target, so the amount does not swing round it.
    if (m_speedEffectTarget > m_speedEffectAmount)
        m_speedEffectAmount = std::fmin(m_speedEffectAmount + kSpeedEffectRise, m_speedEffectTarget);
    else if (m_speedEffectAmount > m_speedEffectTarget)
        m_speedEffectAmount = std::fmax(m_speedEffectAmount - kSpeedEffectFall, m_speedEffectTarget);
}

void MainCamera::SendRenderParameters()
{
    // Sends the amount that UpdateSpeedEffect has just moved. The glare size shrinks with it: an
    // amount of 0.5 gives 0.6, and 1 gives 0.2.
    s_sink->SetFloat(kThresholdParameter, kThreshold);
    s_sink->SetFloat(kScaleParameter, 1.0f);
    s_sink->SetVector(kColourParameter, m_speedEffectColour.Scale(m_speedEffectAmount));
    // An override shows no speed effect, so the amount is zeroed before the last two parameters go
    // out and the colour sent above is overwritten.
    if (m_overrideMode != nullptr)
    {
        m_speedEffectAmount = 0.0f;
        s_sink->SetVector(kColourParameter, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    }
    s_sink->SetFloat(kGlareSizeParameter, 1.0f - kGlareShrink * m_speedEffectAmount);
    s_sink->SetFloat(kAmountParameter, m_speedEffectAmount);
    // The effect has to be asked for again each step: UpdateSpeedTarget sets the target later in
    // the step and the next step uses it. Without that the amount falls back to 0.
    m_speedEffectTarget = 0.0f;
}

void MainCamera::ReadViewActions()
{
    if (IsActionEnabled(EInputAction_Camera_Thrill_Toggle) && m_thrillToggleAction.IsPressed())
        m_thrillToggle = !m_thrillToggle;
    m_thrillPressure = 0.0f;
    m_switchPressed = false;
    if (m_thrillToggle)
    {
        // Kept above 0 while the toggle is on, because the vehicle and thrill branches read a
        // pressure of 0 as off.
        m_thrillPressure = std::fmax(ActionValue(EInputAction_Camera_Thrill_Pressure), kLeastThrillPressure);
        m_switchPressed = m_thrillSwitchAction.IsPressed();
    }
    m_changePressed = IsActionEnabled(EInputAction_Camera_Change) && m_changeAction.IsPressed();
    // A press counts once per holding.
    m_changeAction.Latch();
    m_thrillPressureAction.Latch();
    m_thrillToggleAction.Latch();
    m_thrillSwitchAction.Latch();
}

void MainCamera::Update()
{
    UpdateSpeedEffect();
    SendRenderParameters();
    if (auto* domain = GetService<VisualsActionFlags>(EService_VisualsActionFlags))
        domain->Update();
    // A 10-step blend counts from 1 to 9 and is cleared in the tenth update, when the new mode has
    // full weight.
    if (m_blendLength != 0 && ++m_blendCounter >= m_blendLength)
    {
        m_blendCounter = 0;
        m_blendLength = 0;
    }
    // A mode standing in for the player's view whose object went hands the view back; its owner
    // still deletes it.
    if (m_overrideMode != nullptr && m_overrideMode->HasLostItsObject())
        SetOverrideMode(nullptr, 0);
    // The player's mode goes on updating below under an override, so it is up to date when the
    // view returns to it.
    if (m_overrideMode != nullptr)
        m_overrideMode->Update();
    ReadViewActions();
    // Set again by the branches that start or run the thrill camera; otherwise the toggle is
    // dropped at the end of this step.
    m_keepThrillToggle = false;

    PlayerObject* const player = GetPlayer();
    CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
    if (character != nullptr)
    {
        if (m_nitro.GetPointCount() != 0 && character->GetCurrentVehicle() == nullptr)
            m_nitro.ClearPoints();
        if (CameraProfile::Get().IsRewardUnlocked(CameraProfile::kSwayReward))
        {
            m_swayOn = true;
            s_globalSway = true;
            m_swayBlur = kSwayLevel;
            m_swayTarget = kSwayLevel;
        }
        else if (s_globalSway)
        {
            // Only the target drops here; ComputeView then lowers m_swayAmount by small steps.
            s_globalSway = false;
            m_swayOn = false;
            m_swayBlur = 0.0f;
            m_swayTarget = 0.0f;
        }

        const bool dead =
            (character->IsDead() && character->IsTakenDown()) || character->GetSeatPose() == kDeadSeatPose;
        if (dead)
        {
            // The death camera stays until the game flow resets the camera.
            if (m_modeType != ECameraModeType_Death)
                UpdateDeath(*character);
            else if (m_playerMode != nullptr)
                m_playerMode->Update();
        }
        else
        {
            // A running thrill camera goes before the state groups. A state in neither group keeps
            // the current mode and only updates it.
            const int32_t state = character->GetState();
            if (m_thrillState == 1)
                UpdateThrill(*character);
            else if (state == 0 || state == 1 || state == 3 || state == 7)
                UpdateOnFoot(*character);
            else if (state == 4 || state == 5 || state == 6)
                UpdateVehicle(*player, *character, state);
            else if (m_playerMode != nullptr)
                m_playerMode->Update();
        }
    }
    if (!m_keepThrillToggle)
        m_thrillToggle = false;
}

void MainCamera::UpdateDeath(CharacterInterface& character)
{
    // The death view cuts in, so a running blend is dropped.
    m_blendCounter = 0;
    m_blendLength = 0;
    DeletePlayerMode();
    if (auto* death = CreateCameraModeAs<DeathCamera>(ECameraModeType_Death))
    {
        // A character dying in its seat is caught by its pose, so IsDead can still be false here;
        // the effect then runs without blur.
        death->Attach(&character, 0.0f, character.IsDead());
        m_playerMode = death;
    }
    // Set even if no mode could be made, so Update does not try again every step.
    m_modeType = ECameraModeType_Death;
    m_modeCharacter = &character;
    m_target = nullptr;
    m_speedEffectTarget = 0.0f;
    m_speedEffectAmount = 0.0f;
    if (m_playerMode != nullptr)
        m_playerMode->Update();
}

void MainCamera::UpdateOnFoot(CharacterInterface& character)
{
    // While a vehicle is still set, an existing mode is kept and only updated, whatever its type.
    if (character.GetCurrentVehicle() == nullptr)
    {
        // StartSwitch leaves m_playerMode null, so the next block builds the on-foot mode in the
        // same step.
        if ((m_modeCharacter != &character || m_modeType != ECameraModeType_OnFoot) && m_playerMode != nullptr)
            StartSwitch();
        m_modeCharacter = &character;
    }
    if (m_playerMode == nullptr)
    {
        if (auto* onFoot = CreateCameraModeAs<OnFootCamera>(ECameraModeType_OnFoot))
        {
            onFoot->Attach(&character, 0.0f, m_snap);
            m_playerMode = onFoot;
        }
        m_modeType = ECameraModeType_OnFoot;
        m_modeCharacter = &character;
        m_target = nullptr;
    }
    if (m_playerMode != nullptr)
        m_playerMode->Update();
    m_snap = false;
}

void MainCamera::UpdateVehicle(PlayerObject& player, CharacterInterface& character, int32_t state)
{
    VehicleBody* const vehicle = character.GetCurrentVehicle();
    // The thrill camera begins with a cut under a white flash. This step only clears the old mode;
    // the next Update goes to UpdateThrill, which makes the new one.
    if (m_thrillPressure != 0.0f && state != ECharacterState_GettingOut && player.IsControlEnabled() &&
        ThrillCamera::CanStartBeside(vehicle))
    {
        m_thrillState = 1;
        m_blendLength = 0;
        DeletePlayerMode();
        m_target = nullptr;
        AddWhiteFlash();
        m_keepThrillToggle = true;
        return;
    }
    // Done before the vehicle check, so the choice is stored even without a vehicle.
    if (m_changePressed)
    {
        m_vehiclePreference =
            m_vehiclePreference == ECameraModeType_Chase ? ECameraModeType_Bonnet : ECameraModeType_Chase;
        CameraProfile::Get().SetDefaultCamera(m_vehiclePreference);
    }
    if (vehicle == nullptr)
    {
        if (m_playerMode != nullptr)
            m_playerMode->Update();
        return;
    }
    const bool nitro = StepNitro(*vehicle);
    if (m_vehiclePreference == ECameraModeType_Bonnet)
        m_nitro.ClearPoints();

    const bool noTrailer = VehicleCameraData::QueryTrailer(*vehicle) == nullptr;
    const bool trailerChanged = noTrailer != m_noTrailer;
    m_noTrailer = noTrailer;

    // Getting out asks for a switch on every step, so the last condition is needed: without it the
    // chase camera made for getting out would be rebuilt each time.
    if (m_playerMode != nullptr &&
        (m_modeType != m_vehiclePreference || trailerChanged || m_modeVehicle != vehicle ||
         state == ECharacterState_GettingOut) &&
        !(state == ECharacterState_GettingOut && m_modeType == ECameraModeType_Chase))
        StartSwitch();

    if (m_playerMode == nullptr)
        MakeVehicleMode(character, *vehicle, state, m_changePressed);

    UpdateSpeedTarget(*vehicle, nitro);
    if (m_playerMode != nullptr)
        m_playerMode->Update();
}

void MainCamera::MakeVehicleMode(CharacterInterface& character, VehicleBody& vehicle, int32_t state, bool changePressed)
{
    int32_t type = m_vehiclePreference;
    // Getting out is shown by a chase camera. If the last mode was already one, nothing is made
    // and m_playerMode stays null.
    if (state == ECharacterState_GettingOut)
    {
        if (m_modeType == ECameraModeType_Chase)
            return;
        type = ECameraModeType_Chase;
    }
    if (type == ECameraModeType_Chase || type == ECameraModeType_CloseChase)
    {
        if (auto* chase = CreateCameraModeAs<ChaseCamera>(type))
        {
            chase->Attach(&character, 0, 0.0f);
            m_playerMode = chase;
        }
    }
    else if (type == ECameraModeType_Bonnet)
    {
        if (auto* bonnet = CreateCameraModeAs<BonnetCamera>(type))
        {
            bonnet->Setup(&vehicle, 0);
            m_playerMode = bonnet;
        }
    }
    else
    {
        type = ECameraModeType_Attached;
        if (auto* attached = CreateCameraModeAs<AttachedCamera>(type))
        {
            attached->AttachWithMatrix(&vehicle,
                                       AttachedCamera::AnchorMatrix(vehicle, VehicleCameraData::kAttachedAnchor));
            m_playerMode = attached;
        }
    }
    m_modeType = type;
    // A change asked for by the player cuts instead of blending.
    if (changePressed)
        m_blendLength = 0;
    m_target = &vehicle;
    FollowVehicle(vehicle);
}

void MainCamera::FollowVehicle(VehicleBody& vehicle)
{
    // This runs for each new mode, so the same vehicle keeps its one registration.
    if (m_modeVehicle == &vehicle)
        return;
    StopFollowingVehicle();
    m_modeVehicle = &vehicle;
    VehicleSystem* const vehicles = VehicleSystem::Get();
    m_toldOfVehicleRemoval = vehicles != nullptr && vehicles->AddVehicleListener(this, &vehicle, 0);
}

void MainCamera::StopFollowingVehicle()
{
    VehicleSystem* const vehicles = VehicleSystem::Get();
    if (m_toldOfVehicleRemoval && vehicles != nullptr)
        vehicles->RemoveVehicleListener(this, m_modeVehicle, 0);
    m_toldOfVehicleRemoval = false;
    m_modeVehicle = nullptr;
}

void MainCamera::OnVehicleRemoved(uint32_t /*key*/)
{
    // The vehicle system drops this registration itself once it has told us.
    m_modeVehicle = nullptr;
    m_toldOfVehicleRemoval = false;
    // The old mode may still refer to the removed vehicle, so it is deleted here rather than in
    // the next step, and the view blends on from its last place.
    m_blendFromMatrix = m_worldMatrix;
    m_blendCounter = 0;
    m_blendLength = m_overrideMode != nullptr ? 0 : kSwitchBlendSteps;
    DeletePlayerMode();
    m_target = nullptr;
    m_modeType = ECameraModeType_None;
    PlayerObject* const player = GetPlayer();
    CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
    if (character == nullptr)
        return;
    // Built at once so that the next view has a mode. Type and character match what UpdateOnFoot
    // looks for, so it keeps this mode instead of switching again.
    if (auto* onFoot = CreateCameraModeAs<OnFootCamera>(ECameraModeType_OnFoot))
    {
        onFoot->Attach(character, 0.0f, false);
        m_playerMode = onFoot;
        m_modeType = ECameraModeType_OnFoot;
    }
    m_modeCharacter = character;
}

void MainCamera::UpdateSpeedTarget(VehicleBody& vehicle, bool nitro)
{
    // The direction of travel, made unit length, is what goes out as the colour parameter. The
    // speed check avoids a division by 0 at rest.
    Vector4 colour = VehicleCameraData::GetVelocity(vehicle);
    float speed = colour.Length3();
    if (speed > kLeastSpeed)
        colour = colour.Scale3(1.0f / speed);
    speed = std::fmin(speed, kSpeedEffectTop);
    // At 30.5 m/s the target is 24.5 / 49 = 0.5. Nitro raises it to 24.5 / 27.5, about 0.89, and
    // makes it full from 33.5 m/s.
    m_speedEffectTarget =
        speed < kSpeedEffectStart ? 0.0f : (speed - kSpeedEffectStart) / (kSpeedEffectTop - kSpeedEffectStart);
    if (nitro)
    {
        const float x = speed < kSpeedEffectStart ? speed : speed - kSpeedEffectStart;
        if (x >= kNitroFullSpeed)
            m_speedEffectTarget = 1.0f;
        else if (x > 0.0f)
            m_speedEffectTarget = x / kNitroFullSpeed;
    }
    const Vector4 view = m_worldMatrix.m_rows[2].Negate3();
    float along = colour.Dot3(view);
    // Moving against the view gives a negative value; the direction is flipped so that it points
    // along the view.
    if (along < 0.0f)
        colour = colour.Negate3();
    along = std::fabs(along);
    m_speedEffectColour = colour;
    // More than about 5 degrees off the view, the effect weakens with the angle. A cosine of 0.8
    // turns a target of 0.5 into 0.4, and the amount is cut to that at once instead of falling by
    // steps.
    if (along < kAlongView)
    {
        m_speedEffectTarget *= along;
        m_speedEffectAmount = std::fmin(m_speedEffectAmount, m_speedEffectTarget);
    }
}

void MainCamera::UpdateThrill(CharacterInterface& character)
{
    VehicleBody* const vehicle = character.GetCurrentVehicle();
    if (character.GetState() == 1 || vehicle == nullptr)
    {
        // Ends without a flash or a blend; the next Update chooses a mode by the character's
        // state.
        DeletePlayerMode();
        m_target = nullptr;
        m_thrillState = 0;
        m_blendLength = 0;
        return;
    }
    m_keepThrillToggle = true;
    const float reach = VehicleCameraData::kCameraReach;
    const Vector4 vehiclePosition = VehicleCameraData::GetPosition(*vehicle);
    bool near = false;
    if (m_playerMode == nullptr)
    {
        if (auto* thrill = CreateCameraModeAs<ThrillCamera>(ECameraModeType_Thrill))
        {
            thrill->AttachWithPressure(vehicle, m_thrillPressure);
            m_playerMode = thrill;
            thrill->Update();
        }
        m_modeType = ECameraModeType_Thrill;
        // This measures the last published position, not the new camera's. Remembering that the
        // camera began near keeps the test in the other branch from ending it for that.
        const Vector4 offset = m_worldMatrix.m_rows[3].Subtract(vehiclePosition);
        near = offset.Dot3(offset) < (reach + kThrillNearMargin) * (reach + kThrillNearMargin);
    }
    else
    {
        const Vector4 offset = m_worldMatrix.m_rows[3].Subtract(vehiclePosition);
        near = offset.Dot3(offset) < reach * reach + kThrillNearSquaredMargin;
        // Ends when the toggle is off, the camera is far from the streaming viewer, the switch is
        // pressed, or the vehicle is near after having been away. The toggle itself is kept, so
        // while it is on the next step can start a new thrill camera, which is how a switch press
        // moves the view.
        if (m_thrillPressure == 0.0f || IsFarFromStreamViewer(m_worldMatrix.m_rows[3]) || m_switchPressed ||
            (near && !m_thrillNear))
        {
            DeletePlayerMode();
            m_target = nullptr;
            m_thrillState = 0;
            AddWhiteFlash();
        }
        else
        {
            if (auto* thrill = dynamic_cast<ThrillCamera*>(m_playerMode))
                thrill->SetPressure(m_thrillPressure);
            m_playerMode->Update();
            StepNitro(*vehicle);
        }
    }
    m_thrillNear = near;
}

bool MainCamera::StepNitro(const VehicleBody& vehicle)
{
    const float speed = VehicleCameraData::GetVelocity(vehicle).Length3();
    if (speed > kFlameLeastSpeed)
    {
        Vector4 points[NitroCameraEffect::kMaxFlamePoints];
        const int32_t count = VehicleCameraData::GetFlamePoints(vehicle, points);
        Matrix44 matrix;
        VehicleCameraData::GetMatrix(vehicle, matrix);
        m_nitro.TakePoints(matrix, points, count);
    }
    else
    {
        m_nitro.ClearPoints();
    }
    const bool nitro = VehicleCameraData::QueryNitro(vehicle).m_active;
    // Runs at low speed too, where the points were just cleared, so the effect keeps stepping.
    m_nitro.Step(nitro, speed, CameraProfile::Get().AreSpeedEffectsOn());
    return nitro;
}

void MainCamera::AddWhiteFlash()
{
    if (auto* effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
        effects->AddEffect(ScreenFade(1.0f, 1.0f, 1.0f, kFlashSeconds, false), false, ECameraEffectKind_RealTime);
}

// Moves the sway and the fresh countdown on, so it is meant to run once per view.
CameraViewResult MainCamera::ComputeView()
{
    CameraViewParameters record;
    CameraMode* const mode = GetActiveMode();
    if (mode != nullptr)
    {
        mode->ApplyToView(record);
        // The earlier draw mode is put back before the next one is saved; otherwise the saved
        // value could be the camera's own setting.
        RestoreDrawMode();
        if (DrawModeHolder* holder = record.m_drawModes[2].m_holder)
        {
            m_heldDrawMode = holder;
            m_savedDrawMode = holder->GetDrawMode();
            holder->SetDrawMode(record.m_drawModes[2].m_drawMode);
        }
        (void)GameSpeed::Get().SetPauseFactor(record.m_gameSpeedFactor);
        // At a standstill the mode's own amount is dropped. The sway amount is set after this and
        // still shows.
        if (GameSpeed::Get().GetTimeScale() == 0.0f)
            record.m_effectAmount = 0.0f;
        if (m_swayOn)
        {
            if (m_swayBlur < kSwayBlurLeast)
                m_swayOn = false;
            else
                record.m_effectAmount = m_swayBlur;
        }
        Matrix44 matrix = record.m_viewMatrix;
        if (m_blendLength != 0)
        {
            const float t = (float(m_blendCounter) + CameraClockFraction()) / float(m_blendLength);
            Matrix44 active;
            // During a blend the mode's step matrix is used instead of its view matrix, and the
            // clock fraction enters through t.
            mode->GetMatrix(active);
            matrix = Matrix44::Blend(m_blendFromMatrix, active, t, 1, 2);
        }
        // Published before nitro, sway and shake are added, so those stay out of m_worldMatrix and
        // do not build up from view to view.
        Publish(matrix);
        if (m_freshCountdown > 0)
            --m_freshCountdown;
    }

    CameraViewResult view;
    view.m_fieldOfView = record.m_fieldOfView * m_viewScale;
    view.m_effectAmount = record.m_effectAmount;
    Matrix44 viewMatrix = m_worldMatrix;

    PlayerObject* const player = GetPlayer();
    CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
    VehicleBody* const vehicle = character != nullptr ? character->GetCurrentVehicle() : nullptr;
    const bool speedEffects = CameraProfile::Get().AreSpeedEffectsOn();
    if (vehicle != nullptr)
    {
        const Vector4 vehiclePosition = VehicleCameraData::GetPosition(*vehicle);
        const Vector4 offset = viewMatrix.m_rows[3].Subtract(vehiclePosition);
        // Scales the camera's offset from the vehicle: 0.9 brings a camera 5 units away to 4.5.
        // With speed effects off the offset is unchanged.
        const float scale = speedEffects ? m_nitro.GetScale() : 1.0f;
        Vector4 placed = vehiclePosition.Add3(offset.Scale3(scale)).Add3(m_nitro.GetShakeVector());
        placed.w = 1.0f;
        viewMatrix.m_rows[3] = placed;
        view.m_fieldOfView += speedEffects ? m_nitro.GetWidening() : 0.0f;
    }

    if (m_swayTarget != 0.0f)
    {
        // The tolerance is wider than the step, so the amount settles instead of hunting round the
        // target. Rising from 0 to 0.8 takes about 400 views.
        if (std::fabs(m_swayAmount - m_swayTarget) > kSwayTolerance)
            m_swayAmount += m_swayAmount < m_swayTarget ? kSwayStep : -kSwayStep;
        m_swayPhase += kSwayPhaseStep;
        // At an amount of 0.8 the wave peaks at 0.16, which moves the camera up to 12% of the way
        // toward or away from the vehicle and 0.128 up or down.
        const float w = std::sin(kSwayFrequency * m_swayPhase) * m_swayAmount * kSwayScale;
        view.m_fieldOfView += w;
        if (vehicle != nullptr)
        {
            const Vector4 vehiclePosition = VehicleCameraData::GetPosition(*vehicle);
            Vector4 position = viewMatrix.m_rows[3];
            position = position.Add3(vehiclePosition.Subtract(position).Scale3(kSwayPull * w));
            position.y += kSwayRise * w;
            position.w = 1.0f;
            viewMatrix.m_rows[3] = position;
        }
    }
    else
    {
        m_swayAmount = std::fmax(m_swayAmount - kSwayStep, 0.0f);
    }
    s_sink->SetFloat(kSwayParameter, kSwayRise * m_swayAmount);

    Matrix44 shake;
    if (m_shake.IsActive() && m_shake.Evaluate(kShakeStep, shake))
        viewMatrix = Matrix44::Multiply(shake, viewMatrix);

    // A matrix that is not finite gives way to the last published one, so this view goes without
    // the additions.
    view.m_matrix = IsFinite(viewMatrix) ? viewMatrix : m_worldMatrix;
    m_lastView = view;
    return view;
}

void MainCamera::ApplyToView(RenderView& view)
{
    const CameraViewResult result = ComputeView();
    view.SetAspect(CameraViewResult::kAspectRatio);
    view.SetFieldOfView(result.m_fieldOfView);
    view.SetCamera(result.m_matrix);
    m_nitro.Draw(view, CameraClockFraction());
}

// Without a mode the outputs are left as they were. The matrix is the mode's own, without blend,
// sway or shake.
bool MainCamera::GetListener(Matrix44& matrix, Vector4& targetVelocity, bool& followsTarget) const
{
    CameraMode* const mode = GetActiveMode();
    if (mode == nullptr)
        return false;
    mode->GetMatrix(matrix);
    followsTarget = m_target != nullptr;
    targetVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (m_target != nullptr)
        m_target->GetVelocity(targetVelocity);
    return true;
}

MainCamera* GetMainCamera()
{
    return dynamic_cast<MainCamera*>(GetCurrentCamera());
}

namespace
{
Camera* CreateMainCamera()
{
    // Reserved before the camera exists, and only when the pool has no block yet.
    if (ObjectPool::Table().Descriptor(kCameraModePool).m_block == nullptr)
        ObjectPool::Reserve(kCameraModePool, kCameraModePoolSize);
    return new MainCamera();
}

void ReleaseMainCamera()
{
    ObjectPool::Release(kCameraModePool);
}
} // namespace

// Installs both functions together, so the pool that one reserves is released by the other.
void UseMainCamera()
{
    SetCameraFactory(&CreateMainCamera, &ReleaseMainCamera);
}

static const StaticRegistration s_registration{[] { UseMainCamera(); }};
