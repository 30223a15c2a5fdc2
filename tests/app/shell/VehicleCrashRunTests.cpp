// The game run on the demo tree with the player's car driven into the north wall of the block
// south of the start at 20 m/s. Once it stands at the wall, its state record spawns a second car
// with the same masks, paint, tint and damage, and the crashed car, removed when the session ends,
// writes the same record into the destination it was given. In the first run the damage is placed
// by the vehicle messages a mission sends (the front bumper comes off, the windscreen cracks); in
// the second the crash itself must break the parts off and crush the front.
#include "core/registry/ServiceTable.h"
#include "physics/collision/ShapeSet.h"
#include "physics/world/PhysicsBody.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "tests/support/app/RunDrawingRate.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleDamageRecord.h"
#include "vehicles/bodies/VehicleMessage.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "vehicles/bodies/VehicleStateRecord.h"
#include "vehicles/dynamics/DynamicsRecords.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/WorldServiceIds.h"
#include "world/static/WorldInstanceLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double kCrashRunSecondsPerFrame = 1.0 / 30.0;
/// Where the run puts the car: on the road south of the start, in line with the block whose north
/// wall (z -458) stands beside the ring road (the builder's city table: Block at (-120, -470), half
/// depth 12), heading south at 20 m/s.
constexpr float kCrashRunStartX = -120.0f;
constexpr float kCrashRunStartZ = -440.0f;
constexpr float kCrashRunWallZ = -458.0f;
constexpr float kCrashRunSpeed = 20.0f;
/// A drop of the car's speed below this after the start is the hit.
constexpr float kCrashRunHitSpeed = 12.0f;
/// World steps after the hit until the pieces have landed, and the most the script drives.
constexpr int kCrashRunStepsAfterHit = 150;
constexpr int kCrashRunMostSteps = 600;
/// The second car's place: on the road, clear of the crash.
constexpr float kCrashRunSpawnX = -60.0f;
constexpr float kCrashRunSpawnZ = -424.0f;
/// The demo car's windscreen and front bumper: part slots and node ids.
constexpr int32_t kCrashRunWindscreenSlot = 5;
constexpr uint32_t kCrashRunWindscreenId = 14;
constexpr int32_t kCrashRunBumperSlot = 6;
/// The step after the hit on which the placed damage is sent.
constexpr int kCrashRunPlaceStep = 30;

/// The parts of a car's state that the record keeps.
struct CrashRunKeptState
{
    VehicleBodyState m_body;
    bool m_read = false;
};

CrashRunKeptState KeptStateOf(const VehicleBody& car)
{
    std::vector<uint8_t> bytes(128);
    const size_t size = car.WriteState(bytes);
    bytes.resize(size);
    return CrashRunKeptState{ReadVehicleBodyState(bytes), size > 0};
}

/// The crush shape's length along its axis in the shape set the car collides with.
float CrushLengthOf(const VehicleBody& car)
{
    const VehicleDefinition* const definition = car.GetDefinition();
    const ShapeSet* const inUse = car.GetCollisionShapeInUse();
    const ShapeSet* const shapes = inUse != nullptr ? inUse : definition != nullptr ? definition->GetCollisionShape() : nullptr;
    if (definition == nullptr || shapes == nullptr || definition->GetLongShapeEntry() >= shapes->GetCount())
        return 0.0f;
    const CollisionShape* const shape = shapes->GetShape(definition->GetLongShapeEntry());
    const uint8_t axis = definition->GetLongShapeAxis();
    return shape != nullptr && axis <= 2 ? 2.0f * shape->m_dimensions[axis] : 0.0f;
}

/// The bodies in the world's lists of loose pieces (physics pieces and painted pieces).
std::vector<PhysicsBody*> LoosePieceBodies()
{
    std::vector<PhysicsBody*> bodies;
    auto* const lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
    if (lists == nullptr)
        return bodies;
    for (WorldInstance& piece : lists->GetPieces())
        if (piece.m_body != nullptr)
            bodies.push_back(piece.m_body);
    for (WorldInstance& piece : lists->GetPaintedPieces())
        if (piece.m_body != nullptr)
            bodies.push_back(piece.m_body);
    return bodies;
}

