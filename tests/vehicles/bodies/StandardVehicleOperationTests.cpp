// The standard vehicle's operations that sounds, the HUD, the AI and the other subsystems call: the
// status record, paint, passengers, part and glass messages, the overlap query.
#include "tests/support/characters/IdleCharacter.h"
#include "core/app/seams/CharacterInterface.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorldService.h"
#include "tests/support/vehicles/TruckTrailerScene.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/bodies/VehicleMessage.h"
#include "vehicles/bodies/VehicleStatus.h"
#include "vehicles/dynamics/CarDynamics.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>

namespace
{
class OperationsTestCharacter final : public IdleCharacter
{
public:
    explicit OperationsTestCharacter(int32_t seat = -1) : m_seat(seat) {}
    int32_t GetSeatType() const override { return m_seat; }

private:
    int32_t m_seat;
};

// The base fixture's vehicle is set up in the constructor, so each test starts with an initialised
// m_vehicle. Part records are not taken yet: tests that need them first call AcquireParts or send
// a message that takes them.
class VehicleOperationsFixture : public PartsTest::VehicleFixture
{
protected:
    VehicleOperationsFixture() { Initialise(); }

    /// A status read after a step (which makes one pending), its fields preset to garbage.
    VehicleStatus ReadStatusAfterStep()
    {
        RunStep();
        return ReadStatus();
    }
    // The preset values tell a written field from an untouched one. If FillStatus has nothing
    // pending, m_lastClosedNode still reads 12345; if it filled the record, the value is the
    // vehicle's own.
    VehicleStatus ReadStatus()
    {
        VehicleStatus status;
        status.m_controlAux = 7.0f;
        status.m_variation = 7.0f;
        status.m_lastClosedNode = 12345;
        status.m_boost = 9;
        m_vehicle.FillStatus(status);
        return status;
    }
    // Packs the words from index 1 upwards, the place where the handlers look for their arguments.
    // The message is local, so whatever a handler writes back is lost; tests that need an answer
    // build their own VehicleMessage.
    void Send(int32_t kind, std::initializer_list<uint32_t> words)
    {
        VehicleMessage message;
        message.m_kind = kind;
        int32_t n = 1;
        for (const uint32_t word : words)
            message.SetWord(n++, word);
        m_vehicle.HandleMessage(message);
    }
};
} // namespace

TEST_F(VehicleOperationsFixture, AWreckedVehicleReportsOnlyItsWreckOnEveryCall)
{
    // The single step is followed by two reads. An intact vehicle would leave the second one
    // unfilled, since no step came between, but a wreck has to overwrite the garbage both times.
    m_vehicle.SetWrecked(true, false);
    RunStep();
    for (int32_t call = 0; call < 2; ++call)
    {
        const VehicleStatus status = ReadStatus();
        // A wreck is reported at y = -500 with x at 0 instead of at its real place, and the preset
        // 7.0, 12345 and 9 must all have become zero.
        EXPECT_EQ(status.m_dynamics.m_position.y, -500.0f) << "call " << call;
        EXPECT_EQ(status.m_dynamics.m_position.x, 0.0f);
        EXPECT_EQ(status.m_wrecked, 1);
        EXPECT_EQ(status.m_controlAux, 0.0f);
        EXPECT_EQ(status.m_variation, 0.0f);
        EXPECT_EQ(status.m_lastClosedNode, 0);
        EXPECT_EQ(status.m_boost, 0);
        EXPECT_EQ(status.m_dynamics.m_wheelSurfaces[0], 0);
    }
}

TEST_F(VehicleOperationsFixture, TheLastClosedNodeIsReportedOnce)
{
    // Reading consumes the node: the first read after a step gives 31, the next gives 999, the
    // value for no newly closed node. A reader therefore sees one closing once.
    m_vehicle.SetLastClosedNode(31);
    const VehicleStatus first = ReadStatusAfterStep();
    EXPECT_EQ(first.m_lastClosedNode, 31);
    EXPECT_EQ(first.m_wrecked, 0);
    EXPECT_EQ(first.m_variation, m_vehicle.GetVariation());
    EXPECT_EQ(first.m_controlAux, 0.0f);
    EXPECT_EQ(ReadStatusAfterStep().m_lastClosedNode, 999);

    // No step runs between the last read and this one, so the record keeps its preset 12345. Node
    // 32 must stay stored in the vehicle, or the closing would be lost before a later read could
    // report it.
    m_vehicle.SetLastClosedNode(32);
    const VehicleStatus stale = ReadStatus();
    EXPECT_EQ(stale.m_lastClosedNode, 12345) << "without a step since the last read nothing is filled";
    EXPECT_EQ(m_vehicle.GetLastClosedNode(), 32);
}

