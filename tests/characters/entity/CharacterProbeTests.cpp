// The world probes in a real physics world: a flat ground, a wall box and a low slab; the full and
// single-contact resolutions with contacts set by hand where the case needs an exact normal.
#include "characters/CharacterWorldProbe.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/physics/queries/RayQueryTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/// A wall whose face towards the character is the plane x = 0.5.
constexpr float kWallFace = 0.5f;

// Adds a flat ground at height 0 and one on-foot character at the origin to the base fixture's
// physics world. The tests set positions by hand and call the probe directly, so a case covers one
// resolution and not a whole character update.
class ProbeWorldTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        // The probe is handed no world, so the tests rely on the current one being the world that
        // receives the ground and the boxes.
        ASSERT_EQ(PhysicsWorld::GetCurrent(), m_physics.Get());
        RayTestGround::Install(*m_physics.Get(), 0.0f);
        m_character = OnFoot(5, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(m_character, nullptr);
    }

    // Takes half extents, not full sizes. These tests query without stepping the world, so the
    // broadphase endpoints are refreshed here, before the first probe.
    PhysicsBody* AddBox(RayTestShapes& shapes, const Vector4& half, const Vector4& centre)
    {
        shapes.MakeBox(half, 3);
        PhysicsBody* const body = AddRayTestBody(*m_physics.Get(), shapes.m_set, centre);
        RefreshBroadphaseEndpoints(*m_physics.Get());
        return body;
    }
    // A half width of 1 round a centre at x = 0.5 + 1 = 1.5 puts the near face at x = 0.5. The box
    // spans -0.5 to 3.5 in height, so it reaches below the ground and leaves no gap at the foot.
    void AddWall() { m_wallBody = AddBox(m_wall, {1.0f, 2.0f, 2.0f, 0.0f}, {kWallFace + 1.0f, 1.5f, 0.0f, 0.0f}); }

    /// Previous and current position of the character.
    void Place(const Vector4& previous, const Vector4& current)
    {
        // The probe reads the step's move from the difference of the two translation rows, so both
        // must be set: (0, 0, 0) to (1, 0, 0) is a move of 1 into the wall.
        m_character->GetBody().m_previousMatrix.m_rows[3] = previous;
        m_character->GetBody().m_worldMatrix.m_rows[3] = current;
    }
    const Vector4& Position() const { return m_character->GetBody().m_worldMatrix.m_rows[3]; }

    /// The player settle's record at the current position.
    WorldProbeRecord PlayerRecord() const
    {
        const Vector4& p = Position();
        WorldProbeRecord record;
        // The capsule centre sits 1.05 above the feet. The ray starts 0.3 above them and points
        // down, so with the feet at height 0 it meets the ground after 0.3 of its 100 length.
        record.m_capsuleCentre = Vector4{p.x, p.y + 1.05f, p.z, 0.0f};
        record.m_ray =
            RayDescriptor{nullptr, Vector4{p.x, p.y + 0.3f, p.z, 0.0f}, Vector4{0.0f, -1.0f, 0.0f, 0.0f}, 100.0f, 511};
        return record;
    }

    Character* m_character = nullptr;
    RayTestShapes m_wall;
    RayTestShapes m_slab;
    PhysicsBody* m_wallBody = nullptr;
};
} // namespace