/// Places the car at step 0 and drives it straight on at full throttle into the wall; after the hit
/// notes what came off, then writes the car's state record, spawns the second car from it and
/// gives the crashed car the destination its record goes to when it is removed.
class CrashIntoWallScript final : public CarDrivingScript
{
public:
    /// With `placeDamage`, the damage is sent by messages once the car stands at the wall.
    explicit CrashIntoWallScript(bool placeDamage) : m_placeDamage(placeDamage) {}

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        m_steps = step + 1;
        VehicleControlRecord record;
        record.m_drive = 1.0f;
        if (step == 0)
        {
            Place(car);
            return record;
        }
        Vector4 velocity;
        car.GetDynamics()->GetVelocity(velocity);
        const float speed = velocity.Length3();
        if (m_stepsAfterHit == 0 && speed >= kCrashRunHitSpeed)
        {
            m_speedBeforeHit = speed;
            return record;
        }
        if (m_stepsAfterHit++ == 0)
        {
            Matrix44 matrix;
            car.GetMatrix(matrix);
            m_carAtHit = matrix.m_rows[3];
        }
        record.m_drive = 0.0f;
        if (m_placeDamage && m_stepsAfterHit == kCrashRunPlaceStep)
            PlaceDamage(car);
        if (m_stepsAfterHit == kCrashRunStepsAfterHit)
            NoteCrash(car);
        else if (m_stepsAfterHit == kCrashRunStepsAfterHit + 1)
            NoteSpawned();
        return record;
    }

    bool IsFinished() const override
    {
        return m_stepsAfterHit > kCrashRunStepsAfterHit + 1 || m_steps > kCrashRunMostSteps;
    }

    float m_speedBeforeHit = 0.0f;
    Vector4 m_carAtHit{};
    /// Where the car stands once the pieces have landed.
    Vector4 m_carAfter{};
    float m_damageBefore = -1.0f;
    float m_damageAfter = -1.0f;
    float m_crushBefore = 0.0f;
    float m_crushAfter = 0.0f;
    Vector4 m_facing{};
    VehicleDamageRecord m_damage;
    std::vector<PhysicsBody*> m_piecesBefore;
    std::vector<PhysicsBody*> m_piecesAfter;
    /// The parts in state 4, the pieces the world's lists gained, and the highest of those.
    uint32_t m_detachedMask = 0;
    int32_t m_newPieces = 0;
    float m_highestPiece = -1e30f;
    float m_groundY = 0.0f;
    CrashRunKeptState m_crashed;
    CrashRunKeptState m_spawned;
    std::vector<uint8_t> m_record;
    std::array<uint8_t, 12 + 92> m_destination{};
    VehicleBody* m_spawnedCar = nullptr;
    bool m_spawnedCarMade = false;

