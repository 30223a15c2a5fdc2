#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/PositionedObject.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class AnimationPlayer;
class CharacterInterface;
class CharacterModelState;
class RenderView;
class ScratchStack;
struct TargetRef;
class VehicleBody;
class Weapon;
struct GroundContactRecord;
struct WorldProbeRecord;

/// The character's state word.
enum ECharacterState : int32_t
{
    ECharacterState_Placing = 0,
    ECharacterState_OnFoot = 1,
    ECharacterState_GettingIn = 3,
    ECharacterState_Seated = 4,
    ECharacterState_InVehicle = 5,
    ECharacterState_GettingOut = 6,
    ECharacterState_Relinked = 7,
};

/// The ride mode: on foot, in a car, on a motorbike.
enum ERideMode : int32_t
{
    ERideMode_OnFoot = 0,
    ERideMode_Car = 1,
    ERideMode_Bike = 2,
};

/// Hears the events a character posts (the spawns and placements into seats, and the ride
/// controllers as the character gets into and out of vehicles).
class CharacterListener
{
public:
    virtual ~CharacterListener() = default;
    /// `event`: 0 before the character is placed into a seat, 1 placed, 4 spawned in the seat
    /// (`value`: the seat is not the one at the wheel), 2, 3 and 5 taken out of an outside seat point.
    virtual void OnCharacterEvent(int32_t event, int32_t seat, int32_t value, CharacterInterface* character) = 0;
};

/// What a spawn in a vehicle seat takes.
struct CharacterSeatSpawn
{
    VehicleBody* m_vehicle = nullptr;
    int32_t m_characterType = 0;
    int32_t m_list = 0;
    int32_t m_seatType = 0;
    /// The seat state and the seat pose asked for.
    int32_t m_seatState = 1;
    int32_t m_seatPose = 1;
    Weapon* m_weapon = nullptr;
    /// -2: no weapon.
    int32_t m_weaponAmount = -2;
    float m_health = 1.0f;
    /// Full reset and seated at once.
    bool m_seated = true;
};

/// What a spawn on foot takes.
struct CharacterFootSpawn
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_heading = 0.0f;
    int32_t m_characterType = 0;
    int32_t m_seatState = 0;
    int32_t m_list = 0;
    const Vector4* m_moveDirection = nullptr;
    bool m_moveFlag = false;
    Weapon* m_weapon = nullptr;
    const Vector4* m_aimPoint = nullptr;
    void* m_aimObject = nullptr;
    bool m_crouch = false;
    float m_health = 1.0f;
    bool m_fullReset = true;
    bool m_withStartClip = false;
};

/// Every person of the world as the other parts of the game reach it: the player on foot or at a
/// wheel, pedestrians, police on foot, occupants of vehicles and mission actors. The operations are
/// in the order of the interface; only the positioned object's defaults are supplied here.
class CharacterInterface : public PositionedObject
{
public:
    ~CharacterInterface() override = default;

    // --- Positioned object -----------------------------------------------------------------------
    void GetPosition(Vector4& out) const override = 0;
    void GetMatrix(Matrix44& out) const override = 0;
    float GetSpeed() const override = 0;
    void GetVelocity(Vector4& out) const override = 0;
    float GetWidth() const override = 0;
    float GetLength() const override = 0;
    float GetHeight() const override = 0;

    // --- Life ---------------------------------------------------------------------------------
    virtual void SpawnInVehicle(const CharacterSeatSpawn& spawn) = 0;
    virtual void SpawnAt(const CharacterFootSpawn& spawn) = 0;
    virtual void PlaceInVehicle(const CharacterSeatSpawn& spawn) = 0;
    virtual void PlaceAt(const CharacterFootSpawn& spawn) = 0;
    virtual void Release(bool clearListeners) = 0;
    virtual void Update() = 0;
    virtual void AdvanceAnimation() = 0;
    virtual void Move(float step, bool resetPrevious) = 0;
    virtual void Draw(RenderView& view, float alpha) = 0;
    virtual void SetMatrix(const Matrix44& matrix) = 0;
    virtual void SetMatrixKeepPrevious(const Matrix44& matrix) = 0;

    // --- Requests -----------------------------------------------------------------------------
    virtual void SetMoveDirection(const Vector4& direction, bool flag, bool flag2) = 0;
    virtual void SetFacing(const Vector4& direction) = 0;
    virtual void SetCrouch(bool crouch, bool flag) = 0;
    virtual void RequestSide(bool first) = 0;
    virtual void RequestHoldPose() = 0;
    /// Answers the ride mode.
    virtual int32_t ResetToIdle() = 0;
    virtual void PlayScriptedClip(uint32_t key, bool flag) = 0;
    virtual int32_t GetScriptedClipState(uint32_t key, int32_t layer) const = 0;
    /// A character animation number (0-235) played as a scripted clip of a clip type (0 full body,
    /// 1 overlay), and the state of its request in that type's layer.
    virtual void PlayAnimationClip(int32_t animation, int32_t clipType, bool force) = 0;
    virtual int32_t GetAnimationClipState(int32_t animation, int32_t clipType) const = 0;
    virtual void StopScriptedClips() = 0;

