/*
 * Checks coupling between tractors and trailers and between tow vehicles and cars, from the first
 * touch to letting go. OnTouch reports a body, the refresh at the end of the step decides, and
 * Hitch then joins both vehicles in one articulation; Unhitch undoes this and starts the trailer's
 * delay. The fixture keeps the definitions, the small world, the bodies and the vehicles, and
 * MakePair places two hitch points at a chosen gap. Later tests cover refused hitches, the
 * trailer's messages and states, and how the tractor shares its controls with the trailer.
 */
#include "physics/world/ContactReport.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/vehicles/bodies/HitchTestVehicles.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/bodies/ArticulatedVehicle.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/TowVehicle.h"
#include "vehicles/bodies/TrailerVehicle.h"
#include "vehicles/bodies/VehicleEntityOwner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
using HitchTractor = HitchTestBody<ArticulatedVehicle>;
using HitchTrailer = HitchTestBody<TrailerVehicle>;
using HitchTowTruck = HitchTestBody<TowVehicle>;

/// Local z of the tractor's and the trailer's hitch locators in the builder's models.
constexpr float kHitchTractorZ = -2.85f;
constexpr float kHitchTrailerZ = 4.0f;
// Radians in one degree, pi / 180.
constexpr float kHitchDegree = 0.017453292f;

/// One vehicle's dynamics and physics body.
struct HitchPlace
{
    // Held through a pointer in the fixture's list, so references to it stay good when the list
    // grows.
    StandardVehicleTestDynamics m_dynamics;
};

/// The builder's truck, trailer and parked car definitions in a small physics world, and helpers
/// that place vehicles of them.
class HitchFixture : public testing::Test
{
protected:
    HitchFixture()
    {
        // Three rows are set, one each for the truck, the trailer and the parked car built below.
        m_data.SetRows({DemoVehicleData::kVehicles[2], DemoVehicleData::kVehicles[4], DemoVehicleData::kVehicles[5]});
        bool sound[3] = {};
        m_truck = &m_data.Initialise(DemoVehicleData::TruckModel(DemoVehicleData::kTruck), &sound[0]);
        m_trailer = &m_data.Initialise(DemoVehicleData::TrailerModel(DemoVehicleData::kTrailer), &sound[1]);
        m_car = &m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kParkedCar), &sound[2]);
        for (const bool made : sound)
            EXPECT_TRUE(made) << "the builder's models make definitions";
    }

    // Makes a body without a shape, turned about the y axis, and ties it to new dynamics. The
    // reference returned stays valid until the fixture ends, even after more calls, and m_places
    // keeps the order in which bodies were made.
    StandardVehicleTestDynamics& Place(const Vector4& position, float heading = 0.0f)
    {
        m_places.push_back(std::make_unique<HitchPlace>());
        PhysicsBody* body = nullptr;
        EXPECT_EQ(m_world->AddBody(nullptr, position, Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, heading), body),
                  2);
        m_places.back()->m_dynamics.m_body = body;
        return m_places.back()->m_dynamics;
    }
    // The vehicle gets a place of its own, which the fixture and not the vehicle owns, so the body
    // outlives a vehicle that is reset early. A failed setup is reported but the vehicle is still
    // returned.
    template <typename Body>
    std::unique_ptr<Body> Make(VehicleDefinition* definition, const Vector4& position, float heading = 0.0f)
    {
        auto body = std::make_unique<Body>();
        EXPECT_TRUE(body->InitialiseBare(&Place(position, heading), definition));
        return body;
    }
    /// A tractor at the origin facing +z and a trailer behind it whose hitch point lies `gap` behind
    /// the tractor's.
    void MakePair(float gap, float trailerHeading = 0.0f)
    {
        // The tractor is placed first, so it has place 0 and the trailer has place 1; tests rely
        // on this when they index m_places.
        m_tractor = Make<HitchTractor>(m_truck, {0.0f, 1.0f, 0.0f, 1.0f});
        // The trailer's origin lies so that its locator, 4 ahead of it, ends up at the gap. With
        // 0.05 the origin is at z = -2.85 - 4 - 0.05 = -6.9 and the hitch point at -2.9. A heading
        // turns the trailer about its origin, so it also moves the hitch point sideways.
        m_coupled = Make<HitchTrailer>(m_trailer, {0.0f, 1.0f, kHitchTractorZ - kHitchTrailerZ - gap, 1.0f},
                                       trailerHeading);
    }
    static PhysicsBody* BodyOf(const VehicleBody& vehicle) { return vehicle.GetDynamics()->GetPhysicsBody(); }
    /// A contact of the tower's body with `other`'s, then the end of the step.
    static void Touch(WrappedVehicleBody& tower, const VehicleBody& other)
    {
        // Keep both calls in this order: the touch names the vehicle that was met, and whether it
        // couples can be read only after the refresh.
        tower.OnTouch(BodyOf(other));
        tower.RefreshAfterPhysics();
    }

    // Members are destroyed from the last to the first: the vehicles go before their places, the
    // places before the world and the world before the data the definitions came from.
    VehicleDataTestScope m_data;
    // The first capacity allows 16 bodies, a number the refused hitch test counts against.
    ScopedPhysicsWorld m_world{PhysicsWorldCapacities{16, 2, 2, 4, 2}};
    std::vector<std::unique_ptr<HitchPlace>> m_places;
    VehicleDefinition* m_truck = nullptr;
    VehicleDefinition* m_trailer = nullptr;
    VehicleDefinition* m_car = nullptr;
    std::unique_ptr<HitchTractor> m_tractor;
    std::unique_ptr<HitchTrailer> m_coupled;
};