private:
    /// As a mission does: the front bumper placed off the car with its side damages, the
    /// windscreen cracked, the damage set.
    static void PlaceDamage(VehicleBody& car)
    {
        VehicleMessage bumper;
        bumper.m_kind = 26;
        bumper.SetWord(1, uint32_t(kCrashRunBumperSlot));
        bumper.SetFloat(2, 0.75f);
        bumper.SetFloat(3, 0.5f);
        bumper.SetWord(4, EPartState_Detached);
        car.HandleMessage(bumper);
        VehicleMessage glass;
        glass.m_kind = 38;
        glass.SetWord(1, kCrashRunWindscreenId);
        glass.SetWord(2, 1);
        car.HandleMessage(glass);
        VehicleMessage damage;
        damage.m_kind = 27;
        // Below the damage that starts the smoke.
        damage.SetFloat(1, 0.25f);
        car.HandleMessage(damage);
    }

    void Place(VehicleBody& car)
    {
        m_damageBefore = car.GetDamage();
        m_crushBefore = CrushLengthOf(car);
        m_piecesBefore = LoosePieceBodies();
        Matrix44 matrix;
        car.GetMatrix(matrix);
        m_groundY = matrix.m_rows[3].y;
        // Facing south: the turn by pi about the vertical takes the car's +z forward to -z.
        DynamicsMotionRecord motion;
        motion.m_orientation = Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 3.14159265f);
        motion.m_position = Vector4(kCrashRunStartX, matrix.m_rows[3].y, kCrashRunStartZ, 1.0f);
        motion.m_velocity = Vector4(0.0f, 0.0f, -kCrashRunSpeed, 0.0f);
        car.GetDynamics()->ApplyMotion(motion);
        car.GetMatrix(matrix);
        m_facing = matrix.m_rows[2];
    }

    void NoteCrash(VehicleBody& car)
    {
        Matrix44 matrix;
        car.GetMatrix(matrix);
        m_carAfter = matrix.m_rows[3];
        m_damageAfter = car.GetDamage();
        m_crushAfter = CrushLengthOf(car);
        VehicleMessage message;
        message.m_kind = 50;
        message.m_damageRecord = &m_damage;
        car.HandleMessage(message);
        m_piecesAfter = LoosePieceBodies();
        for (PhysicsBody* const body : m_piecesAfter)
        {
            if (std::find(m_piecesBefore.begin(), m_piecesBefore.end(), body) != m_piecesBefore.end())
                continue;
            ++m_newPieces;
            m_highestPiece = std::max(m_highestPiece, body->GetTransform().m_rows[3].y);
        }
        for (int32_t slot = 0; slot < VehicleDamageRecord::kPartCount; ++slot)
            if (m_damage.m_partStates[slot] == EPartState_Detached)
                m_detachedMask |= 1u << slot;
        m_crashed = KeptStateOf(car);

        // The record as the car's removal writes it, then a second car made from it.
        m_record.resize(size_t(car.GetSnapshotSize(VehicleStateSnapshot::kWithoutDynamics).m_size));
        m_record.resize(car.WriteSnapshot(m_record, 0, VehicleStateSnapshot::kWithoutDynamics));
        car.SetSetup(car.GetSetup(), car.GetHandling(), m_destination);
        VehicleStateRecord view;
        VehicleSystem* const vehicles = VehicleSystem::Get();
        if (vehicles == nullptr || !ReadVehicleStateRecord(m_record, view))
            return;
        uint32_t model = car.GetDefinition()->GetModelId();
        m_spawnedCar = vehicles->SpawnVehicle(model, Vector4(kCrashRunSpawnX, m_groundY, kCrashRunSpawnZ, 1.0f), -1.5707964f,
                                              true, true, false);
        if (m_spawnedCar != nullptr)
            m_spawnedCar->ApplyState(view.m_body);
    }

    /// Notes the second car's state, then gives it back (the session gives back only its own cars).
    void NoteSpawned()
    {
        if (m_spawnedCar == nullptr)
            return;
        m_spawned = KeptStateOf(*m_spawnedCar);
        m_spawnedCarMade = true;
        VehicleBody* spawned = m_spawnedCar;
        if (VehicleSystem* const vehicles = VehicleSystem::Get())
            vehicles->Release(spawned);
        m_spawnedCar = nullptr;
    }

    bool m_placeDamage;
    int m_steps = 0;
    int m_stepsAfterHit = 0;
};

/// A record keeps the glass of the parts still on the car: a detached part's glass is not put back.
void ExpectSameKeptState(const VehicleBodyState& a, const VehicleBodyState& b)
{
    EXPECT_EQ(a.m_summary.m_detachedMask, b.m_summary.m_detachedMask);
    const uint32_t onTheCar = ~b.m_summary.m_detachedMask;
    EXPECT_EQ(a.m_summary.m_glassLevel1Mask & onTheCar, b.m_summary.m_glassLevel1Mask & onTheCar);
    EXPECT_EQ(a.m_summary.m_glassLevel2Mask & onTheCar, b.m_summary.m_glassLevel2Mask & onTheCar);
    EXPECT_EQ(a.m_summary.m_wheelLostMask, b.m_summary.m_wheelLostMask);
    EXPECT_EQ(a.m_summary.m_tyreFlatMask, b.m_summary.m_tyreFlatMask);
    EXPECT_EQ(a.m_paintIndex, b.m_paintIndex);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(a.m_tint[i], b.m_tint[i]) << "tint " << i;
    EXPECT_EQ(a.m_damage, b.m_damage);
    EXPECT_EQ(a.m_damageExtra, b.m_damageExtra);
    EXPECT_EQ(a.m_wrecked, b.m_wrecked);
}

