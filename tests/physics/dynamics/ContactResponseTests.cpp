/*
 * Exercises how one contact is answered: first by calling ResolveContact directly on a hand-made
 * record and pair, then by letting the world's own step call the response. ContactScene builds the
 * body, the touch and the pair, and its tests set a velocity, resolve once and read velocity,
 * position and motion state back. OwnedContactScene adds the world callbacks, whose answers and
 * call counts pass through the static fields of HookLog, so each of its tests resets that log
 * before resolving. SteppedContactScene instead installs the response function for the whole step
 * and removes it afterwards.
 */
#include "physics/dynamics/ContactResponse.h"

#include "physics/world/PhysicsResult.h"

#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kRadius = 0.5f;
constexpr float kRestingThreshold = 0.5f;
const Vector4 kUp(0.0f, 1.0f, 0.0f, 0.0f);

/// One sphere (or box) above the world's static body, with the contact record and pair of a touch
/// at its lowest point.
class ContactScene : public testing::Test
{
protected:
    // The sphere's centre is placed one radius above y = 0, so its lowest point just touches the
    // ground plane. Shapes must be built before the body that uses them, and the body must exist
    // before SetGroundTouch reads its position.
    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), 2);
        m_shapes.m_shapes[0] = RayTestShapes::MakeShape(ECollisionShapeKind_Sphere, {kRadius, 0.0f, 0.0f, 0.0f},
                                                        {0.0f, 0.0f, 0.0f, 0.0f}, 0);
        m_shapes.Build(1, kRadius);
        m_body = AddDynamic({0.0f, kRadius, 0.0f, 0.0f}, 2.0f);
        ASSERT_NE(m_body, nullptr);
        SetGroundTouch({0.0f, -kRadius, 0.0f, 0.0f});
    }

    // Returns null when the world cannot add the body, so callers assert on the result. The
    // inertia of 0.1 x mass is repeated in the energy sum of the sliding test and must change
    // together with it.
    PhysicsBody* AddDynamic(const Vector4& position, float mass)
    {
        PhysicsBody* body = AddRayTestBody(*m_world.Get(), m_shapes.m_set, position);
        if (body != nullptr)
        {
            body->SetMass(mass);
            body->SetInertia({mass * 0.1f, mass * 0.1f, mass * 0.1f, 0.0f});
        }
        return body;
    }

    /// A touch of m_body against the world at `lever` (relative to the body).
    void SetGroundTouch(const Vector4& lever)
    {
        // Starts from an empty record so that nothing a former response left in it carries over
        // into the new touch.
        m_record = ContactRecord{};
        m_record.m_pointA = lever;
        // Point A is relative to the body, while the world side takes the absolute position: (0,
        // 0.5, 0) plus the lever (0, -0.5, 0) gives (0, 0, 0).
        m_record.m_pointB = m_body->GetPosition().Add3(lever);
        // The pair points at m_record and its m_pointB rather than holding copies. A test can
        // therefore swap m_bodyB and overwrite m_record.m_pointB without building the pair again.
        m_pair = ContactPair{&m_record, m_body, 0, 0, &m_record.m_pointB, &m_world->m_staticBody, 0, -1};
    }

    int32_t Resolve(float depth, float friction = 0.25f, float restitution = 0.25f)
    {
        // The normal points up, out of the ground and towards m_body, so a negative y velocity is
        // an approach. Speeds are judged against kRestingThreshold, 0.5 m/s, to tell a resting
        // touch from a hit.
        return ResolveContact(m_pair, kUp, depth, friction, restitution, 1.0f, kRestingThreshold);
    }

    ScopedPhysicsWorld m_world;
    RayTestShapes m_shapes;
    PhysicsBody* m_body = nullptr;
    ContactRecord m_record{};
    ContactPair m_pair{};
};

// The expected speed starts from the bounce, 0.25 x 5 = 1.25 m/s, whose square is 1.5625. Lifting
// the body out of the ground costs 2 x 10 x height from that square. At 0.004 m the cost is 0.08,
// leaving about 1.218 m/s; at 0.05 m the lift is capped at 0.01 m, so the cost is 0.2 and about
// 1.167 m/s remains.
struct BounceCase
{
    float m_depth;
    float m_upwardSpeed;
};