TEST_F(VehicleOperationsFixture, TheGlassCrackFlagReachesTheStatusOnce)
{
    // Setting a glass level needs part records, so they are taken first. The rise to level 1
    // raises the crack flag, which the first filled status carries and clears; the second one
    // reads 0.
    ASSERT_TRUE(m_vehicle.AcquireParts());
    m_vehicle.SetPartGlassLevel(PartsTest::kLeftDoorPart, 1, false);
    const VehicleStatus status = ReadStatusAfterStep();
    EXPECT_EQ(status.m_glassCracked, 1);
    EXPECT_EQ(ReadStatusAfterStep().m_glassCracked, 0);
}

TEST_F(VehicleOperationsFixture, PaintWithThreeVariantsSelectsTheRemainderAndPaintNineActsAsOne)
{
    VehicleModelSpec spec = PartsTest::CarModel();
    spec.m_nodes[8].m_flagByte = 0; // the boot is no variant: three are left
    VehicleDefinition& definition = m_data.Initialise(spec);
    // A second vehicle is needed because the fixture's own was initialised in the constructor,
    // before the model was changed to three variants.
    StandardVehicle vehicle;
    ASSERT_TRUE(vehicle.InitialiseBare(&m_dynamics, &definition));
    ASSERT_TRUE(vehicle.AcquireParts());
    // Paint 9 is replaced by 1 before the remainder is taken: 1 % 3 = 1. Taking it from 9 directly
    // would give 9 % 3 = 0, so the expected variant 1 proves the order.
    vehicle.SetPaint(9);
    EXPECT_EQ(vehicle.GetPaint(), 1);
    EXPECT_EQ(vehicle.GetPaintVariant(), 1);
    // Other paints keep their number and only the variant wraps: paint stays 5, while the variant
    // is 5 % 3 = 2.
    vehicle.SetPaint(5);
    EXPECT_EQ(vehicle.GetPaint(), 5);
    EXPECT_EQ(vehicle.GetPaintVariant(), 2);
    EXPECT_EQ(vehicle.FindPart(PartsTest::kBonnetPart)->m_flags & VehiclePartRecord::kFlagVariantUnused, 0u);

    // Message 45 picks a variant the same way; 46 answers it.
    VehicleMessage select;
    select.m_kind = 45;
    // 4 % 3 = 1, so message 46 has to answer 1 below. The variant was 2 before, which shows that
    // message 45 really changed it.
    select.SetWord(1, 4);
    vehicle.HandleMessage(select);
    // The handler writes its answer into word 1 of the same message object, so the object must
    // outlive the call to be read.
    VehicleMessage ask;
    ask.m_kind = 46;
    vehicle.HandleMessage(ask);
    EXPECT_EQ(ask.GetWord(1), 1u);
    // The part set this local vehicle took is given back before the vehicle goes out of scope.
    vehicle.ReleasePartSet();
}

TEST_F(VehicleOperationsFixture, ASeventhPassengerIsRefusedAndRemovalMovesTheLastEntry)
{
    std::array<OperationsTestCharacter, 7> characters;
    // Six entries fill the list. The two calls after the loop are made on a full list and must
    // return false without disturbing it, as the removals below rely on its order.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(m_vehicle.AddPassenger(&characters[size_t(i)], i));
    EXPECT_FALSE(m_vehicle.AddPassenger(&characters[6], 6));
    EXPECT_FALSE(m_vehicle.AddPassenger(nullptr, 0));

    StandardVehicle& three = m_vehicle;
    // Removal fills the gap with the last entry, so order is not kept. From 0 1 2 3 4 5, removing
    // 3 gives 0 1 2 5 4, removing 4 gives 0 1 2 5, and removing 5 gives 0 1 2.
    for (int32_t i = 3; i < 6; ++i)
        EXPECT_TRUE(three.RemovePassenger(&characters[size_t(i)]));
    EXPECT_FALSE(three.RemovePassenger(&characters[5])) << "no longer listed";
    // With 0 1 2 listed, taking out the first moves 2 into its place and leaves 2 1. Code that
    // removes while walking the list by index would skip the moved entry.
    EXPECT_TRUE(three.RemovePassenger(&characters[0]));
    std::array<CharacterInterface*, 6> listed{};
    EXPECT_EQ(three.GetPassengers(listed, 6), 2);
    EXPECT_EQ(listed[0], &characters[2]) << "the last entry moved into the first";
    EXPECT_EQ(listed[1], &characters[1]);
}