TEST_F(HitchFixture, TheBuilderModelsCarryTheirHitchLocatorsAndTrailerParts)
{
    EXPECT_EQ(m_truck->GetVehicleClass(), 5);
    EXPECT_EQ(m_trailer->GetVehicleClass(), 6);
    EXPECT_TRUE(m_truck->GetHitchLocator().m_found);
    EXPECT_FLOAT_EQ(m_truck->GetHitchLocator().m_position.z, kHitchTractorZ);
    EXPECT_FLOAT_EQ(m_trailer->GetHitchLocator().m_position.z, kHitchTrailerZ);
    EXPECT_TRUE(m_car->GetHitchLocator().m_found) << "the parked car can be towed";
    MakePair(0.5f);
    EXPECT_GE(m_coupled->GetCouplerPart(), 0);
    EXPECT_GE(m_coupled->GetLatchPart(), 0);
    ASSERT_NE(m_coupled->GetCoupledShape(), nullptr);
    EXPECT_EQ(m_coupled->GetCoupledShape()->GetCount(), 1u) << "the bed alone, without the drawbar";
    EXPECT_FLOAT_EQ(m_tractor->GetTractorHitchPoint().z, kHitchTractorZ);
}

TEST_F(HitchFixture, AHitOnTheTrailersWrappedBodyResolvesToTheTrailer)
{
    MakePair(0.5f);
    EXPECT_EQ(VehicleOfPhysicsBody(BodyOf(*m_coupled)), m_coupled.get());
    EXPECT_EQ(VehicleOfPhysicsBody(BodyOf(*m_tractor)), m_tractor.get());
    // Only the trailer is destroyed. Its body stays in place 1 and can be asked again; Place gave
    // it no owner, so null is what has to return.
    m_coupled.reset();
    EXPECT_EQ(VehicleOfPhysicsBody(m_places[1]->m_dynamics.m_body), nullptr) << "the previous owner comes back";
}

TEST_F(HitchFixture, APoolMadeTrailerWrapsAnOrdinaryVehicleAndStandsForItsBody)
{
    // Remembers whether the pool set was there already, so that the test destroys it only if it
    // made it and leaves a shared one alone.
    const bool madeSet = VehiclePoolSet::Get() == nullptr;
    ASSERT_TRUE(VehiclePoolSet::Create());
    auto* const trailer = static_cast<TrailerVehicle*>(
        static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(EVehicleObjectType_SpecialBody327)));
    ASSERT_NE(trailer, nullptr);
    StandardVehicleTestDynamics& place = Place({0.0f, 1.0f, 0.0f, 1.0f});
    ASSERT_TRUE(trailer->InitialiseBare(&place, m_trailer));
    // Without the test subclass the trailer wraps a real StandardVehicle, yet a hit on the body
    // must still lead to the trailer and not to the vehicle inside.
    EXPECT_NE(dynamic_cast<StandardVehicle*>(trailer->GetWrapped()), nullptr);
    EXPECT_EQ(VehicleOfPhysicsBody(place.m_body), trailer);
    EXPECT_EQ(AskVehicle(*trailer, EVehicleHitchMessage_IsTrailer), 1);
    EXPECT_EQ(AskVehicle(*trailer, EVehicleHitchMessage_CanBeTowed), 0);
    EXPECT_TRUE(trailer->CanBeHitched());
    EXPECT_EQ(trailer->GetControlRecorder(), nullptr);
    // The trailer goes back before the pool set can be destroyed, and it is passed as a
    // VehicleBody, the same base it was received through.
    VehiclePoolSet::DeleteObject(static_cast<VehicleBody*>(trailer));
    if (madeSet)
        VehiclePoolSet::Destroy();
}

