// A camera ray against a vehicle's drawn body: the demo car's box (its chassis reaches 0.9 m, its
// drawn roof 1.25 m), in the car's frame turned a quarter about the vertical and moved.
#include "control/camera/modes/CameraDrawnBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr float kDrawnMargin = 0.15f;

/// The demo car as drawn, standing at (10, 0, 20) with its nose to world +x.
CameraDrawnBody DrawnDemoCar()
{
    CameraDrawnBody body;
    body.m_frame = Matrix44::Identity();
    body.m_frame.m_rows[0] = {0.0f, 0.0f, -1.0f, 0.0f};
    body.m_frame.m_rows[2] = {1.0f, 0.0f, 0.0f, 0.0f};
    body.m_frame.m_rows[3] = {10.0f, 0.0f, 20.0f, 1.0f};
    body.m_min = {-1.13f, -0.37f, -2.32f, 1.0f};
    body.m_max = {1.13f, 1.25f, 2.32f, 1.0f};
    return body;
}

struct DrawnRayCase
{
    const char* m_name;
    Vector4 m_origin;
    Vector4 m_direction;
    float m_length;
    bool m_enters;
    float m_distance;
    Vector4 m_normal;
};

const DrawnRayCase kDrawnRayCases[] = {
    // Across the car at 1.1 m, over the chassis the physics knows, into the drawn cabin's side.
    {"over the chassis into the cabin",
     {10.0f, 1.1f, 25.0f, 1.0f},
     {0.0f, 0.0f, -1.0f, 0.0f},
     10.0f,
     true,
     5.0f - 1.13f - kDrawnMargin,
     {0.0f, 0.0f, 1.0f, 0.0f}},
    // Down onto the roof from above.
    {"down onto the roof",
     {11.0f, 4.0f, 20.0f, 1.0f},
     {0.0f, -1.0f, 0.0f, 0.0f},
     10.0f,
     true,
     4.0f - 1.25f - kDrawnMargin,
     {0.0f, 1.0f, 0.0f, 0.0f}},
    // Along the car from behind, into its tail.
    {"into the tail",
     {0.0f, 0.5f, 20.0f, 1.0f},
     {1.0f, 0.0f, 0.0f, 0.0f},
     20.0f,
     true,
     10.0f - 2.32f - kDrawnMargin,
     {-1.0f, 0.0f, 0.0f, 0.0f}},
    {"over the roof", {10.0f, 1.5f, 25.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f}, 10.0f, false, 0.0f, {}},
    {"short of the side", {10.0f, 1.1f, 25.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f}, 3.0f, false, 0.0f, {}},
    {"away from the car", {10.0f, 1.1f, 25.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 10.0f, false, 0.0f, {}},
    // A camera looking out from a seat sees past the car it sits in.
    {"out of the cabin", {10.0f, 1.0f, 20.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 10.0f, false, 0.0f, {}},
};

class CameraDrawnRay : public testing::TestWithParam<DrawnRayCase>
{
};
} // namespace

TEST_P(CameraDrawnRay, EntersTheDrawnBoxByItsNearFace)
{
    const DrawnRayCase& row = GetParam();
    float distance = -1.0f;
    Vector4 normal;
    const bool enters = CastAgainstDrawnBody(DrawnDemoCar(), row.m_origin, row.m_direction, row.m_length, kDrawnMargin,
                                             distance, normal);
    ASSERT_EQ(enters, row.m_enters);
    if (!row.m_enters)
        return;
    EXPECT_NEAR(distance, row.m_distance, 1e-4f);
    EXPECT_NEAR(normal.x, row.m_normal.x, 1e-5f);
    EXPECT_NEAR(normal.y, row.m_normal.y, 1e-5f);
    EXPECT_NEAR(normal.z, row.m_normal.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Rays, CameraDrawnRay, testing::ValuesIn(kDrawnRayCases),
                         [](const testing::TestParamInfo<DrawnRayCase>& rayCase) {
                             std::string name = rayCase.param.m_name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });
