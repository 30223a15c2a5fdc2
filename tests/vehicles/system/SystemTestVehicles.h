/*
 * Lets a test run the vehicle system on bodies and dynamics that do no driving, and read back what
 * the system did with them. Constructing SystemTestTypes registers both kinds with the pool set
 * and clears the shared log; the pools then build the objects through its construct functions.
 * Bodies and dynamics meet in the one SystemTestLog: they write destructions, detachments, draws
 * and passenger queries to it, and read from it the answers to their initialisation, which a test
 * therefore sets before it spawns a vehicle. Everything else lies in public fields that a test
 * sets or reads on the object itself.
 */
#pragma once

// Vehicle bodies and dynamics that stand still and record what the vehicle system asks of them,
// registered as the standard body, the special bodies and the car dynamics while a test runs.
#include "core/maths/Quaternion.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/system/VehicleSystem.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// What the test vehicles did, in order ("destroy 3", "listener 7" ...), and what they were asked.
struct SystemTestLog
{
    // One list serves bodies and dynamics together, so a test can check that a detach came before
    // a destroy. A detach carries no number.
    std::vector<std::string> m_events;
    // In drawing order, with a body drawn twice listed twice. The pointers own nothing and may
    // outlast their bodies.
    std::vector<const VehicleBody*> m_drawn;
    // Stays -1 until a body is asked for its passengers, which tells "never asked" from a query
    // with a maximum of 0.
    int32_t m_passengerMax = -1;
    size_t m_passengerRoom = 0;
    /// The answers of the next bodies' and dynamics' initialisation.
    bool m_bodyInitialises = true;
    // Read at the call and not cleared by it: a false refuses each later initialisation until a
    // test sets it back or the log is reset.
    bool m_dynamicsInitialises = true;
    int32_t m_nextName = 0;

    // A static inside an inline member function is one object for the whole program, so each
    // source file that includes this header sees the same log.
    static SystemTestLog& Get()
    {
        static SystemTestLog log;
        return log;
    }
};

/// A body that stands where (and as) the test puts it and gives up what it holds when asked.
class SystemTestBody : public LeastVehicleBody
{
public:
    // Numbers follow construction order: after a log reset the first three bodies are 0, 1 and 2.
    // A body built in a reused pool element gets a new number.
    SystemTestBody() : m_name(SystemTestLog::Get().m_nextName++) {}
    // Goes to the log because the body's own fields can no longer be read once it is destroyed.
    ~SystemTestBody() override { SystemTestLog::Get().m_events.push_back("destroy " + std::to_string(m_name)); }

