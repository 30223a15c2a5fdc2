// The demo through OpenGL with the camera close to the tower beside the start, south-west of it and
// looking at it: the two faces that look towards the camera show the building, and the ground in
// front of its foot shows the ground, where the sky showed while the faces were wound inwards.
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/GamePicture.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// The tower the city's table stands south-east of the start: its middle on the ground, half its
/// side and its height, metres.
constexpr float kTowerX = 40.0f;
constexpr float kTowerZ = -480.0f;
constexpr float kTowerHalfSide = 12.0f;
constexpr float kTowerHeight = 48.0f;
/// The camera's height above the ground, metres.
constexpr float kCameraHeight = 13.0f;

/// South-west of the tower, a little above its first floors, looking down a little towards its
/// foot so that the ground before it is in view.
class TowerCamera final : public Camera
{
public:
    static Matrix44 Frame()
    {
        Matrix44 frame;
        frame.MakeLookAt({17.0f, kCameraHeight, -499.0f, 1.0f}, {kTowerX, 4.0f, kTowerZ, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        frame.m_rows[3].w = 1.0f;
        return frame;
    }
    Matrix44 GetMatrix() const override { return Frame(); }
};

Camera* CreateTowerCamera()
{
    return new TowerCamera();
}

void RegisterTowerRun()
{
    SetCameraFactory(&CreateTowerCamera);
}

/// What the picture shows at a world point: the pixel and where it is.
struct SeenPoint
{
    const uint8_t* m_pixel = nullptr;
    std::string m_where;
};

SeenPoint See(const GamePicture& picture, const Vector4& point)
{
    int32_t column = 0;
    int32_t row = 0;
    SeenPoint seen;
    if (!picture.ToPixel(TowerCamera::Frame(), point, column, row))
        return seen;
    seen.m_pixel = picture.At(column, row);
    seen.m_where = picture.Describe(column, row);
    return seen;
}
} // namespace

TEST(TowerThroughGl, TheFacesTowardsTheCameraAndTheGroundBeforeThemAreDrawn)
{
    GamePicture picture;
    RunDemoPicture(picture, "30", &RegisterTowerRun);

    // At the camera's height, the middle of the tower's south face and of its west face, and the
    // ground just in front of the south face. Behind them the sky would show blue, or pale pink near
    // the horizon.
    static_assert(kCameraHeight < kTowerHeight);
    const Vector4 faces[] = {{kTowerX, kCameraHeight, kTowerZ - kTowerHalfSide, 1.0f},
                             {kTowerX - kTowerHalfSide, kCameraHeight, kTowerZ, 1.0f}};
    for (const Vector4& face : faces)
    {
        const SeenPoint seen = See(picture, face);
        ASSERT_NE(seen.m_pixel, nullptr) << "the face is in view";
        // The tower's stone in the shade: at least 5 % more red than blue, and far from the sky's
        // brightness.
        EXPECT_GE(int32_t(seen.m_pixel[0]) * 100, int32_t(seen.m_pixel[2]) * 105) << "the tower's face: " << seen.m_where;
        EXPECT_LT(int32_t(seen.m_pixel[0]) + seen.m_pixel[1] + seen.m_pixel[2], 3 * 190)
            << "the tower's face: " << seen.m_where;
    }
    const SeenPoint ground = See(picture, {kTowerX - 4.0f, 0.0f, kTowerZ - kTowerHalfSide - 2.0f, 1.0f});
    ASSERT_NE(ground.m_pixel, nullptr) << "the ground before the tower is in view";
    EXPECT_LT(int32_t(ground.m_pixel[0]) + ground.m_pixel[1] + ground.m_pixel[2], 3 * 190)
        << "the ground before the tower: " << ground.m_where;
    EXPECT_LE(int32_t(ground.m_pixel[2]), int32_t(ground.m_pixel[0]) + 4) << "the ground before the tower: " << ground.m_where;
}