TEST_F(HitchFixture, ACoupledTrailerCollidesByItsCoupledShapeAndGetsItsFreeShapeBackWhenLetGo)
{
    const bool madeSet = VehiclePoolSet::Get() == nullptr;
    ASSERT_TRUE(VehiclePoolSet::Create());
    m_tractor = Make<HitchTractor>(m_truck, {0.0f, 1.0f, 0.0f, 1.0f});
    auto* const trailer = static_cast<TrailerVehicle*>(
        static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(EVehicleObjectType_SpecialBody327)));
    ASSERT_NE(trailer, nullptr);
    // Places the trailer as MakePair(0.05f) does, by hand because this trailer comes from the
    // pool.
    StandardVehicleTestDynamics& place = Place({0.0f, 1.0f, kHitchTractorZ - kHitchTrailerZ - 0.05f, 1.0f});
    ASSERT_TRUE(trailer->InitialiseBare(&place, m_trailer));
    // The free shape belongs to the definition and outlasts the trailer, while the coupled shape
    // goes away with the trailer. The body must therefore not keep the coupled one after the
    // deletion at the end.
    ShapeSet* const freeShape = m_trailer->GetCollisionShape();
    ShapeSet* const coupledShape = trailer->GetCoupledShape();
    ASSERT_NE(coupledShape, nullptr);
    EXPECT_EQ(place.m_body->GetShapeSet(), freeShape) << "a free trailer collides by its model's shape";

    m_tractor->Hitch(trailer);
    ASSERT_TRUE(trailer->IsHitched());
    EXPECT_EQ(place.m_body->GetShapeSet(), coupledShape);
    EXPECT_EQ(trailer->GetCollisionShapeInUse(), coupledShape);
    m_tractor->Unhitch();
    EXPECT_EQ(place.m_body->GetShapeSet(), freeShape);
    EXPECT_EQ(trailer->GetCollisionShapeInUse(), freeShape);

    // Let go too fast to be freed, it keeps the coupled shape; destroyed so, it leaves the body
    // with its own shape, not with a set that goes with the trailer.
    VehicleMessage clear;
    // Ends the delay that the release above has started before the trailer is hitched a second
    // time.
    clear.m_kind = EVehicleHitchMessage_ClearDelay;
    trailer->HandleMessage(clear);
    m_tractor->Hitch(trailer);
    ASSERT_TRUE(trailer->IsHitched());
    // The speed is set on the body because the wrapped vehicle is a real one. At 201 it is above
    // the limit of 200, so the release leaves the trailer coupled in shape though no longer
    // hitched.
    place.m_body->SetLinearVelocity({0.0f, 0.0f, 201.0f, 0.0f});
    m_tractor->Unhitch();
    EXPECT_EQ(place.m_body->GetShapeSet(), coupledShape);
    VehiclePoolSet::DeleteObject(static_cast<VehicleBody*>(trailer));
    EXPECT_EQ(place.m_body->GetShapeSet(), freeShape);
    if (madeSet)
        VehiclePoolSet::Destroy();
}

// One row of the coupling limits: the gap in metres, the trailer's heading in degrees, the
// tractor's speed in metres a second, and whether a touch should couple.
struct HitchDistanceCase
{
    const char* m_name;
    float m_gap;
    float m_heading;
    float m_speed;
    bool m_couples;
};

class HitchDistanceTest : public HitchFixture, public testing::WithParamInterface<HitchDistanceCase>
{
};

TEST_P(HitchDistanceTest, ATouchCouplesOnlyWithinOneMetreFiveMetresASecondAndFiveDegrees)
{
    const HitchDistanceCase& c = GetParam();
    MakePair(c.m_gap, c.m_heading * kHitchDegree);
    m_tractor->Inner().m_useVelocity = true;
    // The tractor backs towards the trailer, which stands still, so its own speed is also the
    // speed between the two.
    m_tractor->Inner().m_velocity = {0.0f, 0.0f, -c.m_speed, 0.0f};
    Touch(*m_tractor, *m_coupled);
    EXPECT_EQ(m_tractor->IsHitched(), c.m_couples);
    // Both sides are asked, because a tractor that thinks it is hitched to a trailer that does not
    // would be a half-made coupling.
    EXPECT_EQ(m_coupled->IsHitched(), c.m_couples);
    EXPECT_EQ(m_coupled->IsFree(), !c.m_couples);
}

// The rows stand on both sides of each limit. Exactly 1 m and exactly 5 m/s still couple. At six
// degrees the hitch point moves sideways by 4 sin 6°, about 0.42 m, so the gap is still within a
// metre and it is the angle that refuses.
const HitchDistanceCase kHitchDistanceCases[] = {
    {"Touching", 0.05f, 0.0f, 1.0f, true},
    {"ExactlyOneMetre", 1.0f, 0.0f, 0.0f, true},
    {"JustBeyondOneMetre", 1.0001f, 0.0f, 0.0f, false},
    {"FiveMetresASecond", 0.05f, 0.0f, 5.0f, true},
    {"FivePointOneMetresASecond", 0.05f, 0.0f, 5.1f, false},
    {"FourDegrees", 0.05f, 4.0f, 0.0f, true},
    {"SixDegrees", 0.05f, 6.0f, 0.0f, false},
};

