/*
 * Checks which calls a WrappedVehicleBody passes to the vehicle inside it and which it answers on
 * its own. ForwardingTestBody wraps a RecordingWrappedVehicle that lists the name of each call
 * reaching it. A table pairs each forwarded operation with a call made through the VehicleBody
 * interface, and one parameterised test expects exactly that name in the list. Further tests
 * expect the list to stay empty for the body's own operations. RefusedWrapBody covers the case
 * where the wrapped vehicle refuses its set-up, so the body must give it back and answer without
 * one.
 */
#include "physics/world/ContactReport.h"
#include "tests/vehicles/bodies/RecordingWrappedVehicle.h"
#include "vehicles/bodies/ControlRecorder.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/bodies/WrappedVehicleBody.h"
#include "vehicles/dynamics/DynamicsRecords.h"
#include "vehicles/VehicleSetupRecord.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace
{
/// A special body with nothing of its own, whose wrapped vehicle notes what reaches it.
class ForwardingTestBody final : public WrappedVehicleBody
{
public:
    // Sets the body up in its own constructor, so a test can use it at once. The virtual call to
    // TakeWrappedVehicle reaches the override below because the object already has its final type
    // when this constructor's body runs. The result is dropped, but Recorder relies on the set-up
    // having succeeded.
    ForwardingTestBody() { static_cast<void>(InitialiseBare(nullptr, nullptr)); }
    // The cast holds because TakeWrappedVehicle below creates nothing but a
    // RecordingWrappedVehicle. It must not be used on a body whose set-up failed, since there
    // would be no wrapped vehicle to refer to.
    RecordingWrappedVehicle& Recorder() { return *static_cast<RecordingWrappedVehicle*>(GetWrapped()); }

protected:
    // Supplies the wrapped vehicle and, through outReturn, the function that disposes of it. The
    // two belong together: the vehicle is made with new, so the function has to delete it.
    VehicleBody* TakeWrappedVehicle(WrappedVehicleReturn& outReturn) override
    {
        outReturn = [](VehicleBody* wrapped) { delete wrapped; };
        return new RecordingWrappedVehicle();
    }
};

/// Arguments for the calls of the table; the recording vehicle looks at none of them.
struct ForwardingArgs
{
    // Lends the zeroed storage as a T for types that would be awkward to build here, such as
    // RenderView or ContactReport. No constructor of T runs, so the reference is only fit for
    // passing on to a vehicle that doesn't read it.
    template <typename T>
    T& As()
    {
        return *reinterpret_cast<T*>(m_storage);
    }
    RenderView& View() { return As<RenderView>(); }

    // A T lent from here has to fit into 4096 bytes and need an alignment of no more than 64. All
    // such types share these bytes, so a call should take just one argument from them.
    alignas(64) unsigned char m_storage[4096] = {};
    VehicleControlRecord m_record;
    uint8_t m_bytes[16] = {};
    VehicleMessage m_message;
    // Two empty entries are enough for the calls that take a span, because the recording vehicle
    // writes nothing into them.
    CharacterInterface* m_characters[2] = {};
    PhysicsBody* m_bodies[2] = {};
    Matrix44 m_matrix = Matrix44::Identity();
    // Serves both as an input and as an output, and some calls get it twice, which is harmless
    // while nobody reads or writes it.
    Vector4 m_vector{1.0f, 2.0f, 3.0f, 1.0f};
    bool m_flag = false;
    float m_value = 0.0f;
    TurretInput m_turret{};
};

// One row of the table: an operation's name and a call of it.
struct ForwardedOperation
{
    // Must match, letter for letter, the name that the recording vehicle notes for the operation.
    // It is also the name of the test case, so it has to be unique and may hold only letters,
    // digits and underscores.
    const char* m_name;
    // A plain function pointer, so the lambdas in the table can't capture anything; whatever a
    // call needs comes in through args. The body is passed as a VehicleBody, so the call goes
    // through the same interface that other code uses.
    void (*m_call)(VehicleBody& body, ForwardingArgs& args);
};

// An operation that the special body should forward needs a row here to be tested. The argument
// values, mostly 1, 0.5, true or a null pointer, carry no meaning, because only the arrival of the
// call is checked. Results are cast to void for the same reason. Calls that look alike, such as
// GetPosition and GetPositionValue, have rows of their own, since each must arrive under its own
// name and not by way of the other.
const ForwardedOperation kForwardedOperations[] = {
    {"ApplyControls", [](VehicleBody& b, ForwardingArgs& s) { b.ApplyControls(s.m_record); }},
    {"IsControlOverrideOn", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.IsControlOverrideOn()); }},
    {"SetControlOverride", [](VehicleBody& b, ForwardingArgs& s) { b.SetControlOverride(true, &s.m_record); }},
    {"GetControlAux", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetControlAux()); }},
    {"SetControlRecorder", [](VehicleBody& b, ForwardingArgs&) { b.SetControlRecorder(nullptr); }},
    {"SetSetup",
     [](VehicleBody& b, ForwardingArgs& s) { b.SetSetup(nullptr, nullptr, std::span<uint8_t>(s.m_bytes)); }},
    {"GetSetup", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetSetup()); }},
    {"GetHandling", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetHandling()); }},
    {"ApplyState", [](VehicleBody& b, ForwardingArgs&) { b.ApplyState(VehicleStateSource{}); }},
    {"Reset", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.Reset()); }},
    {"Update", [](VehicleBody& b, ForwardingArgs&) { b.Update(1); }},
    {"RefreshAfterPhysics", [](VehicleBody& b, ForwardingArgs&) { b.RefreshAfterPhysics(); }},
    {"Draw", [](VehicleBody& b, ForwardingArgs& s) { b.Draw(s.View()); }},
    {"GetDrawFlags", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetDrawFlags()); }},
    {"SetPhysicsState", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.SetPhysicsState(1)); }},
    {"Freeze", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.Freeze()); }},
    {"Unfreeze", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.Unfreeze()); }},
    {"MakeKinematic", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.MakeKinematic()); }},
    {"HandleMessage", [](VehicleBody& b, ForwardingArgs& s) { b.HandleMessage(s.m_message); }},
    {"GetDefinition", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetDefinition()); }},
    {"GetDynamics", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetDynamics()); }},
    {"FillStatus", [](VehicleBody& b, ForwardingArgs& s) { b.FillStatus(s.As<VehicleStatus>()); }},
    {"SetOccupantAtWheel", [](VehicleBody& b, ForwardingArgs&) { b.SetOccupantAtWheel(nullptr, 1); }},
    {"GetOccupantAtWheel", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetOccupantAtWheel()); }},
    {"AddPassenger", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.AddPassenger(nullptr, 1)); }},
    {"RemovePassenger", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.RemovePassenger(nullptr)); }},
    {"GetPassengers",
     [](VehicleBody& b, ForwardingArgs& s) {
         // The span covers the two entries of m_characters. The number returned isn't looked at,
         // since what the recording vehicle answers is no part of the test.
         static_cast<void>(b.GetPassengers(std::span<CharacterInterface*>(s.m_characters), 1));
     }},
    {"GetPassenger", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetPassenger(1)); }},
    {"SetLightsOff", [](VehicleBody& b, ForwardingArgs&) { b.SetLightsOff(true); }},
    {"GetDamageLevel", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetDamageLevel(true)); }},
    {"GetCondition", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetCondition()); }},
    {"SetFullDamage", [](VehicleBody& b, ForwardingArgs&) { b.SetFullDamage(); }},
    {"GetPart", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetPart(1)); }},
    {"GetDeformationRecord", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetDeformationRecord(1)); }},
    {"IsTyreFlat", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.IsTyreFlat(1)); }},
    {"IsWheelLost", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.IsWheelLost(1)); }},
    {"GetWheelContactPoint", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetWheelContactPoint(1)); }},
    {"GetWheelCentre", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetWheelCentre(1)); }},
    {"GetRimContactPoint", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetRimContactPoint(1)); }},
    {"SetPartDeformation", [](VehicleBody& b, ForwardingArgs& s) { b.SetPartDeformation(1, s.m_matrix, 1, 1); }},
    {"SetPartState", [](VehicleBody& b, ForwardingArgs&) { b.SetPartState(1, 1, nullptr, true); }},
    {"GetNodeDeformation", [](VehicleBody& b, ForwardingArgs& s) { b.GetNodeDeformation(1, s.m_matrix); }},
    {"GetDoorAngle",
     [](VehicleBody& b, ForwardingArgs& s) { static_cast<void>(b.GetDoorAngle(1, 1, s.m_flag, nullptr)); }},
    {"IsDoorBlocked", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.IsDoorBlocked(1, 0.5f)); }},
    {"QueryOverlaps",
     [](VehicleBody& b, ForwardingArgs& s) {
         // Uses the empty m_bodies entries as the result list, just as GetPhysicsBodies does
         // further down.
         static_cast<void>(b.QueryOverlaps(0.5f, std::span<PhysicsBody*>(s.m_bodies), 1));
     }},
    {"IsDisabled", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.IsDisabled()); }},
    {"IsWrecked", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.IsWrecked()); }},
    {"ApplyWeaponHit",
     [](VehicleBody& b, ForwardingArgs& s) {
         // The same vector stands in for both vector arguments, so this row can't tell whether the
         // two are swapped on the way; it only shows that the call arrives.
         static_cast<void>(b.ApplyWeaponHit(s.m_vector, s.m_vector, 0.5f, 1, 1, 1));
     }},
    {"Wreck", [](VehicleBody& b, ForwardingArgs&) { b.Wreck(); }},
    {"Explode", [](VehicleBody& b, ForwardingArgs&) { b.Explode(); }},
    {"UpdateDamage", [](VehicleBody& b, ForwardingArgs&) { b.UpdateDamage(); }},
    {"SetLightsById", [](VehicleBody& b, ForwardingArgs&) { b.SetLightsById(1, true, true); }},
    {"SetSquealMuted", [](VehicleBody& b, ForwardingArgs&) { b.SetSquealMuted(true); }},
    {"SetDriveScale", [](VehicleBody& b, ForwardingArgs&) { b.SetDriveScale(0.5f); }},
    {"SetGripScale", [](VehicleBody& b, ForwardingArgs&) { b.SetGripScale(0.5f); }},
    {"GetDimensions", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetDimensions()); }},
    {"GetDefinitionHeight", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetDefinitionHeight()); }},
    {"AcquirePhysics", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.AcquirePhysics()); }},
    {"ReleasePhysics", [](VehicleBody& b, ForwardingArgs&) { b.ReleasePhysics(); }},
    {"GetOwnCollisionShape", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetOwnCollisionShape()); }},
    {"SetCollisionShape", [](VehicleBody& b, ForwardingArgs&) { b.SetCollisionShape(nullptr); }},
    {"RestoreCollisionShape", [](VehicleBody& b, ForwardingArgs&) { b.RestoreCollisionShape(); }},
    {"GetCollisionShapeInUse", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetCollisionShapeInUse()); }},
    {"GiveUpMarkBatch", [](VehicleBody& b, ForwardingArgs& s) { static_cast<void>(b.GiveUpMarkBatch(s.m_vector)); }},
    {"HoldsMarkBatch", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.HoldsMarkBatch()); }},
    {"HoldsMarkStore", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.HoldsMarkStore()); }},
    {"GetMarkCount", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetMarkCount()); }},
    {"ReleaseEffectState", [](VehicleBody& b, ForwardingArgs&) { b.ReleaseEffectState(); }},
    {"ReleasePartSet", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.ReleasePartSet()); }},
    {"ReleaseDeformation", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.ReleaseDeformation()); }},
    {"ReleaseDoorSwings", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.ReleaseDoorSwings()); }},
    {"ReleaseOwnCollisionShape",
     [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.ReleaseOwnCollisionShape()); }},
    {"ReleaseLooseParts", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.ReleaseLooseParts(1)); }},
    {"GetPhysicsBody", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetPhysicsBody()); }},
    {"GetPhysicsBodies",
     [](VehicleBody& b,
        ForwardingArgs& s) { static_cast<void>(b.GetPhysicsBodies(std::span<PhysicsBody*>(s.m_bodies), 1)); }},
    {"SetOuterBody", [](VehicleBody& b, ForwardingArgs&) { b.SetOuterBody(nullptr); }},
    {"WriteState",
     [](VehicleBody& b, ForwardingArgs& s) { static_cast<void>(b.WriteState(std::span<uint8_t>(s.m_bytes))); }},
    {"GetStateSize", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetStateSize()); }},
    {"GetStateVersion", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetStateVersion()); }},
    {"GetDamage", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetDamage()); }},
    {"ApplyTurretInput", [](VehicleBody& b, ForwardingArgs& s) { b.ApplyTurretInput(s.m_turret); }},
    {"GetPosition", [](VehicleBody& b, ForwardingArgs& s) { b.GetPosition(s.m_vector); }},
    {"GetPositionValue", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetPositionValue()); }},
    {"GetMatrix", [](VehicleBody& b, ForwardingArgs& s) { b.GetMatrix(s.m_matrix); }},
    {"GetHeading", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetHeading()); }},
    {"GetForward", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetForward()); }},
    {"GetSpeed", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetSpeed()); }},
    {"GetVelocity", [](VehicleBody& b, ForwardingArgs& s) { b.GetVelocity(s.m_vector); }},
    {"GetTopSpeed", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetTopSpeed()); }},
    {"GetAuxValue", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetAuxValue()); }},
    {"GetWidth", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetWidth()); }},
    {"GetLength", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetLength()); }},
    {"GetHeight", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetHeight()); }},
    {"SetPhysicsLevel", [](VehicleBody& b, ForwardingArgs&) { b.SetPhysicsLevel(1); }},
    {"GetPhysicsLevel", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetPhysicsLevel()); }},
    {"SetDrawState", [](VehicleBody& b, ForwardingArgs&) { b.SetDrawState(1); }},
    {"GetDrawState", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetDrawState()); }},
    {"SetCollisionGroup", [](VehicleBody& b, ForwardingArgs&) { b.SetCollisionGroup(1); }},
    {"GetCollisionGroup", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetCollisionGroup()); }},
    {"SetBodyFlags", [](VehicleBody& b, ForwardingArgs&) { b.SetBodyFlags(1u); }},
    {"GetBodyFlags", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetBodyFlags()); }},
    {"SetDynamicsOption", [](VehicleBody& b, ForwardingArgs&) { b.SetDynamicsOption(1); }},
    {"OnImpact", [](VehicleBody& b, ForwardingArgs& s) { b.OnImpact(nullptr, 1, s.As<ContactReport>(), Vector4{}); }},
    {"SetPaint", [](VehicleBody& b, ForwardingArgs&) { b.SetPaint(1); }},
    {"GetPaint", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetPaint()); }},
    {"SetLimit", [](VehicleBody& b, ForwardingArgs&) { b.SetLimit(1, 0.5f); }},
    {"SetAppearanceFlag", [](VehicleBody& b, ForwardingArgs&) { b.SetAppearanceFlag(1); }},
    {"GetSnapshotSize", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetSnapshotSize(1)); }},
    {"WriteSnapshot",
     [](VehicleBody& b,
        ForwardingArgs& s) { static_cast<void>(b.WriteSnapshot(std::span<uint8_t>(s.m_bytes), 1u, 1)); }},
    {"GetAiMode", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetAiMode()); }},
    {"SetAiMode", [](VehicleBody& b, ForwardingArgs&) { b.SetAiMode(1); }},
    {"GetLayout", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.GetLayout()); }},
    {"Write", [](VehicleBody& b, ForwardingArgs& s) { b.Write(s.As<DynamicsMotionSnapshot>()); }},
    {"Read", [](VehicleBody& b, ForwardingArgs& s) { b.Read(s.As<DynamicsMotionSnapshot>(), nullptr, 0.5f); }},
    {"SetHandlingOverride", [](VehicleBody& b, ForwardingArgs&) { static_cast<void>(b.SetHandlingOverride(1)); }},
    {"ApplySetup", [](VehicleBody& b, ForwardingArgs& s) { b.ApplySetup(s.As<VehicleSetupRecord>()); }},
    {"ApplyImpulse", [](VehicleBody& b, ForwardingArgs& s) { b.ApplyImpulse(s.m_vector, s.m_vector); }},
    {"ApplyImpulseAtPoint", [](VehicleBody& b, ForwardingArgs& s) { b.ApplyImpulseAtPoint(s.m_vector, s.m_vector); }},
};