class SphereBounce : public ContactScene, public testing::WithParamInterface<BounceCase>
{
};

TEST_P(SphereBounce, RestitutionThenLiftCost)
{
    const BounceCase& c = GetParam();
    m_body->SetLinearVelocity({0.0f, -5.0f, 0.0f, 0.0f});
    EXPECT_EQ(Resolve(c.m_depth), EContactResponse_Responded);
    EXPECT_NEAR(m_body->GetLinearVelocity().y, c.m_upwardSpeed, 1e-4f);
    // With no sideways speed there is nothing for friction to oppose, so the default friction of
    // 0.25 must not show up as drift.
    EXPECT_NEAR(m_body->GetLinearVelocity().x, 0.0f, 1e-6f);
    // Pushed out by the depth, at most 1 cm.
    EXPECT_NEAR(m_body->GetPosition().y, kRadius + std::fmin(c.m_depth, 0.01f), 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Depths, SphereBounce,
                         testing::Values(BounceCase{0.0f, 1.25f}, BounceCase{0.004f, std::sqrt(1.5625f - 0.08f)},
                                         BounceCase{0.05f, std::sqrt(1.5625f - 0.2f)}),
                         [](const testing::TestParamInfo<BounceCase>& entry) {
                             return TestNames::Join("Depth", entry.param.m_depth, "UpwardSpeed",
                                                    entry.param.m_upwardSpeed);
                         });

class SlidingLanding : public ContactScene, public testing::WithParamInterface<float>
{
};

TEST_P(SlidingLanding, FrictionNeverAddsBounceOrEnergy)
{
    // Landing at 5 m/s while sliding: whatever the slide, friction only brakes it, and the bounce is
    // the restitution's (0.25 x 5) at most.
    constexpr float kMass = 2.0f;
    m_body->SetLinearVelocity({GetParam(), -5.0f, 0.0f, 0.0f});
    // The body starts without spin, so its energy is all linear. For a slide of 3.5 m/s it is 0.5
    // x 2 x (12.25 + 25) = 37.25 J.
    const float energyBefore = 0.5f * kMass * (GetParam() * GetParam() + 25.0f);
    EXPECT_EQ(Resolve(0.0f, 0.5f, 0.25f), EContactResponse_Responded);
    const Vector4 v = m_body->GetLinearVelocity();
    const Vector4 w = m_body->GetAngularVelocity();
    // Friction at the bottom of the sphere also spins it up, so the rotational part has to be
    // counted; linear speed alone would hide energy gained as spin.
    const float energyAfter = 0.5f * kMass * v.Dot3(v) + 0.5f * (kMass * 0.1f) * w.Dot3(w);
    EXPECT_LE(v.y, 1.25f + 1e-3f);
    // Together the two bounds on v.x say that friction may slow the slide but may neither reverse
    // it nor speed it up.
    EXPECT_GE(v.x, -1e-4f);
    EXPECT_LE(v.x, GetParam() + 1e-4f);
    EXPECT_LT(energyAfter, energyBefore);
}

INSTANTIATE_TEST_SUITE_P(SlideSpeeds, SlidingLanding, testing::Values(0.5f, 1.5f, 2.6f, 2.7f, 2.8f, 3.5f, 6.0f, 20.0f),
                         [](const testing::TestParamInfo<float>& entry) { return TestNames::Join(entry.param); });

// The body overlaps the ground by 5 mm but already moves away at 2 m/s. No response means no
// push-out either, so the height has to stay the same as well as the speed.
TEST_F(ContactScene, SeparatingContactIsLeftAlone)
{
    m_body->SetLinearVelocity({1.0f, 2.0f, 0.0f, 0.0f});
    EXPECT_EQ(Resolve(0.005f), EContactResponse_NotResponded);
    EXPECT_FLOAT_EQ(m_body->GetLinearVelocity().y, 2.0f);
    EXPECT_FLOAT_EQ(m_body->GetPosition().y, kRadius);
}

// The callbacks are plain functions without a context argument, so what they should answer and
// what they saw is kept in static fields shared by the tests.
struct HookLog
{
    static inline int32_t s_decision = EContactDecision_Respond;
    // A negative value leaves the reported surface alone, which keeps 0 usable as a surface
    // number.
    static inline int32_t s_newSurface = -1;
    static inline int32_t s_decisions = 0;
    static inline int32_t s_notifications = 0;
    // Reset does not clear this, so it describes the current response only once s_notifications
    // has risen.
    static inline Vector4 s_impulse{};

    static int32_t Decide(PhysicsBody*, PhysicsBody*, ContactReport* report)
    {
        ++s_decisions;
        // The report is edited in place, and this is how the hook changes the materials that the
        // same response goes on to use.
        if (s_newSurface >= 0)
            report->m_a.m_surface = s_newSurface;
        return s_decision;
    }
    static void Notify(PhysicsBody*, PhysicsBody*, ContactReport&, const Vector4& impulse)
    {
        ++s_notifications;
        s_impulse = impulse;
    }
    /// Surface 7 is ice: no friction, no bounce; every other surface (1, 0, 1).
    static void Materials(int32_t surface, float* out)
    {
        out[0] = surface == 7 ? 0.0f : 1.0f;
        out[1] = 0.0f;
        out[2] = 1.0f;
    }
    static void Reset(int32_t decision, int32_t newSurface)
    {
        s_decision = decision;
        s_newSurface = newSurface;
        s_decisions = 0;
        s_notifications = 0;
    }
};

class OwnedContactScene : public ContactScene
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because it creates m_body. The owner kind set at the
        // end is what makes the response ask the decision hook about this body; with kind 0 it is
        // not asked.
        ContactScene::SetUp();
        m_world->SetContactDecisionCallback(&HookLog::Decide);
        m_world->SetContactCallback(&HookLog::Notify);
        m_world->SetSurfaceMaterialCallback(&HookLog::Materials);
        m_body->SetOwnerKind(1);
    }
};