// The name function is needed for readable test names; googletest allows only letters, digits and
// underscores in them, so the rows' names have no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, HitchDistanceTest, testing::ValuesIn(kHitchDistanceCases),
                         [](const testing::TestParamInfo<HitchDistanceCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(HitchFixture, CouplingJoinsTheTrailerThroughALinkBodyWithTheTwoHinges)
{
    MakePair(0.05f);
    Touch(*m_tractor, *m_coupled);
    ASSERT_TRUE(m_tractor->IsHitched());
    PhysicsBody* const link = m_tractor->GetCoupling().GetLinkBody();
    ASSERT_NE(link, nullptr);
    // The link body and the trailer both answer with the tractor's body as root, which shows one
    // articulation and not two joined ones.
    EXPECT_EQ(GetArticulationRoot(link), BodyOf(*m_tractor));
    EXPECT_EQ(GetArticulationRoot(BodyOf(*m_coupled)), BodyOf(*m_tractor));
    EXPECT_EQ(m_tractor->Inner().m_holds, 1);
    EXPECT_EQ(m_coupled->GetTractor(), m_tractor.get());
    // The trailer's own vehicle is told once not to take physics by itself while the tractor's
    // articulation has its body; the matching message that allows it again is checked after the
    // release.
    EXPECT_EQ(m_coupled->Inner().MessagesOfKind(EVehicleHitchMessage_ForbidPhysics).size(), 1u);

    m_tractor->Unhitch();
    EXPECT_FALSE(m_tractor->IsHitched());
    // The coupling took exactly one hold, so the count must return to 0; a hold left over would
    // keep the tractor's articulation alive.
    EXPECT_EQ(m_tractor->Inner().m_holds, 0) << "the physics hold is given back";
    EXPECT_EQ(GetArticulationRoot(BodyOf(*m_coupled)), nullptr);
    EXPECT_EQ(m_tractor->GetCoupling().GetLinkBody(), nullptr);
    EXPECT_EQ(m_coupled->Inner().MessagesOfKind(EVehicleHitchMessage_AllowPhysics).size(), 1u);
    // No update has run since the release, so the delay still has its full length.
    EXPECT_FLOAT_EQ(m_coupled->GetDelay(), TrailerVehicle::kRecoupleDelay);
    EXPECT_TRUE(m_coupled->IsFree());
    EXPECT_FALSE(m_coupled->CanBeHitched()) << "not while the delay runs";
}

TEST_F(HitchFixture, EveryTouchWhileTheDelayRunsRestartsItSoTheTrailerCouplesOnlyAfterKeepingAway)
{
    MakePair(0.05f);
    Touch(*m_tractor, *m_coupled);
    m_tractor->Unhitch();
    // Two seconds of touching, with one update after each touch. The delay is set back each time,
    // so the trailer never becomes ready.
    for (int32_t step = 0; step < 240; ++step)
    {
        Touch(*m_tractor, *m_coupled);
        m_coupled->Update(0);
        ASSERT_FALSE(m_tractor->IsHitched()) << step;
    }
    // With the update after the last touch this makes 291 steps, about 2.43 s, just short of 2.5
    // s. Had the touches not restarted the delay, the 530 updates in all would have ended it long
    // ago.
    for (int32_t step = 0; step < 290; ++step)
        m_coupled->Update(0);
    EXPECT_GT(m_coupled->GetDelay(), 0.0f) << "2.5 s from the last touch";
    // Twenty more steps bring the total to 311, about 2.59 s, and the delay stops at exactly 0
    // instead of going negative.
    for (int32_t step = 0; step < 20; ++step)
        m_coupled->Update(0);
    EXPECT_EQ(m_coupled->GetDelay(), 0.0f);
    Touch(*m_tractor, *m_coupled);
    EXPECT_TRUE(m_tractor->IsHitched());
}

/// An owner that stands for no vehicle.
class HitchForeignOwner final : public PhysicsBodyOwner
{
public:
    ContactListener* GetContactListener() override { return nullptr; }
};

TEST_F(HitchFixture, ATractorNeverCouplesACarAndABodyOwnedByNoVehicleEndsTheTest)
{
    m_tractor = Make<HitchTractor>(m_truck, {0.0f, 1.0f, 0.0f, 1.0f});
    // A real car, found through its own owner link, answers message 1 with nothing.
    StandardVehicleTestDynamics& carPlace = Place({0.0f, 1.0f, -5.0f, 1.0f});
    StandardVehicle car;
    ASSERT_TRUE(car.InitialiseBare(&carPlace, m_car));
    ASSERT_EQ(VehicleOfPhysicsBody(carPlace.m_body), &car);
    // The car is close behind the tractor but is no trailer, so the touch must leave neither a
    // coupling nor a pending vehicle for a later step.
    Touch(*m_tractor, car);
    EXPECT_FALSE(m_tractor->IsHitched());
    EXPECT_EQ(m_tractor->GetCoupling().GetPending(), nullptr);

    StandardVehicleTestDynamics& loose = Place({0.0f, 1.0f, -9.0f, 1.0f});
    HitchForeignOwner owner;
    // The body now has an owner that is not a vehicle. Looking up its vehicle has to notice this
    // rather than treat the owner as one.
    loose.m_body->SetOwner(&owner);
    m_tractor->OnTouch(loose.m_body);
    // A touch without a body must be accepted and leave nothing pending.
    m_tractor->OnTouch(nullptr);
    EXPECT_EQ(m_tractor->GetCoupling().GetPending(), nullptr);
    // The owner is a local object and the body lives on in the fixture, so the link is cut before
    // the owner goes out of scope.
    loose.m_body->SetOwner(nullptr);
}

struct TowRefusalCase
{
    const char* m_name;
    int32_t m_kind;
};

class TowRefusalTest : public HitchFixture, public testing::WithParamInterface<TowRefusalCase>
{
};

TEST_P(TowRefusalTest, ATowVehicleNeverCouplesASpecialBody)
{
    auto tow = Make<HitchTowTruck>(m_car, {0.0f, 1.0f, 0.0f, 1.0f});
    // Each special body wraps a vehicle whose own model could be towed.
    std::unique_ptr<WrappedVehicleBody> other;
    const Vector4 behind{0.0f, 1.0f, -5.0f, 1.0f};
    switch (GetParam().m_kind)
    {
    case 0: other = Make<HitchTrailer>(m_trailer, behind); break;
    case 1: other = Make<HitchTractor>(m_truck, behind); break;
    case 2: other = Make<HitchTowTruck>(m_car, behind); break;
    // A plain wrapped body without hitch behaviour of its own, to show that the refusal belongs to
    // special bodies in general.
    default: other = Make<HitchTestBody<WrappedVehicleBody>>(m_car, behind); break;
    }
    // The vehicle inside says yes, so the answer 0 on the next line must come from the special
    // body around it and not from its model.
    static_cast<HitchTestVehicle*>(other->GetWrapped())->m_canBeTowedAnswer = 1;
    EXPECT_EQ(AskVehicle(*other, EVehicleHitchMessage_CanBeTowed), 0);
    // The test is asked directly as well as through a touch, so a refusal is seen even if the
    // touch were dropped for another reason.
    EXPECT_FALSE(tow->GetCoupling().PassesCouplingTest(*tow, tow->GetHitchPoint(), *other));
    Touch(*tow, *other);
    EXPECT_FALSE(tow->IsHitched());
}

const TowRefusalCase kTowRefusalCases[] = {{"Trailer", 0}, {"Tractor", 1}, {"TowVehicle", 2}, {"OtherSpecialBody", 3}};

INSTANTIATE_TEST_SUITE_P(Bodies, TowRefusalTest, testing::ValuesIn(kTowRefusalCases),
                         [](const testing::TestParamInfo<TowRefusalCase>& entry) { return std::string(entry.param.m_name); });

/// A tow vehicle facing +z and the parked car ahead-turned (facing -z) so that the two front hitch
/// points meet.
class TowFixture : public HitchFixture
{
protected:
    void MakeTowPair(float relativeSpeed)
    {
        m_tow = Make<HitchTowTruck>(m_car, {0.0f, 1.0f, 0.0f, 1.0f});
        const float hitch = m_car->GetHitchLocator().m_position.z;
        // The tow vehicle's hitch point is at z = hitch. The other car is turned half round at 2
        // hitch + 0.2, so its point lies at hitch + 0.2: the two face each other 0.2 m apart. It
        // is a bare vehicle, since a special body would refuse to be towed.
        m_towed = Make<HitchTestVehicle>(m_car, {0.0f, 1.0f, 2.0f * hitch + 0.2f, 1.0f}, 3.14159265f);
        m_towed->m_canBeTowedAnswer = 1;
        // The towed car reports its default velocity of zero, so the tow vehicle's speed is the
        // relative speed.
        m_towed->m_useVelocity = true;
        m_tow->Inner().m_useVelocity = true;
        m_tow->Inner().m_velocity = {0.0f, 0.0f, relativeSpeed, 0.0f};
    }
    std::unique_ptr<HitchTowTruck> m_tow;
    std::unique_ptr<HitchTestVehicle> m_towed;
};

TEST_F(TowFixture, ATowVehicleCouplesATowableCarButNotAtFivePointOneMetresASecond)
{
    MakeTowPair(5.1f);
    EXPECT_FALSE(m_tow->GetCoupling().PassesCouplingTest(*m_tow, m_tow->GetHitchPoint(), *m_towed));
    // Only the speed changes between the two tests, from 5.1 to 5, so it alone accounts for the
    // different answers.
    m_tow->Inner().m_velocity = {0.0f, 0.0f, 5.0f, 0.0f};
    EXPECT_TRUE(m_tow->GetCoupling().PassesCouplingTest(*m_tow, m_tow->GetHitchPoint(), *m_towed));
    m_tow->Hitch(m_towed.get());
    ASSERT_TRUE(m_tow->IsHitched());
    EXPECT_EQ(m_towed->m_tower, m_tow.get());
    // The answer comes back inside the message: the tow vehicle writes its partner into it and
    // GetMessageVehicle reads it out.
    VehicleMessage partner;
    partner.m_kind = EVehicleHitchMessage_Coupled;
    m_tow->HandleMessage(partner);
    EXPECT_EQ(GetMessageVehicle(partner), m_towed.get());

    VehicleControlRecord action{};
    action.m_action = 1;
    m_tow->ApplyControls(action);
    EXPECT_FALSE(m_tow->IsHitched()) << "the action control lets go";
    // The record that uncouples is not used up by doing so; it still reaches the wrapped vehicle,
    // and only once.
    EXPECT_EQ(m_tow->Inner().m_recordsApplied, 1);
}

struct RefusedHitchCase
{
    const char* m_name;
    int32_t m_refusal;
};

class RefusedHitchTest : public HitchFixture, public testing::WithParamInterface<RefusedHitchCase>
{
};

TEST_P(RefusedHitchTest, LeavesBothVehiclesAsTheyWereAndGivesThePhysicsHoldBack)
{
    MakePair(0.05f);
    HitchTestVehicle& tower = m_tractor->Inner();
    HitchTestVehicle& towed = m_coupled->Inner();
    Articulation* foreign = nullptr;
    switch (GetParam().m_refusal)
    {
    // The tower gives no physics hold, so the hitch ends before there is anything to undo.
    case 0: tower.m_acquireAnswer = false; break;
    // The hold is granted but there is no active body to serve as root, so the hold has to be
    // given back.
    case 1: tower.m_keepNoActiveBody = true; break;
    // From here on the towed side refuses: first because it will not let go of its loose parts,
    // then because it stays frozen.
    case 2: towed.m_releaseLooseParts = false; break;
    case 3: towed.m_unfreezeAnswer = false; break;
    default:
        // The trailer's body already belongs to another articulation: its link cannot be made.
        ASSERT_EQ(CreateArticulation(*m_world.Get(), BodyOf(*m_coupled), foreign), 2);
        break;
    }
    // Taken after the setup, so that equality below means the refused hitch sent the trailer no
    // message, not even one that was later reversed.
    const size_t messagesBefore = towed.m_messages.size();
    m_tractor->Hitch(m_coupled.get());
    EXPECT_FALSE(m_tractor->IsHitched());
    EXPECT_EQ(m_tractor->GetCoupling().GetLinkBody(), nullptr);
    EXPECT_EQ(tower.m_holds, 0);
    EXPECT_EQ(tower.GetPhysicsBody(), nullptr);
    EXPECT_FALSE(m_coupled->IsHitched());
    EXPECT_TRUE(m_coupled->IsFree());
    EXPECT_EQ(towed.m_messages.size(), messagesBefore);
    EXPECT_EQ(GetArticulationRoot(BodyOf(*m_tractor)), nullptr);
    // Every body the hitch made has gone back: the world can still hold as many as before.
    PhysicsBody* probes[16] = {};
    int32_t made = 0;
    // Fills the world to find out how much room is left. Of 16 bodies the pair uses two, so 14
    // probes must fit; a link body left behind would bring this down to 13. The test for 16 comes
    // first and keeps the index inside probes.
    while (made < 16 && m_world->AddBody(nullptr, {0.0f, 50.0f, 0.0f, 1.0f}, Quaternion::Identity(), probes[made]) == 2)
        ++made;
    EXPECT_EQ(made, 16 - int32_t(m_places.size()));
    for (int32_t i = 0; i < made; ++i)
        m_world->RemoveBody(probes[i]);
    // Only the last case made this articulation, and the hitch must not have touched it, so the
    // test takes it down itself.
    if (foreign != nullptr)
        RemoveArticulationLink(BodyOf(*m_coupled));
}

const RefusedHitchCase kRefusedHitchCases[] = {
    {"NoPhysicsHold", 0}, {"NoActiveBody", 1}, {"HoldsLooseParts", 2}, {"StaysFrozen", 3}, {"LinkRefused", 4},
};

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedHitchTest, testing::ValuesIn(kRefusedHitchCases),
                         [](const testing::TestParamInfo<RefusedHitchCase>& entry) { return std::string(entry.param.m_name); });

