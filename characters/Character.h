#pragma once

#include "characters/CharacterBody.h"
#include "characters/CharacterListenerNodes.h"
#include "characters/CharacterWorldProbe.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/DrawModeHolder.h"
#include "vehicles/system/VehicleSystem.h"

#include <cstdint>

class RenderView;
struct AimWindow;

/// Answers a ground-plane position and its weight.
class PlanePositionSource
{
public:
    virtual ~PlanePositionSource() = default;
    virtual void GetPlanePosition(float& x, float& z) const = 0;
    virtual float GetPlaneWeight() const = 0;
};

/// Told by the vehicle system that a vehicle registered with a key goes away.
class VehicleListener : public VehicleRemovalListener
{
public:
    virtual void OnVehicleEvent(uint32_t key) = 0;
    void OnVehicleRemoved(uint32_t key) final { OnVehicleEvent(key); }
};

/// Every person of the world (object type 71): the player on foot or in a vehicle, pedestrians,
/// police on foot, occupants and mission actors. Made and owned by the character manager, which
/// spawns, updates (30 Hz), draws and releases it. Its data lies in the character body, which its
/// controllers read and write directly.
class Character final : public CharacterInterface,
                        public PlanePositionSource,
                        public DrawModeHolder,
                        public VehicleListener,
                        public RideCharacter
{
public:
    static constexpr float kStepSeconds = 0.033333335f;
    static constexpr float kMaxHealth = 1.5f;
    static constexpr float kDeadHealth = 0.00001f;
    /// Below this height a character counts as lost under the world.
    static constexpr float kDeathHeight = -30.0f;
    static constexpr int32_t kPlayerList = 0;
    static constexpr int32_t kStartClipAnimation = 131;
    /// Listener keys of the current and the linked vehicle.
    static constexpr uint32_t kCurrentVehicleKey = 0;
    static constexpr uint32_t kLinkedVehicleKey = 1;
    /// The standing, crouched and seated eye and centre offsets.
    static constexpr Vector4 kStandingEye{-0.1f, 1.7f, 0.0f, 0.0f};
    static constexpr Vector4 kStandingCentre{0.0f, 1.3f, 0.0f, 0.0f};
    static constexpr Vector4 kCrouchedEye{-0.1f, 0.95f, 0.0f, 0.0f};
    static constexpr Vector4 kCrouchedCentre{0.0f, 0.6f, 0.0f, 0.0f};
    static constexpr Vector4 kSeatedOffset{0.0f, 0.7f, 0.0f, 0.0f};
    static constexpr Vector4 kDeadCentre{0.0f, 0.2f, 0.0f, 0.0f};

    Character();
    ~Character() override;
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    // --- CharacterInterface --------------------------------------------------------------------
    float GetHeading() const override;
    Vector4 GetForward() const override;
    void GetPosition(Vector4& out) const override;
    void GetMatrix(Matrix44& out) const override;
    float GetSpeed() const override;
    void GetVelocity(Vector4& out) const override;
    float GetWidth() const override;
    float GetLength() const override;
    float GetHeight() const override;
    void SpawnInVehicle(const CharacterSeatSpawn& spawn) override;
    void SpawnAt(const CharacterFootSpawn& spawn) override;
    void PlaceInVehicle(const CharacterSeatSpawn& spawn) override;
    void PlaceAt(const CharacterFootSpawn& spawn) override;
    void Release(bool clearListeners) override;
    void Update() override;
    void AdvanceAnimation() override;
    void Move(float step, bool resetPrevious) override;
    void Draw(RenderView& view, float alpha) override;
    /// The player's character marks the target it aims at on the overlays.
    void DrawAimMarker(RenderView& view) const;
    /// Draws the aim marker at the point; the weapon fire, which chooses the targets, installs it.
    using AimMarkerDrawer = void (*)(RenderView& view, const Vector4& point);
    static void SetAimMarkerDrawer(AimMarkerDrawer drawer);
    void SetMatrix(const Matrix44& matrix) override;
    void SetMatrixKeepPrevious(const Matrix44& matrix) override;
    void SetMoveDirection(const Vector4& direction, bool flag, bool flag2) override;
    void SetCrouch(bool crouch, bool flag) override;
    int32_t ResetToIdle() override;
    int32_t GetHeldWeaponType() const override;
    /// The pickup kind of the held weapon, dropped when the character dies (the pistol's without one).
    int32_t GetDropPickupKind() const;
    int32_t GetHeldWeaponModel() const override;
    Weapon* GetHeldWeapon() const override;
    Weapon* GetHeldWeaponAgain() const override;
    void SetWeaponsAllowed(bool allowed) override;
    void RequestVehicleActionAsPassenger(int32_t action, int32_t flagA, int32_t flagB) override;
    void RequestVehicleAction(int32_t action, int32_t flagA, int32_t flagB) override;
    void LeaveVehicle() override;
    void SetVehicleActionsAllowed(bool allowed) override;
    void SetTurnLimit(float limit) override;
    void SetTurn(float fraction) override;
    VehicleBody* GetCurrentVehicle() const override;
    VehicleBody* GetCurrentVehicleAgain() const override;
    VehicleBody* GetLinkedVehicle() const override;
    VehicleBody* GetLinkedVehicleAgain() const override;
    void GetAttachedVehicle(const PositionedObject*& out) const override;
    void GetSelf(CharacterInterface*& out) override;
    ScratchStack* GetCollisionCache() override;
    bool ProbeGroundStep() override;
    void AddListener(CharacterListener* listener) override;
    void RemoveListener(CharacterListener* listener) override;
    void NotifyListeners(int32_t event, int32_t seat, int32_t value) override;
    bool IsSeated() const override;
    bool CanAbortVehicleTransition() const override;
    bool GetWeaponsAllowed() const override;
    bool GetVehicleActionsAllowed() const override;
    bool IsFadingOut() const override;
    bool HasFadedOut() const override;
    bool IsHoldingPose() const override;
    bool IsBusy() const override;
    bool IsInLockedState() const override;
    bool HasPoseRequest() const override;
    bool IsOnSeatPoint() const override;
    const void* GetGroundObject() const override;
    int32_t GetCrouchKind() const override;
    float GetSpeedThresholdA() const override;
    float GetSpeedThresholdB() const override;
    float GetSpeedThresholdC() const override;
    float GetSpeedThresholdBAgain() const override;
    int32_t GetExitKind() const override;
    int32_t GetRequestedVehicleAction() const override;
    int32_t GetState() const override;
    void GetExtraVelocity(Vector4& out) const override;
    float GetHealth() const override;
    void SetHealth(float health) override;
    void SetMaxHealth(float health) override;
    float GetMaxHealth() const override;
    bool GetSeatFlagA() const override;
    bool GetSeatFlagB() const override;
    int32_t GetSeatType() const override;
    int32_t GetSavedSeat() const override;
    int32_t GetSeatState() const override;
    int32_t GetSeatPose() const override;
    void StepTurn(float heading) override;
    Vector4* GetEyeOffsetTarget() override;
    void GetEyePoint(Vector4& out) const override;
    void GetEyePointAt(Vector4& out, float alpha) const override;
    void GetEyePointSmoothed(Vector4& out) const override;
    void GetCentrePoint(Vector4& out) const override;
    void GetCentrePointSmoothed(Vector4& out) const override;
    float GetHeadingInterpolated() const override;
    void SetValuePair(int32_t value) override;
    int32_t GetValuePair() const override;
    void GetFacingDirection(Vector4& out) const override;
    void GetFacingInterpolated(Vector4& out) const override;
    float GetTurnAngle() const override;
    float GetPreviousTurnAngle() const override;
    float GetTurnLimit() const override;
    bool IsDead() const override;
    bool IsSeatedAgain() const override;
    bool HasHeldWeapon() const override;
    bool IsCrouching() const override;
    int32_t GetList() const override;
    int32_t GetCharacterType() const override;
    int32_t GetGroundSurface() const override;
    uint32_t GetEventMask() const override;
    void SetDamageFactor(float factor) override;
    void TakeVehicleHit(float damage, VehicleBody* vehicle) override;
    void SetStandingFlag(bool flag) override;
    bool GetStandingFlag() const override;
    void StartFadeOut() override;
    CharacterModelState* GetModelState() override;

    // --- Operations that answer as for a character standing idle until their own code lands ---
    void EnterVehicle(VehicleBody* vehicle, int32_t seat, bool flagA, bool flagB) override;
    void MoveToSeat(VehicleBody* vehicle, int32_t seat, bool flag) override;
    bool ReservedQuery(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) const override { return false; }
    bool IsVehicleSlowEnough(VehicleBody* vehicle, int32_t seat) const override;
    bool CanUseSeat(VehicleBody* vehicle, int32_t seat) const override;
    bool QueryTrueA() const override { return true; }
    bool QueryTrueB() const override { return true; }
    bool IsUncontrolled() const override;
    bool IsAttachedOrWalkingOff() const override { return false; }
    float GetSpeedConstantA() const override { return 0.5f; }
    float GetSpeedConstantB() const override { return 5.0f; }
    float GetSpeedConstantC() const override { return 10.0f; }
    void EmptyOperationA() override {}
    void EmptyOperationB() override {}
    void EmptyOperationC(int32_t /*argument*/) override {}
    void EmptyOperationD() override {}

    // --- Queries answered by the controller of the ride mode (CharacterRideQueries.cpp) ---------
    bool IsAiming() const override;
    bool IsWeaponRaised() const override;
    bool IsFiring() const override;
    bool CanUseWeapon() const override;
    bool IsReloading() const override;
    bool IsReloadingInSeat() const override;
    bool IsTakenDown() const override;
    bool IsPuttingAwayWeapon() const override;
    bool IsTakingDown() const override;
    void GetSupportVehicle(const PositionedObject*& out) const override;
    bool IsLowPose() const override;
    bool HasTakedownVictim() const override;

    // --- Weapon, aiming and looking (CharacterWeapons.cpp) ---------------------------------------
    /// The aim limits of a seated shooter's auto-aim.
    static constexpr float kLookConeLimit = 1.2217306f;
    static constexpr float kBikeLookConeLimit = 0.8377581f;
    static constexpr float kAimReach = 120.0f;
    static constexpr float kDeadAimStep = 0.008333334f;
    void RequestDrawWeapon(Weapon* weapon) override;
    void RequestAim() override;
    void RequestHolster() override;
    /// Asked every step the weapon is to stay out: on foot a held weapon without it is put away.
    void RequestWeaponOut() override;
    /// `kind` is the fire mode, `value` 1 fires for real.
    void RequestFireAt(int32_t kind, float value, float distance) override;
    void RequestReload() override;
    void ClearHeldWeapon();
    void SetTargetObject(const void* object);
    void SetAimPoint(const Vector4& point) override;
    void SetAimReference(TargetRef* reference) override;
    void GetAimReference(TargetRef*& out) const override;
    void ReleaseAim(bool stopLook) override;
    void UpdateAim(bool checkCamera) override;
    bool AcquireAutoAimTarget() override;
    void UpdateAutoAim(float a, float b) override;
    bool CanAimAt(const Vector4& point) const override;
    bool CanAimAtObject(const PositionedObject* object) const override;
    void GetSeatedAimLimits(AimWindow& out) const;
    /// The auto-aim's search of a shooter: with a window the seated one from the seat's matrix, else
    /// the cone ahead on foot; the weapon fire installs it.
    using AutoAimSearch = bool (*)(const Vector4& eye, const Vector4& cameraPosition, const Vector4& cameraForward,
                                   const AimWindow* window, const Matrix44& seat, const VehicleBody* vehicle,
                                   int32_t ownerList, TargetRef& out);
    static void SetAutoAimSearch(AutoAimSearch search);
    void LookAt(TargetRef* reference, float time) override;
    void LookAtPoint(const Vector4& point, float time);
    void StopLooking(bool immediate) override;
    bool IsLooking() const override;
    TargetRef* GetLookTarget() const override;
    /// The head's rotation and look direction for the drawing matrix.
    Matrix44 GetLookMatrix(const Matrix44& drawMatrix);
    Vector4 GetLookDirection(const Matrix44& drawMatrix);
    /// On foot: a pending weapon of a real type while the overlay's countdown runs; in a car: the
    /// seat has a weapon to equip; on a motorbike never.
    bool IsChangingWeapon() const override;
    LookAtController& GetLookAtController() { return m_body.m_lookAt; }

    // --- Movement and collision (CharacterMovement.cpp) ----------------------------------------
    void SetFacing(const Vector4& direction) override;
    bool IsOverBox(const PositionedObject* object, const Vector4& point, float margin, bool widthOnly) const override;
    /// Whether the point (the character's position when zero), or the point above the position,
    /// lies within the half extents of the frame's x and z axes (with the margin rules).
    bool IsOverFrame(const Matrix44& frame, float halfX, float halfZ, const Vector4& point, float margin,
                     bool widthOnly) const;
    /// The probes with a result of their own, reporting the ground.
    bool ProbeWorldMoving(WorldProbeRecord& record) override;
    bool ProbeWorld(WorldProbeRecord& record) override;
    /// The world probes when the character takes part in ground collision; false otherwise.
    bool ProbeWorld(const WorldProbeRecord& record, WorldProbeResult& result, bool first);
    bool ProbeWorldMoving(const WorldProbeRecord& record, WorldProbeResult& result, bool first);
    /// One step's movement: carried by the seat, or the clip's motion plus the extra velocity.
    void MoveStep(float step);
    /// The player's displacement with the parts that run into other characters taken out.
    Vector4 PushOutOfCharacters(const Vector4& displacement) const;
    /// The collision settles after the step's movement.
    void SettlePlayer();
    void SettleOther();
    void SettleSwept();
    /// The swept settle's sub-step count for a movement.
    static int32_t SweptStepCount(const Vector4& displacement);
    /// Upright at the current heading and detached from an outside seat point.
    void ResetUpright();
    /// The first other living character on foot standing in the way of a point.
    CharacterInterface* FindCharacterInWay(const Vector4& point, float reach) const;
    static bool AllContactsOnOneBody(const ProbeContact* contacts, int32_t count);
    /// Clears the vehicle action requests; a character getting out of its linked vehicle that
    /// lands on something (flag set) lets go of the vehicle and answers true.
    bool FinishLeavingOnContact(bool flag, bool keepSeatSet);
    /// Whether a refused step met one body only, of a box the character stands over: a vehicle's,
    /// or a dynamic prop's whose body is a box.
    bool IsWedgedOverBox(const WorldProbeResult& result) const;
    /// Whether the first contact of a refused step is on a box the character stands over.
    bool IsFirstContactOverBox(const WorldProbeResult& result) const;
    /// A contact found by the probes; true when the on-foot controller took it (a knock-over).
    bool TakeContact(const Vector4& velocity, const Vector4& offset, PhysicsBody* body);
    /// The ground a probe found, handed to the on-foot controller.
    void HandleGroundContact(const GroundContactRecord& record);
    /// What the AI control step's probe met: anything standing in the way (`m_away` its contact's
    /// horizontal direction away from it), and whether that was a body.
    struct ControlProbeContact
    {
        bool m_blocked = false;
        bool m_body = false;
        Vector4 m_away{0.0f, 0.0f, 0.0f, 0.0f};
    };
    /// The AI control step's probe around a character on foot, before it takes its commands: the
    /// capsule and ground ray of the reduced settle, pushing it out of what it walked into (a
    /// fast heavy body knocks it over). A body its own settles met since the last such probe
    /// counts as met too.
    ControlProbeContact ProbeForControl();
    /// The on-foot mode groups the settles and probes go by.
    bool IsInUncontrolledGroup(char group) const;
    bool TakesPartInGroundCollision() const;

    // --- Requests and scripted clips (CharacterRequests.cpp) ----------------------------------
    static constexpr int32_t kRequestWaiting = 0;
    static constexpr int32_t kRequestPlaying = 1;
    static constexpr int32_t kRequestFinished = 2;
    static constexpr int32_t kRequestFree = 3;
    /// The animation number of a layer that plays a scripted clip.
    static constexpr int32_t kScriptedAnimation = -4;
    void RequestSide(bool first) override;
    void RequestHoldPose() override;
    /// Queues a loaded clip on its layer (bit 0 of its flags); `force` takes the layer's first
    /// request even when both are busy.
    void PlayScriptedClip(uint32_t key, bool force) override;
    int32_t GetScriptedClipState(uint32_t key, int32_t layer) const override;
    /// Queues the clip of a character animation number as the clip type asks: type 1 the overlay
    /// clip of the number (found without the seat set) on layer 1, any other type the full-body
    /// clip on layer 0.
    void PlayAnimationClip(int32_t animation, int32_t clipType, bool force) override;
    /// The state of that clip's request in the type's layer (free when the number has no clip).
    int32_t GetAnimationClipState(int32_t animation, int32_t clipType) const override;
    void StopScriptedClips() override;
    bool HasPendingScriptedClip() const;
    /// Turns by the scripted turn rate, tracks the playing requests and starts the waiting ones;
    /// true while one runs.
    bool UpdateScriptedClips();
    /// A bone's matrix in a clip at a phase (identity when the skeleton lacks the bone).
    void SampleSkeletonBone(Matrix44& out, const ClipRef& clip, float phase) const;
    void SamplePelvisBone(Matrix44& out, const ClipRef& clip, float phase) const;
    void SampleHeadBone(Matrix44& out, const ClipRef& clip, float phase) const;
    void SampleLeftFootBone(Matrix44& out, const ClipRef& clip, float phase) const;

    // --- Health and damage (CharacterHealth.cpp) -----------------------------------------------
    /// A shot's damage; `shot` is a ShotDescription or null.
    void TakeShot(float damage, const Vector4& point, const void* shot, int32_t reserved,
                  CharacterInterface* shooter) override;
    void TakeBlast(const Vector4& impulse, float damage) override;
    /// Lowers the health (scaled by the damage factor when asked); at the end the character dies,
    /// its voice stops and a held weapon falls as a pickup. A dead character takes nothing.
    void TakeDamage(float amount, bool scaled);
    int32_t GetDeathReaction() const { return m_body.m_deathReaction; }
    /// The paint of the traffic car the character drives, kept when it is put at the wheel.
    void SetVehicleColour(uint32_t colour) { m_body.m_vehicleColour = colour; }
    uint32_t GetVehicleColour() const { return m_body.m_vehicleColour; }
    /// The player's controller is asked to put the player back near its last safe place.
    void RequestRecoveryOfPlayer();

    // --- The three small interfaces -------------------------------------------------------------
    void GetPlanePosition(float& x, float& z) const override;
    float GetPlaneWeight() const override { return 1.0f; }
    int32_t GetDrawMode() const override { return m_body.m_drawMode; }
    void SetDrawMode(int32_t mode) override { m_body.m_drawMode = mode; }
    void OnVehicleEvent(uint32_t key) override;

    // --- What the ride controllers ask (CharacterRideHooks.cpp) ---------------------------------
    bool LinkToVehicle(VehicleBody* vehicle, int32_t seat) override;
    void UnlinkFromVehicle(bool unregister) override;
    void HandOverToFoot() override;
    void PlaceOnFootAt(const Matrix44* pose) override;
    Vector4 GetSeatClipDisplacement(int32_t animation, int32_t seatType) const override;
    bool IsSeatRegistered(VehicleBody* vehicle, int32_t seatType) const override;
    void LetGoOfLookAt() override;
    bool IsScriptedClipWaiting() const override { return HasPendingScriptedClip(); }
    bool RunScriptedClips() override { return UpdateScriptedClips(); }
    float DrawRandomUnit() override;
    void ReinitialiseModelState() override;
    bool IsSomeoneStandingAt(const Vector4& point) const override;
    /// Out of the vehicle for good: out of its seats and the occupant map, no current or linked
    /// vehicle, no seat (the seat class and position kept when asked); with `notify` the listeners
    /// hear event 5 when the character was aboard.
    void ResetVehicleState(bool keepSeatSet, bool notify);

    // --- Character's own operations -----------------------------------------------------------
    /// The common part of both spawns.
    void Reset(int32_t type, int32_t list, bool fullReset);
    /// False for a type outside the roster's rows (nothing changes).
    bool ChangeCharacterType(int32_t type, int32_t phase);
    bool IsModelResident() const;
    bool SetLinkedVehicle(VehicleBody* vehicle, int32_t seat);
    /// Whether a transition into (entering) or out of a vehicle may be cut short for the ride mode
    /// asked, and when it may, cuts it short.
    bool AbortVehicleTransition(bool entering, int32_t rideMode);
    /// The passenger (the occupant at the wheel for seat 0) in the seat that the occupant map does
    /// not know as one of the vehicle's occupants.
    CharacterInterface* GetUnregisteredSeatOccupant(VehicleBody* vehicle, int32_t seat) const;
    /// The clip of an animation number at a seat (the character's own seat position for a negative
    /// seat type): its duration, root displacement, and the time of its first event in the mask.
    float GetClipDuration(int32_t animation, int32_t seatType) const;
    Vector4 GetClipDisplacement(int32_t animation, int32_t seatType) const;
    float GetClipEventTime(int32_t animation, uint32_t eventMask) const;
    void ClearLinkedVehicle(bool unregister);
    bool SetCurrentVehicle(VehicleBody* vehicle);
    void ClearCurrentVehicle(bool unregister);
    /// Re-points the references that named this character through the vehicle it leaves.
    void ReleaseOccupantReference();
    int32_t GetRideMode() const { return m_body.GetRideMode(); }
    /// Out of the occupant map and the vehicle's seats.
    void LeaveOccupancy();
    void RespawnOnFootHere();
    void SetHeldWeapon(const Weapon* weapon);
    /// The matrix a seated character has: its attached matrix at the fraction; false without a
    /// current vehicle.
    bool GetSeatedMatrix(Matrix44& out, float fraction) const;
    /// The attached world matrix at a fraction of the step: the vehicle's (current, attached or
    /// linked) matrix stood on the up vector and turned by the seat rotation, placed at the entry or
    /// seat offset.
    void GetAttachedMatrix(Matrix44& out, float fraction) const;
    /// Off the seat (not in states 4 or 5) the position is kept above the on-foot ground height.
    void RaiseToGround(Vector4& position) const;
    /// One step of the attached movement: the attached matrix, the root motion accumulated in it,
    /// and on an outside seat point or in the attached modes the vehicle's own matrix.
    void MoveAttached(float step);
    /// The attached matrix with the accumulated displacement interpolated by the fraction.
    void GetAttachedMatrixSmoothed(Matrix44& out, float fraction, float vehicleFraction) const;
    /// The vehicle's matrix with its position moved to the seat local offset.
    void GetAttachMatrix(Matrix44& out, float fraction) const override;
    /// The own interpolation fraction between the last two steps.
    float GetOwnFraction() const;
    /// The fade factor: 1 shown, 0 faded out.
    float GetFadeFactor() const;
    /// The level of detail at a squared ground distance and projection scale (0: not drawn).
    static int32_t LevelOfDetailAt(float squaredDistance, float projectionScale);
    /// The matrix the character is drawn with at a fraction: the seat's in a vehicle, else the blend
    /// of its previous and current matrices.
    Matrix44 GetDrawMatrix(float alpha) const;
    /// A character in a closed seat is not drawn beyond 30 (beyond √5000 with a wide view), unless it
    /// is the player.
    bool IsHiddenInClosedSeat(float squaredDistance, float projectionScale) const;
    /// The pose variant the draw hands the model state.
    int32_t GetPoseVariant() const;
    int32_t GetLevelOfDetail() const { return m_body.m_levelOfDetail; }
    int32_t GetLastDrawMode() const { return m_body.m_lastDrawMode; }
    const Quaternion& GetHeadBindRotation() const { return m_body.m_headRotations[3]; }
    const Quaternion& GetSnapHeadRotation() const { return m_body.m_headRotations[2]; }
    int32_t GetBoneIndex(int32_t which) const { return m_body.m_boneIndices[which]; }
    AnimationPlayer* GetAnimationPlayer() const { return m_body.m_animationPlayer; }
    CharacterBody& GetBody() { return m_body; }
    const CharacterBody& GetBody() const { return m_body; }
    int32_t CountListeners() const;
    /// The player step counter shared by every character.
    static uint32_t GetPlayerStepCounter();
    /// Identity a ground check spreads by (the character's address as a 32-bit number).
    uint32_t GetIdentity() const;

private:
    void RemoveAllListeners();
    void ClearRequests();
    void UpdateOffsets();
    void UpdateModelAvailability();
    void SetEyeAndCentre(const Vector4& eye, const Vector4& centre);
    /// The pose a point is carried by (the current or the blended matrix).
    Matrix44 PoseForPoint(bool smoothed, float alpha) const;
    void FindBones();
    void AttachControllers();
    void ClampAndSetHealth(float health);
    /// One of the four named bones' track of a clip at a phase.
    Matrix44 SampleNamedBone(int32_t which, const ClipRef& clip, float phase) const;
    /// Queues a loaded clip on a layer; `force` takes the layer's first request even when both are
    /// busy.
    void QueueScriptedClip(uint32_t key, int32_t layer, bool force);
    /// The clip key of a character animation number in a clip type's look-up; 0 when none.
    uint32_t FindAnimationClipKey(int32_t animation, int32_t clipType) const;

    CharacterBody m_body;
    CharacterListenerNode* m_listeners = nullptr;
    /// The bodies its own settles met since the AI control step's last probe.
    ControlProbeContact m_settleContact;
};
