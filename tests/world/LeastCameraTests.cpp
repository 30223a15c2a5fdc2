// The least game camera: fixed above the level's start position, looking west along its street.
#include "core/registry/ServiceTable.h"
#include "world/levels/LevelList.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// A level list whose start position is fixed.
class LeastCameraLevels final : public LevelList
{
public:
    void GetStartPosition(Vector4& out) const override { out = {100.0f, 0.5f, -424.0f, 1.0f}; }
};
} // namespace

TEST(LeastCamera, StandsAboveTheStartPositionLookingWestAndALittleDown)
{
    LeastCameraLevels levels;
    ServiceTable[EService_LevelList] = static_cast<LevelList*>(&levels);
    const Camera camera;
    const Matrix44 frame = camera.GetMatrix();
    ServiceTable[EService_LevelList] = nullptr;

    EXPECT_FLOAT_EQ(frame.m_rows[3].x, 100.0f);
    EXPECT_FLOAT_EQ(frame.m_rows[3].y, 0.5f + Camera::kFixedHeight);
    EXPECT_FLOAT_EQ(frame.m_rows[3].z, -424.0f);
    // The view runs along the negated third row.
    const Vector4 view = frame.m_rows[2].Negate3();
    EXPECT_LT(view.x, -0.99f);
    EXPECT_NEAR(view.y / -view.x, -Camera::kFixedDownSlope, 1e-5f);
    EXPECT_NEAR(view.z, 0.0f, 1e-6f);
    EXPECT_GT(frame.m_rows[1].y, 0.99f) << "upright";

    // Without a level list it stands above the origin.
    EXPECT_FLOAT_EQ(Camera().GetMatrix().m_rows[3].y, Camera::kFixedHeight);
}