// --- The trailer -------------------------------------------------------------------------------

TEST_F(HitchFixture, TheTrailerAnswersItsMessagesAndSetHitchLatchedTrueActsOnce)
{
    MakePair(0.05f);
    EXPECT_EQ(AskVehicle(*m_coupled, EVehicleHitchMessage_IsTrailer), 1);
    EXPECT_EQ(AskVehicle(*m_coupled, EVehicleHitchMessage_CanBeTowed), 0);
    EXPECT_EQ(AskVehicle(*m_tractor, EVehicleHitchMessage_IsTractor), 1);
    EXPECT_EQ(AskVehicle(*m_tractor, EVehicleHitchMessage_CanBeTowed), 0);
    EXPECT_EQ(AskVehicle(*m_tractor, EVehicleHitchMessage_IsTrailer), 0);
    // The flag starts at 1 and falls to 0 when the hitch is latched, so it works the opposite way
    // to the argument of SetHitchLatched.
    EXPECT_EQ(m_coupled->GetLatchFlag(), 1);

    HitchTestVehicle& inner = m_coupled->Inner();
    inner.m_messages.clear();
    EXPECT_TRUE(m_coupled->SetHitchLatched(true));
    const std::vector<VehicleMessage> shown = inner.MessagesOfKind(4);
    ASSERT_EQ(shown.size(), 1u);
    // Word 1 packs two things: the part index in the low bits and a visible flag at 0x10000.
    // Without the flag the same message hides the part.
    EXPECT_EQ(shown[0].GetWord(1), uint32_t(m_coupled->GetLatchPart()) | 0x10000u) << "the latch part is shown";
    EXPECT_EQ(m_coupled->GetLatchFlag(), 0);
    EXPECT_FALSE(m_coupled->SetHitchLatched(true));
    EXPECT_EQ(inner.MessagesOfKind(4).size(), 1u) << "a second call changes nothing";

    m_coupled->SetHitchUserValue(7);
    EXPECT_EQ(m_coupled->GetUserValue(), 7);
    m_coupled->ClearHitchUserValue();
    EXPECT_EQ(m_coupled->GetUserValue(), 0);
}

