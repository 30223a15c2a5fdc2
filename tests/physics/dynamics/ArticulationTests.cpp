/*
 * Builds small articulations out of shapeless bodies and checks how they are created, extended,
 * posed, split and freed, and how their joints are set and moved. Calls that report a status
 * answer 2 when the work was done and 1 when it was refused, and the refusal tests also look at
 * what must have stayed unchanged. Each test owns a fresh world, and only the body removal test
 * steps it. The others write joint angles and rates directly, then call PlaceLinkBody or
 * UpdateLinkVelocities themselves, parent before child, because poses and velocities do not follow
 * the stored joint values until then. The removal test also swaps the development report hook and
 * puts the old one back.
 */
#include "physics/dynamics/ArticulationApi.h"

#include "physics/dynamics/ArticulationPose.h"
#include "physics/dynamics/ArticulationSystem.h"
#include "physics/world/BodyPool.h"
#include "physics/dynamics/MultibodySolver.h"

#include "core/app/application/DevReport.h"
#include "tests/physics/dynamics/ArticulationTestScene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ArticulationTestScene;

namespace
{
/// A free root at the origin with a chain of `links` bodies hinged about z, one metre apart along x.
struct Chain
{
    Articulation* m_articulation = nullptr;
    // Index 0 is the root. Slots past the requested length stay null, and the array limits a chain
    // to four bodies.
    PhysicsBody* m_bodies[4] = {};
};

// `links` counts the root, so MakeChain(world, 3) gives the root, a middle body and a tip, with
// two hinges. Each body is joined to the one before it, which makes the last body the only leaf.
Chain MakeChain(PhysicsWorld& world, int links)
{
    Chain chain;
    chain.m_bodies[0] = AddBody(world, kOrigin);
    EXPECT_EQ(CreateArticulation(world, chain.m_bodies[0], chain.m_articulation), 2);
    for (int i = 1; i < links; ++i)
    {
        chain.m_bodies[i] = AddBody(world, Vector4(static_cast<float>(i), 0.0f, 0.0f, 0.0f));
        // The two joint points must meet in the world, or joining would shift the body from where
        // it was added. For i = 2 the parent at x = 1 offers 1 + 0.5 and the child at x = 2 offers
        // 2 - 0.5, both 1.5.
        EXPECT_EQ(Join(chain.m_bodies[i], chain.m_bodies[i - 1], Vector4(0.5f, 0.0f, 0.0f, 0.0f),
                       Vector4(-0.5f, 0.0f, 0.0f, 0.0f)),
                  2);
    }
    return chain;
}

// Sets only the limits the capacity tests depend on and leaves the other capacities at their
// defaults. `links` is a limit per articulation, not for the whole world.
PhysicsWorldCapacities Capacities(int32_t articulations, int32_t links, int32_t children, int32_t bodies = 12)
{
    PhysicsWorldCapacities capacities;
    capacities.m_articulations = articulations;
    capacities.m_linksPerArticulation = links;
    capacities.m_childrenPerLink = children;
    capacities.m_bodies = bodies;
    return capacities;
}
} // namespace