// The hook is asked exactly once and before anything is changed. An ignored contact keeps both
// velocity components and the height in spite of the 5 mm depth, and the contact hook hears
// nothing of it.
TEST_F(OwnedContactScene, DecisionNineChangesNothing)
{
    HookLog::Reset(EContactDecision_Ignore, -1);
    m_body->SetLinearVelocity({1.0f, -5.0f, 0.0f, 0.0f});
    EXPECT_EQ(Resolve(0.005f), EContactResponse_NotResponded);
    EXPECT_EQ(HookLog::s_decisions, 1);
    EXPECT_EQ(HookLog::s_notifications, 0);
    EXPECT_FLOAT_EQ(m_body->GetLinearVelocity().x, 1.0f);
    EXPECT_FLOAT_EQ(m_body->GetLinearVelocity().y, -5.0f);
    EXPECT_FLOAT_EQ(m_body->GetPosition().y, kRadius);
}

// The log is still set to ignore the contact, so a response here proves that the hook was not
// consulted, not merely that it agreed.
TEST_F(OwnedContactScene, NoOwnerKindMeansNoQuestion)
{
    HookLog::Reset(EContactDecision_Ignore, -1);
    m_body->SetOwnerKind(0);
    m_body->SetLinearVelocity({0.0f, -5.0f, 0.0f, 0.0f});
    EXPECT_EQ(Resolve(0.0f), EContactResponse_Responded);
    EXPECT_EQ(HookLog::s_decisions, 0);
    // No owner either: the contact hook is not told.
    EXPECT_EQ(HookLog::s_notifications, 0);
}

