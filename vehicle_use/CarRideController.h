#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "vehicle_use/weapons/Weapon.h"

#include <cstdint>

class CharacterInterface;
class RideCharacter;
class VehicleBody;
class Weapon;
struct ApproachPath;
struct RideBody;

/// A wait the ride controller counts down: running, its duration (-1 unset) and the time gone.
struct RideTimer
{
    bool m_running = false;
    float m_duration = -1.0f;
    float m_elapsed = 0.0f;

    void Start(float duration)
    {
        m_running = true;
        m_duration = duration;
        m_elapsed = 0.0f;
    }
    void Advance(float step);
    bool IsExpired() const { return !m_running && m_duration >= 0.0f && m_elapsed == m_duration; }
    void Clear() { *this = RideTimer{}; }
};

/// The modes of a character seated in a car (6 is not used).
enum ECarRideMode : int32_t
{
    ECarRideMode_Inactive = 0,
    ECarRideMode_PassengerSeated = 1,
    ECarRideMode_WheelSeated = 2,
    ECarRideMode_ScriptedClip = 3,
    ECarRideMode_DrawingWeapon = 4,
    ECarRideMode_PuttingAwayWeapon = 5,
    ECarRideMode_DyingInSeat = 7,
    ECarRideMode_DeadInSeat = 8,
};

/// What runs beside the mode on layer 1 (7 is not used).
enum ECarRideSubMode : int32_t
{
    ECarRideSubMode_None = 0,
    ECarRideSubMode_IdleFidget = 1,
    ECarRideSubMode_Hold = 2,
    ECarRideSubMode_ClosingDoor = 3,
    ECarRideSubMode_Jolt = 4,
    ECarRideSubMode_AimFree = 5,
    ECarRideSubMode_AimAtTarget = 6,
    ECarRideSubMode_SwitchingWeapon = 8,
    ECarRideSubMode_Reloading = 9,
};

/// What animates a character seated in a car: the poses at the wheel and as a passenger, fidgets
/// and jolts, weapons from the seat, scripted clips, death in the seat, the doors and the start of
/// the way out. Layer 0 carries the full-body pose, layer 1 the upper body (steering, aim, reach),
/// layer 2 the recoil and layer 3 the head fidget.
class CarRideController
{
public:
    static constexpr int32_t kWheelAnimation = 198;
    static constexpr int32_t kWheelAnimationAlternative = 199;
    static constexpr int32_t kArmedWheelAnimation = 200;
    static constexpr int32_t kPassengerAnimation = 233;
    static constexpr int32_t kArmedPassengerAnimation = 234;
    static constexpr int32_t kIdleFidgetAnimation = 235;
    static constexpr int32_t kHeadFidgetAnimation = 2;
    static constexpr int32_t kDeathAnimation = 210;
    static constexpr int32_t kArmedDeathAnimation = 214;
    static constexpr int32_t kDrawAnimation = 215;
    static constexpr int32_t kAimLowAnimation = 216;
    static constexpr int32_t kAimHighAnimation = 218;
    static constexpr int32_t kReachForDoorAnimation = 134;
    static constexpr float kHeldPhase = 0.5f;
    /// The wait after sitting down before empty front doors are closed.
    static constexpr float kDoorWait = 3.0f;
    /// Below this speed the car counts as stopped (the character's first speed constant).
    static constexpr float kStopSpeed = 0.5f;
    /// At this speed getting out is a bail-out (the character's second speed constant).
    static constexpr float kBailOutSpeed = 5.0f;
    /// Jolt thresholds of the car's acceleration felt in the seat, unarmed and armed.
    static constexpr float kJoltThreshold = 294.09f;
    static constexpr float kArmedJoltThreshold = 196.06f;
    /// The side value of no aim.
    static constexpr float kNoAim = -256.0f;

    /// No character, no body, the model entry values 0.
    void Construct();
    /// Forgets the character and its body.
    void ClearCharacter();
    /// Binds and resets the controller; a character already seated in a car sits at once.
    void Attach(CharacterInterface* character, RideBody* body);
    /// One character step; acts only in a car.
    void Update(float step);
    /// Releases the clips of layers 0-3 and returns to rest, forgetting the character.
    void ReleaseAnimations();
    /// The clips let go while the character keeps its controller (as ReleaseAnimations, the
    /// character kept).
    void ReleaseClips();
    bool IsBusy() const;