TEST(Articulation, ANewRootIsAFreeLinkWithTheDefaultJoint)
{
    ScopedPhysicsWorld world;
    PhysicsBody* body = AddBody(*world.Get(), Vector4(1.0f, 2.0f, 3.0f, 0.0f));
    Articulation* articulation = nullptr;
    ASSERT_EQ(CreateArticulation(*world.Get(), body, articulation), 2);
    ASSERT_NE(articulation, nullptr);
    const ArticulationLink& link = *body->m_link;
    EXPECT_EQ(articulation->m_linkCount, 1);
    EXPECT_EQ(articulation->GetRoot(), body);
    EXPECT_EQ(link.m_jointType, EJointType_Free);
    EXPECT_EQ(link.m_parent, nullptr);
    EXPECT_EQ(link.m_childIndex, -1);
    EXPECT_EQ(link.m_childCount, 0);
    // Exact comparison is right for these fields: they are defaults stored as they are, not
    // results of a calculation.
    EXPECT_EQ(link.m_jointStiffness, 10.0f);
    EXPECT_EQ(link.m_jointDamping, 1.0f);
    EXPECT_EQ(link.m_jointLowerLimit, -30.0f);
    EXPECT_EQ(link.m_jointUpperLimit, 30.0f);
    EXPECT_EQ(link.m_jointRestAngle, 0.0f);
    EXPECT_EQ(link.m_jointLimitRestitution, 0.0f);
    EXPECT_EQ(link.m_jointHighSpeedFactor, 0.0f);
    EXPECT_EQ(link.m_blocksImpulses, 0);
    EXPECT_EQ(link.m_motorMode, EJointMotorMode_Spring);
    EXPECT_EQ(link.m_motorRamp, 0.0f);
    // The root's pose is its placement.
    EXPECT_EQ(link.m_jointFrame.m_frame.m_rows[3].y, 2.0f);
    EXPECT_FALSE(body->IsJointedLink());
    EXPECT_EQ(GetArticulationRoot(body), body);

    // The second creation must be refused because the body already has a link, and no record may
    // be handed out for it.
    Articulation* again = nullptr;
    EXPECT_EQ(CreateArticulation(*world.Get(), body, again), 1) << "a body belongs to one articulation";
    EXPECT_EQ(again, nullptr);
}

