// The path drive on a real car over flat ground: each rival of the lap race, its car, its lap path
// and its "Speed" and "Flags" read from the race's source, driven from its start up the west side,
// round the first corner and along the north side, at the physics level a mission's car runs at in
// the game (a vehicle's first level, which only the player's car leaves). The car keeps close to its
// path all the way.
#include "missions/entities/PathInstance.h"
#include "missions/nodes/vehicles/VehiclePathMoveNode.h"
#include "tests/vehicles/dynamics/CarDrivingFixture.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "tools/content/MissionSourceReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace ring_path_drive
{
constexpr uint8_t kAiPathType = 194;
/// A raw value: its length, its alignment, then the path's count byte, padding and points.
constexpr size_t kRawHeader = 4;
/// The rivals keep within this of their paths.
constexpr float kPathReach = 3.0f;
/// Along the north side far enough that the car has settled out of the corner.
constexpr float kPastCorner = 150.0f;
constexpr int32_t kStepLimit = 120 * 90;

const MissionPropertySpec* Find(const MissionRecordSpec& record, const char* name)
{
    for (const MissionPropertySpec& property : record.m_properties)
        if (property.m_name == name)
            return &property;
    return nullptr;
}

template <typename T> T ValueOf(const MissionPropertySpec& property)
{
    T value{};
    std::memcpy(&value, property.m_value.data(), sizeof(T));
    return value;
}

/// A rival's path drive as the race's source gives it.
struct RivalDrive
{
    std::vector<Vector4> m_points;
    float m_speed = 0.0f;
    uint32_t m_flags = 0;
};

/// The race's path nodes in source order, each with its path's points.
std::vector<RivalDrive> ReadRivalDrives()
{
    MissionSource source;
    std::string error;
    const auto anyModel = [](const std::string&, uint32_t& id) {
        id = 1;
        return true;
    };
    EXPECT_TRUE(MissionSourceReader::ReadFile(std::string(TAMSOL_DATA_SRC_DIR) + "/Missions/LapRace.txt", anyModel,
                                              source, error))
        << error;
    std::vector<RivalDrive> drives;
    for (const MissionRecordSpec& node : source.m_spec.m_nodes)
    {
        const MissionPropertySpec* const path = Find(node, "Path");
        const MissionPropertySpec* const speed = Find(node, "Speed");
        const MissionPropertySpec* const flags = Find(node, "Flags");
        if (node.m_type != kAiPathType || path == nullptr || speed == nullptr || flags == nullptr)
            continue;
        const auto actor = size_t(ValueOf<int32_t>(*path));
        const MissionPropertySpec* const points =
            actor < source.m_spec.m_actors.size() ? Find(source.m_spec.m_actors[actor], "Path") : nullptr;
        if (points == nullptr || points->m_value.size() < kRawHeader + PathInstance::kPointsOffset)
            continue;
        RivalDrive drive;
        drive.m_speed = ValueOf<float>(*speed);
        drive.m_flags = ValueOf<uint32_t>(*flags);
        const size_t count = points->m_value[kRawHeader];
        drive.m_points.resize(count);
        const size_t from = kRawHeader + PathInstance::kPointsOffset;
        if (points->m_value.size() < from + count * sizeof(Vector4))
            continue;
        std::memcpy(drive.m_points.data(), points->m_value.data() + from, count * sizeof(Vector4));
        drives.push_back(drive);
    }
    return drives;
}

struct RivalCase
{
    const char* m_name;
    size_t m_rival;
    uint16_t m_model;
};

class RingPathDriveTest : public CarDrivingFixture, public ::testing::WithParamInterface<RivalCase>
{
};

TEST_P(RingPathDriveTest, TheRivalKeepsToItsLapPathThroughTheFirstCorner)
{
    const RivalCase& row = GetParam();
    const std::vector<RivalDrive> drives = ReadRivalDrives();
    ASSERT_GT(drives.size(), row.m_rival);
    const RivalDrive& drive = drives[row.m_rival];
    ASSERT_GE(drive.m_points.size(), 6u);

    // The path moved so that it starts where the car stands, the car facing along it.
    const Vector4 start = drive.m_points[0];
    std::vector<Vector4> points = drive.m_points;
    for (Vector4& point : points)
        point = Vector4{point.x - start.x, 0.0f, point.z - start.z, 1.0f};
    PathInstance path;
    path.SetPoints(points.data(), uint32_t(points.size()));
    // The first corner: where the path first turns from north.
    size_t corner = 1;
    while (corner + 1 < points.size() && std::fabs(points[corner + 1].x - points[corner].x) < 0.01f)
        ++corner;
    // The north side: where the path first runs east.
    size_t east = corner;
    while (east + 1 < points.size() && std::fabs(points[east + 1].z - points[east].z) >= 0.01f)
        ++east;
    ASSERT_LT(east + 1, points.size());
    const float northSide = points[east].z;

    for (const DemoVehicleData::VehicleRow& vehicle : DemoVehicleData::kVehicles)
        if (vehicle.m_id == row.m_model)
            m_data.SetRows({vehicle});
    m_definition = &m_data.Initialise(DemoVehicleData::CarModel(row.m_model));
    MakeCar(StandardVehicle::kInitialLod);

    PathDriver driver(drive.m_speed, drive.m_flags);
    float mostOff = 0.0f;
    float mostSpeed = 0.0f;
    int32_t steps = 0;
    Vector4 at{0.0f, 0.0f, 0.0f, 1.0f};
    for (; steps < kStepLimit; ++steps)
    {
        m_car->GetPosition(at);
        if (at.x > points[corner].x + kPastCorner)
            break;
        const float speed = m_car->GetForwardSpeed();
        const PathDrivingState state = VehiclePathMoveNode::ReadState(path, at, m_car->GetHeading(), speed);
        const Vector4 nearest = path.GetPositionAt(state.m_u);
        mostOff = std::max(mostOff, std::hypot(at.x - nearest.x, at.z - nearest.z));
        mostSpeed = std::max(mostSpeed, speed);
        const PathDrivingControls controls = driver.Step(state);
        ASSERT_FALSE(controls.m_finished) << "at step " << steps;
        Drive(VehiclePathMoveNode::RecordOf(controls, speed), 1);
    }
    EXPECT_LT(steps, kStepLimit) << "the car came round the corner, at " << at.x << ", " << at.z;
    EXPECT_NEAR(at.z, northSide, kPathReach) << "on the north side";
    EXPECT_LT(mostOff, kPathReach) << "most " << mostSpeed << " m/s";
    // It races: up to its speed on the straight, and not much beyond it.
    EXPECT_GT(mostSpeed, 0.9f * drive.m_speed);
    EXPECT_LT(mostSpeed, 1.3f * drive.m_speed);
}

INSTANTIATE_TEST_SUITE_P(LapRace, RingPathDriveTest,
                         ::testing::Values(RivalCase{"SaloonInTheInnerLane", 0, DemoVehicleData::kDemoSaloon},
                                           RivalCase{"VanInTheOuterLane", 1, DemoVehicleData::kDemoVan}),
                         [](const ::testing::TestParamInfo<RivalCase>& row) { return std::string(row.param.m_name); });
} // namespace ring_path_drive