    // --- Riding ----------------------------------------------------------------------------------
    /// The character sits: seat state 4, the seat pose on layer 0, its own door closed when asked,
    /// the held weapon cleared when asked, a held weapon drawn.
    void BeginRiding(bool closeDoor, bool clearWeapon);
    /// The door node of a seat position: 1 → 31, 2 → 32, 3 → 54, 4 → 55, else 0.
    static int32_t SeatDoorNode(int32_t seatPosition);

    // --- Leaving --------------------------------------------------------------------------------
    /// Plans the way out and hands the character to the on-foot controller, waits, or puts it
    /// outside at once.
    void BeginLeaving();
    /// Puts the character outside at once at the pose (null: where it is).
    void FinishLeaving(const Matrix44* pose);
    /// The seat type whose door to use (-1 none, -2 the seat type is not 0-7), with its path.
    int32_t PlanApproach(ApproachPath& path);
    /// The ground under the seat's exit, as a direction in the vehicle's axes.
    static bool FindExitGround(VehicleBody* vehicle, int32_t seatType, Vector4& outNormal);
    /// The exit of a car on its side with the forward axis turned by the yaw.
    static bool PlanSideExit(VehicleBody* vehicle, int32_t seatType, const Vector4& up, const Vector4& groundUp,
                             float yaw, ApproachPath& path);

    // --- Doors -----------------------------------------------------------------------------------
    void CloseOwnDoor(bool force);
    void EndDoorClose();
    void CloseFrontDoors(bool justSeated);
    bool IsSeatFree(int32_t seatType) const;
    void SendDoorBreakCommand(bool useDoorNode);
    void ClearDoorFlags();
    void PrepareDoorForDraw();
    /// Whether the vehicle's model is the special entry model.
    static bool IsSpecialEntryModel(const VehicleBody* vehicle);
    /// Whether every existing seat slot of the vehicle is blocked by the asked seat tests.
    static bool AreAllSeatsBlocked(VehicleBody* vehicle, bool testA, bool testB);

    // --- Poses -----------------------------------------------------------------------------------
    void StartWheelPose(bool snap);
    void StartPassengerPose(bool snap);
    void StartIdleFidget();
    void StartHeadFidget();
    void StopHeadFidget(bool immediate);
    /// The pause before the next head fidget: 3.5 × the draw over the personal factor (1 when the
    /// factor is at most 0.00001), kept within [1.5749999, 3.9375] s and 3.9375 s otherwise.
    static float HeadFidgetPause(float draw, float personalFactor);
    /// The jolt strength of this step's acceleration (-FLT_MAX without dynamics) and whether it jolts.
    bool MeasureJolt(bool hasDynamics, bool armed, float& strength) const;
    void StartJolt(float strength, bool armed);
    void StartFreeAim();
    void StartTargetAim();
    void StopAiming();
    /// The horizontal aim value of a world direction for the seat (kNoAim for no seat).
    float MeasureSideAim(const Matrix44& frame, const Vector4& direction) const;
    float MeasureSideAimTo(const Matrix44& frame, const Vector4& target, const Vector4& origin) const;
    static float MeasureUpAim(const Matrix44& frame, const Vector4& direction);
    static float MeasureUpAimTo(const Matrix44& frame, const Vector4& target, const Vector4& origin);
    /// Whether the target lies in the seat's aim ranges (only while aiming when asked).
    bool CanAimAt(const Matrix44& frame, const Vector4& target, const Vector4& origin, bool aimingOnly) const;

    // --- Weapons ---------------------------------------------------------------------------------
    void DrawWeaponInSeat();
    void SwitchWeaponInSeat();
    void ReloadInSeat();
    void HolsterInSeat();
    void ResetUnarmedPose();
    void FireFromSeat();
    /// For the character: whether it may act with its weapon. For the controller: whether the
    /// pose shows the weapon ready.
    bool IsWeaponActionClip(bool forController) const;
    bool IsInWeaponPose() const;
    bool IsSwitchingOrReloading() const
    {
        return m_subMode == ECarRideSubMode_SwitchingWeapon || m_subMode == ECarRideSubMode_Reloading;
    }
    bool ShouldKeepAiming();

    // --- Death and scripted clips ------------------------------------------------------------------
    void DieInSeat();
    void BeginScriptedClip();

    // --- Clip operations ---------------------------------------------------------------------------
    void PlayFullBody(int32_t animation, bool snap);
    void PlayDefaultFullBody();
    void PoseFullBody(int32_t animation, float phase, float fadeIn);
    /// Upper-body clip on layer 1 (once: through the player, no handle kept).
    void PlayUpperBody(int32_t animation, bool once, float rate, float phase);
    /// Plays on layer 2 or 3 and answers the clip's duration (0 when missing).
    float PlayOverlayLayer(int32_t animation, bool once, int32_t layer, float rate, float phase);
    void ReleaseLayer(int32_t layer);
    void FadeOutLayer2();
    void FadeOutLayer3();
    /// Blends layer 1 out by the rest of the layer-0 clip, within [1/120, 0.2] s; the time used.
    float FadeOutUpperLayer();

