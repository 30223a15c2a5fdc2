/*
 * Stands in for a full vehicle behind the VehicleBody interface and keeps a log of calls in place
 * of any simulation. A call comes in through a virtual override, which hands its own name to Note,
 * and Note appends that name to one shared log; the override then returns a fixed answer such as
 * false, zero or null. Arguments are dropped and no setter stores its value, so an answer never
 * depends on earlier calls. The only answer a test can change is that of the two set-up methods,
 * which return a public flag and bypass the log. The object needs no set-up call before it can
 * record.
 */
#pragma once

#include "vehicles/bodies/VehicleBody.h"

#include <string>
#include <vector>

/// A vehicle that notes the name of every operation it is asked, with the least answers; the
/// wrapped-body tests put it inside a special body to see what the special body passes on.
class RecordingWrappedVehicle final : public VehicleBody
{
public:
    // Mutable because many overrides are const and must still append. Names stand in call order
    // and repeats are kept, so Update, Update, Reset gives three entries. Nothing here empties the
    // list: a test that wants only the calls of a later step must clear it first.
    mutable std::vector<std::string> m_calls;
    /// Whether Initialise and InitialiseBare accept.
    bool m_accept = true;

    // Copies the text into a std::string owned by the log, so the name must be a non-null,
    // terminated string. The literals are typed by hand and the compiler does not tie them to the
    // method names; after renaming an override, change its literal too, or the log keeps reporting
    // the old name.
    void Note(const char* name) const { m_calls.emplace_back(name); }