TEST_F(VehicleOperationsFixture, APassengerIsFoundByTheSeatItSitsIn)
{
    OperationsTestCharacter front(0);
    OperationsTestCharacter back(2);
    // Both are added with the same second argument, 7, so the lookups below can succeed only
    // through GetSeatType, which answers 0 and 2.
    EXPECT_TRUE(m_vehicle.AddPassenger(&front, 7));
    EXPECT_TRUE(m_vehicle.AddPassenger(&back, 7));
    EXPECT_EQ(m_vehicle.GetPassenger(2), &back);
    EXPECT_EQ(m_vehicle.GetPassenger(0), &front);
    // Seat 1 has nobody in it and -1 is no seat to look up; both answer null, so callers must
    // check the result.
    EXPECT_EQ(m_vehicle.GetPassenger(1), nullptr);
    EXPECT_EQ(m_vehicle.GetPassenger(-1), nullptr);
}

TEST_F(VehicleOperationsFixture, PartIndicesOutsideThePartCountAreRefused)
{
    ASSERT_TRUE(m_vehicle.AcquireParts());
    EXPECT_NE(m_vehicle.GetPart(PartsTest::kBootPart), nullptr);
    // Valid indices run from 0 to 4, which makes 5 the first one refused. The bound is the model's
    // own part count.
    EXPECT_EQ(m_vehicle.GetPart(5), nullptr) << "the test car has five parts";
    EXPECT_EQ(m_vehicle.GetPart(20), nullptr);
    EXPECT_EQ(m_vehicle.GetPart(-1), nullptr);
}

TEST_F(VehicleOperationsFixture, MessageTwentySixPlacesThePartsSideDamages)
{
    const float a = 0.5f;
    const float b = 0.25f;
    // Word 1 is the part index, words 2 and 3 the two damages as raw float bits. The index is
    // checked before the lender is asked for part records, so a bad one costs nothing.
    Send(26, {20, std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b), 0, 0});
    EXPECT_FALSE(m_lender.m_partsOut) << "an index outside the part count takes nothing";
    Send(26, {PartsTest::kLeftDoorPart, 0, 0, 0, 0});
    EXPECT_FALSE(m_lender.m_partsOut) << "zero damages need no part records";
    // No AcquireParts was called: a real index with a non-zero damage makes the message take the
    // records itself. Both values have exact binary forms, so they can be compared with EXPECT_EQ.
    Send(26, {PartsTest::kLeftDoorPart, std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b), 0, 0});
    ASSERT_TRUE(m_lender.m_partsOut);
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_sideDamageA, 0.5f);
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_sideDamageB, 0.25f);
}

TEST_F(VehicleOperationsFixture, MessageThirtyEightForcesTheGlassLevelOfAPartByNodeId)
{
    // Message 39 goes first to put bulletproof glass in place, so that the level set next shows
    // message 38 getting past it.
    Send(39, {});
    // Word 1 is a node id, not a part index: 32 belongs to the right door and 31 to the left. Word
    // 2 is the wanted level.
    Send(38, {32, 2});
    EXPECT_EQ(Part(PartsTest::kRightDoorPart).m_glassLevel, 2) << "forced through bulletproof glass";
    // Level 7 is out of range and is dropped, not clamped: the glass stays at 0. The same door
    // then takes level 1, so the refusal came from the level and not from the id.
    Send(38, {31, 7});
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_glassLevel, 0);
    Send(38, {31, 1});
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_glassLevel, 1);
}

TEST_F(VehicleOperationsFixture, TheOverlapQueryLeavesOutTheVehiclesOwnBodies)
{
    PhysicsBody* other = nullptr;
    // The other body borrows the vehicle's collision shape and stands close enough to be found, so
    // the query has one foreign body to report beside the vehicle's own.
    ASSERT_EQ(m_world->AddBody(m_definition->GetCollisionShape(), Vector4(0.0f, 1.0f, 1.0f, 1.0f),
                               Quaternion::Identity(), other),
              2);
    // New bodies join the sweep lists once their endpoints are merged.
    RefreshBroadphaseEndpoints(*m_world.Get());
    std::array<PhysicsBody*, 4> found{};
    EXPECT_EQ(m_vehicle.QueryOverlaps(1.0f, found, 4), 1);
    EXPECT_EQ(found[0], other);
    // The last argument is the room in the output array. With 0 the query must write nothing and
    // count nothing, although a body does overlap.
    EXPECT_EQ(m_vehicle.QueryOverlaps(1.0f, found, 0), 0);
    m_world->RemoveBody(other);
}