    void GetPosition(Vector4& out) const override { out = m_position; }
    void GetMatrix(Matrix44& out) const override
    {
        // Built anew from the two fields on each call, so a test that moves or turns the body
        // needs no update in between.
        out = Matrix44::FromQuaternionAndPosition(m_orientation, m_position);
    }
    Vector4 GetDimensions() const override { return m_dimensions; }
    float GetAuxValue() const override { return m_radius; }
    // The driving mode and the controls last given, kept for what drives the body.
    int32_t GetAiMode() const override { return m_aiMode; }
    void SetAiMode(int32_t mode) override { m_aiMode = mode; }
    void ApplyControls(const VehicleControlRecord& record) override
    {
        // The record is copied, so the caller's may go out of scope. The count shows a repeated
        // call even when the controls are the same.
        m_controls = record;
        ++m_controlsApplied;
    }
    int32_t GetPhysicsLevel() const override { return m_physicsLevel; }
    int32_t GetDrawState() const override { return m_drawState; }
    void Update(int32_t) override { ++m_updates; }
    void UpdateDamage() override { ++m_damageUpdates; }
    void RefreshAfterPhysics() override { ++m_refreshes; }
    void Draw(RenderView&) override { SystemTestLog::Get().m_drawn.push_back(this); }
    bool Initialise(VehicleStateSource state, VehicleDynamics* dynamics, VehicleDefinition* definition) override
    {
        // The state is copied because the span only refers to the caller's bytes. This and both
        // pointers are kept even when the answer below is false.
        m_state.assign(state.begin(), state.end());
        m_dynamics = dynamics;
        m_definition = definition;
        // The answer comes from the log because a test cannot reach a body that the pool has yet
        // to build.
        return SystemTestLog::Get().m_bodyInitialises;
    }
    CharacterInterface* GetOccupantAtWheel() const override { return nullptr; }
    int32_t GetPassengers(std::span<CharacterInterface*> out, int32_t max) const override
    {
        // The maximum and the room in the span are noted separately, so a test can check that they
        // agree. The span itself is left unwritten, which fits the answer of 0.
        SystemTestLog::Get().m_passengerMax = max;
        SystemTestLog::Get().m_passengerRoom = out.size();
        return 0;
    }
    void SetUserData(void* data) override { m_userData = data; }
    void* GetUserData() const override { return m_userData; }
    // Index 0 gives the part set, which is null when none is held; any other index gives null.
    void* GetPart(int32_t index) override { return index == 0 ? m_partSet : nullptr; }
    // This and the next three releases differ only in the field and in the system's return method.
    // Each answers true only if something was held and given back.
    bool ReleasePartSet() override { return GiveBack(m_partSet, &VehicleSystem::ReturnParts); }
    bool ReleaseDeformation() override { return GiveBack(m_nodePoses, &VehicleSystem::ReturnNodePoses); }
    bool ReleaseDoorSwings() override { return GiveBack(m_doorSwings, &VehicleSystem::ReturnDoorSwings); }
    bool ReleaseOwnCollisionShape() override
    {
        return GiveBack(m_shapeCopy, &VehicleSystem::ReturnShapeSetCopy);
    }
    bool ReleaseLooseParts(int32_t) override
    {
        // The articulation has no pointer to hand over, so a flag stands for it and GiveBack does
        // not fit. Clearing the flag makes a second call answer false instead of releasing twice.
        if (!m_holdsArticulation || !m_givesUp)
            return false;
        VehicleSystem::Get()->ReleasePartArticulation();
        m_holdsArticulation = false;
        return true;
    }
    /// The packed state is the one it was made with, or the one applied since.
    void ApplyState(VehicleStateSource state) override { m_state.assign(state.begin(), state.end()); }
    int32_t GetStateSize() const override { return int32_t(m_state.size()); }
    size_t WriteState(std::span<uint8_t> destination) const override
    {
        // All or nothing: a 10-byte state with room for 8 writes nothing and answers 0, while with
        // room for 12 it writes 10 and leaves the last two bytes alone. An empty state also
        // answers 0.
        if (destination.size() < m_state.size())
            return 0;
        std::copy(m_state.begin(), m_state.end(), destination.begin());
        return m_state.size();
    }
    /// Stands where its dynamics were placed.
    bool InitialiseBare(VehicleDynamics* dynamics, VehicleDefinition* definition) override
    {
        m_dynamics = dynamics;
        m_definition = definition;
        // Null dynamics leave the body at its default place, the origin. Only the position is
        // taken over; the orientation keeps its own value.
        if (dynamics != nullptr)
            dynamics->GetPosition(m_position);
        return SystemTestLog::Get().m_bodyInitialises;
    }

    int32_t m_name;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    /// Upright unless a test lays it down.
    Quaternion m_orientation = Quaternion::Identity();
    /// Width, height and length: none unless a test sizes it.
    Vector4 m_dimensions{0.0f, 0.0f, 0.0f, 0.0f};
    float m_radius = 2.0f;
    int32_t m_aiMode = 0;
    VehicleControlRecord m_controls{};
    int32_t m_controlsApplied = 0;
    // No method of this class changes the physics level or the draw state; a test writes the
    // fields directly.
    int32_t m_physicsLevel = 0;
    int32_t m_drawState = 0;
    int32_t m_updates = 0;
    int32_t m_damageUpdates = 0;
    int32_t m_refreshes = 0;
    // Set to false, it makes every release method refuse and keep what is held, as a body would
    // that cannot part with it yet.
    bool m_givesUp = true;
    bool m_holdsArticulation = false;
    // These four are filled by a test, and only the release methods hand them back; the destructor
    // does not.
    VehiclePartSet* m_partSet = nullptr;
    NodePoseTable* m_nodePoses = nullptr;
    DoorSwingList* m_doorSwings = nullptr;
    ShapeSetCopy* m_shapeCopy = nullptr;
    // Starts as a non-null address that is never followed, so a test can tell whether the user
    // data was set to null.
    void* m_userData = reinterpret_cast<void*>(uintptr_t{1});
    std::vector<uint8_t> m_state;

private:
    // T comes from both arguments, so a field can only be paired with a return method for its own
    // type. The field goes by reference, which lets the return method clear it; nothing here does
    // so. A vehicle system must be registered at the time of the call.
    template <typename T>
    bool GiveBack(T*& held, void (VehicleSystem::*giveBack)(T*&))
    {
        if (held == nullptr || !m_givesUp)
            return false;
        (VehicleSystem::Get()->*giveBack)(held);
        return true;
    }
};

