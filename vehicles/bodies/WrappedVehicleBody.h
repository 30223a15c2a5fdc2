#pragma once

#include "vehicles/bodies/PhysicsOwnerLink.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cstdint>

/// A vehicle body that owns one ordinary vehicle (the wrapped vehicle) and passes every operation on
/// to it, with the same arguments, answering its answer. The tank, the tractor, the trailer and the
/// tow vehicle derive from it and supply only the operations they change; the operations listed
/// under "Not passed on" below are the ones no special body passes on.
///
/// The wrapped vehicle is taken from the vehicle system when the body is initialised and handed back
/// when it is destroyed; before initialisation operations answer none, zero or false.
class WrappedVehicleBody : public VehicleBody
{
public:
    WrappedVehicleBody();
    ~WrappedVehicleBody() override;
    WrappedVehicleBody(const WrappedVehicleBody&) = delete;
    WrappedVehicleBody& operator=(const WrappedVehicleBody&) = delete;

    /// The wrapped vehicle, or null before initialisation.
    VehicleBody* GetWrapped() const { return m_wrapped; }
    PhysicsOwnerLink& GetOwnerLink() { return m_ownerLink; }
    const PhysicsOwnerLink& GetOwnerLink() const { return m_ownerLink; }

    // --- Not passed on --------------------------------------------------------------------------
    /// Take a wrapped vehicle, initialise it with the same arguments, point the owner link at this
    /// body's contact handler, install it (when InstallsOwnerLink), make this body the wrapped
    /// vehicle's outer body (when IsOuterBody), then the class's own set-up (OnWrappedInitialised).
    /// False, with nothing kept, when no vehicle can be had or it refuses the arguments.
    bool Initialise(VehicleStateSource state, VehicleDynamics* dynamics, VehicleDefinition* definition) override;
    bool InitialiseBare(VehicleDynamics* dynamics, VehicleDefinition* definition) override;
    void SetUserData(void* /*data*/) override {}
    void* GetUserData() const override { return nullptr; }
    ControlRecorder* GetControlRecorder() const override { return nullptr; }
    /// The special bodies hand records to the wrapped vehicle themselves.
    void ApplyControlRecord(const VehicleControlRecord& /*record*/) override {}
    bool GetAuxPoint(Vector4& out) const override
    {
        out = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return false;
    }
    // The coupling operations keep the base answers unless a class supplies them.
    void ApplyTowedControls(const VehicleControlRecord& /*record*/) override {}
    void ReservedB(int32_t /*value*/) override {}
    void RestartHitchDelay() override {}
    bool CanBeHitched() override { return false; }
    bool IsHitched() const override { return false; }
    void OnHitched(VehicleBody* /*tower*/) override {}
    void OnUnhitched() override {}
    Vector4 GetHitchPoint() const override { return Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    void SetHitchUserValue(int32_t /*value*/) override {}
    void ClearHitchUserValue() override {}

    /// Message 33 (can be towed) answers 0; every other kind is passed on.
    void HandleMessage(VehicleMessage& message) override;

    // --- Passed on ------------------------------------------------------------------------------
    void ApplyControls(const VehicleControlRecord& record) override;
    bool IsControlOverrideOn() const override;
    void SetControlsSuppressed(bool suppressed) override;
    bool AreControlsSuppressed() const override;
    void SetParked(bool parked) override;
    bool IsParked() const override;
    void SetControlOverride(bool on, const VehicleControlRecord* record) override;
    float GetControlAux() const override;
    void SetControlRecorder(ControlRecorder* recorder) override;
    void SetSetup(VehicleSetup* setup, const HandlingBlock* handling, std::span<uint8_t> stateDestination) override;
    VehicleSetup* GetSetup() const override;
    const HandlingBlock* GetHandling() const override;
    void ApplyState(VehicleStateSource state) override;
    bool Reset() override;
    void Update(int32_t unused) override;
    void RefreshAfterPhysics() override;
    void Draw(RenderView& view) override;
    int32_t GetDrawFlags() const override;
    bool SetPhysicsState(int32_t state) override;
    bool Freeze() override;
    bool Unfreeze() override;
    bool MakeKinematic() override;
    VehicleDefinition* GetDefinition() const override;
    VehicleDynamics* GetDynamics() const override;
    void FillStatus(VehicleStatus& out) override;
    void SetOccupantAtWheel(CharacterInterface* character, int32_t value) override;
    CharacterInterface* GetOccupantAtWheel() const override;
    bool AddPassenger(CharacterInterface* character, int32_t seat) override;
    bool RemovePassenger(CharacterInterface* character) override;
    int32_t GetPassengers(std::span<CharacterInterface*> out, int32_t max) const override;
    CharacterInterface* GetPassenger(int32_t index) const override;
    void SetLightsOff(bool off) override;
    float GetDamageLevel(bool countDisabled) override;
    int32_t GetCondition() override;
    void SetFullDamage() override;
    void* GetPart(int32_t index) override;
    void* GetDeformationRecord(int32_t index) override;
    bool IsTyreFlat(int32_t wheel) const override;
    bool IsWheelLost(int32_t wheel) const override;
    Vector4 GetWheelContactPoint(int32_t wheel) const override;
    Vector4 GetWheelCentre(int32_t wheel) const override;
    Vector4 GetRimContactPoint(int32_t wheel) const override;
    void SetPartDeformation(int32_t index, const Matrix44& matrix, uint8_t a, uint8_t b) override;
    void SetPartState(int32_t part, int32_t state, PhysicsBody* attachTo, bool keepBody) override;
    void GetNodeDeformation(int32_t node, Matrix44& out) override;
    float GetDoorAngle(int32_t doorPart, int32_t doorKey, bool& outGone, float* outSwingValues) override;
    bool IsDoorBlocked(int32_t doorKey, float fraction) override;
    int32_t QueryOverlaps(float scale, std::span<PhysicsBody*> out, int32_t max) override;
    bool IsDisabled() override;
    bool IsWrecked() override;
    bool ApplyWeaponHit(const Vector4& point, const Vector4& direction, float damage, int32_t a, int32_t b,
                        int32_t c) override;
    void Wreck() override;
    void Explode() override;
    void UpdateDamage() override;
    void SetLightsById(int32_t lightId, bool on, bool force) override;
    void SetSquealMuted(bool muted) override;
    void SetDriveScale(float scale) override;
    void SetGripScale(float scale) override;
    Vector4 GetDimensions() const override;
    float GetDefinitionHeight() const override;
    bool AcquirePhysics() override;
    void ReleasePhysics() override;
    ShapeSet* GetOwnCollisionShape() const override;
    void SetCollisionShape(ShapeSet* shapeSet) override;
    void RestoreCollisionShape() override;
    ShapeSet* GetCollisionShapeInUse() const override;
    bool GiveUpMarkBatch(const Vector4& point) override;
    int32_t HoldsMarkBatch() const override;
    void* HoldsMarkStore() const override;
    int32_t GetMarkCount() const override;
    void ReleaseEffectState() override;
    bool ReleasePartSet() override;
    bool ReleaseDeformation() override;
    bool ReleaseDoorSwings() override;
    bool ReleaseOwnCollisionShape() override;
    bool ReleaseLooseParts(int32_t mode) override;
    PhysicsBody* GetPhysicsBody() const override;
    int32_t GetPhysicsBodies(std::span<PhysicsBody*> out, int32_t max) const override;
    void SetOuterBody(VehicleBody* outer) override;
    size_t WriteState(std::span<uint8_t> destination) const override;
    int32_t GetStateSize() const override;
    int32_t GetStateVersion() const override;
    float GetDamage() override;
    void ApplyTurretInput(const TurretInput& input) override;

    // PositionedObject
    void GetPosition(Vector4& out) const override;
    Vector4 GetPositionValue() const override;
    void GetMatrix(Matrix44& out) const override;
    float GetHeading() const override;
    Vector4 GetForward() const override;
    float GetSpeed() const override;
    void GetVelocity(Vector4& out) const override;
    float GetTopSpeed() const override;
    float GetAuxValue() const override;
    float GetWidth() const override;
    float GetLength() const override;
    float GetHeight() const override;
    // VehiclePhysicsControl
    void SetPhysicsLevel(int32_t level) override;
    int32_t GetPhysicsLevel() const override;
    void SetDrawState(int32_t state) override;
    int32_t GetDrawState() const override;
    void SetCollisionGroup(int32_t group) override;
    int32_t GetCollisionGroup() const override;
    void SetBodyFlags(uint32_t flags) override;
    uint32_t GetBodyFlags() const override;
    void SetDynamicsOption(int32_t option) override;
    // VehicleContactHandler
    void OnImpact(PhysicsBody* bodyHit, int32_t kind, ContactReport& contact, const Vector4& impulse) override;
    /// The wrapped vehicle's body touched `other`, before the contact reaches its impact response
    /// (a tower tests for coupling here). Nothing by default.
    virtual void OnTouch(PhysicsBody* /*other*/) {}
    // VehicleAppearance
    void SetPaint(int32_t paint) override;
    int32_t GetPaint() const override;
    void SetLimit(int32_t index, float value) override;
    float GetLimitOf(int32_t index) const override;
    void SetAppearanceFlag(int32_t flag) override;
    // VehicleStateSnapshot
    RecordLayout GetSnapshotSize(int32_t flags) const override;
    size_t WriteSnapshot(std::span<uint8_t> destination, uint32_t ignored, int32_t flags) override;
    // VehicleAiLink
    int32_t GetAiMode() const override;
    void SetAiMode(int32_t mode) override;
    // VehicleMotionSnapshot
    RecordLayout GetLayout() const override;
    void Write(DynamicsMotionSnapshot& out) const override;
    void Read(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b, float fraction) override;
    // VehicleHandlingSelect
    int32_t SetHandlingOverride(int32_t mode) override;
    // VehicleMotionSetup
    void ApplySetup(const VehicleSetupRecord& record) override;
    void ApplyImpulse(const Vector4& linear, const Vector4& angular) override;
    void ApplyImpulseAtPoint(const Vector4& impulse, const Vector4& point) override;

protected:
    /// Gives a wrapped vehicle back to where it came from.
    using WrappedVehicleReturn = void (*)(VehicleBody* wrapped);
    /// Where the wrapped vehicle comes from (the vehicle system's standard-body pool) and how it goes
    /// back (`outReturn`). A test may supply another vehicle.
    virtual VehicleBody* TakeWrappedVehicle(WrappedVehicleReturn& outReturn);
    /// Whether the owner link becomes the owner of the wrapped vehicle's physics body.
    virtual bool InstallsOwnerLink() const { return false; }
    /// Whether this body becomes the wrapped vehicle's outer body.
    virtual bool IsOuterBody() const { return false; }
    /// The class's own set-up after the wrapped vehicle and the owner link.
    virtual void OnWrappedInitialised() {}
    /// Hands the wrapped vehicle back (the owner link taken off first); the derived destructors call
    /// it after their own clean-up, while the wrapped vehicle can still be reached.
    void ReleaseWrapped();

private:
    bool TakeAndInitialise(VehicleStateSource* state, VehicleDynamics* dynamics, VehicleDefinition* definition);

    VehicleBody* m_wrapped = nullptr;
    WrappedVehicleReturn m_returnWrapped = nullptr;
    PhysicsOwnerLink m_ownerLink;
};