TEST_F(HitchFixture, CouplingHidesTheCouplerAndTowedControlsLoseTheSecondDrive)
{
    MakePair(0.05f);
    HitchTestVehicle& inner = m_coupled->Inner();
    // Drops the messages from the setup, so the counts below belong to the hitch alone.
    inner.m_messages.clear();
    m_tractor->Hitch(m_coupled.get());
    ASSERT_TRUE(m_coupled->IsHitched());
    const std::vector<VehicleMessage> hidden = inner.MessagesOfKind(4);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].GetWord(1), uint32_t(m_coupled->GetCouplerPart())) << "visible flag 0";
    // A hitch sends kinds 35 and 36 to the wrapped vehicle once each, the first with the coupler's
    // part id and not its index.
    ASSERT_EQ(inner.MessagesOfKind(35).size(), 1u);
    EXPECT_EQ(inner.MessagesOfKind(35)[0].GetWord(1), TrailerVehicle::kCouplerPartId);
    EXPECT_EQ(inner.MessagesOfKind(36).size(), 1u);

    VehicleControlRecord record{};
    record.m_burnOut = 1.0f;
    record.m_drive = 0.5f;
    // Towed controls arrive from the tractor: m_burnOut is set to 0 on the way while m_drive
    // passes unchanged.
    m_coupled->ApplyTowedControls(record);
    EXPECT_EQ(inner.m_lastRecord.m_burnOut, 0.0f);
    EXPECT_EQ(inner.m_lastRecord.m_drive, 0.5f);
    // The trailer's ordinary control path must stay silent even when it is coupled, so the count
    // taken here may not change.
    const int32_t applied = inner.m_recordsApplied;
    m_coupled->ApplyControls(record);
    EXPECT_EQ(inner.m_recordsApplied, applied) << "nobody sits at a trailer's wheel";
    EXPECT_FALSE(m_coupled->IsControlOverrideOn());

    VehicleMessage release;
    release.m_kind = EVehicleHitchMessage_Release;
    // The trailer cannot undo the coupling alone, since the tractor has the link and the physics
    // hold; it passes the request on.
    m_coupled->HandleMessage(release);
    EXPECT_FALSE(m_tractor->IsHitched()) << "message 3 to the trailer has its tractor let go";
}

