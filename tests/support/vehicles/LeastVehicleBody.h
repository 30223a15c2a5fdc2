/*
 * Stands in for a vehicle body where the code under test needs one but its physics, drawing and
 * damage do not matter. Most operations do nothing or answer zero, false or null, while a small
 * set of setters and getters share plain members. Many of those members are public, so a test can
 * fill them directly or let the calling code do it through the interface, with the same result.
 * The class deletes nothing it points to, so whatever a test hands over must outlive its use here.
 */
#pragma once

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <cstdint>
#include <utility>
#include <vector>

/// A vehicle body that answers every operation at its least: it keeps the dynamics, definition,
/// handling, physics level and active physics body a test gives it, records the messages it gets,
/// its resets and the loose-part releases it is asked for, keeps its controls' suppression, and
/// answers what the test sets.
class LeastVehicleBody : public VehicleBody
{
public:
    // Set by the test.
    const HandlingBlock* m_handling = nullptr;
    // What GetPhysicsBody answers; no method here changes it, so it stays null until the test sets
    // it.
    PhysicsBody* m_activeBody = nullptr;
    int32_t m_physicsLevel = 0;
    // The answer ReleaseLooseParts gives on every call until the test changes it.
    bool m_releaseLooseParts = true;
    /// The answer written into word 1 of message kind 47.
    uint32_t m_partnerAnswer = 0;

    // Recorded.
    std::vector<int32_t> m_messageKinds;
    /// Word 1 (the part of a part message) of each message, beside its kind.
    std::vector<uint32_t> m_messageParts;
    /// The lamps switched, in order, and how.
    std::vector<std::pair<int32_t, bool>> m_lightsSet;
    /// The damage value it answers.
    float m_damage = 0.0f;
    int32_t m_looseReleases = 0;
    // Reset only raises this count: the dynamics, paint, limits and recorded lists all keep their
    // values.
    int32_t m_resets = 0;
    bool m_controlsSuppressed = false;

    // Borrowed, and null until the test or InitialiseBare sets it; GetPosition is the one method
    // here that calls into it.
    VehicleDynamics* m_dynamics = nullptr;
    VehicleDefinition* m_definition = nullptr;

    void GetPosition(Vector4& out) const override
    {
        // Written first so that the caller gets a defined point, the origin with w = 1, even when
        // there are no dynamics to ask.
        out = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        if (m_dynamics != nullptr)
            m_dynamics->GetPosition(out);
    }
    int32_t GetPhysicsLevel() const override { return m_physicsLevel; }
    void SetPhysicsLevel(int32_t level) override { m_physicsLevel = level; }
    void SetDrawState(int32_t state) override { m_drawState = state; }
    int32_t GetDrawState() const override { return m_drawState; }
    void SetCollisionGroup(int32_t group) override { m_group = group; }
    int32_t GetCollisionGroup() const override { return m_group; }
    void SetBodyFlags(uint32_t flags) override { m_flags = flags; }
    uint32_t GetBodyFlags() const override { return m_flags; }
    void SetDynamicsOption(int32_t) override {}
    void OnImpact(PhysicsBody*, int32_t, ContactReport&, const Vector4&) override {}
    void SetPaint(int32_t paint) override { m_paint = paint; }
    int32_t GetPaint() const override { return m_paint; }
    void SetLimit(int32_t index, float value) override
    {
        // Guards the five slots: SetLimit(5, 1.0f) is dropped without a sign, and SetLimit(2,
        // -3.0f) stores 0, so a negative limit never reads back as negative.
        if (index >= 0 && index < 5)
            m_limits[index] = value < 0.0f ? 0.0f : value;
    }
    // An index out of range answers 0, which a caller cannot tell from a limit that was never set.
    float GetLimitOf(int32_t index) const override { return index >= 0 && index < 5 ? m_limits[index] : 0.0f; }
    void SetAppearanceFlag(int32_t) override {}
    RecordLayout GetSnapshotSize(int32_t) const override { return {}; }
    // Reports no bytes written and leaves the buffer untouched.
    size_t WriteSnapshot(std::span<uint8_t>, uint32_t, int32_t) override { return 0; }
    int32_t GetAiMode() const override { return 0; }
    void SetAiMode(int32_t) override {}
    RecordLayout GetLayout() const override { return {}; }
    void Write(DynamicsMotionSnapshot&) const override {}
    void Read(const DynamicsMotionSnapshot&, const DynamicsMotionSnapshot*, float) override {}
    int32_t SetHandlingOverride(int32_t) override { return 0; }
    void ApplySetup(const VehicleSetupRecord&) override {}
    void ApplyImpulse(const Vector4&, const Vector4&) override {}
    void ApplyImpulseAtPoint(const Vector4&, const Vector4&) override {}

