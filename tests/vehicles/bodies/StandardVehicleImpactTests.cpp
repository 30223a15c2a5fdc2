#include "tests/support/characters/IdleCharacter.h"
#include "core/app/seams/CharacterInterface.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/world/BodyPool.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "tests/support/vehicles/VehicleContactReports.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/bodies/ControlRecorder.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehicleImpactRules.h"
#include "vehicles/bodies/VehiclePartGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
template <typename Case>
std::string ImpactResponseCaseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.m_name;
}

/// A character that records the vehicle harm it takes.
class ImpactHarmRecorder final : public IdleCharacter
{
public:
    void TakeVehicleHit(float amount, VehicleBody* vehicle) override
    {
        m_harms.push_back(amount);
        m_vehicle = vehicle;
    }
    int32_t GetValuePair() const override { return m_stateWord; }

    std::vector<float> m_harms;
    VehicleBody* m_vehicle = nullptr;
    int32_t m_stateWord = 0;
};

/// Counts the crash effects an impact starts; the vehicles' effects manager while it lives.
class CrashEffectCounter final : public VisualEffectsManager
{
public:
    CrashEffectCounter()
    {
        VehicleDrawServices services;
        services.m_effects = this;
        VehicleDrawServices::Set(services);
    }
    ~CrashEffectCounter() override { VehicleDrawServices::Reset(); }
    CrashEffectCounter(const CrashEffectCounter&) = delete;
    CrashEffectCounter& operator=(const CrashEffectCounter&) = delete;

    struct Debris final : CrashDebrisEffect
    {
        void SetRate(float rate) override { m_amount = rate; }
        bool Start(float x, float y, float z, float dx, float dy, float dz) override
        {
            ++m_starts;
            m_finite = m_finite && std::isfinite(x + y + z + dx + dy + dz);
            return true;
        }
        int32_t m_starts = 0;
        float m_amount = 0.0f;
        bool m_finite = true;
    };
    struct Dust final : CrashDustEffect
    {
        bool Start(float, float, float) override
        {
            ++m_starts;
            return true;
        }
        int32_t m_starts = 0;
    };

    CrashDebrisEffect* AcquireCrashDebrisEffect() override { return &m_debris; }
    CrashDustEffect* AcquireCrashDustEffect() override { return &m_dust; }

    Debris m_debris;
    Dust m_dust;
};

/// The parts test car with a driver and two passengers, and contacts made up for it.
class ImpactResponseFixture : public PartsTest::VehicleFixture
{
protected:
    ImpactResponseFixture()
    {
        Initialise();
        m_vehicle.SetOccupantAtWheel(&m_driver, 0);
        m_vehicle.AddPassenger(&m_passengerA, 1);
        m_vehicle.AddPassenger(&m_passengerB, 2);
    }

    PhysicsBody* MainBody() const { return m_dynamics.m_body; }
    float Mass() const { return m_vehicle.GetHandling() != nullptr ? m_vehicle.GetHandling()->GetFloat(0) : 0.0f; }
    /// A contact of the main body at a vehicle-space offset, with the surface codes of both sides.
    ContactReport Contact(int32_t ownSurface, int32_t otherSurface, const Vector4& lever = {0.0f, 0.0f, 2.2f, 0.0f})
    {
        return MakeWorldAxesContact(lever, ownSurface, otherSurface);
    }
    /// An impulse that changes the main body's velocity by `speed` along `direction`.
    Vector4 ImpulseOfSpeed(float speed, const Vector4& direction) const
    {
        return direction.Scale3(speed * MainBody()->GetMass());
    }
    void Hit(ContactReport report, const Vector4& impulse) { m_vehicle.OnImpact(MainBody(), 0, report, impulse); }

    ImpactHarmRecorder m_driver;
    ImpactHarmRecorder m_passengerA;
    ImpactHarmRecorder m_passengerB;
};

const Vector4 kImpactBackwards{0.0f, 0.0f, -1.0f, 0.0f};

struct OccupantImpactCase
{
    const char* m_name;
    float m_h;
    float m_expected;
};

class OccupantImpactTable : public ImpactResponseFixture, public testing::WithParamInterface<OccupantImpactCase>
{
};

const OccupantImpactCase kOccupantImpactCases[] = {
    {"TenHarmsNobody", 10.0f, 0.0f},
    {"TwentyHarmsEach0_022222", 20.0f, 0.022222f},
    {"NinetyHarmsEachTheMost", 90.0f, 0.05f},
};

