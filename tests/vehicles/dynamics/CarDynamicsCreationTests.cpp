/*
 * Checks how a car comes into being and goes away: the body it adds to the physics world, the
 * wheel-pair blocks it takes from its source, and the starting compression of its wheels. The cars
 * are made either from a position or from a creation record. Small block sources and one-body
 * worlds force the failures, and the count of taken blocks then shows whether a failed or
 * destroyed car gave back what it held.
 */
#include "tests/vehicles/dynamics/CarDynamicsFixture.h"

#include "vehicles/dynamics/DynamicsCreationRecord.h"

#include <gtest/gtest.h>

TEST_F(CarDynamicsFixture, CreationPutsTheBodyInGroupSevenWithTheHandlingsMassAndInertia)
{
    CarDynamics& car = MakeCar({3.0f, 2.0f, -4.0f, 1.0f});
    const PhysicsBody* body = car.GetPhysicsBody();
    ASSERT_NE(body, nullptr);
    const HandlingBlock& handling = m_body.GetDefinition()->GetHandling();
    EXPECT_EQ(body->GetCollisionGroup(), 7);
    EXPECT_EQ(body->GetMass(), handling.GetFloat(0));
    // The inertia is a product: handling value 26 scales the values of the separate axes, 15 for x
    // and 17 for z.
    EXPECT_FLOAT_EQ(body->GetInertia().x, handling.GetFloat(15) * handling.GetFloat(26));
    EXPECT_FLOAT_EQ(body->GetInertia().z, handling.GetFloat(17) * handling.GetFloat(26));
    Vector4 position;
    car.GetPosition(position);
    EXPECT_FLOAT_EQ(position.x, 3.0f);
    EXPECT_FLOAT_EQ(position.z, -4.0f);
}

TEST_F(CarDynamicsFixture, EveryWheelStartsAtTheDefinitionsSagWithItsRoleFlags)
{
    CarDynamics& car = MakeCar();
    const float sag = m_body.GetDefinition()->GetSag(true);
    EXPECT_EQ(car.GetPresentWheelCount(), 4);
    EXPECT_EQ(car.GetReferenceWheel(), 1);
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        const WheelState* wheel = car.GetWheel(slot);
        // The lines below read through the pointer, so an empty slot has to end the test here.
        ASSERT_NE(wheel, nullptr) << slot;
        EXPECT_EQ(wheel->m_compression, sag) << slot;
        // The compression used for drawing is held apart from the simulated one and has to start
        // equal to it.
        EXPECT_EQ(car.GetWheelDrawing(slot)->m_compression, sag) << slot;
        EXPECT_NE(wheel->m_flags & EWheelFlag_Present, 0u) << slot;
        EXPECT_NE(wheel->m_flags & EWheelFlag_LoadBearing, 0u) << slot;
    }
    EXPECT_NE(car.GetWheel(0)->m_flags & EWheelFlag_Front, 0u);
    // With two flags in the mask, either one is enough to pass.
    EXPECT_NE(car.GetWheel(3)->m_flags & (EWheelFlag_Rear | EWheelFlag_RearDriven), 0u);
    EXPECT_EQ(car.GetWheel(4), nullptr);
    // Two pair blocks: front and rear.
    EXPECT_EQ(m_blocks.CountTaken(), 2);
}

TEST_F(CarDynamicsFixture, ACreationRecordsWheelCompressionReplacesTheSagOnlyWhereItIsNotZero)
{
    DynamicsCreation creation;
    creation.m_position = {0.0f, 3.0f, 0.0f, 1.0f};
    // Only slot 2 gets a value. The other slots stay at zero, which the record's reader takes as
    // "use the sag".
    creation.m_wheelCompressions[2] = 0.3f;
    DynamicsCreationRecord record;
    WriteCreationRecord(creation, 8, record);
    // MakeCar creates from a position and never reads a record, so this car is made by hand.
    CarDynamics car(&m_blocks);
    VehicleDefinition& definition = DemoCar();
    ASSERT_TRUE(car.Initialise(record.GetBytes(), &definition));
    EXPECT_EQ(car.GetWheel(2)->m_compression, 0.3f);
    EXPECT_EQ(car.GetWheel(0)->m_compression, definition.GetSag(true));
}

