#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/PositionedObject.h"
#include "core/maths/Vector4.h"
#include "vehicles/bodies/TurretInput.h"
#include "vehicles/bodies/VehicleBodyInterfaces.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <cstddef>
#include <cstdint>
#include <span>

class CharacterInterface;
class ControlRecorder;
class RenderView;
class VehicleDefinition;
class VehicleDynamics;
class VehicleSetup;
struct HandlingBlock;
struct PhysicsBody;
struct ShapeSet;
struct VehicleControlRecord;
struct VehicleStatus;

/// A stored packed vehicle state (from a profile, a garage slot or a snapshot); empty: none.
using VehicleStateSource = std::span<const uint8_t>;

/// The interface every vehicle in the world answers; the rest of the game drives, queries and draws
/// vehicles through it. The object is its own operations followed by ten secondary interfaces in a
/// fixed order (PositionedObject first ... VehicleMotionSetup last); the contact code and the special
/// bodies rely on that order. The class holds no data; the defaults below are what a body that does
/// not supply an operation answers.
///
/// Indices outside a vehicle's range (wheels 0-7, parts 0-19, lights 0-19, seats) answer none, zero
/// or false and change nothing.
class VehicleBody : public PositionedObject,
                    public VehiclePhysicsControl,
                    public VehicleContactHandler,
                    public VehicleAppearance,
                    public VehicleStateSnapshot,
                    public VehicleAiLink,
                    public VehicleDrawStateQuery,
                    public VehicleMotionSnapshot,
                    public VehicleHandlingSelect,
                    public VehicleMotionSetup
{
public:
    /// Physics states of SetPhysicsState.
    enum EPhysicsState : int32_t
    {
        EPhysicsState_Simulated = 0,
        EPhysicsState_Frozen = 1,
        EPhysicsState_Kinematic = 2,
        EPhysicsState_Held = 3,
    };
    /// At most this many holders of AcquirePhysics.
    static constexpr int32_t kMaxPhysicsHolders = 9;
    /// Miles per hour to metres per second.
    static constexpr float kMphToMetresPerSecond = 0.44701925f;
    static constexpr int32_t kStateVersion = 7;

    ~VehicleBody() override = default;

    // --- Controls ----------------------------------------------------------------------
    virtual void ApplyControls(const VehicleControlRecord& record) = 0;
    virtual bool IsControlOverrideOn() const = 0;
    /// Switching on with a record copies it and applies it at once.
    virtual void SetControlOverride(bool on, const VehicleControlRecord* record) = 0;
    /// The fourth value of the control record last applied.
    virtual float GetControlAux() const = 0;
    /// While suppressed, the two drive values of every record the vehicle takes count as zero: it
    /// steers but does not drive. A vehicle that does not keep the flag is never suppressed.
    virtual void SetControlsSuppressed(bool /*suppressed*/) {}
    virtual bool AreControlsSuppressed() const { return false; }
    /// A vehicle the traffic parked at one of the city's spawn points.
    virtual void SetParked(bool /*parked*/) {}
    virtual bool IsParked() const { return false; }

    // --- Set-up --------------------------------------------------------------------------
    /// Binds dynamics and definition, then applies the stored packed state (may be empty).
    virtual bool Initialise(VehicleStateSource state, VehicleDynamics* dynamics, VehicleDefinition* definition) = 0;
    virtual bool InitialiseBare(VehicleDynamics* dynamics, VehicleDefinition* definition) = 0;
    virtual void SetControlRecorder(ControlRecorder* recorder) = 0;
    virtual void SetUserData(void* data) = 0;
    virtual void* GetUserData() const = 0;
    /// Keeps the setup record and uses the given tuned handling block (null: the definition's own).
    /// The vehicle's packed state is written to `stateDestination` when it is destroyed, when the
    /// destination holds it (empty: nowhere).
    virtual void SetSetup(VehicleSetup* setup, const HandlingBlock* handling, std::span<uint8_t> stateDestination) = 0;
    virtual VehicleSetup* GetSetup() const = 0;
    /// The handling block in use.
    virtual const HandlingBlock* GetHandling() const = 0;
    virtual void ApplyState(VehicleStateSource state) = 0;
    /// False when the active physics body cannot be given up.
    virtual bool Reset() = 0;

    // --- Steps and drawing ---------------------------------------------------------------
    /// The step before the physics step (the argument is always 0).
    virtual void Update(int32_t unused) = 0;
    virtual void RefreshAfterPhysics() = 0;
    virtual void Draw(RenderView& view) = 0;
    virtual int32_t GetDrawFlags() const = 0;

    // --- Physics state -------------------------------------------------------------------
    /// EPhysicsState; kept only when the dynamics accept the change.
    virtual bool SetPhysicsState(int32_t state) = 0;
    virtual bool Freeze() { return SetPhysicsState(EPhysicsState_Frozen); }
    virtual bool Unfreeze() { return SetPhysicsState(EPhysicsState_Simulated); }
    virtual bool MakeKinematic() { return SetPhysicsState(EPhysicsState_Kinematic); }

    // --- Messages and parts of the object --------------------------------------------------
    virtual void HandleMessage(VehicleMessage& message) = 0;
    virtual VehicleDefinition* GetDefinition() const = 0;
    virtual VehicleDynamics* GetDynamics() const = 0;
    /// Fills the record when a fresh one is pending.
    virtual void FillStatus(VehicleStatus& out) = 0;

    // --- Occupants -----------------------------------------------------------------------
    virtual void SetOccupantAtWheel(CharacterInterface* character, int32_t value) = 0;
    virtual CharacterInterface* GetOccupantAtWheel() const = 0;
    virtual bool AddPassenger(CharacterInterface* character, int32_t seat) = 0;
    virtual bool RemovePassenger(CharacterInterface* character) = 0;
    /// Copies at most `max` passengers into `out` (no more than it holds); answers the number held.
    virtual int32_t GetPassengers(std::span<CharacterInterface*> out, int32_t max) const = 0;
    virtual CharacterInterface* GetPassenger(int32_t /*index*/) const { return nullptr; }

    // --- Lights and damage ---------------------------------------------------------------
    virtual void SetLightsOff(bool off) = 0;
    /// 1.0 when asked and IsDisabled, else GetDamage.
    virtual float GetDamageLevel(bool countDisabled) = 0;
    /// 3 wrecked, 1 dynamics disabled, 2 damage at 1.0, 0 otherwise.
    virtual int32_t GetCondition() = 0;
    virtual void SetFullDamage() = 0;
    /// Called once on every vehicle within 3.5 m of an explosion's centre: the blast wrecks it (a
    /// standard vehicle through `Wreck`); the least vehicle takes no blast damage.
    virtual void UpdateDamage() {}
    /// The part record of a part index (opaque here), or null.
    virtual void* GetPart(int32_t index) = 0;
    virtual void* GetDeformationRecord(int32_t index) = 0;
    virtual bool IsTyreFlat(int32_t wheel) const = 0;
    virtual bool IsWheelLost(int32_t wheel) const = 0;
    virtual Vector4 GetWheelContactPoint(int32_t wheel) const = 0;
    virtual Vector4 GetWheelCentre(int32_t wheel) const = 0;
    virtual Vector4 GetRimContactPoint(int32_t wheel) const = 0;
    virtual void SetPartDeformation(int32_t index, const Matrix44& matrix, uint8_t a, uint8_t b) = 0;
    virtual void SetPartState(int32_t part, int32_t state, PhysicsBody* attachTo, bool keepBody) = 0;
    /// The node's matrix from its pose or its nearest posed ancestor's; the identity without one.
    virtual void GetNodeDeformation(int32_t node, Matrix44& out) = 0;
    virtual float GetDoorAngle(int32_t doorPart, int32_t doorKey, bool& outGone, float* outSwingValues) = 0;
    virtual bool IsDoorBlocked(int32_t doorKey, float fraction) = 0;
    /// Physics bodies overlapping the vehicle box scaled by `scale`, its own bodies excluded.
    virtual int32_t QueryOverlaps(float scale, std::span<PhysicsBody*> out, int32_t max) = 0;
    virtual bool IsDisabled() = 0;
    virtual bool IsWrecked() = 0;
    /// True when the shot goes on through a window.
    virtual bool ApplyWeaponHit(const Vector4& point, const Vector4& direction, float damage, int32_t a, int32_t b,
                                int32_t c) = 0;
    virtual void Wreck() = 0;
    virtual void Explode() = 0;
    virtual void SetLightsById(int32_t lightId, bool on, bool force) = 0;
    virtual void SetSquealMuted(bool muted) = 0;
    virtual void SetDriveScale(float scale) = 0;
    virtual void SetGripScale(float scale) = 0;
    /// Width, height, length.
    virtual Vector4 GetDimensions() const = 0;
    virtual float GetDefinitionHeight() const = 0;

    // --- Pooled resources ----------------------------------------------------------------
    virtual bool AcquirePhysics() { return false; }
    virtual void ReleasePhysics() {}
    virtual ShapeSet* GetOwnCollisionShape() const { return nullptr; }
    virtual void SetCollisionShape(ShapeSet* /*shapeSet*/) {}
    virtual void RestoreCollisionShape() {}
    virtual ShapeSet* GetCollisionShapeInUse() const { return nullptr; }
    virtual bool GiveUpMarkBatch(const Vector4& /*point*/) { return false; }
    virtual int32_t HoldsMarkBatch() const { return 0; }
    /// The held mark store (opaque here) or null.
    virtual void* HoldsMarkStore() const { return nullptr; }
    virtual int32_t GetMarkCount() const { return 0; }
    virtual void ReleaseEffectState() {}
    virtual bool ReleasePartSet() { return false; }
    virtual bool ReleaseDeformation() { return false; }
    virtual bool ReleaseDoorSwings() { return false; }
    virtual bool ReleaseOwnCollisionShape() { return false; }
    /// True when no physics holder remains.
    virtual bool ReleaseLooseParts(int32_t /*mode*/) { return false; }
    /// The active physics body, or null.
    virtual PhysicsBody* GetPhysicsBody() const { return nullptr; }
    /// The dynamics' body first, then part bodies.
    virtual int32_t GetPhysicsBodies(std::span<PhysicsBody*> /*out*/, int32_t /*max*/) const { return 0; }
    virtual void SetOuterBody(VehicleBody* /*outer*/) {}
    /// Every vehicle answers false with a zero point.
    virtual bool GetAuxPoint(Vector4& out) const
    {
        out = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return false;
    }

    // --- Packed state ----------------------------------------------------------------------
    /// Answers the bytes written; 0 when the destination cannot hold the state.
    virtual size_t WriteState(std::span<uint8_t> /*destination*/) const { return 0; }
    virtual int32_t GetStateSize() const { return 0; }
    virtual int32_t GetStateVersion() const { return 0; }
    virtual ControlRecorder* GetControlRecorder() const { return nullptr; }
    virtual void ApplyControlRecord(const VehicleControlRecord& /*record*/) {}
    /// Damage 0-1.
    virtual float GetDamage() { return 0.0f; }

    // --- Coupling and special bodies ---------------------------------------------------------
    virtual bool CanHitchTo(VehicleBody* /*other*/) { return false; }
    virtual float GetAuxValueA() const { return 0.0f; }
    virtual float GetAuxValueB() const { return 0.0f; }
    virtual void GetHitchMatrix(Matrix44& /*out*/) const {}
    virtual bool SetHitchLatched(bool /*latched*/) { return false; }
    virtual void ReservedA(int32_t /*value*/) {}
    virtual void Hitch(VehicleBody* /*other*/) {}
    virtual void Unhitch() {}
    virtual void ApplyTowedControls(const VehicleControlRecord& record) = 0;
    virtual void ReservedB(int32_t value) = 0;
    /// A running re-hitch delay starts again at 2.5 s.
    virtual void RestartHitchDelay() = 0;
    virtual bool CanBeHitched() = 0;
    virtual bool IsHitched() const = 0;
    virtual void OnHitched(VehicleBody* tower) = 0;
    virtual void OnUnhitched() = 0;
    /// The hitch point in the vehicle's own frame.
    virtual Vector4 GetHitchPoint() const = 0;
    virtual void SetHitchUserValue(int32_t value) = 0;
    virtual void ClearHitchUserValue() = 0;
    virtual void ReservedC(int32_t /*value*/) {}
    virtual void ApplyTurretInput(const TurretInput& /*input*/) {}

    // --- Secondary interfaces by name --------------------------------------------------------
    PositionedObject& AsPositionedObject() { return *this; }
    VehiclePhysicsControl& AsPhysicsControl() { return *this; }
    VehicleContactHandler& AsContactHandler() { return *this; }
    VehicleAppearance& AsAppearance() { return *this; }
    VehicleStateSnapshot& AsStateSnapshot() { return *this; }
    VehicleAiLink& AsAiLink() { return *this; }
    VehicleDrawStateQuery& AsDrawStateQuery() { return *this; }
    VehicleMotionSnapshot& AsMotionSnapshot() { return *this; }
    VehicleHandlingSelect& AsHandlingSelect() { return *this; }
    VehicleMotionSetup& AsMotionSetup() { return *this; }

    /// Both GetDrawState operations answer the same value.
    int32_t GetDrawState() const override = 0;
    /// The definition's box width (PositionedObject's and the vehicle's own).
    float GetWidth() const override = 0;
};