TEST_P(OccupantImpactTable, EveryOccupantTakesTheSameHarm)
{
    const OccupantImpactCase& c = GetParam();
    ASSERT_GT(Mass(), 0.0f);
    Hit(Contact(1, 1), kImpactBackwards.Scale3(c.m_h * Mass()));
    for (const ImpactHarmRecorder* occupant : {&m_driver, &m_passengerA, &m_passengerB})
    {
        if (c.m_expected == 0.0f)
        {
            EXPECT_TRUE(occupant->m_harms.empty());
            continue;
        }
        ASSERT_EQ(occupant->m_harms.size(), 1u);
        EXPECT_NEAR(occupant->m_harms[0], c.m_expected, 1e-5f);
        EXPECT_EQ(occupant->m_vehicle, &m_vehicle);
    }
}

INSTANTIATE_TEST_SUITE_P(StandardVehicleImpact, OccupantImpactTable, testing::ValuesIn(kOccupantImpactCases),
                         ImpactResponseCaseName<OccupantImpactCase>);

TEST_F(ImpactResponseFixture, AnUnderbodyContactDoesNothingAtAll)
{
    Hit(Contact(kImpactUnderbodySurface, 9), ImpulseOfSpeed(30.0f, kImpactBackwards));
    EXPECT_TRUE(m_driver.m_harms.empty());
    EXPECT_EQ(m_vehicle.GetStunTimer(), 0.0f);
    EXPECT_EQ(m_vehicle.GetStunTotal(), 0.0f);
}

TEST_F(ImpactResponseFixture, NoOccupantIsHarmedWhileTheDriverIsBusyOrAReplayRuns)
{
    m_driver.m_stateWord = 1;
    Hit(Contact(1, 1), ImpulseOfSpeed(40.0f, kImpactBackwards));
    EXPECT_TRUE(m_driver.m_harms.empty());
    EXPECT_TRUE(m_passengerA.m_harms.empty());

    m_driver.m_stateWord = 0;
    ControlRecorder recorder;
    recorder.SetMode(ControlRecorder::EMode_Replaying);
    m_vehicle.SetControlRecorder(&recorder);
    Hit(Contact(1, 9), ImpulseOfSpeed(6.0f, kImpactBackwards));
    EXPECT_TRUE(m_driver.m_harms.empty());
    // The stun follows the measured impact even while replaying.
    EXPECT_NEAR(m_vehicle.GetStunTotal(), 0.45f, 1e-5f);
    m_vehicle.SetControlRecorder(nullptr);
}

TEST_F(ImpactResponseFixture, AHeadOnHitAtSixStunsForPoint45SecondsOnce)
{
    Hit(Contact(1, 9), ImpulseOfSpeed(6.0f, kImpactBackwards));
    EXPECT_NEAR(m_vehicle.GetStunTimer(), 0.45f, 1e-5f);
    EXPECT_NEAR(m_vehicle.GetStunTotal(), 0.45f, 1e-5f);
    // A second, harder hit while the stun runs does not start it again.
    Hit(Contact(1, 9), ImpulseOfSpeed(10.0f, kImpactBackwards));
    EXPECT_NEAR(m_vehicle.GetStunTotal(), 0.45f, 1e-5f);
}

TEST_F(ImpactResponseFixture, AHitFromBehindOrIntoAnotherSurfaceDoesNotStun)
{
    Hit(Contact(1, 9), ImpulseOfSpeed(6.0f, Vector4{0.0f, 0.0f, 1.0f, 0.0f}));
    Hit(Contact(1, 1), ImpulseOfSpeed(6.0f, kImpactBackwards));
    EXPECT_EQ(m_vehicle.GetStunTotal(), 0.0f);
}

TEST_F(ImpactResponseFixture, ABrokenImpulseChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float damage = m_vehicle.GetDamage();
    Hit(Contact(1, 9), Vector4{nan, 0.0f, nan, 0.0f});
    Hit(Contact(1, 9), Vector4{0.0f, 0.0f, -std::numeric_limits<float>::infinity(), 0.0f});
    EXPECT_TRUE(m_driver.m_harms.empty() || std::isfinite(m_driver.m_harms[0]));
    EXPECT_EQ(m_vehicle.GetStunTotal(), 0.0f);
    EXPECT_EQ(m_vehicle.GetDamage(), damage);
    EXPECT_TRUE(std::isfinite(m_vehicle.GetDamage()));
}

TEST_F(ImpactResponseFixture, ContactsReachTheVehicleThroughItsBodysOwner)
{
    // The physics world tells each body's owner; the vehicle's owner hands the contact on.
    ContactReport report = Contact(1, 9);
    NotifyContactOwners(MainBody(), nullptr, report, ImpulseOfSpeed(6.0f, kImpactBackwards));
    EXPECT_NEAR(m_vehicle.GetStunTotal(), 0.45f, 1e-5f);
}

