#pragma once

#include "control/player/InventoryWeaponStore.h"
#include "control/player/PlayerSeams.h"
#include "control/player/WeaponInventory.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/input/InputActionHandle.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/time/EventListener.h"
#include "world/seams/SimulationSeams.h"

#include <array>
#include <cstdint>

class PlayerVehicleController;
class VehicleBody;
struct TargetRef;

/// The player's controller (object type 298), owned by the player object: once per world step it
/// reads the in-game actions and commands the player's character, on foot, in a vehicle, and
/// through a player vehicle controller while the character sits at the wheel. It also keeps the
/// player's weapons, the last safe position, the lamps at night and puts a player who fell
/// through the ground back.
class PlayerController : public CharacterListener, private EventListener
{
public:
    /// The character handles: actions 83..101; the vehicle handles: 55..99.
    static constexpr int kFirstCharacterAction = 83;
    static constexpr int kCharacterHandleCount = 19;
    static constexpr int kFirstVehicleAction = 55;
    static constexpr int kVehicleHandleCount = 45;
    /// Speeds at or above this are not smoothed (a teleport, a glitch).
    static constexpr float kSmoothedSpeedLimit = 69.0f;
    static constexpr float kSpeedSmoothing = 0.2f;
    /// Above this smoothed speed characters are drawn from shared cached poses.
    static constexpr float kCachedPoseSpeed = 22.0f;
    /// Steps since the character last fired that count as "recently".
    static constexpr int32_t kRecentFireSteps = 600;
    /// A character this far below the ground (exclusive range) has fallen through it.
    static constexpr float kFallenBelowMin = 0.6f;
    static constexpr float kFallenBelowMax = 2.5f;
    static constexpr float kRecoverySearchRadius = 400.0f;
    static constexpr float kRecoveryFadeSeconds = 3.0f;
    static constexpr float kVehicleTurnLimit = 0.19198622f;
    static constexpr float kFootTurnLimit = 1.15f;
    static constexpr float kNightLampLighting = 2.111111f;
    /// The reward that hands the era's weapons out.
    static constexpr int32_t kEraWeaponsReward = 10;
    static constexpr int32_t kEraWeaponClips = 20;
    /// The vehicle class whose driver may not use weapons.
    static constexpr int32_t kNoWeaponsClass = 11;
    /// The lamps switched at night.
    static constexpr int32_t kNightLamps[4] = {50, 51, 78, 79};

    PlayerController();
    /// Unsubscribes, stops listening to the character, deletes the target references and the
    /// vehicle controller; the lock-on markers fade out.
    ~PlayerController() override;
    PlayerController(const PlayerController&) = delete;
    PlayerController& operator=(const PlayerController&) = delete;

    /// Once per world step.
    virtual void Update();
    virtual void Reset();
    /// The input starts afresh (a cut scene takes control): every action held now counts only after
    /// its release, and the look input is let go.
    void ResetInput();
    /// Takes the character: builds the weapons, enters the mode of its state, listens to it.
    virtual void Init(CharacterInterface* character);
    /// 1 − 10 × aim timeout, or 0 while the target is held.
    virtual float GetAimFactor() const;
    virtual CharacterInterface* GetCharacter() const { return m_character; }
    virtual WeaponInventory& GetInventory() { return m_inventory; }
    /// The inventory as the cameras and missions reach it.
    PlayerWeaponStore& GetWeaponStore() { return m_weaponStore; }
    /// The character fired within the last 5 s.
    virtual bool FiredRecently() const { return m_stepsSinceFiring < kRecentFireSteps; }
    virtual void GiveEraWeapons();
    /// Gives the controlled character every weapon of the current era (20 clips each).
    void GiveAllWeapons();
    virtual bool IsFreeAim() const { return m_freeAim != 0; }
    /// The look input and the aim flags of this step, for the cameras.
    PlayerLookState GetLookState() const;
    /// The facing for drawing, between the previous and current facing.
    virtual Matrix44 GetDrawFacing(float fraction) const;
    virtual void RequestRecovery() { m_recoveryRequested = 1; }
    /// The candidates either side of the held target, for flicking to them.
    TargetRef* GetRightTarget() const { return m_rightTarget; }
    TargetRef* GetLeftTarget() const { return m_leftTarget; }
    float GetAimPitch() const { return m_aimPitch; }
    float GetYawRate() const { return m_yawRate; }
    float GetDriveByTimer() const { return m_driveByTimer; }
    int32_t GetWeaponChangeCountdown() const { return m_weaponChangeCountdown; }
    /// The shot's inaccuracy in the seat this step: speed and the weapon's spread, 0 to 1.
    float GetSeatInaccuracy() const { return m_seatInaccuracy; }

    void OnCharacterEvent(int32_t event, int32_t seat, int32_t value, CharacterInterface* character) override;

    /// On foot (character states 0 and 1): walking along the camera, turning and free aim, locking
    /// on and flicking between targets, crouching, weapons and getting into a vehicle.
    void RunOnFoot();
    /// States 6 and 7: walking only.
    void RunMovementOnly();
    /// In or at a vehicle (the other states): getting out, shooting from the seat with a lock-on,
    /// weapon changes, the drive-by holster and the road rumble.
    void RunInVehicle();
    /// An exit at moderate speed: the vehicle is slowed and the character gets out once slow.
    void StopAndExit();
    /// Puts a character that fell through the ground back at the nearest recovery place.
    void RecoverFromFall();
    /// Lamps on while the night is dark enough.
    void UpdateNightLamps();
    /// Turns the character to face the direction flattened onto the ground; a vertical direction
    /// leaves the facing as it is.
    void FaceDirection(const Vector4& direction);
    void SetVehicleLamps(bool on);
    /// The vehicle the character is getting into is taken from the source that offered it; it is
    /// given back once the character holds it no more.
    void TakeEnteredVehicle(VehicleBody* vehicle);
    void ReleaseTakenVehicle(bool always);
    VehicleBody* GetTakenVehicle() const { return m_takenVehicle; }

