// The traffic's saloon and van and the police's heavy van come from the demo car's generator at
// sizes of their own: the collision box, wheels, roof, rear deck, hinges, camera anchors and glass
// follow each car's row of the size table, and the demo car keeps its own.
#include "tools/content/DemoCarSizes.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/VehicleModelWriter.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleGlassPaneCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using DemoVehicleData::CarSize;
using DemoVehicleData::CarSizeOf;

/// What the generator made of one car: its definition (from the written model) and its pieces'
/// drawn boxes by node id.
class GeneratedCar
{
public:
    explicit GeneratedCar(uint16_t id)
        : m_spec(DemoVehicleData::CarModel(id)), m_render(DemoVehicleData::CarRenderModel(id)),
          m_bytes(WriteVehicleModel(m_spec)), m_definition(std::make_unique<VehicleDefinition>())
    {
        m_initialised = m_definition->Initialise(m_bytes.data(), m_bytes.size());
    }

    bool IsInitialised() const { return m_initialised; }
    const VehicleDefinition& Definition() const { return *m_definition; }
    const VehicleModelSpec& Spec() const { return m_spec; }

    /// The drawn box (its submodel's bounds) of the node with the id; false when none draws it.
    bool DrawnBox(uint16_t nodeId, Vector4& low, Vector4& high) const
    {
        for (const VehicleModelNodeSpec& node : m_spec.m_nodes)
        {
            if (node.m_id != nodeId || node.m_kind == 3 || node.m_renderModel >= m_render.m_submodels.size())
                continue;
            const ModelSubmodelSpec& submodel = m_render.m_submodels[node.m_renderModel];
            low = {submodel.m_boxMin[0], submodel.m_boxMin[1], submodel.m_boxMin[2], 1.0f};
            high = {submodel.m_boxMax[0], submodel.m_boxMax[1], submodel.m_boxMax[2], 1.0f};
            return true;
        }
        return false;
    }

    /// The place of the locator (kind 3) with the id.
    Vector4 Locator(uint16_t nodeId) const
    {
        for (const VehicleModelNodeSpec& node : m_spec.m_nodes)
            if (node.m_kind == 3 && node.m_id == nodeId && node.m_transform >= 0)
                return m_spec.m_transforms[size_t(node.m_transform)];
        ADD_FAILURE() << "no locator " << nodeId;
        return {};
    }

private:
    VehicleModelSpec m_spec;
    ModelBlockSpec m_render;
    std::vector<uint8_t> m_bytes;
    std::unique_ptr<VehicleDefinition> m_definition;
    bool m_initialised = false;
};

constexpr uint16_t kRoofId = 60;
constexpr uint16_t kBootId = 5;
constexpr uint16_t kWindscreenId = 14;
constexpr uint16_t kRearWheelId = 29;
constexpr uint16_t kChaseCameraId = 17;
constexpr uint16_t kLeftBrakeLampId = 46;

struct CarSizeCase
{
    uint16_t m_id;
    const char* m_name;
    /// The signs of the car's length, width and height against the demo car's (-1, 0, 1).
    int m_longer;
    int m_wider;
    int m_taller;
    /// Whether the boot lid lies level with the roof: a box behind the cab.
    bool m_boxBack;
};

int SignOf(float difference)
{
    return difference > 0.001f ? 1 : (difference < -0.001f ? -1 : 0);
}

class DemoCarSizeTest : public ::testing::TestWithParam<CarSizeCase>
{
};
} // namespace