/// Dynamics that keep the place they were put at.
class SystemTestDynamics : public VehicleDynamics
{
public:
    // Keeps a copy of the record but reads no place from it, so the position stays at the origin;
    // InitialiseAt is the one that places the dynamics.
    bool Initialise(std::span<const uint8_t> record, VehicleDefinition*) override
    {
        m_record.assign(record.begin(), record.end());
        return SystemTestLog::Get().m_dynamicsInitialises;
    }
    bool InitialiseAt(const Vector4& position, const Quaternion& orientation, VehicleDefinition*) override
    {
        m_position = position;
        m_orientation = orientation;
        return SystemTestLog::Get().m_dynamicsInitialises;
    }
    void AttachBody(VehicleBody* body) override { m_body = body; }
    void DetachBody() override
    {
        // Logged even if no body was attached; attaching leaves no entry.
        SystemTestLog::Get().m_events.push_back("detach");
        m_body = nullptr;
    }

    // Everything else stands still.
    void OnEvent(int32_t) override {}
    RecordLayout GetLayout() const override { return {}; }
    void Write(DynamicsMotionSnapshot&) const override {}
    void Read(const DynamicsMotionSnapshot&, const DynamicsMotionSnapshot*, float) override {}
    void SetHandlingOverride(int32_t) override {}
    void ApplySetup(const VehicleSetupRecord&) override {}
    // The fraction is ignored, since something that stands still has the same matrix at each
    // moment.
    void GetInterpolatedMatrix(Matrix44& out, float) const override { GetMatrix(out); }
    void GetMatrix(Matrix44& out) const override { out = Matrix44::FromQuaternionAndPosition(m_orientation, m_position); }
    void GetPosition(Vector4& out) const override { out = m_position; }
    // Leaves the argument as it came, so a caller reads back its own value; the orientation shows
    // through the matrix alone. The empty methods with output arguments below behave the same way.
    void GetOrientation(Quaternion&) const override {}
    float GetHeading() const override { return {}; }
    float GetForwardSpeed() const override { return {}; }
    void GetVelocity(Vector4&) const override {}
    bool IsHandbrakeOn() const override { return {}; }
    float GetEngineSpeed() const override { return {}; }
    float GetThrottleLevel() const override { return {}; }
    float GetTyreSqueal(bool) const override { return {}; }
    bool IsBraking() const override { return {}; }
    bool IsEngineRunning() const override { return {}; }
    bool IsEngineSwitchedOn() const override { return {}; }
    bool HasEngineEverStarted() const override { return {}; }
    bool IsReversing() const override { return {}; }
    int32_t GetWheelSurface(int32_t) const override { return {}; }
    bool IsSunk() const override { return {}; }
    bool IsStationary() const override { return {}; }
    int32_t GetBalanceState() const override { return {}; }
    bool GetRiderInputs(RiderInputs&) const override { return {}; }
    int32_t GetDriveDirection() const override { return {}; }
    float GetDrivenWheelSpin() const override { return {}; }
    float GetFrontWheelSpin() const override { return {}; }
    void GetInterpolatedWheelDrops(float (&)[kWheelSlots]) const override {}
    float GetInterpolatedSteerAngle() const override { return {}; }
    float GetSteerAngle() const override { return {}; }
    void GetWheelCompressions(float (&)[kWheelSlots]) const override {}
    // False goes with a matrix left unwritten.
    bool GetWheelMatrix(int32_t, Matrix44&, float, bool) const override { return {}; }
    void GetWheelMatrices(Matrix44 (&)[kWheelSlots], bool (&)[kWheelSlots], float, bool) const override {}
    void SetWheelGroundSamples(const float (&)[kWheelSlots], const Vector4 (&)[kWheelSlots], const int32_t (&)[kWheelSlots]) override {}
    void SetUseHeldContacts(bool) override {}
    float GetPhaseFraction() const override { return {}; }
    bool IsHighAboveGround() const override { return {}; }
    void StartLeanOver(float, float) override {}
    void StartSlide(bool, float) override {}
    int32_t StartKnockDown(bool, float) override { return {}; }
    void StartSwapSides(bool, float) override {}
    void EjectRider() override {}
    bool ApplyControls(const VehicleControlRecord&) override { return {}; }
    void Step() override {}
    void WriteSnapshot(DynamicsCreationRecord&, DynamicsSnapshotHeader&) const override {}
    // Zero matches WriteSnapshot, which writes nothing.
    int32_t GetSnapshotSize() const override { return {}; }
    void FillStatus(DynamicsStatus&) const override {}
    void SetDriveScale(float) override {}
    void SetGripScale(float) override {}
    bool IsStuck() const override { return {}; }
    bool Freeze() override { return {}; }
    bool Unfreeze() override { return {}; }
    bool MakeKinematic() override { return {}; }
    int32_t GetPhysicsState() const override { return {}; }
    // There is no physics body behind these dynamics, so code that asks for one gets null.
    PhysicsBody* GetPhysicsBody() const override { return nullptr; }
    void SetEngineRunning(bool) override {}
    bool PrimeEngine() override { return {}; }
    void ResetWheels() override {}
    void ApplyMotion(const DynamicsMotionRecord&) override {}
    void RefreshFromBody(bool) override {}
    void UpdateWheelEffects(int32_t, const Matrix44&) override {}
    void RequestReset() override {}

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion m_orientation = Quaternion::Identity();
    std::vector<uint8_t> m_record;
    VehicleBody* m_body = nullptr;
};