TEST_F(HitchFixture, UncouplingAbove200MetresASecondFreesTheTrailerOnceItHasSlowedDown)
{
    MakePair(0.05f);
    m_tractor->Hitch(m_coupled.get());
    ASSERT_TRUE(m_coupled->IsHitched());
    HitchTestVehicle& inner = m_coupled->Inner();
    inner.m_useVelocity = true;
    inner.m_velocity = {0.0f, 0.0f, 201.0f, 0.0f};
    m_tractor->Unhitch();
    EXPECT_FALSE(m_coupled->IsHitched());
    // Released above 200 the trailer is in a state between the two: no longer hitched, not yet
    // free, and closed to a new hitch.
    EXPECT_FALSE(m_coupled->IsFree());
    EXPECT_FALSE(m_coupled->CanBeHitched());
    m_coupled->Update(0);
    EXPECT_FALSE(m_coupled->IsFree()) << "still too fast";

    inner.m_messages.clear();
    // Exactly 200 is already slow enough. Update is what notices it, so a trailer that gets no
    // updates would stay unfree.
    inner.m_velocity = {0.0f, 0.0f, 200.0f, 0.0f};
    m_coupled->Update(0);
    EXPECT_TRUE(m_coupled->IsFree());
    const std::vector<VehicleMessage> shown = inner.MessagesOfKind(4);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].GetWord(1), uint32_t(m_coupled->GetCouplerPart()) | 0x10000u) << "the coupler is shown";
    EXPECT_FALSE(m_coupled->CanBeHitched()) << "the delay runs";
    VehicleMessage clear;
    clear.m_kind = EVehicleHitchMessage_ClearDelay;
    // Being free is not enough for a new hitch while the delay runs; the message ends the delay at
    // once instead of after 2.5 s of updates.
    m_coupled->HandleMessage(clear);
    EXPECT_TRUE(m_coupled->CanBeHitched());
    m_tractor->Hitch(m_coupled.get());
    EXPECT_TRUE(m_tractor->IsHitched()) << "coupled again";
}

// --- The tractor's controls ---------------------------------------------------------------------

class TractorControlFixture : public HitchFixture
{
protected:
    TractorControlFixture()
    {
        MakePair(0.05f);
        // Works on a copy, so setting value 270 to 2 changes this tractor only and not the
        // definition it was made from.
        m_handling = m_truck->GetHandling();
        m_handling.SetFloat(270, 2.0f);
        m_tractor->Inner().m_handling = &m_handling;
    }
    void Couple(float trailerMass)
    {
        // The mass is set before the hitch, so the coupling and the drive scaling start from the
        // same figure. Hitch is called directly, without the distance test of a touch.
        BodyOf(*m_coupled)->SetMass(trailerMass);
        m_tractor->Hitch(m_coupled.get());
        ASSERT_TRUE(m_tractor->IsHitched());
    }
    HandlingBlock m_handling;
};