// Takes its parameter straight from the table, so each operation runs as a test of its own with a
// fresh body and fresh arguments.
class WrappedBodyForwardingTest : public testing::TestWithParam<ForwardedOperation>
{
};

// Makes one call on the special body and compares the whole list of calls that reached the wrapped
// vehicle.
TEST_P(WrappedBodyForwardingTest, ReachesTheWrappedVehicleOnceUnderItsOwnName)
{
    ForwardingTestBody body;
    ForwardingArgs args;
    // The set-up in the constructor may already have left calls in the list, and they would be
    // counted along with the one under test.
    body.Recorder().m_calls.clear();
    GetParam().m_call(body, args);
    // Comparing with a list of one name catches three mistakes at once: a call that is not
    // forwarded leaves the list empty, one forwarded to a different operation shows the wrong
    // name, and one that needs a second call to the wrapped vehicle makes the list too long.
    const std::vector<std::string> expected{GetParam().m_name};
    EXPECT_EQ(body.Recorder().m_calls, expected);
}

// Names each case after its operation instead of its index, so a failure says directly which call
// went astray and a single one can be picked by name.
INSTANTIATE_TEST_SUITE_P(EveryOperation, WrappedBodyForwardingTest, testing::ValuesIn(kForwardedOperations),
                         [](const testing::TestParamInfo<ForwardedOperation>& entry) { return std::string(entry.param.m_name); });