    // --- State -----------------------------------------------------------------------------------
    int32_t GetMode() const { return m_mode; }
    int32_t GetSubMode() const { return m_subMode; }
    int32_t GetOverlayChannel(int32_t channel) const { return m_overlayChannels[channel]; }
    /// Puts the mode, sub-mode and the first overlay channel where a test wants them.
    void SetModes(int32_t mode, int32_t subMode, int32_t channel0)
    {
        m_mode = mode;
        m_subMode = subMode;
        m_overlayChannels[0] = channel0;
    }
    void SetWeaponToEquip(Weapon* weapon, bool reloadOnly)
    {
        m_weaponToEquip = weapon;
        m_reloadOnly = reloadOnly;
    }
    int32_t GetDoorNode() const { return m_doorNode; }
    float GetDoorOpening() const { return m_doorOpening; }
    bool IsDoorClosing() const { return m_doorClosing; }
    bool IsDoorCommandPending() const { return m_doorCommandPending; }
    void SetDoorCommandPending(bool pending) { m_doorCommandPending = pending; }
    const RideTimer& GetDoorTimer() const { return m_doorTimer; }
    RideTimer& DoorTimer() { return m_doorTimer; }
    const RideTimer& GetFidgetTimer() const { return m_fidgetTimer; }
    const RideTimer& GetLayer3Timer() const { return m_layer3Timer; }
    const Vector4& GetVehicleAcceleration() const { return m_vehicleAcceleration; }
    const Weapon* GetWeaponToEquip() const { return m_weaponToEquip; }
    /// Whether the weapon to equip is the held one being reloaded.
    bool IsReloadOnly() const { return m_reloadOnly; }
    float GetPersonalRandomFactor() const { return m_randomFactor; }
    bool IsWheelStart() const { return m_wheelStart; }

private:
    void DispatchMode();
    void DispatchSubMode();
    void UpdateOverlayChannels();
    void UpdateWheel();
    void UpdatePassenger();
    void UpdateIdleFidget();
    void UpdateHeadFidget();
    void UpdateJolt();
    void UpdateAim();
    void RunJoltTest(bool armed);
    void RunDoorTimer(float speed);
    void StartAimingByTarget();
    void UpdateWeapons();
    void HandleAnimationEvents();
    void EndWeaponDraw();
    void EndHolster();
    void EndWeaponSwitch();
    void EndReload();
    void WaitForDeathClip();
    void WaitForScriptedClip();
    void DropHeldWeapon();
    void StartSeatPose(bool snap);
    float NextRandom() const;
    float ScaledRandom() const;
    bool IsArmed() const;
    bool HasAimTarget() const;
    Vector4 AimOrigin() const;
    Vector4 AimDirection() const;
    float AimPitchValue() const;
    void ReadVehicleMotion(float step);
    void ClearModeState();
    void ClearControls(VehicleBody& vehicle);
    bool IsInPlayersList() const;
    void NormalExit(VehicleBody* vehicle, int32_t plannedSeat, const ApproachPath& path, bool sideExit);
    void ExitAtOnce(VehicleBody* vehicle, const ApproachPath& path);
    void ClearAfterLeaving(bool keepLayer3Timer);

    CharacterInterface* m_character = nullptr;
    RideCharacter* m_rider = nullptr;
    RideBody* m_body = nullptr;
    int32_t m_mode = ECarRideMode_Inactive;
    int32_t m_subMode = ECarRideSubMode_None;
    bool m_onMotorbike = false;
    float m_doorOpening = 0.0f;
    int32_t m_doorNode = 0;
    bool m_wheelStart = false;
    RideTimer m_fidgetTimer;
    RideTimer m_layer3Timer;
    RideTimer m_doorTimer;
    bool m_doorClosing = false;
    bool m_doorCommandPending = false;
    bool m_reloadOnly = false;
    bool m_upperBodyForward = true;
    int32_t m_overlayChannels[2] = {0, 0};
    Vector4 m_vehicleVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_previousVehicleVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_vehicleAcceleration{0.0f, 0.0f, 0.0f, 0.0f};
    float m_randomFactor = 0.0f;
    Weapon* m_weaponToEquip = nullptr;
    /// The weapon a character sat down with, drawn again in the seat.
    Weapon m_seatedWeapon;
    float m_modelEntryValues[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