    // --- Weapon -------------------------------------------------------------------------------
    virtual void RequestDrawWeapon(Weapon* weapon) = 0;
    virtual void RequestAim() = 0;
    virtual void RequestHolster() = 0;
    /// Keeps a held weapon out for this step; a character that carries no weapon ignores it.
    virtual void RequestWeaponOut() {}
    /// -1: none.
    virtual int32_t GetHeldWeaponType() const = 0;
    virtual int32_t GetHeldWeaponModel() const = 0;
    /// The weapon in the hands (two entries), or null when it is none.
    virtual Weapon* GetHeldWeapon() const = 0;
    virtual Weapon* GetHeldWeaponAgain() const = 0;
    virtual void RequestFireAt(int32_t kind, float value, float distance) = 0;
    virtual void RequestReload() = 0;
    virtual void SetWeaponsAllowed(bool allowed) = 0;

    // --- Vehicles -----------------------------------------------------------------------------
    virtual void EnterVehicle(VehicleBody* vehicle, int32_t seat, bool flagA, bool flagB) = 0;
    virtual void RequestVehicleActionAsPassenger(int32_t action, int32_t flagA, int32_t flagB) = 0;
    /// Action 0 leaves the vehicle.
    virtual void RequestVehicleAction(int32_t action, int32_t flagA, int32_t flagB) = 0;
    virtual void MoveToSeat(VehicleBody* vehicle, int32_t seat, bool flag) = 0;
    virtual void LeaveVehicle() = 0;
    virtual void SetVehicleActionsAllowed(bool allowed) = 0;
    virtual bool IsOverBox(const PositionedObject* object, const Vector4& point, float margin,
                           bool widthOnly) const = 0;
    virtual bool ReservedQuery(int32_t a, int32_t b, int32_t c) const = 0;
    virtual bool IsVehicleSlowEnough(VehicleBody* vehicle, int32_t seat) const = 0;
    virtual bool CanUseSeat(VehicleBody* vehicle, int32_t seat) const = 0;

    // --- Aiming and looking -------------------------------------------------------------------
    virtual void SetAimPoint(const Vector4& point) = 0;
    virtual void SetAimReference(TargetRef* reference) = 0;
    virtual void GetAimReference(TargetRef*& out) const = 0;
    virtual void ReleaseAim(bool keepLook) = 0;
    virtual void UpdateAim(bool flag) = 0;
    virtual void SetTurnLimit(float limit) = 0;
    virtual void SetTurn(float fraction) = 0;
    virtual bool AcquireAutoAimTarget() = 0;
    virtual void UpdateAutoAim(float a, float b) = 0;
    virtual bool CanAimAt(const Vector4& point) const = 0;
    virtual bool CanAimAtObject(const PositionedObject* object) const = 0;
    virtual void LookAt(TargetRef* reference, float time) = 0;
    virtual void StopLooking(bool immediate) = 0;
    virtual bool IsLooking() const = 0;
    virtual TargetRef* GetLookTarget() const = 0;
    virtual bool QueryTrueA() const = 0;
    virtual bool QueryTrueB() const = 0;

    // --- Links --------------------------------------------------------------------------------
    /// The vehicle the character is in or at (two entries), or null.
    virtual VehicleBody* GetCurrentVehicle() const = 0;
    virtual VehicleBody* GetCurrentVehicleAgain() const = 0;
    /// The vehicle the character is registered in as an occupant (two entries), or null.
    virtual VehicleBody* GetLinkedVehicle() const = 0;
    virtual VehicleBody* GetLinkedVehicleAgain() const = 0;
    /// The vehicle a seated or outside-seat character is placed on, or null.
    virtual void GetAttachedVehicle(const PositionedObject*& out) const = 0;
    /// The seat's frame on the vehicle the character is in or attached to, at the fraction of the
    /// step; a character on no vehicle answers its own matrix.
    virtual void GetAttachMatrix(Matrix44& out, float /*fraction*/) const { GetMatrix(out); }
    virtual void GetSelf(CharacterInterface*& out) = 0;
    virtual bool ProbeWorldMoving(WorldProbeRecord& record) = 0;
    virtual bool ProbeWorld(WorldProbeRecord& record) = 0;
    virtual ScratchStack* GetCollisionCache() = 0;
    virtual bool ProbeGroundStep() = 0;

    // --- Events -------------------------------------------------------------------------------
    /// Adds the listener (ignored when null or when no listener node is free).
    virtual void AddListener(CharacterListener* listener) = 0;
    virtual void RemoveListener(CharacterListener* listener) = 0;
    virtual void NotifyListeners(int32_t event, int32_t seat, int32_t value) = 0;
    virtual bool IsSeated() const = 0;