/// The run's checks of the wall, the pieces and the record.
void ExpectCrashRunAtTheWall(const ScriptedCarRun& run, const CrashIntoWallScript& script)
{
    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps";
    EXPECT_LT(script.m_facing.z, -0.99f) << "the car was placed facing south";
    EXPECT_GT(script.m_speedBeforeHit, 18.0f);
    EXPECT_NEAR(script.m_carAtHit.z, kCrashRunWallZ, 4.0f) << "the car stopped at the wall";
    EXPECT_LT(script.m_carAfter.Subtract(script.m_carAtHit).Length3(), 10.0f)
        << "the car stays at the wall with its hanging parts";
    EXPECT_GT(script.m_damageAfter, script.m_damageBefore);
    EXPECT_NE(script.m_detachedMask, 0u) << "a part in state 4";
    EXPECT_GE(script.m_newPieces, 1) << "its piece in the world's list";
    EXPECT_LT(script.m_highestPiece, script.m_groundY + 1.0f) << "the pieces lie on the ground";
}

void ExpectCrashRunRecord(const CrashIntoWallScript& script)
{
    ASSERT_TRUE(script.m_crashed.m_read);
    EXPECT_TRUE(script.m_crashed.m_body.m_hasSummary);
    EXPECT_NE(script.m_crashed.m_body.m_summary.m_detachedMask, 0u);
    ASSERT_TRUE(script.m_spawnedCarMade);
    ASSERT_TRUE(script.m_spawned.m_read);
    ExpectSameKeptState(script.m_spawned.m_body, script.m_crashed.m_body);

    // The crashed car, removed with the session, wrote its record into its destination.
    VehicleStateRecord view;
    ASSERT_TRUE(ReadVehicleStateRecord(script.m_destination, view));
    EXPECT_EQ(view.m_header.m_dynamicsOffset, VehicleStateRecordHeader::kAbsent);
    EXPECT_EQ(view.m_header.m_bodyOffset, 12);
    ExpectSameKeptState(ReadVehicleBodyState(view.m_body), script.m_crashed.m_body);
}
} // namespace

// The crash with damage placed beforehand as a mission does: the car is removed into its state
// record and spawned again from it with the same damage.
TEST(VehicleCrashRun, TheCarAtTheWallIsSpawnedAgainFromItsStateRecordWithTheSameDamage)
{
    CrashIntoWallScript script(true);
    const LowRateDrawing lowRate;
    const ScriptedCarRun run = RunScriptedCarDrive(script, "300", kCrashRunSecondsPerFrame);
    ExpectCrashRunAtTheWall(run, script);
    EXPECT_NE(script.m_detachedMask & (1u << kCrashRunBumperSlot), 0u) << "the front bumper came off";
    EXPECT_GE(script.m_damage.m_glassLevels[kCrashRunWindscreenSlot] + script.m_damage.m_crackSums[kCrashRunWindscreenSlot],
              1)
        << "the windscreen cracked";
    ExpectCrashRunRecord(script);
}

// The crash alone: the wall breaks parts off the car, hangs others on their hinges (the car stays
// whole and in place with them) and shortens the crush shape, which stays short while the hinged
// parts swing.
TEST(VehicleCrashRun, TheWallBreaksPartsOffAndShortensTheCrushShape)
{
    CrashIntoWallScript script(false);
    const LowRateDrawing lowRate;
    const ScriptedCarRun run = RunScriptedCarDrive(script, "300", kCrashRunSecondsPerFrame);
    ExpectCrashRunAtTheWall(run, script);
    EXPECT_LT(script.m_crushAfter, script.m_crushBefore) << "the crush shape is shorter";
    ExpectCrashRunRecord(script);
}