TEST_F(CarDynamicsFixture, AFifthWheelWithoutABlockStaysEmptyWhileTheFourWork)
{
    // Two blocks serve slots 0 to 3, and the request for the fifth wheel's block gets null.
    CountedWheelBlocks twoBlocks(2);
    CarDynamics car(&twoBlocks);
    VehicleDefinition& definition = DemoCar(true);
    // Slot 4 would be empty anyway if the definition had no fifth wheel, and the checks below
    // would then show nothing.
    ASSERT_TRUE(definition.IsWheelPresent(4));
    ASSERT_TRUE(car.InitialiseAt({0.0f, 3.0f, 0.0f, 1.0f}, Quaternion::Identity(), &definition));
    EXPECT_EQ(car.GetPresentWheelCount(), 4);
    EXPECT_EQ(car.GetWheel(4), nullptr);
    Matrix44 matrix;
    EXPECT_TRUE(car.GetWheelMatrix(3, matrix, 0.0f, false));
    EXPECT_FALSE(car.GetWheelMatrix(4, matrix, 0.0f, false));
}

TEST_F(CarDynamicsFixture, WithoutABlockForTheRearWheelsCreationFailsAndGivesTheFrontBlockBack)
{
    // The single block goes to the front pair. The rear pair gets null, which fails the creation,
    // unlike the missing fifth wheel above.
    CountedWheelBlocks oneBlock(1);
    CarDynamics car(&oneBlock);
    VehicleDefinition& definition = DemoCar();
    EXPECT_FALSE(car.InitialiseAt({0.0f, 3.0f, 0.0f, 1.0f}, Quaternion::Identity(), &definition));
    EXPECT_EQ(oneBlock.CountTaken(), 0);
    EXPECT_EQ(car.GetPhysicsBody(), nullptr);
}

TEST_F(CarDynamicsFixture, AWorldWithoutRoomRefusesTheCarAndItsBlocksGoBack)
{
    PhysicsWorldCapacities capacities;
    capacities.m_bodies = 1;
    // This world takes the place of the fixture's, so the car below asks it for a body, and the
    // one place is already taken by then.
    ScopedPhysicsWorld fullWorld(capacities);
    PhysicsBody* first = nullptr;
    VehicleDefinition& definition = DemoCar();
    ASSERT_EQ(fullWorld->AddBody(definition.GetCollisionShape(), {0.0f, 0.0f, 0.0f, 1.0f}, Quaternion::Identity(), first),
              EPhysicsResult_Success);
    CarDynamics car(&m_blocks);
    EXPECT_FALSE(car.InitialiseAt({0.0f, 3.0f, 0.0f, 1.0f}, Quaternion::Identity(), &definition));
    EXPECT_EQ(m_blocks.CountTaken(), 0);
}

TEST_F(CarDynamicsFixture, DestructionGivesTheBlocksBackAndLeavesTheWorld)
{
    PhysicsWorldCapacities capacities;
    capacities.m_bodies = 1;
    ScopedPhysicsWorld oneBodyWorld(capacities);
    VehicleDefinition& definition = DemoCar();
    // Held by pointer so that the car can be destroyed in the middle of the test.
    auto first = std::make_unique<CarDynamics>(&m_blocks);
    ASSERT_TRUE(first->InitialiseAt({0.0f, 3.0f, 0.0f, 1.0f}, Quaternion::Identity(), &definition));
    EXPECT_EQ(m_blocks.CountTaken(), 2);
    first.reset();
    EXPECT_EQ(m_blocks.CountTaken(), 0);
    // The world has room for one body, so this car can only be created if the first one's body has
    // left it.
    CarDynamics second(&m_blocks);
    EXPECT_TRUE(second.InitialiseAt({0.0f, 3.0f, 0.0f, 1.0f}, Quaternion::Identity(), &definition));
}