    // --- Ride-mode queries ----------------------------------------------------------------------
    virtual bool CanAbortVehicleTransition() const = 0;
    virtual bool IsAiming() const = 0;
    virtual bool IsWeaponRaised() const = 0;
    virtual bool IsFiring() const = 0;
    virtual bool GetWeaponsAllowed() const = 0;
    virtual bool CanUseWeapon() const = 0;
    virtual bool IsChangingWeapon() const = 0;
    virtual bool IsReloading() const = 0;
    virtual bool IsReloadingInSeat() const = 0;
    virtual bool GetVehicleActionsAllowed() const = 0;
    virtual bool IsFadingOut() const = 0;
    virtual bool HasFadedOut() const = 0;
    virtual bool IsUncontrolled() const = 0;
    virtual bool IsTakenDown() const = 0;
    virtual bool IsHoldingPose() const = 0;
    virtual bool IsPuttingAwayWeapon() const = 0;
    virtual bool IsTakingDown() const = 0;
    virtual bool IsBusy() const = 0;
    /// Busy in an animation or a vehicle: the on-foot AI's orders wait (a held weapon is no matter).
    virtual bool IsInLockedState() const = 0;
    virtual void GetSupportVehicle(const PositionedObject*& out) const = 0;
    virtual bool IsLowPose() const = 0;
    virtual bool HasTakedownVictim() const = 0;

    // --- Standing queries ---------------------------------------------------------------------
    virtual bool HasPoseRequest() const = 0;
    virtual bool IsOnSeatPoint() const = 0;
    virtual bool IsAttachedOrWalkingOff() const = 0;
    virtual const void* GetGroundObject() const = 0;
    virtual int32_t GetCrouchKind() const = 0;
    virtual float GetSpeedThresholdA() const = 0;
    virtual float GetSpeedThresholdB() const = 0;
    virtual float GetSpeedThresholdC() const = 0;
    virtual float GetSpeedThresholdBAgain() const = 0;
    virtual float GetSpeedConstantA() const = 0;
    virtual float GetSpeedConstantB() const = 0;
    virtual float GetSpeedConstantC() const = 0;
    virtual int32_t GetExitKind() const = 0;
    virtual int32_t GetRequestedVehicleAction() const = 0;
    virtual int32_t GetState() const = 0;
    virtual void GetExtraVelocity(Vector4& out) const = 0;
    virtual float GetHealth() const = 0;
    virtual void SetHealth(float health) = 0;
    /// The most health the character can have, at most the limit of every character (1.5); a
    /// value of 0 or less is ignored. A health above a lowered maximum falls to it.
    virtual void SetMaxHealth(float /*health*/) {}
    virtual float GetMaxHealth() const { return 1.5f; }
    virtual bool GetSeatFlagA() const = 0;
    virtual bool GetSeatFlagB() const = 0;
    /// In a current vehicle: the seat type; else -2.
    virtual int32_t GetSeatType() const = 0;
    virtual int32_t GetSavedSeat() const = 0;
    virtual int32_t GetSeatState() const = 0;
    virtual int32_t GetSeatPose() const = 0;
    virtual void StepTurn(float heading) = 0;
    virtual Vector4* GetEyeOffsetTarget() = 0;
    virtual void GetEyePoint(Vector4& out) const = 0;
    virtual void GetEyePointAt(Vector4& out, float alpha) const = 0;
    virtual void GetEyePointSmoothed(Vector4& out) const = 0;
    virtual void GetCentrePoint(Vector4& out) const = 0;
    virtual void GetCentrePointSmoothed(Vector4& out) const = 0;
    virtual float GetHeadingInterpolated() const = 0;
    virtual void SetValuePair(int32_t value) = 0;
    virtual int32_t GetValuePair() const = 0;
    virtual void GetFacingDirection(Vector4& out) const = 0;
    virtual void GetFacingInterpolated(Vector4& out) const = 0;
    virtual float GetTurnAngle() const = 0;
    virtual float GetPreviousTurnAngle() const = 0;
    virtual float GetTurnLimit() const = 0;
    virtual bool IsDead() const = 0;
    virtual bool IsSeatedAgain() const = 0;
    virtual bool HasHeldWeapon() const = 0;
    virtual bool IsCrouching() const = 0;

    // --- Harm ---------------------------------------------------------------------------------
    virtual void TakeShot(float damage, const Vector4& point, const void* shot, int32_t reserved,
                          CharacterInterface* shooter) = 0;
    virtual void TakeBlast(const Vector4& impulse, float damage) = 0;
    virtual int32_t GetList() const = 0;
    virtual int32_t GetCharacterType() const = 0;
    virtual int32_t GetGroundSurface() const = 0;
    virtual uint32_t GetEventMask() const = 0;
    virtual void SetDamageFactor(float factor) = 0;
    virtual void EmptyOperationA() = 0;
    virtual void EmptyOperationB() = 0;
    /// The harm of a vehicle's crash or wreck to the character in it.
    virtual void TakeVehicleHit(float damage, VehicleBody* vehicle) = 0;
    virtual void EmptyOperationC(int32_t argument) = 0;
    virtual void SetStandingFlag(bool flag) = 0;
    virtual bool GetStandingFlag() const = 0;
    virtual void StartFadeOut() = 0;
    virtual void EmptyOperationD() = 0;
    virtual CharacterModelState* GetModelState() = 0;
};