TEST_F(OwnedContactScene, ChangedSurfaceChangesTheFrictionOfThisResponse)
{
    // Sliding at 3 m/s while landing: with the argument friction 1 the slide is braked; once the hook
    // turns A's surface into ice the slide keeps its speed.
    m_body->SetLinearVelocity({3.0f, -5.0f, 0.0f, 0.0f});
    HookLog::Reset(EContactDecision_Respond, -1);
    EXPECT_EQ(Resolve(0.0f, 1.0f, 0.0f), EContactResponse_Responded);
    EXPECT_LT(m_body->GetLinearVelocity().x, 2.9f);

    m_body->SetLinearVelocity({3.0f, -5.0f, 0.0f, 0.0f});
    // The first response left the sphere spinning. Without clearing that, the speed at the contact
    // point would no longer be the plain 3 m/s slide, and the two runs could not be compared.
    m_body->SetAngularMomentum({0.0f, 0.0f, 0.0f, 0.0f});
    HookLog::Reset(EContactDecision_Respond, 7);
    // The friction argument is still 1, so the unbraked slide can only come from looking the
    // materials up again for the new surface. Only side A was changed to ice, and that alone
    // removes the friction.
    EXPECT_EQ(Resolve(0.0f, 1.0f, 0.0f), EContactResponse_Responded);
    EXPECT_NEAR(m_body->GetLinearVelocity().x, 3.0f, 1e-4f);
    // A restitution of 0 takes away the whole 5 m/s approach without returning any of it.
    EXPECT_NEAR(m_body->GetLinearVelocity().y, 0.0f, 1e-4f);
}

TEST_F(OwnedContactScene, ContactHookHearsTheImpulseOfOwnedBodies)
{
    HookLog::Reset(EContactDecision_Respond, -1);
    // Only a non-null owner is needed to have the contact hook called. The pointer does not refer
    // to a real owner and must not be dereferenced.
    PhysicsBodyOwner* const anyOwner = reinterpret_cast<PhysicsBodyOwner*>(this);
    m_body->SetOwner(anyOwner);
    m_body->SetLinearVelocity({0.0f, -5.0f, 0.0f, 0.0f});
    EXPECT_EQ(Resolve(0.0f), EContactResponse_Responded);
    EXPECT_EQ(HookLog::s_notifications, 1);
    // The impulse is mass times the change in speed: from -5 to +1.25 m/s is 6.25, times 2 kg
    // gives 12.5. The 1.25 also shows that the restitution argument of 0.25 holds while no surface
    // is changed, although the material callback would give 0.
    EXPECT_NEAR(HookLog::s_impulse.y, 2.0f * 6.25f, 1e-3f);
    // The made-up owner is taken off again before the fixture tears down the world and its bodies.
    m_body->SetOwner(nullptr);
}

TEST_F(ContactScene, KinematicBodyTakesPartAsAwakeAgainstAFrozenOne)
{
    // Centred one radius below y = 0, the second sphere has its top exactly where m_body has its
    // lowest point.
    PhysicsBody* const frozen = AddDynamic({0.0f, -kRadius, 0.0f, 0.0f}, 2.0f);
    ASSERT_NE(frozen, nullptr);
    frozen->Freeze();
    m_body->SetKinematic();
    m_body->SetLinearVelocity({0.0f, -5.0f, 0.0f, 0.0f});
    m_pair.m_bodyB = frozen;
    // Point B is now relative to the partner's centre: (0, -0.5, 0) plus (0, 0.5, 0) is the same
    // world point (0, 0, 0) that m_body touches. Leaving the old value would give the partner the
    // wrong lever.
    m_record.m_pointB = Vector4(0.0f, kRadius, 0.0f, 0.0f);
    EXPECT_EQ(Resolve(0.0f), EContactResponse_Responded);
    EXPECT_EQ(m_body->GetMotionState(), EMotionState_Kinematic);
    EXPECT_EQ(frozen->GetMotionState(), EMotionState_Frozen);
    // It was treated as awake: the frozen partner stopped it like the ground.
    EXPECT_NEAR(m_body->GetLinearVelocity().y, 1.25f, 1e-3f);
}