TEST(Articulation, CreationStopsAtTheArticulationAndLinkCapacities)
{
    // Room for two articulations of two links each, with one child per link, so the whole world
    // holds at most four links.
    ScopedPhysicsWorld world(Capacities(2, 2, 1));
    Articulation* articulation = nullptr;
    PhysicsBody* roots[3];
    for (PhysicsBody*& root : roots)
        root = AddBody(*world.Get(), kOrigin);
    EXPECT_EQ(CreateArticulation(*world.Get(), roots[0], articulation), 2);
    EXPECT_EQ(CreateArticulation(*world.Get(), roots[1], articulation), 2);
    EXPECT_EQ(CreateArticulation(*world.Get(), roots[2], articulation), 1);
    // `articulation` still held the second root's record before the refused call, so null here
    // shows that a failed creation clears its output.
    EXPECT_EQ(articulation, nullptr);
    EXPECT_EQ(roots[2]->m_link, nullptr);

    // Two links per articulation, one child per link.
    PhysicsBody* first = AddBody(*world.Get(), Vector4(1.0f, 0.0f, 0.0f, 0.0f));
    PhysicsBody* second = AddBody(*world.Get(), Vector4(2.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Join(first, roots[0], kAxisX, kOrigin), 2);
    // `first` has no child yet, so its child slot is free. The refusal can only come from the
    // articulation, which already holds roots[0] and `first`.
    EXPECT_EQ(Join(second, first, kAxisX, kOrigin), 1) << "the articulation is full";
    EXPECT_EQ(Join(second, roots[1], kAxisX, kOrigin), 2);
    PhysicsBody* third = AddBody(*world.Get(), kOrigin);
    // Both limits are reached at once here: roots[1] has used its single child slot and its
    // articulation has its two links.
    EXPECT_EQ(Join(third, roots[1], kAxisX, kOrigin), 1);
    EXPECT_EQ(third->m_link, nullptr);
    // Two full articulations of two links make 4. A higher number would mean that a refused join
    // had kept a link record.
    EXPECT_EQ(world->m_articulations->GetLinksInUse(), 4);
}

TEST(Articulation, AddingALinkRefusesWhatCannotBeJoined)
{
    ScopedPhysicsWorld world;
    Chain chain = MakeChain(*world.Get(), 2);
    // Neither of these bodies is ever made a root, so `other` has no link that a child could hang
    // from.
    PhysicsBody* loose = AddBody(*world.Get(), kOrigin);
    PhysicsBody* other = AddBody(*world.Get(), kOrigin);
    EXPECT_EQ(Join(loose, other, kAxisX, kOrigin), 1) << "the parent is not articulated";
    EXPECT_EQ(Join(chain.m_bodies[1], chain.m_bodies[0], kAxisX, kOrigin), 1) << "already a link";
    EXPECT_EQ(Join(loose, chain.m_bodies[0], kAxisX, kOrigin, kAxisZ, 3), 1) << "no such joint type";
    EXPECT_EQ(Join(nullptr, chain.m_bodies[0], kAxisX, kOrigin), 1);
    // Only the root and its first child remain counted: refused joins must not leave a half-added
    // link behind.
    EXPECT_EQ(chain.m_articulation->m_linkCount, 2);
}

// Links sit in one array with joint angles and rates in parallel arrays. Inserting in the middle
// therefore has to shift all three together and renumber the links behind the new one, or a joint
// would take over another joint's state.
TEST(Articulation, AChildOfTheRootIsInsertedRightAfterIt)
{
    ScopedPhysicsWorld world;
    Chain chain = MakeChain(*world.Get(), 2);
    Articulation& articulation = *chain.m_articulation;
    // Distinct nonzero values mark the existing child's joint, so the checks below can follow it
    // from index 1 to index 2.
    articulation.m_jointAngles[1] = 0.25f;
    articulation.m_jointRates[1] = -0.5f;

    PhysicsBody* added = AddBody(*world.Get(), Vector4(0.0f, 1.0f, 0.0f, 0.0f));
    ASSERT_EQ(Join(added, chain.m_bodies[0], Vector4(0.0f, 0.5f, 0.0f, 0.0f), Vector4(0.0f, -0.5f, 0.0f, 0.0f)), 2);
    ASSERT_EQ(articulation.m_linkCount, 3);
    EXPECT_EQ(articulation.m_links[1], added);
    EXPECT_EQ(added->m_link->m_index, 1);
    // m_index is the place in the articulation's link array, m_childIndex the place in the
    // parent's child list. The new link is inserted at 1 in the first but appended to the second,
    // after the older child at 0. The two orders differ, so one index cannot stand in for the
    // other.
    EXPECT_EQ(added->m_link->m_childIndex, 1);
    EXPECT_EQ(articulation.m_jointAngles[1], 0.0f);
    EXPECT_EQ(articulation.m_jointRates[1], 0.0f);
    EXPECT_EQ(articulation.m_links[2], chain.m_bodies[1]);
    EXPECT_EQ(chain.m_bodies[1]->m_link->m_index, 2);
    EXPECT_EQ(articulation.m_jointAngles[2], 0.25f);
    EXPECT_EQ(articulation.m_jointRates[2], -0.5f);
    const ArticulationLink& root = *chain.m_bodies[0]->m_link;
    EXPECT_EQ(root.m_childCount, 2);
    EXPECT_EQ(root.m_children[1], added);
    EXPECT_FLOAT_EQ(root.m_childOrigins[1].y, -0.5f);
}

// Uses a hinge about y so that no axis of the joint frame coincides with the same axis of the body
// by accident, as it could with a hinge about z.
TEST(Articulation, JointFramesAndLeverOfAHinge)
{
    ScopedPhysicsWorld world;
    PhysicsBody* root = AddBody(*world.Get(), kOrigin);
    Articulation* articulation = nullptr;
    ASSERT_EQ(CreateArticulation(*world.Get(), root, articulation), 2);
    PhysicsBody* child = AddBody(*world.Get(), Vector4(0.0f, 0.0f, 3.0f, 0.0f));
    // Parent point z = 2 and child point z = -1 put the child's centre one metre beyond the hinge,
    // at 2 + 1 = 3, which is where the body was added.
    ASSERT_EQ(AddArticulationLink(child, Vector4(0.0f, 0.0f, 2.0f, 0.0f), kAxisY, kAxisX, root,
                                  Vector4(0.0f, 0.0f, -1.0f, 0.0f), kAxisY, kAxisX, EJointType_Hinge),
              2);
    const ArticulationLink& link = *child->m_link;
    const Matrix44& frame = link.m_parentFrame;
    // Row 0 is the reference direction, row 2 the hinge axis and row 1 completes a right-handed
    // set: y cross x is -z. Row 3 is the joint's point in the parent's axes.
    EXPECT_TRUE(Near3(frame.m_rows[0], kAxisX, 1e-6f));
    EXPECT_TRUE(Near3(frame.m_rows[1], Vector4(0.0f, 0.0f, -1.0f, 0.0f), 1e-6f));
    EXPECT_TRUE(Near3(frame.m_rows[2], kAxisY, 1e-6f));
    EXPECT_TRUE(Near3(frame.m_rows[3], Vector4(0.0f, 0.0f, 2.0f, 0.0f), 1e-6f));
    EXPECT_EQ(frame.m_rows[3].w, 1.0f);
    EXPECT_TRUE(Near3(link.m_jointAxis, kAxisY, 1e-6f));
    // The centre lies 1 m along +z from the hinge: turning about +y moves it along +x.
    EXPECT_TRUE(Near3(link.m_jointLever, kAxisX, 1e-6f));
    // Points from the child's centre back to the hinge. It equals the axis crossed with the lever:
    // y cross x is -z.
    EXPECT_TRUE(Near3(link.m_centripetalVector, Vector4(0.0f, 0.0f, -1.0f, 0.0f), 1e-6f));
    // Posed at joint value 0 where the joint says.
    EXPECT_TRUE(Near3(child->GetPosition(), Vector4(0.0f, 0.0f, 3.0f, 0.0f), 1e-6f));
    EXPECT_TRUE(child->IsJointedLink());
}

TEST(Articulation, APoseFollowsItsJointValueAndItsRate)
{
    ScopedPhysicsWorld world;
    Chain chain = MakeChain(*world.Get(), 3);
    PhysicsBody& middle = *chain.m_bodies[1];
    PhysicsBody& tip = *chain.m_bodies[2];
    const Matrix44 start = tip.GetTransform();

    SetLinkJointValue(middle, 0.7f);
    // The tip is placed from its parent's pose, so the middle body has to be placed first. The
    // tip's centre is 1.5 m from the middle hinge, so 0.7 rad lifts it by 1.5 sin 0.7, about 0.97
    // m, well above the 0.5 asked for.
    PlaceLinkBody(middle);
    PlaceLinkBody(tip);
    EXPECT_GT(std::fabs(tip.GetPosition().y - start.m_rows[3].y), 0.5f);

    // The pose's rate of change agrees with the velocity the joint rate gives.
    const float dq = 1e-3f;
    const Vector4 before = tip.GetPosition();
    SetLinkJointValue(tip, dq);
    PlaceLinkBody(tip);
    // A finite difference: displacement divided by the small angle gives metres per radian, which
    // equals the velocity at a joint rate of 1. The tolerance leaves room for the curvature of the
    // arc and for float rounding, which the division by 1e-3 magnifies a thousandfold.
    const Vector4 moved = tip.GetPosition().Subtract(before).Scale3(1.0f / dq);
    chain.m_articulation->m_jointRates[2] = 1.0f;
    // Only the tip's rate is nonzero, so the velocity computed here comes from that one hinge and
    // can be compared with the difference above.
    UpdateLinkVelocities(*chain.m_articulation);
    EXPECT_TRUE(Near3(WorldLinearVelocity(tip), moved, 2e-3f));

    SetLinkJointValue(middle, 0.0f);
    SetLinkJointValue(tip, 0.0f);
    // Going back to angle 0 must restore the starting pose, which shows that a pose is worked out
    // from the joint values and does not pile up from one placement to the next.
    PlaceLinkBody(middle);
    PlaceLinkBody(tip);
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(Near3(tip.GetTransform().m_rows[row], start.m_rows[row], 1e-5f)) << "row " << row;
}

// Removing a link that has children cuts the joint above it. The parent side keeps the old record,
// while the removed body becomes the free root of a new articulation and takes its subtree along.
TEST(Articulation, DetachingTheMiddleOfAChainSplitsIt)
{
    ScopedPhysicsWorld world;
    Chain chain = MakeChain(*world.Get(), 3);
    chain.m_articulation->m_jointAngles[2] = 0.3f;
    chain.m_articulation->m_jointRates[2] = 2.0f;
    ASSERT_EQ(RemoveArticulationLink(chain.m_bodies[1]), 2);

    EXPECT_EQ(chain.m_articulation->m_linkCount, 1);
    EXPECT_EQ(chain.m_bodies[0]->m_link->m_childCount, 0);
    Articulation* split = chain.m_bodies[1]->m_link->m_articulation;
    ASSERT_NE(split, chain.m_articulation);
    EXPECT_EQ(split->m_linkCount, 2);
    EXPECT_EQ(split->GetRoot(), chain.m_bodies[1]);
    EXPECT_EQ(split->m_links[1], chain.m_bodies[2]);
    // The tip moves from index 2 of the old articulation to index 1 of the new one, and its joint
    // angle and rate have to move with it.
    EXPECT_EQ(split->m_jointAngles[1], 0.3f);
    EXPECT_EQ(split->m_jointRates[1], 2.0f);
    EXPECT_EQ(chain.m_bodies[2]->m_link->m_articulation, split);
    EXPECT_EQ(chain.m_bodies[1]->m_link->m_jointType, EJointType_Free);
    EXPECT_EQ(GetArticulationRoot(chain.m_bodies[2]), chain.m_bodies[1]);
    EXPECT_EQ(world->m_articulations->GetActiveCount(), 2);
}

TEST(Articulation, DetachingTheLastLinkLeavesAPlainBodyMovingAsItDid)
{
    ScopedPhysicsWorld world;
    Chain chain = MakeChain(*world.Get(), 3);
    PhysicsBody& tip = *chain.m_bodies[2];
    chain.m_articulation->m_jointRates[2] = 2.0f;
    // The rate was written straight into the array, so the link velocities must be refreshed
    // before they are read. At 2 rad/s on a half-metre lever the tip moves at 1 m/s.
    UpdateLinkVelocities(*chain.m_articulation);
    const Vector4 velocity = WorldLinearVelocity(tip);
    const Vector4 spin = WorldAngularVelocity(tip);

    ASSERT_EQ(RemoveArticulationLink(&tip), 2);
    EXPECT_EQ(tip.m_link, nullptr);
    EXPECT_EQ(chain.m_articulation->m_linkCount, 2);
    EXPECT_EQ(chain.m_bodies[1]->m_link->m_childCount, 0);
    // The tip must now carry as its own state the motion it used to get from the joint. Its
    // angular momentum has to match too: with inertia 0.1 and 2 rad/s it is 0.2.
    EXPECT_TRUE(Near3(tip.GetLinearVelocity(), velocity, 1e-6f));
    EXPECT_TRUE(Near3(tip.GetAngularVelocity(), spin, 1e-5f));
    EXPECT_TRUE(Near3(tip.GetAngularMomentum(), spin.Scale3(0.1f), 1e-6f));
    EXPECT_EQ(RemoveArticulationLink(&tip), 1) << "no longer articulated";

    // The last link of an articulation frees it.
    ASSERT_EQ(RemoveArticulationLink(chain.m_bodies[1]), 2);
    ASSERT_EQ(RemoveArticulationLink(chain.m_bodies[0]), 2);
    EXPECT_EQ(world->m_articulations->GetActiveCount(), 0);
}

TEST(Articulation, AWorldJointedDoorHasNoRootAndDetachesFromTheWorld)
{
    ScopedPhysicsWorld world;
    PhysicsBody* door = AddBody(*world.Get(), Vector4(1.0f, 1.0f, 0.0f, 0.0f));
    Articulation* articulation = nullptr;
    ASSERT_EQ(CreateArticulation(*world.Get(), door, articulation), 2);
    HingeToWorld(articulation, Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(-1.0f, 0.0f, 0.0f, 0.0f), kAxisY);
    EXPECT_TRUE(door->IsJointedLink());
    // A root jointed to the world is not free, so the query answers null for it, and likewise for
    // `leaf` further down the tree.
    EXPECT_EQ(GetArticulationRoot(door), nullptr);
    EXPECT_TRUE(Near3(door->GetPosition(), Vector4(1.0f, 1.0f, 0.0f, 0.0f), 1e-6f));

    PhysicsBody* leaf = AddBody(*world.Get(), Vector4(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_EQ(Join(leaf, door, Vector4(0.0f, -0.5f, 0.0f, 0.0f), Vector4(0.0f, 0.5f, 0.0f, 0.0f), kAxisX), 2);
    EXPECT_EQ(GetArticulationRoot(leaf), nullptr);
    // The door has no parent link, so what is cut is its joint to the world. It stays in its
    // articulation with `leaf` as a free root, and the root query answers the door for both from
    // then on.
    ASSERT_EQ(RemoveArticulationLink(door), 2);
    EXPECT_EQ(door->m_link->m_jointType, EJointType_Free);
    EXPECT_EQ(GetArticulationRoot(leaf), door);
    EXPECT_EQ(GetArticulationRoot(nullptr), nullptr);
}

TEST(Articulation, DestroyingRemovesTheBodiesAndFreesTheRecord)
{
    // With a single articulation record, the creation at the end can only succeed if the destroyed
    // one was really given back.
    ScopedPhysicsWorld world(Capacities(1, 4, 2));
    Chain chain = MakeChain(*world.Get(), 3);
    PhysicsBody* bystander = AddBody(*world.Get(), kOrigin);
    ASSERT_EQ(world->m_bodyPool->GetActiveCount(), 4);
    DestroyArticulation(*world.Get(), chain.m_articulation);
    EXPECT_EQ(world->m_bodyPool->GetActiveCount(), 1);
    EXPECT_EQ(world->m_bodyPool->GetActive(0), bystander);
    EXPECT_EQ(world->m_articulations->GetActiveCount(), 0);
    EXPECT_EQ(world->m_articulations->GetLinksInUse(), 0);
    DestroyArticulation(*world.Get(), chain.m_articulation); // already free: nothing

    Articulation* again = nullptr;
    EXPECT_EQ(CreateArticulation(*world.Get(), bystander, again), 2);
    EXPECT_EQ(again, chain.m_articulation);
}

namespace
{
// The report hook is a plain function pointer and cannot carry state, so the count lives here. The
// test must zero it before installing the hook.
int s_removalReports = 0;
void CountRemovalReport(const char*, const char*, const char*, int)
{
    ++s_removalReports;
}
} // namespace

TEST(Articulation, RemovingAnArticulatedBodyFromTheWorldNeverLeavesItsArticulationStepping)
{
    ScopedPhysicsWorld world(Capacities(2, 4, 2));
    s_removalReports = 0;
    const DevReportHook previous = SetDevReportHook(&CountRemovalReport);

    // A lone root hinged to the world (a swinging prop) and the tip of a chain leave quietly.
    PhysicsBody* gate = AddBody(*world.Get(), Vector4(5.0f, 0.0f, 0.0f, 0.0f));
    Articulation* hinge = nullptr;
    // With two records, this hinge and the chain use up the whole capacity, so the active counts
    // below cover exactly these two.
    ASSERT_EQ(CreateArticulation(*world.Get(), gate, hinge), 2);
    HingeToWorld(hinge, Vector4(4.0f, 0.0f, 0.0f, 0.0f), Vector4(-1.0f, 0.0f, 0.0f, 0.0f), kAxisY);
    Chain chain = MakeChain(*world.Get(), 3);
    ASSERT_EQ(world->m_articulations->GetActiveCount(), 2);
    world->RemoveBody(gate);
    EXPECT_EQ(world->m_articulations->GetActiveCount(), 1) << "the prop's articulation is freed";
    // The tip is a leaf, so only its own link goes and the chain shrinks from three links to two.
    world->RemoveBody(chain.m_bodies[2]);
    EXPECT_EQ(chain.m_articulation->m_linkCount, 2);
    EXPECT_EQ(s_removalReports, 0);

    // The chain's root cannot leave alone: the articulation is taken apart, the rest stays free.
    world->RemoveBody(chain.m_bodies[0]);
    // Taking the root away also dissolves the link of the body that stays. Its m_link must be
    // null, or it would still refer to a released record.
    EXPECT_EQ(world->m_articulations->GetActiveCount(), 0);
    EXPECT_EQ(world->m_articulations->GetLinksInUse(), 0);
    EXPECT_EQ(chain.m_bodies[1]->m_link, nullptr);
    EXPECT_EQ(world->m_bodyPool->GetActiveCount(), 1) << "only the middle body is left, as a plain body";
    EXPECT_EQ(s_removalReports, 1);
    // Stepping afterwards shows that the middle body still moves as a plain body. A position that
    // stays finite is enough; the exact path does not matter here.
    for (int step = 0; step < 10; ++step)
        world->Step(ScopedPhysicsWorld::kFixedStep);
    EXPECT_TRUE(std::isfinite(chain.m_bodies[1]->GetPosition().x));
    SetDevReportHook(previous);
}

TEST(Articulation, ResetAllocationOrderHandsOutTheLowestRecordFirst)
{
    ScopedPhysicsWorld world(Capacities(3, 2, 1));
    PhysicsBody* bodies[3];
    Articulation* articulations[3];
    for (int i = 0; i < 3; ++i)
    {
        bodies[i] = AddBody(*world.Get(), kOrigin);
        ASSERT_EQ(CreateArticulation(*world.Get(), bodies[i], articulations[i]), 2);
    }
    // Records are handed out in rising address order in a fresh world, which is what makes
    // articulations[0] the lowest one.
    EXPECT_LT(articulations[0], articulations[1]);
    // Freed in creation order, the last freed would come back first.
    for (Articulation* articulation : articulations)
        DestroyArticulation(*world.Get(), articulation);
    // Has to come after the records are freed. Without it the next creation would get
    // articulations[2], the last one released, and allocation would depend on what happened
    // earlier.
    world->ResetAllocationOrder();
    PhysicsBody* body = AddBody(*world.Get(), kOrigin);
    Articulation* first = nullptr;
    ASSERT_EQ(CreateArticulation(*world.Get(), body, first), 2);
    EXPECT_EQ(first, articulations[0]);
}

TEST(Articulation, JointParameterSetters)
{
    ScopedPhysicsWorld world;
    Chain chain = MakeChain(*world.Get(), 2);
    PhysicsBody* body = chain.m_bodies[1];
    // A live reference to the link, so each check reads what the setter has just stored.
    const ArticulationLink& link = *body->m_link;
    EXPECT_EQ(SetJointStiffness(body, 3.0f), 2);
    EXPECT_EQ(SetJointDamping(body, 0.5f), 2);
    SetJointLowerLimit(body, -0.2f);
    SetJointUpperLimit(body, 0.4f);
    SetJointLimitRestitution(body, 0.3f);
    SetJointHighSpeedFactor(body, 2.0f);
    SetJointMotorTarget(body, 1.5f);
    EXPECT_EQ(link.m_jointStiffness, 3.0f);
    EXPECT_EQ(link.m_jointDamping, 0.5f);
    EXPECT_EQ(link.m_jointLowerLimit, -0.2f);
    EXPECT_EQ(link.m_jointUpperLimit, 0.4f);
    EXPECT_EQ(link.m_jointLimitRestitution, 0.3f);
    EXPECT_EQ(link.m_jointHighSpeedFactor, 2.0f);
    EXPECT_EQ(link.m_motorTarget, 1.5f);

    SetJointFlag(body);
    EXPECT_EQ(link.m_blocksImpulses, 1);
    ClearJointFlag(body);
    EXPECT_EQ(link.m_blocksImpulses, 0);

    // From the spring a motor starts at full strength; a motor set again keeps its ramp.
    SetJointMotor(body, 4.0f, 2.0f);
    EXPECT_EQ(link.m_motorMode, EJointMotorMode_Motor);
    EXPECT_EQ(link.m_motorRamp, 1.0f);
    EXPECT_EQ(link.m_motorGain, 4.0f);
    EXPECT_EQ(link.m_motorDamping, 2.0f);
    // 0.4 is neither the ramp of an idle joint, 0, nor that of a newly started motor, 1, so
    // finding it again shows that the second call left it alone.
    body->m_link->m_motorRamp = 0.4f;
    SetJointMotor(body, 5.0f, 1.0f);
    EXPECT_EQ(link.m_motorRamp, 0.4f);

    // The angle is stored; the pose waits for the step.
    const Vector4 position = body->GetPosition();
    SetJointAngle(body, 0.6f);
    EXPECT_EQ(GetJointAngle(body), 0.6f);
    // If the pose had followed at once, 0.6 rad on the half-metre lever would have raised the
    // centre by about 0.28 m.
    EXPECT_EQ(body->GetPosition().y, position.y);

    PhysicsBody* loose = AddBody(*world.Get(), kOrigin);
    SetJointAngle(loose, 1.0f);
    // A body without a link has nowhere to keep an angle: setting one does nothing and reading
    // gives 0. The stiffness setter still answers 2 for such a body, so its result does not tell
    // whether a joint exists.
    EXPECT_EQ(GetJointAngle(loose), 0.0f);
    EXPECT_EQ(SetJointStiffness(loose, 1.0f), 2);
}

TEST(Articulation, MovingALinkTurnsTheDisplacementIntoJointMotion)
{
    ScopedPhysicsWorld world;
    Chain chain = MakeChain(*world.Get(), 3);
    PhysicsBody& root = *chain.m_bodies[0];
    PhysicsBody& tip = *chain.m_bodies[2];

    // Along +y the tip's hinge (about z, half a metre from its centre) takes it all: 0.1 m is 0.2 rad.
    MoveArticulationLink(tip, Vector4(0.0f, 0.1f, 0.0f, 0.0f), true);
    EXPECT_NEAR(GetJointAngle(&tip), 0.2f, 1e-6f);
    EXPECT_NEAR(tip.m_link->m_motorStarted, 0.2f, 1e-6f);
    EXPECT_EQ(GetJointAngle(chain.m_bodies[1]), 0.0f);
    EXPECT_NEAR(root.GetPosition().y, 0.05f, 1e-6f); // half first

    // Along x no hinge can move it: the root takes its half and then all that is left.
    MoveArticulationLink(tip, Vector4(0.2f, 0.0f, 0.0f, 0.0f), true);
    // The root gets half of 0.2, then the full 0.2 that no hinge could take: 0.1 + 0.2 = 0.3. The
    // next call passes false, so the root stays where it is and the remainder is dropped.
    EXPECT_NEAR(root.GetPosition().x, 0.3f, 1e-6f);
    MoveArticulationLink(tip, Vector4(0.2f, 0.0f, 0.0f, 0.0f), false);
    EXPECT_NEAR(root.GetPosition().x, 0.3f, 1e-6f);

    // Along a diagonal the tip's joint takes 0.6 of it and its parent's the rest of the 0.8.
    const float before = GetJointAngle(chain.m_bodies[1]);
    MoveArticulationLink(tip, Vector4(0.0f, 0.3f, 0.4f, 0.0f), false);
    // The 0.3 m along y over the half-metre lever gives 0.6 rad. The 0.4 along z is parallel to
    // the hinge axes, so turning a hinge cannot produce it.
    EXPECT_NEAR(GetJointAngle(chain.m_bodies[1]) - before, 0.3f / 0.5f, 1e-5f);

    // Moving the root itself applies the whole displacement once: 1 m, not half of it and not one
    // and a half times.
    MoveArticulationLink(root, Vector4(0.0f, 0.0f, 1.0f, 0.0f), true);
    EXPECT_NEAR(root.GetPosition().z, 1.0f, 1e-6f);

    // Nothing moves in an articulation held by the world.
    PhysicsBody* door = AddBody(*world.Get(), Vector4(1.0f, 0.0f, 0.0f, 0.0f));
    Articulation* articulation = nullptr;
    ASSERT_EQ(CreateArticulation(*world.Get(), door, articulation), 2);
    HingeToWorld(articulation, kOrigin, Vector4(-1.0f, 0.0f, 0.0f, 0.0f));
    // The hinge could follow this move, since the door's centre is 1 m away from it along x. The
    // angle staying 0 therefore comes from the joint to the world, not from the geometry.
    MoveArticulationLink(*door, Vector4(0.0f, 0.3f, 0.0f, 0.0f), true);
    EXPECT_EQ(GetJointAngle(door), 0.0f);
}