TEST_F(ImpactResponseFixture, ACrashInThePhysicsWorldHarmsTheOccupants)
{
    // The car at 20 m/s into a heavy block ahead of it, both weightless; the world's contact
    // notification is the owners' one, as the level's notification starts with it.
    PhysicsBody* block = nullptr;
    ASSERT_EQ(m_world->AddBody(m_definition->GetCollisionShape(), Vector4(0.0f, 1.0f, 6.0f, 1.0f),
                               Quaternion::Identity(), block),
              2);
    block->SetMass(1.0e5f);
    block->SetInertia(Vector4{1.0e5f, 1.0e5f, 1.0e5f, 0.0f});
    MainBody()->SetMass(Mass());
    MainBody()->SetInertia(Vector4{Mass(), Mass(), Mass(), 0.0f});
    block->SetGravity(Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    MainBody()->SetGravity(Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    MainBody()->SetLinearVelocity(Vector4{0.0f, 0.0f, 20.0f, 0.0f});
    m_world->SetContactCallback(&NotifyContactOwners);
    for (int32_t step = 0; step < 60 && m_driver.m_harms.empty(); ++step)
        m_world->Step(ScopedPhysicsWorld::kFixedStep);
    m_world->SetContactCallback(nullptr);
    ASSERT_FALSE(m_driver.m_harms.empty());
    EXPECT_GT(m_driver.m_harms[0], 0.0f);
    EXPECT_LE(m_driver.m_harms[0], 0.05f);
    EXPECT_EQ(m_passengerA.m_harms.size(), m_driver.m_harms.size());
}
} // namespace

namespace
{
/// The crash effects counted while the fixture lives; the first steps after initialisation are run.
class CrashEffectFixture : public ImpactResponseFixture
{
protected:
    CrashEffectFixture()
    {
        RunStep();
        RunStep();
    }

    CrashEffectCounter m_effects;
};

TEST_F(CrashEffectFixture, AHardHitThrowsDebrisAndDust)
{
    Hit(Contact(1, 1), ImpulseOfSpeed(8.0f, kImpactBackwards));
    EXPECT_EQ(m_effects.m_debris.m_starts, 1);
    EXPECT_EQ(m_effects.m_debris.m_amount, 1.0f);
    EXPECT_TRUE(m_effects.m_debris.m_finite);
    EXPECT_EQ(m_effects.m_dust.m_starts, 1);
}

TEST_F(CrashEffectFixture, NoEffectsBelowAnImpactOrForAWorldPointContact)
{
    Hit(Contact(1, 1), ImpulseOfSpeed(5.7f, kImpactBackwards));
    ContactReport worldPoint = Contact(1, 1, Vector4{0.0f, 1.0f, 2.2f, 1.0f});
    worldPoint.m_flags = EContactReportFlag_LeverAIsWorldPoint;
    Hit(worldPoint, ImpulseOfSpeed(8.0f, kImpactBackwards));
    EXPECT_EQ(m_effects.m_debris.m_starts, 0);
    EXPECT_EQ(m_effects.m_dust.m_starts, 0);
}

TEST_F(CrashEffectFixture, AWorldPointContactOnAStillCarStaysFinite)
{
    // A world point at the car's own centre: its direction is nothing, the box point the centre.
    ContactReport worldPoint = Contact(1, 1, Vector4{0.0f, 1.0f, 0.0f, 1.0f});
    worldPoint.m_flags = EContactReportFlag_LeverAIsWorldPoint;
    Hit(worldPoint, ImpulseOfSpeed(8.0f, kImpactBackwards));
    EXPECT_TRUE(std::isfinite(m_vehicle.GetDamage()));
}

/// The parts test car under the tank's model row (class 13).
VehicleModelSpec TankImpactModel()
{
    VehicleModelSpec spec = PartsTest::CarModel();
    spec.m_modelId = DemoVehicleData::kVehicles[6].m_id;
    return spec;
}

/// The parts test car as a tank (class 13), made kinematic.
class KinematicTankFixture : public PartsTest::VehicleFixture
{
protected:
    KinematicTankFixture() : PartsTest::VehicleFixture(TankImpactModel(), DemoVehicleData::kVehicles[6])
    {
        Initialise();
        RunStep();
        RunStep();
        EXPECT_EQ(m_definition->GetVehicleClass(), 13);
        EXPECT_TRUE(m_vehicle.SetPhysicsState(VehicleBody::EPhysicsState_Kinematic));
    }

    void Hit(float speed)
    {
        PhysicsBody* const body = m_dynamics.m_body;
        ContactReport report = MakeWorldAxesContact(Vector4{0.0f, 0.0f, 2.2f, 0.0f}, 1, 1);
        m_vehicle.OnImpact(body, 0, report, kImpactBackwards.Scale3(speed * body->GetMass()));
    }

    CrashEffectCounter m_effects;
};

TEST_F(KinematicTankFixture, ContactsBelow5_75AreIgnored)
{
    // Forced through the impact test, a soft contact still stops at the tank's own threshold.
    Hit(5.7f);
    EXPECT_EQ(m_effects.m_debris.m_starts, 0);
    Hit(5.76f);
    EXPECT_EQ(m_effects.m_debris.m_starts, 1);
}
} // namespace

namespace
{
struct ImpactFireStartCase
{
    const char* m_name;
    float m_speed;
    float m_cooldownBefore;
    float m_cooldownAfter;
};

class ImpactFireStartTable : public ImpactResponseFixture, public testing::WithParamInterface<ImpactFireStartCase>
{
};

const ImpactFireStartCase kImpactFireStartCases[] = {
    {"FortyTwoStartsTheFireTimer", 42.0f, 0.0f, kImpactFireCooldown},
    {"FortyOnePointEightDoesNot", 41.8f, 0.0f, 0.0f},
    {"NotWithinAQuarterSecondOfTheLast", 42.0f, 0.1f, 0.1f},
};

TEST_P(ImpactFireStartTable, AFullyDamagedCarCatchesFireFromAHardEnoughHit)
{
    const ImpactFireStartCase& c = GetParam();
    m_definition->GetHandlingForInitialisation().SetFloat(139, 1.790519f);
    m_vehicle.SetFullDamage();
    m_vehicle.SetExplosionCooldown(c.m_cooldownBefore);
    Hit(Contact(1, 1), ImpulseOfSpeed(c.m_speed, kImpactBackwards));
    EXPECT_NEAR(m_vehicle.GetExplosionCooldown(), c.m_cooldownAfter, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(StandardVehicleImpact, ImpactFireStartTable, testing::ValuesIn(kImpactFireStartCases),
                         ImpactResponseCaseName<ImpactFireStartCase>);
} // namespace

namespace
{
/// The parts test car with its bonnet as a front lid (id 35).
VehicleModelSpec LidImpactModel()
{
    VehicleModelSpec spec = PartsTest::CarModel();
    for (VehicleModelNodeSpec& node : spec.m_nodes)
        if (node.m_kind == 1 && node.m_id == 4)
            node.m_id = 35;
    return spec;
}

/// The parts test car far out in the city and turned about, as a car crashing into a wall is, with
/// strengths that swing its doors from a hit of 40 m/s.
class FarImpactFixture : public PartsTest::VehicleFixture
{
protected:
    FarImpactFixture()
    {
        Initialise();
        m_handling = m_definition->GetHandling();
        m_handling.SetFloat(139, 1.0f);
        m_handling.SetFloat(138, 1.0f);
        m_handling.SetFloat(37, 0.0f);
        m_vehicle.SetSetup(nullptr, &m_handling, {});
        PhysicsBody* const body = m_dynamics.m_body;
        body->SetOrientation(Quaternion::FromAxisAngle(Vector4{0.0f, 1.0f, 0.0f, 0.0f}, 3.14159265f));
        body->SetPosition(kFarImpactPlace);
        RunStep();
    }

    /// A hit at a vehicle-space point, pushing the car back along its length.
    void HitAt(const Vector4& vehiclePoint, float speed)
    {
        Matrix44 vehicle;
        m_vehicle.GetMatrix(vehicle);
        const Vector4 lever = vehicle.TransformDirection(vehiclePoint);
        const Vector4 backwards = vehicle.TransformDirection(kImpactBackwards);
        ContactReport report = MakeWorldAxesContact(lever, 1, 9);
        m_vehicle.OnImpact(m_dynamics.m_body, 0, report, backwards.Scale3(speed * m_dynamics.m_body->GetMass()));
    }

    static inline const Vector4 kFarImpactPlace{-120.0f, 1.0f, -440.0f, 1.0f};
    HandlingBlock m_handling;
};

TEST_F(FarImpactFixture, ADoorSwungByAHitHangsAtItsOwnHingeWhereverTheCarIs)
{
    HitAt(PartsTest::kLeftDoorOrigin, 40.0f);
    const VehiclePartRecord& door = Part(PartsTest::kLeftDoorPart);
    ASSERT_EQ(door.m_state, EPartState_Swinging);
    ASSERT_NE(door.m_piece, nullptr);
    ASSERT_NE(door.m_piece->m_link, nullptr);
    // The door turns about its hinge half a metre ahead of its centre, not about a point near the
    // world's origin.
    const float hingeToCentre = PartsTest::kLeftDoorPivot.Subtract(PartsTest::kLeftDoorOrigin).Length3();
    EXPECT_NEAR(door.m_piece->m_link->m_jointLever.Length3(), hingeToCentre, 1e-3f);
    const Vector4 placeBefore = door.m_piece->GetPosition();

    for (int32_t step = 0; step < 60; ++step)
        m_world->Step(ScopedPhysicsWorld::kFixedStep);
    Vector4 velocity;
    m_dynamics.m_body->CopyLinearVelocity(velocity);
    ASSERT_TRUE(std::isfinite(velocity.x + velocity.y + velocity.z));
    EXPECT_LT(velocity.Length3(), 10.0f) << "half a second of falling, nothing more";
    EXPECT_LT(door.m_piece->GetPosition().Subtract(placeBefore).Length3(), 3.0f) << "the door stays with the car";
}

TEST_F(FarImpactFixture, AHingeThatWouldNotLieOnItsPartIsRefusedAndGivesBackWhatItTook)
{
    const int32_t permits = m_lender.m_permits;
    const int32_t bodies = m_world->m_bodyPool->GetActiveCount();
    // The door's place on the car instead of its place in the world: its pivot lies far from the door.
    const VehicleModelPart& placement = *m_definition->GetModel().GetPart(PartsTest::kLeftDoorPart);
    m_vehicle.ApplyPartHit(PartsTest::kLeftDoorNode, 40.0f, kImpactBackwards, 0.5f, PartMatrixOf(placement),
                           PartsTest::kLeftDoorOrigin, true);
    const VehiclePartRecord& door = Part(PartsTest::kLeftDoorPart);
    EXPECT_EQ(door.m_state, EPartState_Intact);
    EXPECT_EQ(door.m_piece, nullptr);
    EXPECT_EQ(m_vehicle.GetHingeCount(), 0);
    EXPECT_EQ(m_lender.m_permits, permits);
    EXPECT_EQ(m_world->m_bodyPool->GetActiveCount(), bodies);
}

/// A car whose left door and bonnet (a lid) hang loose as pieces swinging on the car.
class SwingingPieceImpactFixture : public PartsTest::VehicleFixture
{
protected:
    SwingingPieceImpactFixture() : PartsTest::VehicleFixture(LidImpactModel())
    {
        Initialise();
        RunStep();
        RunStep();
    }

    PhysicsBody* SwingingPiece(int32_t part, int32_t node)
    {
        VehiclePartRecord& record = Part(part);
        EXPECT_TRUE(m_vehicle.CreatePartPiece(part, node));
        record.m_state = EPartState_Swinging;
        return record.m_piece;
    }
    /// A contact that changes the piece's velocity by 8 m/s.
    void HitPiece(PhysicsBody* piece)
    {
        ContactReport report = MakeWorldAxesContact(Vector4{0.0f, 0.0f, 0.3f, 0.0f}, 1, 1);
        m_vehicle.OnImpact(piece, 0, report, kImpactBackwards.Scale3(8.0f * piece->GetMass()));
    }

    CrashEffectCounter m_effects;
};

TEST_F(SwingingPieceImpactFixture, AHitOnASwingingDoorThrowsLessDebris)
{
    PhysicsBody* const door = SwingingPiece(PartsTest::kLeftDoorPart, PartsTest::kLeftDoorNode);
    ASSERT_NE(door, nullptr);
    HitPiece(door);
    EXPECT_EQ(m_effects.m_debris.m_starts, 1);
    EXPECT_EQ(m_effects.m_debris.m_amount, 0.125f);
    EXPECT_TRUE(m_effects.m_debris.m_finite);
}

TEST_F(SwingingPieceImpactFixture, AHitOnASwingingLidStartsNoCrashEffects)
{
    PhysicsBody* const lid = SwingingPiece(PartsTest::kBonnetPart, PartsTest::kBonnetNode);
    ASSERT_NE(lid, nullptr);
    HitPiece(lid);
    EXPECT_EQ(m_effects.m_debris.m_starts, 0);
    EXPECT_EQ(m_effects.m_dust.m_starts, 0);
}
} // namespace