TEST_F(ContactScene, ASleepingBodyWokenByAHitSharesTheImpulseAsItsOwnMass)
{
    // Head on from above at 5 m/s onto an equal sleeping body, restitution 0.25 (no lever, so no
    // turning): momentum is kept and the pair parts at a quarter of the closing speed, as between
    // two free bodies. Sized as against an immovable body, the impulse would throw the woken one
    // off at 6.25 m/s, faster than the hit came in.
    PhysicsBody* const sleeper = AddDynamic({0.0f, -kRadius, 0.0f, 0.0f}, 2.0f);
    ASSERT_NE(sleeper, nullptr);
    sleeper->PutToSleep();
    m_body->SetLinearVelocity({0.0f, -5.0f, 0.0f, 0.0f});
    m_pair.m_bodyB = sleeper;
    m_record.m_pointB = Vector4(0.0f, kRadius, 0.0f, 0.0f);
    EXPECT_EQ(Resolve(0.0f), EContactResponse_Responded);
    EXPECT_EQ(sleeper->GetMotionState(), EMotionState_Awake);
    // The two checks below fix both speeds: a sum of -5 and a difference of 1.25 give -1.875 m/s
    // for the hitter and -3.125 m/s for the woken body, a change of 3.125 m/s for each.
    const float hitter = m_body->GetLinearVelocity().y;
    const float woken = sleeper->GetLinearVelocity().y;
    EXPECT_NEAR(hitter + woken, -5.0f, 1e-3f) << "momentum kept";
    EXPECT_NEAR(hitter - woken, 1.25f, 1e-3f) << "parting at the restitution of the closing speed";
}

// The touching body weighs 2 kg in both cases. A sleeping partner of 10 kg is left asleep and one
// of 2000 kg is woken, so the deciding mass lies somewhere between them.
struct HeavyCase
{
    float m_partnerMass;
    int32_t m_partnerState;
};

class RestingWake : public ContactScene, public testing::WithParamInterface<HeavyCase>
{
};

TEST_P(RestingWake, OnlyHeavyPartnersAreWokenByARestingContact)
{
    PhysicsBody* const partner = AddDynamic({0.0f, -kRadius, 0.0f, 0.0f}, GetParam().m_partnerMass);
    ASSERT_NE(partner, nullptr);
    partner->PutToSleep();
    // An approach of 0.1 m/s is below the 0.5 m/s threshold, which makes this a resting contact
    // and not a hit that would wake the partner anyway.
    m_body->SetLinearVelocity({0.0f, -0.1f, 0.0f, 0.0f});
    m_pair.m_bodyB = partner;
    m_record.m_pointB = Vector4(0.0f, kRadius, 0.0f, 0.0f);
    EXPECT_EQ(Resolve(0.0f), EContactResponse_Responded);
    EXPECT_EQ(partner->GetMotionState(), GetParam().m_partnerState);
}

INSTANTIATE_TEST_SUITE_P(Masses, RestingWake,
                         testing::Values(HeavyCase{10.0f, EMotionState_Asleep}, HeavyCase{2000.0f, EMotionState_Awake}),
                         [](const testing::TestParamInfo<HeavyCase>& entry) {
                             return TestNames::Join("PartnerMass", entry.param.m_partnerMass, "PartnerState",
                                                    entry.param.m_partnerState);
                         });

TEST_F(ContactScene, BoxSupportedAtItsCornersFallsAsleep)
{
    // A box settling on its four corners: every sub-step gravity pulls it down a little and the
    // four corner contacts answer, until the supports enclose its centre and it sleeps.
    constexpr int32_t kMaxSubSteps = 60;
    // This is the speed gained in one sub-step of 1/120 s under gravity of 10 m/s², about 0.083
    // m/s. It stays below the resting threshold, so the corner contacts continue to count as
    // supports.
    constexpr float kGravitySpeedPerSubStep = 10.0f / 120.0f;
    RayTestShapes boxShapes;
    boxShapes.MakeBox({0.5f, 0.5f, 0.5f, 0.0f}, 0);
    // The box has half-extents of 0.5, the same as the sphere's radius, so at the existing height
    // its lower face lies on y = 0 without moving the body.
    m_body->SetShapeSet(&boxShapes.m_set);
    m_body->SetLinearVelocity({0.0f, -0.1f, 0.0f, 0.0f});
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int32_t subStep = 0; subStep < kMaxSubSteps && m_body->GetMotionState() == EMotionState_Awake; ++subStep)
    {
        m_body->m_motion.m_linearVelocity.y -= kGravitySpeedPerSubStep;
        for (const auto& corner : corners)
        {
            // Sleep can set in after any corner. Resolving the remaining ones would act on a body
            // that has already come to rest, so the round stops here and the outer loop ends with
            // it.
            if (m_body->GetMotionState() != EMotionState_Awake)
                break;
            // Each corner needs its own record, since both the lever and the world point differ
            // from corner to corner.
            SetGroundTouch({corner[0], -0.5f, corner[1], 0.0f});
            Resolve(0.0f, 0.5f, 0.0f);
        }
    }
    EXPECT_EQ(m_body->GetMotionState(), EMotionState_Asleep);
    // Falling asleep must clear the velocity completely; a small remainder would still be there
    // when the body is next woken.
    EXPECT_FLOAT_EQ(m_body->GetLinearVelocity().Length3(), 0.0f);
}