TEST_F(VehicleOperationsFixture, GroupFourPutsThePiecesInGroupFive)
{
    ASSERT_TRUE(m_vehicle.AcquireParts());
    // The loose door piece has to exist before the group is set, since the test checks that
    // SetCollisionGroup passes a group on to pieces already made. The main body gets 4 itself, the
    // piece 5.
    ASSERT_TRUE(m_vehicle.CreatePartPiece(PartsTest::kLeftDoorPart, PartsTest::kLeftDoorNode));
    m_vehicle.SetCollisionGroup(4);
    EXPECT_EQ(m_vehicle.GetMainBody()->GetCollisionGroup(), 4);
    EXPECT_EQ(m_vehicle.FindPart(PartsTest::kLeftDoorPart)->m_piece->GetCollisionGroup(), 5);
    m_vehicle.ReleasePartPiece(PartsTest::kLeftDoorPart);
}

TEST_F(VehicleOperationsFixture, TheDeformationRecordIsThePoseOfThatIndex)
{
    EXPECT_EQ(m_vehicle.GetDeformationRecord(0), nullptr) << "no node poses held";
    ASSERT_TRUE(m_vehicle.AcquireNodePoses());
    // The addresses are compared, so the record is the held pose itself and not a copy. It is
    // valid only while the vehicle holds its node poses.
    EXPECT_EQ(m_vehicle.GetDeformationRecord(1), &m_vehicle.GetNodePoses()->m_poses[1]);
    EXPECT_EQ(m_vehicle.GetDeformationRecord(20), nullptr);
}

TEST_F(VehicleOperationsFixture, PartFlagMessagesActOnlyInsideThePartCount)
{
    // The word packs two values: the part index in the low 16 bits and the visible flag in the
    // high 16. A bare index therefore means visible 0, which hides the part.
    Send(4, {uint32_t(PartsTest::kBonnetPart)});
    EXPECT_FALSE(m_lender.m_partsOut) << "message 4 takes no part records";
    ASSERT_TRUE(m_vehicle.AcquireParts());
    Send(4, {uint32_t(PartsTest::kBonnetPart)});
    EXPECT_EQ(Part(PartsTest::kBonnetPart).m_flags & 1u, 1u) << "visible 0 hides";
    // Setting bit 16 makes the visible half 1 and leaves the index unchanged, so the hidden bit is
    // cleared again.
    Send(4, {uint32_t(PartsTest::kBonnetPart) | (1u << 16)});
    EXPECT_EQ(Part(PartsTest::kBonnetPart).m_flags & 1u, 0u);
    // Both words carry visible 0 and would hide a part if they were accepted. The loop checks all
    // five records, so a write that landed on a wrong part would show too.
    Send(4, {20u});
    Send(4, {5u});
    for (int32_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(Part(slot).m_flags & 1u, 0u) << "index 20 and the part count itself are refused";

    // 34-36 by the part's node id: hidden, never swings, never detaches.
    Send(35, {31, 1});
    Send(36, {31, 1});
    // 24 is 8 + 16: message 35 owns bit 8 and message 36 bit 16. Clearing with message 35 leaves
    // 16, so each message touches its own bit alone.
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_flags & 24u, 24u);
    Send(35, {31, 0});
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_flags & 24u, 16u);
    // Here a 1 in word 2 hides, the reverse of message 4's visible flag. An unknown id must not
    // fall back to part 0 or any default such as the body.
    Send(34, {999, 1});
    EXPECT_EQ(Part(PartsTest::kBodyPart).m_flags & 1u, 0u) << "an id no part has";
}

TEST_F(VehicleOperationsFixture, DeformationMessagesTakeAndGiveBackThePoses)
{
    Send(55, {});
    EXPECT_TRUE(m_lender.m_posesOut);
    // The door swings are taken separately, so that message 54 can be seen to give back both
    // loans, not just the poses that message 55 took.
    ASSERT_TRUE(m_vehicle.AcquireDoorSwings());
    Send(54, {});
    EXPECT_FALSE(m_lender.m_posesOut);
    EXPECT_FALSE(m_lender.m_swingsOut);
}