// Covers operations that must not reach the wrapped vehicle. The special body keeps neither a
// recorder nor user data that could be read back: both getters answer null after a value has been
// set.
TEST(WrappedBodyOwnOperations, ControlRecorderUserDataAndRecordsStayWithTheSpecialBody)
{
    ForwardingTestBody body;
    body.Recorder().m_calls.clear();
    ControlRecorder recorder;
    // Setting a recorder is itself a forwarded call, as its row in the table shows. The list is
    // therefore cleared once more afterwards, so that the final check covers just the operations
    // below.
    body.SetControlRecorder(&recorder);
    body.Recorder().m_calls.clear();

    EXPECT_EQ(body.GetControlRecorder(), nullptr);
    body.ApplyControlRecord(VehicleControlRecord{1.0f, 0.5f});
    int user = 0;
    body.SetUserData(&user);
    // The pointer set above is not returned, so callers can't keep their own data on a special
    // body.
    EXPECT_EQ(body.GetUserData(), nullptr);
    // Starts with ones in every component, so that the zeros expected below prove that GetAuxPoint
    // writes the point even though it returns false.
    Vector4 point{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(body.GetAuxPoint(point));
    EXPECT_EQ(point.x, 0.0f);
    // The fourth component is 0 here, unlike the 1 that the hitch point and the fallback position
    // carry.
    EXPECT_EQ(point.w, 0.0f);
    // The message is evaluated only when the check fails. That matters because front() may not be
    // called on an empty list, which is the state a passing test has.
    EXPECT_TRUE(body.Recorder().m_calls.empty()) << body.Recorder().m_calls.front();
}

// Coupling isn't passed on: a special body can neither be hitched nor hitch to another, whatever
// the vehicle inside it could do.
TEST(WrappedBodyOwnOperations, CouplingOperationsKeepTheBaseAnswersWithoutAskingTheWrappedVehicle)
{
    ForwardingTestBody body;
    body.Recorder().m_calls.clear();
    EXPECT_FALSE(body.IsHitched());
    EXPECT_FALSE(body.CanBeHitched());
    // The body itself serves as the partner, here and in the calls below, since no second vehicle
    // is needed to see that nothing is forwarded.
    EXPECT_FALSE(body.CanHitchTo(&body));
    const Vector4 hitch = body.GetHitchPoint();
    // Without a hitch the answer is the origin as a point, (0, 0, 0) with a fourth component of 1.
    EXPECT_EQ(hitch.x, 0.0f);
    EXPECT_EQ(hitch.w, 1.0f);
    // These calls return nothing to compare. The empty list at the end is what shows that none of
    // them was handed on.
    body.Hitch(&body);
    body.Unhitch();
    body.OnHitched(&body);
    body.OnUnhitched();
    body.RestartHitchDelay();
    body.ApplyTowedControls(VehicleControlRecord{});
    EXPECT_TRUE(body.Recorder().m_calls.empty()) << body.Recorder().m_calls.front();
}

/// A special body whose wrapped vehicle refuses to be set up; counts the vehicles given back.
class RefusedWrapBody final : public WrappedVehicleBody
{
public:
    // Static because the lambda below captures nothing, and because the count must not depend on
    // any one body. It is shared by all instances and keeps its value between tests.
    static inline int32_t s_returned = 0;

protected:
    VehicleBody* TakeWrappedVehicle(WrappedVehicleReturn& outReturn) override
    {
        // Counts and deletes in one place, so each counted return stands for one vehicle actually
        // disposed of.
        outReturn = [](VehicleBody* wrapped) {
            ++s_returned;
            delete wrapped;
        };
        auto* const vehicle = new RecordingWrappedVehicle();
        // Has to be set before the vehicle is handed over, as the set-up that it makes fail
        // follows once this method has returned.
        vehicle->m_accept = false;
        return vehicle;
    }
};

// Tries both ways of setting a body up with a vehicle that refuses, then checks that nothing of
// the refused vehicle is left and that the body still answers calls.
TEST(WrappedBodyOwnOperations, AWrappedVehicleThatRefusesItsSetUpIsGivenBackAndTheBodyAnswersNone)
{
    // The counter is static, so a value left by an earlier run in the same process would spoil the
    // count of 2 below.
    RefusedWrapBody::s_returned = 0;
    RefusedWrapBody body;
    EXPECT_FALSE(body.InitialiseBare(nullptr, nullptr));
    EXPECT_FALSE(body.Initialise({}, nullptr, nullptr));
    // Each failed attempt takes a new vehicle and gives it back exactly once. A lower count would
    // mean a leak, and a higher one that a vehicle was deleted twice.
    EXPECT_EQ(RefusedWrapBody::s_returned, 2);
    EXPECT_EQ(body.GetWrapped(), nullptr);
    // The owner link must not go on naming a vehicle that has been deleted.
    EXPECT_EQ(body.GetOwnerLink().GetVehicle(), nullptr);
    // Starts with values other than the expected ones, so the result shows that GetPosition really
    // writes its fallback, the origin with a fourth component of 1, when there is no wrapped
    // vehicle.
    Vector4 position{5.0f, 5.0f, 5.0f, 0.0f};
    body.GetPosition(position);
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.w, 1.0f);
    // A forwarded question needs an answer here too: without a wrapped vehicle it is false, and
    // the missing vehicle must not be called.
    EXPECT_FALSE(body.IsWrecked());
}
} // namespace
