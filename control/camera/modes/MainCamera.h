#pragma once

#include "control/camera/modes/CameraShake.h"
#include "control/camera/modes/NitroCameraEffect.h"
#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/CameraViewParameters.h"
#include "core/input/InputActionHandle.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/seams/PresentationSeams.h"

#include <cstdint>

class CharacterInterface;
class DrawModeHolder;
class PlayerObject;
class PositionedObject;
class VehicleBody;

/// Where the camera sends its renderer parameters (the renderer's parameter block in the game).
class CameraRenderParameterSink
{
public:
    virtual ~CameraRenderParameterSink() = default;
    virtual void SetFloat(int32_t id, float value);
    virtual void SetVector(int32_t id, const Vector4& value);
};

/// What one view application hands the render view.
struct CameraViewResult
{
    static constexpr float kAspectRatio = 1.7777778f;

    Matrix44 m_matrix = Matrix44::Identity();
    float m_fieldOfView = CameraViewParameters::kDefaultFieldOfView;
    float m_effectAmount = 0.0f;
};

/// The game's one camera. Once per world step it chooses the mode that fits what the player's
/// character does (on foot, in a vehicle, dead, on a thrill run), makes or replaces it, lets it move
/// and drives the speed effect; once per drawn frame it takes the active mode's view, blends from
/// the previous mode while a switch runs and hands the result to the view. Other code installs an
/// override mode that takes precedence. A matrix with a value that is not finite is never published.
class MainCamera final : public Camera, private VehicleRemovalListener
{
public:
    static constexpr uint32_t kSwitchBlendSteps = 60;
    static constexpr float kSpeedEffectRise = 0.5f;
    static constexpr float kSpeedEffectFall = 0.005f;
    static constexpr float kFarFromViewer = 160.0f;

    MainCamera();
    ~MainCamera() override;
    MainCamera(const MainCamera&) = delete;
    MainCamera& operator=(const MainCamera&) = delete;

    // The world frame's view of the camera.
    void Update() override;
    Matrix44 GetMatrix() const override { return m_worldMatrix; }
    float GetFieldOfView() const override { return m_lastView.m_fieldOfView; }
    int32_t GetOverrideMode() const override { return m_overrideMode != nullptr ? 1 : 0; }
    void ApplyToView(RenderView& view) override;
    void Reset(bool clearSway) override;
    void RefreshMatrix() override;
    bool GetListener(Matrix44& matrix, Vector4& targetVelocity, bool& followsTarget) const override;
    void SetMotionBlur(float amount, float fieldOfViewAdjustment) override
    {
        m_missionBlur = amount;
        m_missionFieldOfViewAdjustment = fieldOfViewAdjustment;
    }
    void SetMotionBlurEnabled(bool enabled) override { m_missionBlurEnabled = enabled; }
    float GetMissionBlur() const { return m_missionBlur; }
    float GetMissionFieldOfViewAdjustment() const { return m_missionFieldOfViewAdjustment; }
    bool IsMissionBlurEnabled() const { return m_missionBlurEnabled; }
    void StartImpactShake(int32_t flash, float amplitude, float duration, float rumble) override;
    void StartBlastShake(const Vector4* position, float amplitude, float duration, bool rumble) override;
    void StartExplosionShake(bool flash, const Vector4* position, float amplitude, bool rumble,
                             float duration) override;
    const CameraShake& GetShake() const { return m_shake; }
    const NitroCameraEffect& GetNitro() const { return m_nitro; }

    /// The view of this frame without a render view (ApplyToView hands it on).
    CameraViewResult ComputeView();
    const CameraViewResult& GetLastView() const { return m_lastView; }

    void GetMatrix(Matrix44& out) const { out = m_worldMatrix; }
    const PositionedObject* GetTarget() const { return m_target; }
    CameraMode* GetOverride() const { return m_overrideMode; }
    CameraMode* GetPlayerMode() const { return m_playerMode; }
    CameraMode* GetActiveMode() const { return m_overrideMode != nullptr ? m_overrideMode : m_playerMode; }
    int32_t GetModeType() const { return m_modeType; }
    int32_t GetVehicleCameraPreference() const { return m_vehiclePreference; }
    uint32_t GetBlendCounter() const { return m_blendCounter; }
    uint32_t GetBlendLength() const { return m_blendLength; }
    const Matrix44& GetBlendFromMatrix() const { return m_blendFromMatrix; }
    float GetSpeedEffectAmount() const { return m_speedEffectAmount; }
    float GetSpeedEffectTarget() const { return m_speedEffectTarget; }
    int32_t GetThrillState() const { return m_thrillState; }
    void SetViewScale(float scale) override;
    /// Installs (or with null removes) a mode that takes precedence, blending in over `blendSteps`.
    void SetOverrideMode(CameraMode* mode, uint32_t blendSteps) override;
    bool IsFarFromStreamViewer(const Vector4& point) const;