TEST_F(VehicleOperationsFixture, TheMarkStoreIsNotAnsweredAtDrawStateOne)
{
    // Cracking a pane creates the mark store and puts one mark in it, which gives the draw state
    // something to withhold.
    m_vehicle.CrackPane(0, PartsTest::kBodyPart, false, Matrix44::Identity());
    ASSERT_NE(m_vehicle.GetMarkStore(), nullptr);
    EXPECT_EQ(m_vehicle.HoldsMarkStore(), m_vehicle.GetMarkStore());
    m_vehicle.SetDrawState(1);
    // Draw state 1 only withholds the store: the mark count is still 1, so the marks are kept. A
    // null answer from HoldsMarkStore does not mean that there are none.
    EXPECT_EQ(m_vehicle.HoldsMarkStore(), nullptr);
    EXPECT_EQ(m_vehicle.GetMarkCount(), 1);
}

// --- The damage-and-horn query and the wheel resets --------------------------------------------------

TEST_F(VehicleOperationsFixture, MessageFortyOneAnswersTheDamageLevelAndTheHorn)
{
    VehicleControlRecord horn;
    horn.m_horn = 1.0f;
    m_vehicle.ApplyControls(horn);
    m_vehicle.SetDamageValues(0.7f, 0.5f);
    // The message is built by hand because its answer is read back: the damage level as a float in
    // word 1, the horn in word 2.
    VehicleMessage message;
    message.m_kind = 41;
    m_vehicle.HandleMessage(message);
    EXPECT_FLOAT_EQ(message.GetFloat(1), 1.0f) << "the damage level, clamped to 1";
    EXPECT_EQ(message.GetWord(2), 1u);

    // The same message object is used again, so the handler must overwrite both words; a horn word
    // left alone would still read 1.
    m_vehicle.SetDamageValues(0.25f, 0.0f);
    m_vehicle.ApplyControls(VehicleControlRecord{});
    m_vehicle.HandleMessage(message);
    EXPECT_FLOAT_EQ(message.GetFloat(1), 0.25f);
    EXPECT_EQ(message.GetWord(2), 0u);
}

namespace
{
/// The demo car on its real dynamics on flat ground, driven off and steering.
class OperationsDrivenCarFixture : public testing::Test
{
protected:
    static constexpr int32_t kOperationsWheelBlocks = CarDynamics::kMaxPairBlocks;

    OperationsDrivenCarFixture()
    {
        m_data.SetRows({DemoVehicleData::kVehicles[0]});
        m_definition = &m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
        m_physics.Initialise(1.0f / 120.0f);
        m_physics.GetWorld()->SetGroundCallback(&TruckTrailerScene::FlatGround);
        const Vector4 place(0.0f, m_definition->GetRestHeight(true), 0.0f, 1.0f);
        m_car = std::make_unique<CarDynamics>(&m_blocks);
        EXPECT_TRUE(m_car->InitialiseAt(place, Quaternion::Identity(), m_definition));
        EXPECT_TRUE(m_vehicle.InitialiseBare(m_car.get(), m_definition));
        // The dynamics and the vehicle now refer to each other, which is why the destructor has to
        // undo this link.
        m_car->AttachBody(&m_vehicle);
        m_vehicle.SetPhysicsLevel(1);
        m_car->SetEngineRunning(true);
        VehicleControlRecord record;
        record.m_drive = 1.0f;
        record.m_steer = 0.6f;
        // Each round applies the controls, updates the vehicle, steps the physics and then
        // refreshes the vehicle from the result. Ninety rounds give the car speed, a steering
        // angle and wheel spin for the messages to reset.
        for (int32_t step = 0; step < 90; ++step)
        {
            m_vehicle.ApplyControls(record);
            m_vehicle.Update(0);
            m_physics.Step(0.0f);
            m_vehicle.RefreshAfterPhysics();
        }
    }
    // Members are destroyed in reverse order, so m_vehicle goes before m_car. Detaching here keeps
    // the dynamics from holding a pointer to a vehicle that is already gone.
    ~OperationsDrivenCarFixture() override { m_car->DetachBody(); }