    // The record is dropped and not noted, so a test cannot see from this body which controls it
    // was handed.
    void ApplyControls(const VehicleControlRecord&) override {}
    bool IsControlOverrideOn() const override { return false; }
    void SetControlOverride(bool, const VehicleControlRecord*) override {}
    float GetControlAux() const override { return 0.0f; }
    bool Initialise(VehicleStateSource, VehicleDynamics* dynamics, VehicleDefinition* definition) override
    {
        // The state source is ignored, so both ways of initialising leave the body the same, and
        // both accept null pointers.
        return InitialiseBare(dynamics, definition);
    }
    bool InitialiseBare(VehicleDynamics* dynamics, VehicleDefinition* definition) override
    {
        m_dynamics = dynamics;
        m_definition = definition;
        return true;
    }
    void SetControlRecorder(ControlRecorder*) override {}
    void SetUserData(void* data) override { m_userData = data; }
    void* GetUserData() const override { return m_userData; }
    // Only the handling is kept; the setup is dropped, which is why GetSetup answers null even
    // after this call. Passing null handling clears the earlier one.
    void SetSetup(VehicleSetup*, const HandlingBlock* handling, std::span<uint8_t>) override { m_handling = handling; }
    VehicleSetup* GetSetup() const override { return nullptr; }
    const HandlingBlock* GetHandling() const override { return m_handling; }
    void ApplyState(VehicleStateSource) override {}
    bool Reset() override
    {
        ++m_resets;
        return true;
    }
    void SetControlsSuppressed(bool suppressed) override { m_controlsSuppressed = suppressed; }
    bool AreControlsSuppressed() const override { return m_controlsSuppressed; }
    void Update(int32_t) override {}
    void RefreshAfterPhysics() override {}
    void Draw(RenderView&) override {}
    int32_t GetDrawFlags() const override { return 0; }
    // Refuses every state and leaves m_physicsLevel as it was; only SetPhysicsLevel or the test
    // changes that.
    bool SetPhysicsState(int32_t) override { return false; }
    void HandleMessage(VehicleMessage& message) override
    {
        // Kind and word are pushed together, so the same index in both lists describes one
        // message. Both are noted before any answer is written: a message of kind 47 arriving with
        // word 1 at 5, with m_partnerAnswer at 9, is recorded as 5 and goes back to the sender as
        // 9.
        m_messageKinds.push_back(message.m_kind);
        m_messageParts.push_back(message.GetWord(1));
        if (message.m_kind == 47)
            message.SetWord(1, m_partnerAnswer);
    }
    VehicleDefinition* GetDefinition() const override { return m_definition; }
    VehicleDynamics* GetDynamics() const override { return m_dynamics; }
    void FillStatus(VehicleStatus&) override {}
    void SetOccupantAtWheel(CharacterInterface*, int32_t) override {}
    CharacterInterface* GetOccupantAtWheel() const override { return nullptr; }
    bool AddPassenger(CharacterInterface*, int32_t) override { return false; }
    bool RemovePassenger(CharacterInterface*) override { return false; }
    int32_t GetPassengers(std::span<CharacterInterface*>, int32_t) const override { return 0; }
    void SetLightsOff(bool) override {}
    // Stays at 0 whatever m_damage holds; only GetDamage reports the value the test sets.
    float GetDamageLevel(bool) override { return 0.0f; }
    float GetDamage() override { return m_damage; }
    int32_t GetCondition() override { return 0; }
    void SetFullDamage() override {}
    void* GetPart(int32_t) override { return nullptr; }
    void* GetDeformationRecord(int32_t) override { return nullptr; }
    bool IsTyreFlat(int32_t) const override { return false; }
    bool IsWheelLost(int32_t) const override { return false; }
    Vector4 GetWheelContactPoint(int32_t) const override { return {}; }
    Vector4 GetWheelCentre(int32_t) const override { return {}; }
    Vector4 GetRimContactPoint(int32_t) const override { return {}; }
    void SetPartDeformation(int32_t, const Matrix44&, uint8_t, uint8_t) override {}
    void SetPartState(int32_t, int32_t, PhysicsBody*, bool) override {}
    // Overwrites the caller's matrix with a default one, so nothing left in it from before is read
    // as a deformation.
    void GetNodeDeformation(int32_t, Matrix44& out) override { out = Matrix44{}; }
    float GetDoorAngle(int32_t, int32_t, bool& gone, float*) override
    {
        // The flag is an output the caller may read straight away, so it is always written; the
        // optional float pointer is left untouched.
        gone = false;
        return 0.0f;
    }
    bool IsDoorBlocked(int32_t, float) override { return false; }
    // Finds nothing and does not write to the span, so callers must go by the returned count.
    int32_t QueryOverlaps(float, std::span<PhysicsBody*>, int32_t) override { return 0; }
    bool IsDisabled() override { return false; }
    bool IsWrecked() override { return false; }
    bool ApplyWeaponHit(const Vector4&, const Vector4&, float, int32_t, int32_t, int32_t) override { return false; }
    void Wreck() override {}
    void Explode() override {}
    // The last argument is not recorded, so calls that differ only in it look the same in the
    // list. Repeats are kept too: switching one lamp on twice adds two entries.
    void SetLightsById(int32_t light, bool on, bool) override { m_lightsSet.emplace_back(light, on); }
    void SetSquealMuted(bool) override {}
    void SetDriveScale(float) override {}
    void SetGripScale(float) override {}
    float GetWidth() const override { return 0.0f; }
    Vector4 GetDimensions() const override { return {}; }
    float GetDefinitionHeight() const override { return 0.0f; }
    PhysicsBody* GetPhysicsBody() const override { return m_activeBody; }
    bool ReleaseLooseParts(int32_t) override
    {
        // Counted before answering, so requests answered with false are included in the count.
        ++m_looseReleases;
        return m_releaseLooseParts;
    }
    void ApplyTowedControls(const VehicleControlRecord&) override {}
    void ReservedB(int32_t) override {}
    void RestartHitchDelay() override {}
    bool CanBeHitched() override { return false; }
    // Stays false even after OnHitched, which keeps no partner.
    bool IsHitched() const override { return false; }
    void OnHitched(VehicleBody*) override {}
    void OnUnhitched() override {}
    Vector4 GetHitchPoint() const override { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    void SetHitchUserValue(int32_t) override {}
    void ClearHitchUserValue() override {}

private:
    int32_t m_drawState = 0;
    int32_t m_group = 0;
    uint32_t m_flags = 0;
    int32_t m_paint = 0;
    /// None set until told.
    float m_limits[5] = {};
    void* m_userData = nullptr;
};