    /// Where the parameters go (null: the renderer's parameter block).
    static void SetRenderParameterSink(CameraRenderParameterSink* sink);
    /// Where the camera finds the player (null: the game world's player).
    using PlayerSource = PlayerObject* (*)();
    static void SetPlayerSource(PlayerSource source);
    /// The player the cameras follow (from the source, else the game world's), or null.
    static PlayerObject* FindPlayer();

private:
    void UpdateSpeedEffect();
    void SendRenderParameters();
    void ReadViewActions();
    void StartSwitch();
    void DeletePlayerMode();
    void UpdateDeath(CharacterInterface& character);
    void UpdateOnFoot(CharacterInterface& character);
    void UpdateVehicle(PlayerObject& player, CharacterInterface& character, int32_t state);
    void UpdateThrill(CharacterInterface& character);
    void MakeVehicleMode(CharacterInterface& character, VehicleBody& vehicle, int32_t state, bool changePressed);
    /// Asks the vehicle system to say when the vehicle the mode follows goes (one vehicle at a time).
    void FollowVehicle(VehicleBody& vehicle);
    void StopFollowingVehicle();
    /// The followed vehicle is going: its mode and target are dropped and the camera turns to the
    /// player's character on foot, blending from where it looked.
    void OnVehicleRemoved(uint32_t key) override;
    void UpdateSpeedTarget(VehicleBody& vehicle, bool nitro);
    void AddWhiteFlash();
    void RestoreDrawMode();
    /// Publishes the fresh matrix when every value is finite.
    void Publish(const Matrix44& matrix);
    /// Places the sky around a camera the game set itself (an override or a refresh); a matrix
    /// with a value that is not finite leaves the sky where it was.
    static void PlaceSky(const Matrix44& matrix);
    /// The active mode's matrix, blended from the switch's start while a blend runs.
    Matrix44 BlendedActiveMatrix() const;
    PlayerObject* GetPlayer() const;
    /// The nitro effect's step with the vehicle: its flame points while it moves, then its view;
    /// whether the vehicle burns nitro.
    bool StepNitro(const VehicleBody& vehicle);

    Matrix44 m_freshMatrix = Matrix44::Identity();
    Matrix44 m_worldMatrix = Matrix44::Identity();
    Matrix44 m_blendFromMatrix = Matrix44::Identity();
    CameraMode* m_playerMode = nullptr;
    CameraMode* m_overrideMode = nullptr;
    const PositionedObject* m_target = nullptr;
    VehicleBody* m_modeVehicle = nullptr;
    /// The vehicle system tells this camera when m_modeVehicle goes.
    bool m_toldOfVehicleRemoval = false;
    CharacterInterface* m_modeCharacter = nullptr;
    DrawModeHolder* m_heldDrawMode = nullptr;
    int32_t m_savedDrawMode = 0;
    int32_t m_modeType = ECameraModeType_None;
    int32_t m_vehiclePreference = ECameraModeType_Chase;
    uint32_t m_blendCounter = 0;
    uint32_t m_blendLength = 0;
    int32_t m_thrillState = 0;
    float m_swayPhase = 0.0f;
    int32_t m_freshCountdown = 1;
    InputActionHandle m_changeAction;
    InputActionHandle m_thrillPressureAction;
    InputActionHandle m_thrillToggleAction;
    InputActionHandle m_thrillSwitchAction;
    float m_swayBlur = 0.0f;
    // The blur and field-of-view adjustment a mission set, kept until another changes them.
    float m_missionBlur = 0.0f;
    float m_missionFieldOfViewAdjustment = 0.0f;
    bool m_missionBlurEnabled = false;
    float m_swayTarget = 0.0f;
    float m_swayAmount = 0.0f;
    bool m_swayOn = false;
    float m_viewScale = 1.0f;
    float m_previousViewScale = 1.0f;
    float m_speedEffectTarget = 0.0f;
    float m_speedEffectAmount = 0.0f;
    Vector4 m_speedEffectColour{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_thrillNear = false;
    CameraShake m_shake;
    NitroCameraEffect m_nitro;
    bool m_noTrailer = false;
    bool m_thrillToggle = false;
    bool m_snap = true;

    // Read by this step's update.
    float m_thrillPressure = 0.0f;
    bool m_switchPressed = false;
    bool m_changePressed = false;
    bool m_keepThrillToggle = false;
    CameraViewResult m_lastView;
};

/// The camera when it is a MainCamera, else null.
MainCamera* GetMainCamera();
/// Makes CreateCamera make the game camera (as it does from the start; after a test put another
/// factory in place).
void UseMainCamera();
