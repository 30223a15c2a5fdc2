/*
 * Fixed answers for a whole character interface, so that a test can hand code under test a
 * character without building a real one. The base class has no data: requests have empty bodies,
 * queries return constants, so no order of calls matters and no request changes a later answer. A
 * derived double overrides single virtual methods, but apart from the few answers that forward to
 * another method, each stands alone, and related ones must be overridden together. The placed
 * variant does this for the position only and holds the one field here.
 */
#pragma once

#include "core/app/seams/CharacterInterface.h"

/// A character that stands idle on foot at the origin with full health: every request is ignored
/// and every query answers as for a person standing still. Test doubles derive from it and change
/// what their case needs.
class IdleCharacter : public CharacterInterface
{
public:
    // The w of 1 marks a point, while the velocity below has w 0 as a direction. The eye and
    // centre points repeat this constant instead of calling here, so overriding this method leaves
    // them at the origin.
    void GetPosition(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    // Identity has no translation, which agrees with the origin above. A double that moves the
    // character and is read through its matrix must override both.
    void GetMatrix(Matrix44& out) const override { out = Matrix44::Identity(); }
    float GetSpeed() const override { return 0.0f; }
    void GetVelocity(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 0.0f}; }
    // The three sizes are 1 rather than 0, so code that divides by a size or builds a box from
    // them gets a box with volume.
    float GetWidth() const override { return 1.0f; }
    float GetLength() const override { return 1.0f; }
    float GetHeight() const override { return 1.0f; }
    // Parameter names stay inside comments throughout, so they can still be read while the empty
    // bodies raise no unused-parameter warnings.
    void SpawnInVehicle(const CharacterSeatSpawn& /*spawn*/) override {}
    void SpawnAt(const CharacterFootSpawn& /*spawn*/) override {}
    void PlaceInVehicle(const CharacterSeatSpawn& /*spawn*/) override {}
    void PlaceAt(const CharacterFootSpawn& /*spawn*/) override {}
    void Release(bool /*clearListeners*/) override {}
    void Update() override {}
    void AdvanceAnimation() override {}
    void Move(float /*step*/, bool /*resetPrevious*/) override {}
    void Draw(RenderView& /*view*/, float /*alpha*/) override {}
    // Dropped like the spawn and place requests: after any of them GetPosition and GetMatrix
    // answer as before. A test that moves its character needs a double that stores the value.
    void SetMatrix(const Matrix44& /*matrix*/) override {}
    void SetMatrixKeepPrevious(const Matrix44& /*matrix*/) override {}
    void SetMoveDirection(const Vector4& /*direction*/, bool /*flag*/, bool /*flag2*/) override {}
    void SetFacing(const Vector4& /*direction*/) override {}
    void SetCrouch(bool /*crouch*/, bool /*flag*/) override {}
    void RequestSide(bool /*first*/) override {}
    void RequestHoldPose() override {}
    int32_t ResetToIdle() override { return 0; }
    void PlayScriptedClip(uint32_t /*key*/, bool /*flag*/) override {}
    // Stays 0 even right after PlayScriptedClip, so a caller that waits for this state to change
    // would wait for ever unless a double overrides it.
    int32_t GetScriptedClipState(uint32_t /*key*/, int32_t /*layer*/) const override { return 0; }
    void PlayAnimationClip(int32_t /*animation*/, int32_t /*clipType*/, bool /*force*/) override {}
    int32_t GetAnimationClipState(int32_t /*animation*/, int32_t /*clipType*/) const override { return 0; }
    void StopScriptedClips() override {}
    void RequestDrawWeapon(Weapon* /*weapon*/) override {}
    void RequestAim() override {}
    void RequestHolster() override {}
    // Unarmed is told in several separate ways: type -1, model 0, null weapon pointers, and
    // HasHeldWeapon false further down. Arming a double means overriding each one that the tested
    // code reads.
    int32_t GetHeldWeaponType() const override { return -1; }
    int32_t GetHeldWeaponModel() const override { return 0; }
    Weapon* GetHeldWeapon() const override { return nullptr; }
    Weapon* GetHeldWeaponAgain() const override { return nullptr; }
    void RequestFireAt(int32_t /*kind*/, float /*value*/, float /*distance*/) override {}
    void RequestReload() override {}
    // Has no effect on GetWeaponsAllowed, which stays true even after a call with false.
    void SetWeaponsAllowed(bool /*allowed*/) override {}
    void EnterVehicle(VehicleBody* /*vehicle*/, int32_t /*seat*/, bool /*flagA*/, bool /*flagB*/) override {}
    void RequestVehicleActionAsPassenger(int32_t /*action*/, int32_t /*flagA*/, int32_t /*flagB*/) override {}
    void RequestVehicleAction(int32_t /*action*/, int32_t /*flagA*/, int32_t /*flagB*/) override {}
    void MoveToSeat(VehicleBody* /*vehicle*/, int32_t /*seat*/, bool /*flag*/) override {}
    void LeaveVehicle() override {}
    void SetVehicleActionsAllowed(bool /*allowed*/) override {}
    bool IsOverBox(const PositionedObject* /*object*/, const Vector4& /*point*/, float /*margin*/,
                   bool /*widthOnly*/) const override
    {
        return false;
    }
    bool ReservedQuery(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) const override { return false; }
    bool IsVehicleSlowEnough(VehicleBody* /*vehicle*/, int32_t /*seat*/) const override { return false; }
    bool CanUseSeat(VehicleBody* /*vehicle*/, int32_t /*seat*/) const override { return false; }
    void SetAimPoint(const Vector4& /*point*/) override {}
    void SetAimReference(TargetRef* /*reference*/) override {}
    // Writes null instead of leaving the argument alone, so a caller's uninitialised or stale
    // pointer is cleared. The attached and support vehicle queries do the same.
    void GetAimReference(TargetRef*& out) const override { out = nullptr; }
    void ReleaseAim(bool /*keepLook*/) override {}
    void UpdateAim(bool /*flag*/) override {}
    void SetTurnLimit(float /*limit*/) override {}
    void SetTurn(float /*fraction*/) override {}
    bool AcquireAutoAimTarget() override { return false; }
    void UpdateAutoAim(float /*a*/, float /*b*/) override {}
    bool CanAimAt(const Vector4& /*point*/) const override { return false; }
    bool CanAimAtObject(const PositionedObject* /*object*/) const override { return false; }
    void LookAt(TargetRef* /*reference*/, float /*time*/) override {}
    void StopLooking(bool /*immediate*/) override {}
    bool IsLooking() const override { return false; }
    TargetRef* GetLookTarget() const override { return nullptr; }
    bool QueryTrueA() const override { return true; }
    bool QueryTrueB() const override { return true; }
    VehicleBody* GetCurrentVehicle() const override { return nullptr; }
    // Forwards through the virtual call, so a double that overrides only GetCurrentVehicle changes
    // both answers. The linked vehicle pair works the same way, but GetHeldWeaponAgain and
    // IsSeatedAgain return their own constants and need their own overrides.
    VehicleBody* GetCurrentVehicleAgain() const override { return GetCurrentVehicle(); }
    VehicleBody* GetLinkedVehicle() const override { return nullptr; }
    VehicleBody* GetLinkedVehicleAgain() const override { return GetLinkedVehicle(); }
    void GetAttachedVehicle(const PositionedObject*& out) const override { out = nullptr; }
    // Hands out this very object, so calls made through the result reach a derived double's
    // overrides. The pointer is borrowed and lasts only as long as the double.
    void GetSelf(CharacterInterface*& out) override { out = this; }
    // Returns false without touching the record, so whatever the caller put there is still in it
    // afterwards. ProbeWorld behaves alike.
    bool ProbeWorldMoving(WorldProbeRecord& /*record*/) override { return false; }
    bool ProbeWorld(WorldProbeRecord& /*record*/) override { return false; }
    // Null here, as with GetEyeOffsetTarget and GetModelState below: a double used with code that
    // dereferences one of these must supply a real object.
    ScratchStack* GetCollisionCache() override { return nullptr; }
    bool ProbeGroundStep() override { return false; }
    // The listener is not kept, so NotifyListeners reaches nobody. A test that expects events must
    // override both, and RemoveListener if it also detaches.
    void AddListener(CharacterListener* /*listener*/) override {}
    void RemoveListener(CharacterListener* /*listener*/) override {}
    void NotifyListeners(int32_t /*event*/, int32_t /*seat*/, int32_t /*value*/) override {}
    bool IsSeated() const override { return false; }
    bool CanAbortVehicleTransition() const override { return true; }
    bool IsAiming() const override { return false; }
    bool IsWeaponRaised() const override { return false; }
    bool IsFiring() const override { return false; }
    // Permission and ability differ: weapons are allowed, yet CanUseWeapon just below is false, so
    // code that checks both still sees a character who cannot use one.
    bool GetWeaponsAllowed() const override { return true; }
    bool CanUseWeapon() const override { return false; }
    bool IsChangingWeapon() const override { return false; }
    bool IsReloading() const override { return false; }
    bool IsReloadingInSeat() const override { return false; }
    bool GetVehicleActionsAllowed() const override { return true; }
    bool IsFadingOut() const override { return false; }
    // Remains false after StartFadeOut, since no fade is ever run; a loop that ends on this answer
    // needs a double that reports it.
    bool HasFadedOut() const override { return false; }
    bool IsUncontrolled() const override { return false; }
    bool IsTakenDown() const override { return false; }
    bool IsHoldingPose() const override { return false; }
    bool IsPuttingAwayWeapon() const override { return false; }
    bool IsTakingDown() const override { return false; }
    bool IsBusy() const override { return false; }
    bool IsInLockedState() const override { return false; }
    void GetSupportVehicle(const PositionedObject*& out) const override { out = nullptr; }
    bool IsLowPose() const override { return false; }
    bool HasTakedownVictim() const override { return false; }
    bool HasPoseRequest() const override { return false; }
    bool IsOnSeatPoint() const override { return false; }
    bool IsAttachedOrWalkingOff() const override { return false; }
    const void* GetGroundObject() const override { return nullptr; }
    int32_t GetCrouchKind() const override { return 0; }
    float GetSpeedThresholdA() const override { return 0.0f; }
    float GetSpeedThresholdB() const override { return 0.0f; }
    float GetSpeedThresholdC() const override { return 0.0f; }
    float GetSpeedThresholdBAgain() const override { return 0.0f; }
    float GetSpeedConstantA() const override { return 0.5f; }
    float GetSpeedConstantB() const override { return 5.0f; }
    float GetSpeedConstantC() const override { return 10.0f; }
    int32_t GetExitKind() const override { return -2; }
    int32_t GetRequestedVehicleAction() const override { return -2; }
    // Agrees with IsSeated being false and the null vehicle pointers. A seated double has to
    // change all of these, because none is worked out from another.
    int32_t GetState() const override { return ECharacterState_OnFoot; }
    void GetExtraVelocity(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 0.0f}; }
    // Constant whatever SetHealth, TakeShot or TakeBlast receive. IsDead does not look at it
    // either, so a double returning 0 here still reports itself alive until IsDead is overridden
    // too.
    float GetHealth() const override { return 1.0f; }
    void SetHealth(float /*health*/) override {}
    bool GetSeatFlagA() const override { return false; }
    bool GetSeatFlagB() const override { return false; }
    // The saved seat, exit kind and requested vehicle action also answer -2, whereas the seat
    // state and pose answer 0, so one comparison does not fit them all.
    int32_t GetSeatType() const override { return -2; }
    int32_t GetSavedSeat() const override { return -2; }
    int32_t GetSeatState() const override { return 0; }
    int32_t GetSeatPose() const override { return 0; }
    void StepTurn(float /*heading*/) override {}
    Vector4* GetEyeOffsetTarget() override { return nullptr; }
    void GetEyePoint(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    void GetEyePointAt(Vector4& out, float /*alpha*/) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    void GetEyePointSmoothed(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    void GetCentrePoint(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    void GetCentrePointSmoothed(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    float GetHeadingInterpolated() const override { return 0.0f; }
    void SetValuePair(int32_t /*value*/) override {}
    int32_t GetValuePair() const override { return 0; }
    // A zero vector, not a unit one: it has no direction and cannot be normalised. Override it,
    // and the interpolated form, where the tested code needs a heading.
    void GetFacingDirection(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 0.0f}; }
    void GetFacingInterpolated(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 0.0f}; }
    float GetTurnAngle() const override { return 0.0f; }
    float GetPreviousTurnAngle() const override { return 0.0f; }
    // Independent of SetTurnLimit: after SetTurnLimit(0.5f) this still gives 1.15.
    float GetTurnLimit() const override { return 1.15f; }
    bool IsDead() const override { return false; }
    bool IsSeatedAgain() const override { return false; }
    bool HasHeldWeapon() const override { return false; }
    bool IsCrouching() const override { return false; }
    void TakeShot(float /*damage*/, const Vector4& /*point*/, const void* /*shot*/, int32_t /*reserved*/,
                  CharacterInterface* /*shooter*/) override
    {
    }
    void TakeBlast(const Vector4& /*impulse*/, float /*damage*/) override {}
    int32_t GetList() const override { return 5; }
    int32_t GetCharacterType() const override { return 0; }
    int32_t GetGroundSurface() const override { return -1; }
    uint32_t GetEventMask() const override { return 0; }
    void SetDamageFactor(float /*factor*/) override {}
    void EmptyOperationA() override {}
    void EmptyOperationB() override {}
    void TakeVehicleHit(float /*damage*/, VehicleBody* /*vehicle*/) override {}
    void EmptyOperationC(int32_t /*argument*/) override {}
    void SetStandingFlag(bool /*flag*/) override {}
    // True from the start and unaffected by SetStandingFlag(false).
    bool GetStandingFlag() const override { return true; }
    void StartFadeOut() override {}
    void EmptyOperationD() override {}
    CharacterModelState* GetModelState() override { return nullptr; }
};

/// An idle character standing at a place.
class PlacedIdleCharacter final : public IdleCharacter
{
public:
    // Copies the position, so a temporary may be passed. It is stored as given, so w should be 1
    // for a point, as in the base class.
    explicit PlacedIdleCharacter(const Vector4& position) : m_position(position) {}
    // The only answer that differs from the base. Placed at (10, 0, 5, 1), it returns that point
    // here, while GetEyePoint and GetCentrePoint still give (0, 0, 0, 1) and GetMatrix the
    // identity.
    void GetPosition(Vector4& out) const override { out = m_position; }

private:
    // Set once by the constructor; SpawnAt, PlaceAt and SetMatrix are inherited as empty, so they
    // do not move it.
    Vector4 m_position;
};
