// The main body's collision shape as the outer body sets and restores it: a set put on stays on
// the body while the vehicle's own copy changes beneath it, and restoring goes back to that copy or
// to the model's set.
#include "physics/world/PhysicsBody.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <gtest/gtest.h>

namespace
{
/// A set of one box, standing for a coupled trailer's shape.
struct CollisionShapeTestSet
{
    ShapeSet m_set{};
    CollisionShape m_shape{};

    CollisionShapeTestSet()
    {
        m_shape.m_kind = ECollisionShapeKind_Box;
        m_shape.m_dimensions = Vector4{0.5f, 0.5f, 0.5f, 0.0f};
        m_shape.m_localMatrix = Matrix44::Identity();
        EXPECT_TRUE(m_set.Initialise(1u, &m_shape, 1.0f, 0));
    }
};

class CollisionShapeFixture : public PartsTest::VehicleFixture
{
protected:
    ShapeSet* ModelSet() const { return m_definition->GetCollisionShape(); }
    const ShapeSet* BodySet() const { return m_dynamics.m_body->GetShapeSet(); }
    /// Swings the left door open, which gives the vehicle its own copy with the door's shapes.
    void SwingLeftDoorOpen()
    {
        VehicleMessage message;
        message.m_kind = 6;
        message.SetWord(1, 31u);
        message.SetFloat(3, 0.5f);
        message.SetFloat(4, 0.0f);
        message.SetFloat(5, 1.0f);
        m_vehicle.HandleMessage(message);
        Part(PartsTest::kLeftDoorPart);
        for (int32_t step = 0; step < 15; ++step)
            RunStep();
    }

    CollisionShapeTestSet m_other;
};
} // namespace

TEST_F(CollisionShapeFixture, ASetShapeGoesOnTheBodyAndNoneOrRestoringGivesTheModelsBack)
{
    Initialise();
    m_vehicle.SetCollisionShape(&m_other.m_set);
    EXPECT_EQ(BodySet(), &m_other.m_set);
    EXPECT_EQ(m_vehicle.GetCollisionShapeInUse(), &m_other.m_set);

    m_vehicle.SetCollisionShape(nullptr);
    EXPECT_EQ(BodySet(), ModelSet()) << "none is the model's";
    EXPECT_EQ(m_vehicle.GetCollisionShapeInUse(), ModelSet());

    m_vehicle.SetCollisionShape(&m_other.m_set);
    m_vehicle.RestoreCollisionShape();
    EXPECT_EQ(BodySet(), ModelSet()) << "without a copy of its own, back to the model's";
    EXPECT_EQ(m_vehicle.GetCollisionShapeInUse(), ModelSet());
}

TEST_F(CollisionShapeFixture, RestoringGoesBackToTheVehiclesOwnCopy)
{
    Initialise();
    SwingLeftDoorOpen();
    ShapeSet* const own = m_vehicle.GetOwnCollisionShape();
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(BodySet(), own) << "the swinging door's shapes are on the body";

    m_vehicle.SetCollisionShape(&m_other.m_set);
    EXPECT_EQ(BodySet(), &m_other.m_set);
    m_vehicle.RestoreCollisionShape();
    EXPECT_EQ(BodySet(), own);
    EXPECT_EQ(m_vehicle.GetCollisionShapeInUse(), own);
}

TEST_F(CollisionShapeFixture, ASetShapeStaysOnTheBodyWhileTheOwnCopyComesAndChanges)
{
    Initialise();
    m_vehicle.SetCollisionShape(&m_other.m_set);
    // The door's swing takes a copy and appends its shapes: the set put on stays in use.
    SwingLeftDoorOpen();
    const ShapeSetCopy* const copy = m_vehicle.GetShapeSetCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_GT(copy->GetCount(), copy->GetBaseCount()) << "the copy has the door";
    EXPECT_EQ(BodySet(), &m_other.m_set);
    EXPECT_EQ(m_vehicle.GetCollisionShapeInUse(), &m_other.m_set);

    // Giving the copy back leaves the set put on where it is.
    EXPECT_TRUE(m_vehicle.ReleaseOwnCollisionShape());
    EXPECT_EQ(BodySet(), &m_other.m_set);
    m_vehicle.RestoreCollisionShape();
    EXPECT_EQ(BodySet(), ModelSet());
}