TEST_F(ProbeWorldTest, AMoveOfOneIntoTheWallIsCutToTheRadiusThenPushedOut)
{
    AddWall();
    // A metre a step into a body would be taken by the on-foot controller (a knock-over); a dead
    // character's is not, so the resolution alone acts.
    m_character->GetBody().m_health = 0.0f;
    Place({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    WorldProbeResult result;
    EXPECT_TRUE(CharacterWorldProbe(*m_character, PlayerRecord(), result, true));
    ASSERT_EQ(result.m_contactStatus, WorldProbeResult::kContacts);
    // Cut to 0.4, then pushed back by 0.4 x 1.01 along the flattened wall normal.
    EXPECT_NEAR(Position().x, 0.4f - 0.404f, 1e-3f);
    EXPECT_NEAR(Position().y, 0.0f, 1e-6f);
    // With a radius of 0.4 round x = -0.004 the capsule reaches 0.396, short of the face at 0.5.
    EXPECT_LT(Position().x + 0.4f, kWallFace);
}

TEST_F(ProbeWorldTest, AMoveAlongTheWallIsPushedOffByTheWallMargin)
{
    AddWall();
    // At x = 0.15 the capsule reaches 0.55 and so is 0.05 inside the wall, but the move runs along
    // z and has no part going into it. The push is then the fixed margin 0.005 x 1.01 = 0.00505,
    // not the depth.
    Place({0.15f, 0.0f, -0.1f, 1.0f}, {0.15f, 0.0f, 0.0f, 1.0f});
    WorldProbeResult result;
    EXPECT_TRUE(CharacterWorldProbe(*m_character, PlayerRecord(), result, true));
    EXPECT_NEAR(Position().x, 0.15f - 0.005f * 1.01f, 1e-5f);
    // The wall normal lies along x, so the move along z is kept in full.
    EXPECT_NEAR(Position().z, 0.0f, 1e-5f);
}

TEST_F(ProbeWorldTest, NoContactAnswersFalseAndStillReportsTheStaticGround)
{
    Place({0.0f, 0.0f, 0.0f, 1.0f}, {0.1f, 0.0f, 0.0f, 1.0f});
    m_character->GetBody().m_onFoot = OnFootAnimController{};
    // A new controller starts with an empty ground record, so the values checked below can only
    // come from this probe.
    m_character->GetBody().m_onFoot.Initialise(m_character, &m_character->GetBody());
    WorldProbeResult result;
    // The answer speaks of contacts alone. A caller that takes false to mean that nothing was
    // written would miss the ground report made in the same call.
    EXPECT_FALSE(CharacterWorldProbe(*m_character, PlayerRecord(), result, true));
    EXPECT_EQ(result.m_contactStatus, WorldProbeResult::kNoContacts);
    const GroundContactRecord& ground = m_character->GetBody().m_onFoot.GetLastGroundContact();
    EXPECT_EQ(ground.m_grounded, 1);
    EXPECT_NEAR(ground.m_groundHeight, 0.0f, 1e-4f);
    EXPECT_EQ(ground.m_groundSurface, RayTestGround::kSurface);
    EXPECT_EQ(m_character->GetGroundSurface(), RayTestGround::kSurface);
    // The ground is static and has no object to carry the character, so the velocities and the
    // offset are zero as well.
    EXPECT_EQ(ground.m_groundObject, nullptr);
    EXPECT_EQ(ground.m_groundVelocity.LengthSquared4(), 0.0f);
    EXPECT_EQ(ground.m_groundAngularVelocity.LengthSquared4(), 0.0f);
    EXPECT_EQ(ground.m_groundOffset.LengthSquared4(), 0.0f);
    EXPECT_NEAR(ground.m_groundNormal.y, 1.0f, 1e-5f);
}

TEST_F(ProbeWorldTest, KindThreeAnswersFalseAndChangesNothing)
{
    AddWall();
    Place({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    WorldProbeRecord record = PlayerRecord();
    record.m_probeKind = 3;
    WorldProbeResult result;
    EXPECT_FALSE(CharacterWorldProbe(*m_character, record, result, true));
    EXPECT_FALSE(CharacterWorldProbeMoving(*m_character, record, result, true));
    // Compared exactly: the same move into the same wall is cut and pushed back in the first test,
    // while here the position must not be touched at all.
    EXPECT_EQ(Position().x, 1.0f);
    // The surface is still -1, the value before a ground report, although there is ground below
    // the character.
    EXPECT_EQ(m_character->GetBody().m_onFoot.GetLastGroundContact().m_groundSurface, -1);
    EXPECT_FALSE(IsGroundReportingKind(2));
    EXPECT_FALSE(IsGroundReportingKind(3));
    EXPECT_TRUE(IsGroundReportingKind(0));
    EXPECT_TRUE(IsGroundReportingKind(1));
}

TEST_F(ProbeWorldTest, AHeavyBodyNotTakenByTheControllerStillPushesTheCharacterOut)
{
    AddWall();
    m_wallBody->SetMass(200.0f);
    // Slower than 0.2 a step: the controller does not take the contact.
    Place({0.0f, 0.0f, 0.0f, 1.0f}, {0.15f, 0.0f, 0.0f, 1.0f});
    WorldProbeResult result;
    EXPECT_TRUE(CharacterWorldProbe(*m_character, PlayerRecord(), result, true));
    EXPECT_EQ(result.m_contacts[0].m_body, m_wallBody);
    // Had the controller taken the contact, the mode would have left Stand. Only then does the
    // push below show that the resolution still runs for a heavy body.
    EXPECT_EQ(m_character->GetBody().m_onFoot.GetFullBodyMode(), EFullBodyMode_Stand);
    EXPECT_LT(Position().x, 0.15f);
}

TEST_F(ProbeWorldTest, TheSingleResolutionRefusesAMoveIntoABodilessWallAndPushesWithKeptNormals)
{
    AddWall();
    Place({0.0f, 0.0f, 0.0f, 1.0f}, {0.2f, 0.0f, 0.0f, 1.0f});
    WorldProbeRecord record = PlayerRecord();
    // Zero selects the single-contact resolution in place of the full one used by the tests above.
    record.m_fullResolve = 0;
    // The ray starts 0.3 above the feet, so a length of 0.6 still finds the ground and ends 0.3
    // below it.
    record.m_ray.m_length = 0.6f;
    // The wall body is light: it is forgotten, and the move into it is refused.
    WorldProbeResult result;
    EXPECT_TRUE(CharacterWorldProbe(*m_character, record, result, true));
    // Refusing means going back to the previous position, x = 0, with no push added. That is why
    // the character has to be placed again before the second call.
    EXPECT_EQ(Position().x, 0.0f);
    // Keeping steep normals it pushes out by the move x 1.6 instead.
    Place({0.0f, 0.0f, 0.0f, 1.0f}, {0.2f, 0.0f, 0.0f, 1.0f});
    record.m_keepSteepNormals = 1;
    EXPECT_TRUE(CharacterWorldProbe(*m_character, record, result, true));
    // The push is 0.2 x 1.6 = 0.32, more than the move itself, so the character ends at x = -0.12,
    // behind its starting point.
    EXPECT_NEAR(Position().x, 0.2f - 0.2f * 1.6f, 1e-3f);
}

TEST_F(ProbeWorldTest, TheSweptProbeResolvesTheSubStepPointAndReportsItsBounce)
{
    AddWall();
    // Both matrices stay at the origin because the swept probe gets its point and its move through
    // the record, and its answer is read from the result.
    Place({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    // The sub-step point 0.2 on, its capsule 0.1 into the wall.
    const Vector4 point{0.2f, 0.0f, 0.0f, 1.0f};
    WorldProbeRecord record;
    record.m_capsuleCentre = Vector4{point.x, point.y + 1.05f, point.z, 0.0f};
    record.m_capsuleHeight = 0.97499996f;
    record.m_ray = RayDescriptor{nullptr, Vector4{point.x, point.y, point.z, 0.0f}, Vector4{0.0f, -1.0f, 0.0f, 0.0f},
                                 1.02f, 511};
    // Without the two overrides the probe would see a character that stands still at the origin,
    // 0.1 short of the wall.
    record.m_positionOverride = point;
    record.m_displacementOverride = Vector4{0.2f, 0.0f, 0.0f, 0.0f};
    // An unset factor counts as 0.6, so zero has to be written out to get a push without rebound.
    record.m_bounceFactor = 0.0f;
    record.m_keepSteepNormals = 1;
    WorldProbeResult result;
    CharacterWorldProbeMoving(*m_character, record, result, true);
    ASSERT_EQ(result.m_contactStatus, WorldProbeResult::kContacts);
    // Pushed back out of the wall without bounce: the capsule's edge at most at the face.
    EXPECT_LE(result.m_resolvedPosition.x + 0.4f, kWallFace + 1e-4f);
    EXPECT_LE(result.m_responseVelocity.x, 1e-4f) << "nothing carries it on into the wall";
    // A response velocity that is not a number would pass on into the next sub-step, so the
    // vertical part is checked for being finite.
    EXPECT_TRUE(std::isfinite(result.m_responseVelocity.y));
}

/// Full resolutions with contacts set by hand: the push of a contact along which the character moves.
struct AlongCase
{
    const char* m_name;
    Vector4 m_normal;
    // Handed to the resolution as it stands. For the same wall normal it changes the factor on the
    // margin from 2.2 to 1.01.
    bool m_addRay;
    // The expected push as a multiple of the normal after flattening, so a positive value leads
    // away from the surface.
    float m_push;
};

class ResolveAlongTest : public ProbeWorldTest, public ::testing::WithParamInterface<AlongCase>
{
};

TEST_P(ResolveAlongTest, TheContactPushesByItsMargin)
{
    const AlongCase& c = GetParam();
    // The move runs along z and every case's normal has z = 0, so no part of the move goes into
    // the contact and the margin of 0.005 is seen by itself.
    Place({0.0f, 0.0f, -0.1f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    CharacterProbeScratch& scratch = CharacterProbeScratch::Get();
    scratch.m_contacts[0] = ProbeContact{{0.0f, 0.0f, 0.0f, 1.0f}, c.m_normal, nullptr, nullptr};
    WorldProbeRecord record = PlayerRecord();
    WorldProbeResult result;
    // The result only points at the contacts in the shared scratch, so they must stay unchanged
    // until the resolution has returned.
    result.m_contacts = scratch.m_contacts;
    result.m_contactCount = 1;
    // No probe has run to fill the ground ray, so it is marked as a miss and the hand-set contact
    // is the only input.
    result.m_groundRay.m_hit.m_status = EQuadtreeRayStatus_NoHit;
    Vector4 out;
    ResolveContacts(scratch, *m_character, record, result, c.m_addRay, &out, nullptr);
    Vector4 normal = c.m_normal;
    // Repeats the resolution's rule that nearly vertical surfaces push level: a y of 0.05 is
    // dropped, while the slope's 0.8 is kept.
    if (std::fabs(normal.y) < 0.1f)
        normal.y = 0.0f;
    // The push runs along the (flattened) normal.
    EXPECT_NEAR(out.Dot3(normal) / normal.Dot3(normal), c.m_push, 1e-6f) << c.m_name;
}

INSTANTIATE_TEST_SUITE_P(
    Character, ResolveAlongTest,
    ::testing::Values(AlongCase{"wall", {-1.0f, 0.0f, 0.0f, 0.0f}, true, 0.005f * 1.01f},
                      AlongCase{"slope", {-0.6f, 0.8f, 0.0f, 0.0f}, true, 0.005f * 1.6f},
                      AlongCase{"nearly vertical wall", {-0.9987492f, 0.05f, 0.0f, 0.0f}, true, 0.005f * 1.01f},
                      AlongCase{"wall without ray contact", {-1.0f, 0.0f, 0.0f, 0.0f}, false, 0.005f * 2.2f},
                      AlongCase{"flat without ray contact", {0.0f, 1.0f, 0.0f, 0.0f}, false, 0.0f}));

TEST_F(ProbeWorldTest, PushesThatContradictEachOtherPutTheCharacterBack)
{
    Place({0.0f, 0.0f, 0.0f, 1.0f}, {0.1f, 0.0f, 0.0f, 1.0f});
    CharacterProbeScratch& scratch = CharacterProbeScratch::Get();
    // One normal points to -x and the other to +x, so following either push would drive the
    // character into the other contact.
    scratch.m_contacts[0] = ProbeContact{{0.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, nullptr, nullptr};
    scratch.m_contacts[1] = ProbeContact{{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, nullptr, nullptr};
    WorldProbeRecord record = PlayerRecord();
    WorldProbeResult result;
    result.m_contacts = scratch.m_contacts;
    result.m_contactCount = 2;
    result.m_groundRay.m_hit.m_status = EQuadtreeRayStatus_NoHit;
    ResolveContacts(scratch, *m_character, record, result, false, nullptr, nullptr);
    // The character goes back to its previous position exactly, not to a mean of the two pushes
    // around x = 0.1.
    EXPECT_EQ(Position().x, 0.0f);
    EXPECT_EQ(Position().z, 0.0f);
}

TEST_F(ProbeWorldTest, TheBounceFactorIsTakenUnsetAsSixTenthsAndNegativeAsZero)
{
    WorldProbeRecord record;
    EXPECT_FLOAT_EQ(record.GetBounce(), 0.6f);
    record.m_bounceFactor = -1.0f;
    EXPECT_EQ(record.GetBounce(), 0.0f);
    record.m_bounceFactor = 0.25f;
    EXPECT_EQ(record.GetBounce(), 0.25f);
}

// Needs no fixture, since the filter works on a plain array. The bad normal and the bad point are
// in different entries, so each check is met by itself.
TEST(CharacterProbeContacts, AContactWithoutFiniteNormalOrPointIsSkipped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ProbeContact contacts[4] = {{{0.0f, 0.0f, 0.0f, 1.0f}, {nan, 0.0f, 0.0f, 0.0f}, nullptr, nullptr},
                                {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, nullptr, nullptr},
                                {{inf, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, nullptr, nullptr},
                                {{2.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, nullptr, nullptr}};
    // The kept contacts are moved to the front in their old order: entries 1 and 3 become 0 and 1.
    // Entries past the returned count must not be read.
    ASSERT_EQ(KeepFiniteContacts(contacts, 4), 2);
    EXPECT_EQ(contacts[0].m_point.x, 1.0f);
    EXPECT_EQ(contacts[1].m_point.x, 2.0f);
}