/// Registers the test vehicles as the standard body (322), the four special bodies and the car
/// dynamics (324), before the fixture makes the pool set. The registrations stay for the rest of
/// the program: every test of the program runs on the test vehicles.
class SystemTestTypes
{
public:
    SystemTestTypes()
    {
        for (const int32_t type : {EVehicleObjectType_SpecialBody326, EVehicleObjectType_SpecialBody327,
                                   EVehicleObjectType_SpecialBody332, EVehicleObjectType_TankBody,
                                   EVehicleObjectType_StandardVehicle})
        {
            // The pool depends on the type alone: the standard vehicle goes to the standard
            // bodies, the other four to the special ones. All five are built as the same class.
            const VehiclePoolSet::EPool pool = type == EVehicleObjectType_StandardVehicle
                                                   ? VehiclePoolSet::EPool_StandardBodies
                                                   : VehiclePoolSet::EPool_SpecialBodies;
            VehiclePoolSet::RegisterPooledType(type, pool, sizeof(SystemTestBody), &ConstructBody);
        }
        VehiclePoolSet::RegisterPooledType(EVehicleObjectType_CarDynamics, VehiclePoolSet::EPool_Dynamics,
                                           sizeof(SystemTestDynamics), &ConstructDynamics);
        // Replaces the whole log, so names start at 0 again and both initialisation answers are
        // true. A body still alive from before would write its destroy entry into the new log.
        SystemTestLog::Get() = SystemTestLog{};
    }
    // A copy would neither register the types nor clear the log, so copying is ruled out.
    SystemTestTypes(const SystemTestTypes&) = delete;
    SystemTestTypes& operator=(const SystemTestTypes&) = delete;

private:
    // Builds the object in the pool's memory, which must have the size given at registration. The
    // cast to the base comes before the conversion to void* because the address is later taken as
    // a VehicleBody, and a base need not start where the object does.
    static void* ConstructBody(void* memory) { return static_cast<VehicleBody*>(new (memory) SystemTestBody()); }
    static void* ConstructDynamics(void* memory)
    {
        return static_cast<VehicleDynamics*>(new (memory) SystemTestDynamics());
    }
};