    // Not passed on by a special body, but asked of the wrapped vehicle while it is set up.
    bool Initialise(VehicleStateSource, VehicleDynamics*, VehicleDefinition*) override { return m_accept; }
    // Ignores both pointers and writes nothing to the log, so set-up adds no entry ahead of the
    // calls under test. Clearing m_accept beforehand makes the caller see a refused
    // initialisation.
    bool InitialiseBare(VehicleDynamics*, VehicleDefinition*) override { return m_accept; }
    void SetUserData(void*) override { Note("SetUserData"); }
    // Returns null even after SetUserData was given a pointer, because that setter keeps nothing.
    // The log then reads SetUserData, GetUserData.
    void* GetUserData() const override
    {
        Note("GetUserData");
        return nullptr;
    }
    ControlRecorder* GetControlRecorder() const override
    {
        Note("GetControlRecorder");
        return nullptr;
    }
    void ApplyControlRecord(const VehicleControlRecord&) override { Note("ApplyControlRecord"); }
    void ApplyTowedControls(const VehicleControlRecord&) override { Note("ApplyTowedControls"); }
    void ReservedB(int32_t) override { Note("ReservedB"); }
    void RestartHitchDelay() override { Note("RestartHitchDelay"); }
    bool CanBeHitched() override
    {
        Note("CanBeHitched");
        return false;
    }
    // Stays false after OnHitched as well; the hitch notifications are logged but change no state.
    bool IsHitched() const override
    {
        Note("IsHitched");
        return false;
    }
    void OnHitched(VehicleBody*) override { Note("OnHitched"); }
    void OnUnhitched() override { Note("OnUnhitched"); }
    // Answers with the origin as a point, w being 1, so a transform that includes a translation
    // still moves it.
    Vector4 GetHitchPoint() const override
    {
        Note("GetHitchPoint");
        return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    void SetHitchUserValue(int32_t) override { Note("SetHitchUserValue"); }
    void ClearHitchUserValue() override { Note("ClearHitchUserValue"); }

    // Every operation a special body passes on.
    void ApplyControls(const VehicleControlRecord&) override { Note("ApplyControls"); }
    bool IsControlOverrideOn() const override { Note("IsControlOverrideOn"); return false; }
    // The record pointer is never read, so a null record and a filled one leave the same entry. A
    // test cannot tell from the log whether the override was switched on or off.
    void SetControlOverride(bool, const VehicleControlRecord*) override { Note("SetControlOverride"); }
    float GetControlAux() const override { Note("GetControlAux"); return float{}; }
    void SetControlRecorder(ControlRecorder*) override { Note("SetControlRecorder"); }
    // Keeps neither the pointers nor the span, so the caller's data may go away after the call;
    // GetSetup and GetHandling go on returning null.
    void SetSetup(VehicleSetup*, const HandlingBlock*, std::span<uint8_t>) override { Note("SetSetup"); }
    VehicleSetup* GetSetup() const override { Note("GetSetup"); return nullptr; }
    const HandlingBlock* GetHandling() const override { Note("GetHandling"); return nullptr; }
    void ApplyState(VehicleStateSource) override { Note("ApplyState"); }
    bool Reset() override { Note("Reset"); return false; }
    void Update(int32_t) override { Note("Update"); }
    void RefreshAfterPhysics() override { Note("RefreshAfterPhysics"); }
    void Draw(RenderView&) override { Note("Draw"); }
    // The braces value-initialise the result, so the answer is 0; the same form gives 0 for the
    // other integer and float answers below.
    int32_t GetDrawFlags() const override { Note("GetDrawFlags"); return int32_t{}; }
    bool SetPhysicsState(int32_t) override { Note("SetPhysicsState"); return false; }
    bool Freeze() override { Note("Freeze"); return false; }
    bool Unfreeze() override { Note("Unfreeze"); return false; }
    bool MakeKinematic() override { Note("MakeKinematic"); return false; }
    void HandleMessage(VehicleMessage&) override { Note("HandleMessage"); }
    // Null even when initialisation was accepted, since the definition passed there is not kept.
    // Code that uses this vehicle must cope with a null definition, and likewise with null
    // dynamics.
    VehicleDefinition* GetDefinition() const override { Note("GetDefinition"); return nullptr; }
    VehicleDynamics* GetDynamics() const override { Note("GetDynamics"); return nullptr; }
    // Leaves the status exactly as the caller passed it, so whatever is read from it afterwards is
    // the caller's own initial content.
    void FillStatus(VehicleStatus&) override { Note("FillStatus"); }
    void SetOccupantAtWheel(CharacterInterface*, int32_t) override { Note("SetOccupantAtWheel"); }
    CharacterInterface* GetOccupantAtWheel() const override
    {
        Note("GetOccupantAtWheel");
        return nullptr;
    }
    bool AddPassenger(CharacterInterface*, int32_t) override
    {
        Note("AddPassenger");
        return false;
    }
    bool RemovePassenger(CharacterInterface*) override
    {
        Note("RemovePassenger");
        return false;
    }
    // Returns a count of 0 and writes nothing to the span, so the caller must not read its entries
    // as results.
    int32_t GetPassengers(std::span<CharacterInterface*>, int32_t) const override
    { Note("GetPassengers"); return int32_t{}; }
    CharacterInterface* GetPassenger(int32_t) const override
    {
        Note("GetPassenger");
        return nullptr;
    }
    void SetLightsOff(bool) override { Note("SetLightsOff"); }
    float GetDamageLevel(bool) override { Note("GetDamageLevel"); return float{}; }
    int32_t GetCondition() override { Note("GetCondition"); return int32_t{}; }
    void SetFullDamage() override { Note("SetFullDamage"); }
    void* GetPart(int32_t) override { Note("GetPart"); return nullptr; }
    void* GetDeformationRecord(int32_t) override { Note("GetDeformationRecord"); return nullptr; }
    bool IsTyreFlat(int32_t) const override { Note("IsTyreFlat"); return false; }
    bool IsWheelLost(int32_t) const override { Note("IsWheelLost"); return false; }
    Vector4 GetWheelContactPoint(int32_t) const override { Note("GetWheelContactPoint"); return Vector4{}; }
    Vector4 GetWheelCentre(int32_t) const override { Note("GetWheelCentre"); return Vector4{}; }
    Vector4 GetRimContactPoint(int32_t) const override { Note("GetRimContactPoint"); return Vector4{}; }
    void SetPartDeformation(int32_t, const Matrix44&, uint8_t, uint8_t) override { Note("SetPartDeformation"); }
    void SetPartState(int32_t, int32_t, PhysicsBody*, bool) override { Note("SetPartState"); }
    // The matrix is an output that stays unwritten here. A caller that reads it afterwards needs
    // to have initialised it before the call.
    void GetNodeDeformation(int32_t, Matrix44&) override { Note("GetNodeDeformation"); }
    // Returns an angle of 0 and touches neither the bool reference nor the float pointer, so both
    // keep the caller's values and the pointer may be null.
    float GetDoorAngle(int32_t, int32_t, bool&, float*) override { Note("GetDoorAngle"); return float{}; }
    bool IsDoorBlocked(int32_t, float) override { Note("IsDoorBlocked"); return false; }
    // As with the passengers, the count is 0 and the span is left alone.
    int32_t QueryOverlaps(float, std::span<PhysicsBody*>, int32_t) override
    { Note("QueryOverlaps"); return int32_t{}; }
    bool IsDisabled() override { Note("IsDisabled"); return false; }
    // Still false after Wreck or Explode, which only add their names.
    bool IsWrecked() override { Note("IsWrecked"); return false; }
    bool ApplyWeaponHit(const Vector4&, const Vector4&, float, int32_t, int32_t, int32_t) override
    { Note("ApplyWeaponHit"); return false; }
    void Wreck() override { Note("Wreck"); }
    void Explode() override { Note("Explode"); }
    void UpdateDamage() override { Note("UpdateDamage"); }
    void SetLightsById(int32_t, bool, bool) override { Note("SetLightsById"); }
    void SetSquealMuted(bool) override { Note("SetSquealMuted"); }
    void SetDriveScale(float) override { Note("SetDriveScale"); }
    void SetGripScale(float) override { Note("SetGripScale"); }
    Vector4 GetDimensions() const override { Note("GetDimensions"); return Vector4{}; }
    float GetDefinitionHeight() const override { Note("GetDefinitionHeight"); return float{}; }
    bool AcquirePhysics() override { Note("AcquirePhysics"); return false; }
    void ReleasePhysics() override { Note("ReleasePhysics"); }
    ShapeSet* GetOwnCollisionShape() const override { Note("GetOwnCollisionShape"); return nullptr; }
    void SetCollisionShape(ShapeSet*) override { Note("SetCollisionShape"); }
    void RestoreCollisionShape() override { Note("RestoreCollisionShape"); }
    // Null even straight after SetCollisionShape, as the shape passed in is not held and its
    // ownership does not change.
    ShapeSet* GetCollisionShapeInUse() const override { Note("GetCollisionShapeInUse"); return nullptr; }
    bool GiveUpMarkBatch(const Vector4&) override { Note("GiveUpMarkBatch"); return false; }
    int32_t HoldsMarkBatch() const override { Note("HoldsMarkBatch"); return int32_t{}; }
    void* HoldsMarkStore() const override { Note("HoldsMarkStore"); return nullptr; }
    int32_t GetMarkCount() const override { Note("GetMarkCount"); return int32_t{}; }
    void ReleaseEffectState() override { Note("ReleaseEffectState"); }
    bool ReleasePartSet() override { Note("ReleasePartSet"); return false; }
    bool ReleaseDeformation() override { Note("ReleaseDeformation"); return false; }
    bool ReleaseDoorSwings() override { Note("ReleaseDoorSwings"); return false; }
    bool ReleaseOwnCollisionShape() override { Note("ReleaseOwnCollisionShape"); return false; }
    bool ReleaseLooseParts(int32_t) override { Note("ReleaseLooseParts"); return false; }
    PhysicsBody* GetPhysicsBody() const override { Note("GetPhysicsBody"); return nullptr; }
    int32_t GetPhysicsBodies(std::span<PhysicsBody*>, int32_t) const override
    { Note("GetPhysicsBodies"); return int32_t{}; }
    void SetOuterBody(VehicleBody*) override { Note("SetOuterBody"); }
    // Reports 0 bytes written and leaves the buffer alone, which agrees with the size of 0 from
    // GetStateSize.
    size_t WriteState(std::span<uint8_t>) const override { Note("WriteState"); return size_t{}; }
    int32_t GetStateSize() const override { Note("GetStateSize"); return int32_t{}; }
    int32_t GetStateVersion() const override { Note("GetStateVersion"); return int32_t{}; }
    float GetDamage() override { Note("GetDamage"); return float{}; }
    void ApplyTurretInput(const TurretInput&) override { Note("ApplyTurretInput"); }
    void GetPosition(Vector4&) const override { Note("GetPosition"); }
    // Logged under a different name from GetPosition, so a test can tell which of the two ways of
    // asking for the position was used.
    Vector4 GetPositionValue() const override { Note("GetPositionValue"); return Vector4{}; }
    void GetMatrix(Matrix44&) const override { Note("GetMatrix"); }
    float GetHeading() const override { Note("GetHeading"); return float{}; }
    Vector4 GetForward() const override { Note("GetForward"); return Vector4{}; }
    float GetSpeed() const override { Note("GetSpeed"); return float{}; }
    void GetVelocity(Vector4&) const override { Note("GetVelocity"); }
    float GetTopSpeed() const override { Note("GetTopSpeed"); return float{}; }
    float GetAuxValue() const override { Note("GetAuxValue"); return float{}; }
    float GetWidth() const override { Note("GetWidth"); return float{}; }
    float GetLength() const override { Note("GetLength"); return float{}; }
    float GetHeight() const override { Note("GetHeight"); return float{}; }
    void SetPhysicsLevel(int32_t) override { Note("SetPhysicsLevel"); }
    // Does not echo the setter: SetPhysicsLevel(2) followed by this call returns 0. The draw
    // state, collision group, body flags, paint and AI mode pairs behave alike.
    int32_t GetPhysicsLevel() const override { Note("GetPhysicsLevel"); return int32_t{}; }
    void SetDrawState(int32_t) override { Note("SetDrawState"); }
    int32_t GetDrawState() const override { Note("GetDrawState"); return int32_t{}; }
    void SetCollisionGroup(int32_t) override { Note("SetCollisionGroup"); }
    int32_t GetCollisionGroup() const override { Note("GetCollisionGroup"); return int32_t{}; }
    void SetBodyFlags(uint32_t) override { Note("SetBodyFlags"); }
    uint32_t GetBodyFlags() const override { Note("GetBodyFlags"); return uint32_t{}; }
    void SetDynamicsOption(int32_t) override { Note("SetDynamicsOption"); }
    void OnImpact(PhysicsBody*, int32_t, ContactReport&, const Vector4&) override { Note("OnImpact"); }
    void SetPaint(int32_t) override { Note("SetPaint"); }
    int32_t GetPaint() const override { Note("GetPaint"); return int32_t{}; }
    void SetLimit(int32_t, float) override { Note("SetLimit"); }
    float GetLimitOf(int32_t) const override { return 0.0f; }
    void SetAppearanceFlag(int32_t) override { Note("SetAppearanceFlag"); }
    RecordLayout GetSnapshotSize(int32_t) const override { Note("GetSnapshotSize"); return RecordLayout{}; }
    size_t WriteSnapshot(std::span<uint8_t>, uint32_t, int32_t) override { Note("WriteSnapshot"); return size_t{}; }
    int32_t GetAiMode() const override { Note("GetAiMode"); return int32_t{}; }
    void SetAiMode(int32_t) override { Note("SetAiMode"); }
    RecordLayout GetLayout() const override { Note("GetLayout"); return RecordLayout{}; }
    // Fills in nothing, so the snapshot keeps the caller's contents; Read in turn takes nothing
    // from the snapshots it is given.
    void Write(DynamicsMotionSnapshot&) const override { Note("Write"); }
    void Read(const DynamicsMotionSnapshot&, const DynamicsMotionSnapshot*, float) override { Note("Read"); }
    int32_t SetHandlingOverride(int32_t) override { Note("SetHandlingOverride"); return int32_t{}; }
    void ApplySetup(const VehicleSetupRecord&) override { Note("ApplySetup"); }
    void ApplyImpulse(const Vector4&, const Vector4&) override { Note("ApplyImpulse"); }
    void ApplyImpulseAtPoint(const Vector4&, const Vector4&) override { Note("ApplyImpulseAtPoint"); }};