TEST_F(ContactScene, AFastContactForgetsTheSupports)
{
    // Falling straight down (no horizontal motion for the impulse to oppose) still records a support.
    m_body->SetLinearVelocity({0.0f, -0.1f, 0.0f, 0.0f});
    SetGroundTouch({0.5f, -0.5f, 0.0f, 0.0f});
    Resolve(0.0f, 0.5f, 0.0f);
    // Asserted so that the zero at the end means a support was dropped and not that none was ever
    // recorded.
    ASSERT_EQ(m_body->m_motion.m_restingRecord.m_directionCount, 1);
    // At 3 m/s the same touch is well above the 0.5 m/s resting threshold, so it counts as a hit
    // and the supports gathered so far no longer apply.
    m_body->SetLinearVelocity({0.0f, -3.0f, 0.0f, 0.0f});
    Resolve(0.0f, 0.5f, 0.0f);
    EXPECT_EQ(m_body->m_motion.m_restingRecord.m_directionCount, 0);
}
} // namespace

namespace
{
/// Every surface: friction 0.5, restitution 0.5, tangential factor 1.
void HalfMaterials(int32_t, float* out)
{
    out[0] = 0.5f;
    out[1] = 0.5f;
    out[2] = 1.0f;
}

/// The world's own step with the response installed, on flat ground.
class SteppedContactScene : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), 2);
        RayTestGround::Install(*m_world.Get(), 0.0f);
        m_world->SetSurfaceMaterialCallback(&HalfMaterials);
        // The resolve function is set without naming a world, so it outlives this fixture's world.
        // TearDown has to put null back, or later tests would step with this response installed.
        SetContactResolveFunction(&ResolveContactInput);
    }
    void TearDown() override { SetContactResolveFunction(nullptr); }

    ScopedPhysicsWorld m_world;
    RayTestShapes m_shapes;
};
} // namespace

// The box starts with its lower face 0.5 m above the ground and has up to 600 frames, ten seconds,
// to land, stop bouncing and sleep. If the loop runs out with the box still awake, the state check
// fails.
TEST_F(SteppedContactScene, ADroppedBoxComesToRestAsleepOnTheGround)
{
    constexpr int32_t kMaxFrames = 600;
    m_shapes.MakeBox({0.5f, 0.5f, 0.5f, 0.0f}, 0);
    PhysicsBody* const box = AddRayTestBody(*m_world.Get(), m_shapes.m_set, {0.0f, 1.0f, 0.0f, 0.0f});
    ASSERT_NE(box, nullptr);
    box->SetMass(1.0f);
    // A solid unit cube of 1 kg has the moment m (a² + b²) / 12 = 2 / 12 = 1/6 about each axis.
    box->SetInertia({1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f, 0.0f});
    for (int32_t frame = 0; frame < kMaxFrames && box->GetMotionState() == EMotionState_Awake; ++frame)
        m_world->Step(1.0f / 60.0f);
    EXPECT_EQ(box->GetMotionState(), EMotionState_Asleep);
    EXPECT_NEAR(box->GetPosition().y, 0.5f, 0.02f);
}