    void SetExitPending(bool pending) { m_exitPending = pending; }
    bool IsExitPending() const { return m_exitPending != 0; }
    bool IsInVehicleMode() const { return m_inVehicleMode != 0; }
    float GetSmoothedSpeed() const { return m_smoothedSpeed; }
    const Vector4& GetLastSafePosition() const { return m_lastSafePosition; }
    PlayerVehicleController* GetVehicleController() const { return m_vehicleController; }
    InputActionHandle& GetVehicleHandle(int action) { return m_vehicleHandles[action - kFirstVehicleAction]; }
    InputActionHandle& GetCharacterHandle(int action) { return m_characterHandles[action - kFirstCharacterAction]; }

    /// While set, characters are drawn from shared cached poses (the player moves fast).
    static bool UseCachedPoses();

    /// The auto-aim's search for the best new targets right and left of the held one, from the
    /// character's eye along the camera's forward direction.
    using SideTargetSearch = void (*)(const CharacterInterface& character, const TargetRef& current,
                                      const Vector4& direction, TargetRef& right, TargetRef& left);
    /// Installed by the weapon fire's auto-aim, which lies above the player; none: no candidates.
    static void SetSideTargetSearch(SideTargetSearch search);

protected:
    /// Fills the two side candidates of the held target, right and left (the auto-aim's search
    /// either side of the camera's forward).
    virtual void UpdateSideTargets();

private:
    void OnEvent(const char* name, const char* argument) override;
    // The on-foot steps.
    void FlickOnFoot();
    void ShowAccuracyOnFoot();
    void TurnFreely();
    void UpdateFootAimState();
    void AimAtNewTarget();
    void WalkAlongCamera(float leastLength, bool aiming);
    void ShootOnFoot();
    void ChangeWeaponOnFoot();
    void EnterNearbyVehicle();
    void PitchOnFoot();
    void EndOnFootStep();
    // The in-vehicle steps.
    void LeaveVehicleOnRequest();
    void ShootFromSeat(float spreadAmount);
    void LockOnFromSeat();
    void FlickFromSeat();
    void ChangeWeaponInSeat();
    void AfterLockEvent();
    void UpdateDriveBy();
    void PlayRoadRumble();
    // Shared.
    /// Refreshes the candidates about every 0.1 s; answers the candidate a fresh flick takes, or null.
    TargetRef* TakeFlickedCandidate();
    void ShowSideTargets();
    void DropTarget();
    void ClearAimFlags();
    void FaceTarget();
    void FaceCameraForward();
    void DrawCurrentWeapon();
    void SkipWeaponType14(bool backwards);
    bool IsAimReferenceSet() const;
    void EnterVehicleMode();
    void EnterFootMode();
    void DeleteVehicleController();
    void ResetCharacterHandles();
    void ResetVehicleHandles();
    void TellVehicle(VehicleBody* vehicle, int32_t value);

    std::array<InputActionHandle, kCharacterHandleCount> m_characterHandles;
    std::array<InputActionHandle, kVehicleHandleCount> m_vehicleHandles;
    WeaponInventory m_inventory;
    InventoryWeaponStore m_weaponStore{m_inventory};
    PlayerVehicleController* m_vehicleController = nullptr;
    CharacterInterface* m_character = nullptr;
    float m_lookX = 0.0f;
    float m_previousLookX = 0.0f;
    float m_lookY = 0.0f;
    int32_t m_stepsSinceFiring = 0;
    uint8_t m_aiming = 0;
    uint8_t m_freeAim = 0;
    uint8_t m_freeAimMode = 0;
    uint8_t m_weaponReady = 0;
    uint8_t m_targetHeld = 0;
    float m_aimTimeout = 0.0f;
    float m_lookHoldTimer = 0.0f;
    float m_yawRate = 0.0f;
    float m_pitchRate = 0.0f;
    float m_seatInaccuracy = 0.0f;
    uint8_t m_aimHeld = 0;
    uint8_t m_lockOnReleaseLatch = 0;
    uint8_t m_wasSteadyLockOn = 0;
    float m_lockEventMarker = 0.0f;
    float m_aimPitch = 0.0f;
    float m_sideTargetTimer = 0.0f;
    float m_driveByTimer = 0.0f;
    int32_t m_weaponChangeCountdown = 0;
    VehicleBody* m_takenVehicle = nullptr;
    uint8_t m_exitPending = 0;
    uint8_t m_driveByState = 0;
    uint8_t m_inVehicleMode = 0;
    uint8_t m_savedWeaponsAllowed = 1;
    uint8_t m_crouchToggle = 0;
    uint8_t m_recoveryRequested = 0;
    uint8_t m_facingHistoryFilled = 0;
    uint8_t m_subscribed = 0;
    float m_smoothedSpeed = 0.0f;
    Vector4 m_lastSafePosition{0.0f, 0.0f, 0.0f, 1.0f};
    TargetRef* m_rightTarget = nullptr;
    TargetRef* m_leftTarget = nullptr;
    Matrix44 m_facing = Matrix44::Identity();
    Matrix44 m_previousFacing = Matrix44::Identity();
};