    void Send(int32_t kind)
    {
        VehicleMessage message;
        message.m_kind = kind;
        m_vehicle.HandleMessage(message);
    }
    // Counts slots with a compression above zero. Absent wheels and wheels in the air both read 0
    // and do not count.
    int32_t TouchingWheels() const
    {
        float compressions[VehicleDynamics::kWheelSlots] = {};
        m_car->GetWheelCompressions(compressions);
        int32_t touching = 0;
        for (const float compression : compressions)
            touching += compression > 0.0f ? 1 : 0;
        return touching;
    }
    float RestCompression() const
    {
        const HandlingBlock& handling = *m_vehicle.GetHandling();
        return handling.GetFloat(3) * handling.GetFloat(25);
    }

    PartsTest::Lender m_lender;
    PartsTest::LenderScope m_lenderScope{&m_lender};
    VehicleDataTestScope m_data;
    PhysicsWorldService m_physics;
    VehicleDefinition* m_definition = nullptr;
    // Declared before m_car, which is given its address, so the blocks outlive the dynamics that
    // use them.
    WheelBlockShelf<kOperationsWheelBlocks> m_blocks;
    std::unique_ptr<CarDynamics> m_car;
    StandardVehicle m_vehicle;
};
} // namespace

TEST_F(OperationsDrivenCarFixture, MessageFiftySevenDrawsTheWheelsStraightAtTheirRestCompression)
{
    // The pointer is kept across the message and read again afterwards. The asserts first make
    // sure the values are not zero already, or the reset would prove nothing.
    const float* const drive = m_vehicle.GetDriveVisual();
    ASSERT_NE(drive[0], 0.0f) << "the car steers";
    ASSERT_NE(drive[2], 0.0f) << "its driven wheels have turned";
    ASSERT_GT(RestCompression(), 0.0f);
    ASSERT_GT(TouchingWheels(), 0) << "the car stands on its wheels";

    Send(57);
    // The previous values must be reset along with the current ones; otherwise drawing between the
    // two would still show the old steering and spin.
    const float* const previous = m_vehicle.GetDriveVisualPrevious();
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(drive[i], 0.0f) << i;
        EXPECT_EQ(previous[i], 0.0f) << i;
    }
    // Every drawn wheel sits at its rest compression; the dynamics' wheels start afresh.
    float compressions[VehicleDynamics::kWheelSlots] = {};
    m_car->GetWheelCompressions(compressions);
    for (int32_t wheel = 0; wheel < VehicleDynamics::kWheelSlots; ++wheel)
    {
        // Slots from 3 onwards hold the drawn compression of each wheel. A slot without a wheel
        // stays at 0, while the dynamics' own compressions are 0 for all.
        const float expected = m_definition->IsWheelPresent(wheel) ? RestCompression() : 0.0f;
        EXPECT_FLOAT_EQ(drive[3 + wheel], expected) << wheel;
        EXPECT_FLOAT_EQ(previous[3 + wheel], expected) << wheel;
        EXPECT_EQ(compressions[wheel], 0.0f) << wheel;
    }
}

TEST_F(OperationsDrivenCarFixture, MessageFiftyThreeForgetsTheMotionBeforeThePlacement)
{
    Matrix44 current;
    Matrix44 previous;
    m_car->GetMatrix(current);
    // Fraction 0 asks for the placement before the last step, so its distance from the current
    // matrix shows that there is motion to forget.
    m_car->GetInterpolatedMatrix(previous, 0.0f);
    ASSERT_GT(current.m_rows[3].Subtract(previous.m_rows[3]).Length3(), 0.01f) << "the car moves";
    ASSERT_GT(TouchingWheels(), 0) << "the car stands on its wheels";

    // Placed somewhere else, standing still: drawing starts there, the wheels at rest.
    m_car->GetPhysicsBody()->SetPosition(Vector4(20.0f, m_definition->GetRestHeight(true), 0.0f, 1.0f));
    m_car->GetPhysicsBody()->SetLinearVelocity(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    // Moving the body alone leaves the earlier placement in the dynamics. Without this message,
    // drawing would sweep the car from its old place to x = 20; afterwards both matrices must have
    // x = 20.
    Send(53);
    m_car->GetMatrix(current);
    m_car->GetInterpolatedMatrix(previous, 0.0f);
    EXPECT_FLOAT_EQ(previous.m_rows[3].x, current.m_rows[3].x);
    EXPECT_FLOAT_EQ(current.m_rows[3].x, 20.0f);
    float compressions[VehicleDynamics::kWheelSlots] = {};
    m_car->GetWheelCompressions(compressions);
    for (int32_t wheel = 0; wheel < VehicleDynamics::kWheelSlots; ++wheel)
    {
        EXPECT_EQ(compressions[wheel], 0.0f) << wheel;
    }
}