TEST_P(DemoCarSizeTest, TheCollisionBoxWheelsRoofAndAnchorsFollowTheCarsSize)
{
    const CarSizeCase& expected = GetParam();
    const CarSize& size = CarSizeOf(expected.m_id);
    const GeneratedCar car(expected.m_id);
    const GeneratedCar demo(DemoVehicleData::kPlayerCarNow);
    ASSERT_TRUE(car.IsInitialised());
    ASSERT_TRUE(demo.IsInitialised());

    // The collision box the game measures (and the traffic spaces its cars by).
    const Vector4& box = car.Definition().GetBoxSize();
    const Vector4& demoBox = demo.Definition().GetBoxSize();
    EXPECT_FLOAT_EQ(box.z, size.m_length);
    EXPECT_FLOAT_EQ(box.x, size.m_width);
    EXPECT_EQ(SignOf(box.z - demoBox.z), expected.m_longer);
    EXPECT_EQ(SignOf(box.x - demoBox.x), expected.m_wider);
    EXPECT_EQ(SignOf(box.y - demoBox.y), expected.m_taller);
    EXPECT_FLOAT_EQ(box.y / demoBox.y, size.m_height / DemoVehicleData::kDemoCarSize.m_height)
        << "the chassis scales with the roof";

    // The wheels on the size's axles and track, at its radius; the drawn tyre where the wheel is.
    const VehicleDefinition::Wheel& rearWheel = car.Definition().GetWheel(3);
    EXPECT_FLOAT_EQ(rearWheel.m_radius, size.m_wheelRadius);
    EXPECT_FLOAT_EQ(rearWheel.m_mount.z, -0.5f * size.m_wheelbase);
    EXPECT_FLOAT_EQ(car.Spec().m_attachPositions[3].x, 0.5f * size.m_track);
    Vector4 low;
    Vector4 high;
    ASSERT_TRUE(car.DrawnBox(kRearWheelId, low, high));
    EXPECT_NEAR(0.5f * (low.z + high.z), -0.5f * size.m_wheelbase, 1.0e-5f);
    EXPECT_NEAR(0.5f * (high.y - low.y), size.m_wheelRadius, 1.0e-5f);

    // The roof's top at the size's height; the boot lid on the rear deck, level with the roof on a
    // box-backed car and well below it otherwise.
    ASSERT_TRUE(car.DrawnBox(kRoofId, low, high));
    EXPECT_NEAR(high.y, size.m_height, 1.0e-5f);
    EXPECT_NEAR(high.z - low.z, size.m_roofLength, 1.0e-5f);
    const float roofTop = high.y;
    const float roofRear = low.z;
    ASSERT_TRUE(car.DrawnBox(kBootId, low, high));
    EXPECT_GT(low.y, size.m_rearDeckHeight - 0.05f);
    EXPECT_EQ(std::fabs(high.y - roofTop) < 0.01f, expected.m_boxBack) << "boot lid top " << high.y;
    EXPECT_EQ(std::fabs(high.z - roofRear) < 0.02f, expected.m_boxBack) << "the roof runs back to the boot lid";
    // The windscreen and the brake lamps stay within the body: under the roof, on the rear face.
    ASSERT_TRUE(car.DrawnBox(kWindscreenId, low, high));
    EXPECT_LT(high.y, roofTop);
    EXPECT_GT(low.y, 0.5f * box.y);
    ASSERT_TRUE(car.DrawnBox(kLeftBrakeLampId, low, high));
    EXPECT_NEAR(0.5f * (low.z + high.z), -0.5f * size.m_length, 1.0e-5f);

    // The chase camera backs off and rises with the car; the boot's hinge sits on the rear deck.
    const Vector4 chase = car.Locator(kChaseCameraId);
    const Vector4 demoChase = demo.Locator(kChaseCameraId);
    EXPECT_EQ(SignOf(demoChase.z - chase.z), expected.m_longer);
    EXPECT_EQ(SignOf(chase.y - demoChase.y), expected.m_taller);
    EXPECT_NEAR(car.Spec().m_attachPositions[7].y, size.m_rearDeckHeight + 0.05f, 1.0e-5f);

    // The glass panes lie on their pieces: the windscreen's on its front face, inside the car's width.
    ASSERT_FALSE(car.Spec().m_paneRecords.empty());
    const GlassPaneGeometry windscreen = DecodeGlassPane(car.Spec().m_paneRecords.back());
    ASSERT_TRUE(car.DrawnBox(kWindscreenId, low, high));
    // (Pane places are packed to about a centimetre.)
    EXPECT_NEAR(windscreen.m_position.z, high.z, 0.02f);
    EXPECT_NEAR(windscreen.m_position.y, 0.5f * (low.y + high.y), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(DemoCars, DemoCarSizeTest,
                         ::testing::Values(CarSizeCase{DemoVehicleData::kPlayerCarNow, "DemoNow", 0, 0, 0, false},
                                           CarSizeCase{DemoVehicleData::kDemoSaloon, "DemoSaloon", 1, 0, -1, false},
                                           CarSizeCase{DemoVehicleData::kDemoVan, "DemoVan", 1, 1, 1, true},
                                           CarSizeCase{DemoVehicleData::kPoliceVan, "DemoPoliceVan", 1, 1, 1, true}),
                         [](const ::testing::TestParamInfo<CarSizeCase>& param) { return param.param.m_name; });