TEST_F(TractorControlFixture, AnUncoupledTractorPassesNoSecondDriveToItsDynamics)
{
    VehicleControlRecord record{};
    record.m_drive = 0.7f;
    record.m_burnOut = 1.0f;
    m_tractor->ApplyControls(record);
    // The second drive is removed whether or not a trailer is attached, but the drive itself is
    // scaled only with one.
    EXPECT_EQ(m_tractor->Inner().m_lastRecord.m_burnOut, 0.0f);
    EXPECT_FLOAT_EQ(m_tractor->Inner().m_lastRecord.m_drive, 0.7f) << "no trailer, no scaling";
    EXPECT_FALSE(m_tractor->IsControlOverrideOn());
}

TEST_F(TractorControlFixture, ACoupledTractorScalesItsDriveByTheTrailersMassOverThePresetAndItsValue270)
{
    const float presetMass = VehicleDefinition::GetClassPreset(6).GetFloat(0);
    Couple(presetMass);
    VehicleControlRecord record{};
    record.m_drive = 0.3f;
    m_tractor->ApplyControls(record);
    // The factor is mass over preset mass times value 270: 0.3 * 1 * 2 = 0.6.
    EXPECT_FLOAT_EQ(m_tractor->Inner().m_lastRecord.m_drive, 0.6f);
    m_tractor->Unhitch();
    // Hitching directly works although the release has just started the trailer's delay; the delay
    // holds back touches. With twice the mass the drive becomes 0.3 * 2 * 2 = 1.2, so it is not
    // cut off at 1.
    Couple(2.0f * presetMass);
    m_tractor->ApplyControls(record);
    EXPECT_FLOAT_EQ(m_tractor->Inner().m_lastRecord.m_drive, 1.2f);
}

TEST_F(TractorControlFixture, ReversingWhileStillRollingForwardBrakesTheTrailer)
{
    Couple(2600.0f);
    HitchTestVehicle& tractor = m_tractor->Inner();
    HitchTestVehicle& trailer = m_coupled->Inner();
    tractor.m_useVelocity = true;
    VehicleControlRecord record{};
    record.m_drive = -0.5f;
    record.m_steer = 0.25f;
    record.m_handbrake = 1;
    record.m_horn = 1.0f;
    tractor.m_velocity = {0.0f, 0.0f, 3.0f, 0.0f};
    m_tractor->ApplyControls(record);
    // The trailer gets the driver's own -0.5; the scaling by mass and value 270 applies to the
    // tractor's record only.
    EXPECT_FLOAT_EQ(trailer.m_lastRecord.m_drive, -0.5f);
    EXPECT_FLOAT_EQ(trailer.m_lastRecord.m_steer, 0.25f);
    EXPECT_EQ(trailer.m_lastRecord.m_handbrake, 1);
    EXPECT_EQ(trailer.m_lastRecord.m_horn, 0.0f) << "only drive, steer and handbrake reach the trailer";
    // The same record, now with the tractor rolling backward. Negative drive then means reversing
    // and not braking, so the trailer must not be driven by it.
    tractor.m_velocity = {0.0f, 0.0f, -3.0f, 0.0f};
    m_tractor->ApplyControls(record);
    EXPECT_EQ(trailer.m_lastRecord.m_drive, 0.0f) << "rolling backward the trailer gets no drive";
}

TEST_F(TractorControlFixture, TheActionControlUncouplesAtOnce)
{
    Couple(2600.0f);
    VehicleControlRecord record{};
    record.m_action = 1;
    m_tractor->ApplyControls(record);
    EXPECT_FALSE(m_tractor->IsHitched());
    EXPECT_FALSE(m_coupled->CanBeHitched()) << "the trailer waits 2.5 s after the last touch";
    // The hitch points still meet, so without the delay this touch would couple the pair again
    // right after the driver let go.
    Touch(*m_tractor, *m_coupled);
    EXPECT_FALSE(m_tractor->IsHitched());
}

TEST_F(TractorControlFixture, AHandlingChangeThatDropsTheTrailerCouplesItAgain)
{
    Couple(2600.0f);
    // A change of handling that rebuilds the tractor's physics drops the coupling.
    m_tractor->Inner().m_onHandlingOverride = [this] { m_tractor->Unhitch(); };
    // The callback unhitches in the middle of this call, so the tractor has to remember its
    // trailer beforehand and couple it again afterwards, in spite of the delay the release
    // started.
    m_tractor->SetHandlingOverride(1);
    EXPECT_TRUE(m_tractor->IsHitched());
    // A wreck also lets go, but for good: nothing couples the trailer again afterwards.
    m_tractor->Wreck();
    EXPECT_FALSE(m_tractor->IsHitched()) << "a wreck lets go";
}
} // namespace
