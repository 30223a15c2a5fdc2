// The seated eye points by seat class and position, and a matrix stood upright on an up vector.
#include "vehicle_use/CharacterAttachment.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kEyeTolerance = 1e-5f;

void ExpectNear(const Vector4& seen, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(seen.x, x, kEyeTolerance) << what;
    EXPECT_NEAR(seen.y, y, kEyeTolerance) << what;
    EXPECT_NEAR(seen.z, z, kEyeTolerance) << what;
}
} // namespace

TEST(SeatEyeOffsets, ByClassAndPosition)
{
    const struct
    {
        int32_t m_class;
        int32_t m_position;
        float m_eye[3];
    } cases[] = {
        {3, 1, {0.665f, 0.581f, 0.09f}},      // class 3 reads class 11
        {6, 3, {-0.353f, 0.339f, 0.1f}},      // one point for every position
        {9, 2, {-0.1f, 1.7f, 0.0f}},          // the standing eye
        {2, 2, {-0.358f, 0.697f, -0.0049f}},  // class 2 reads class 10
        {1, 0, {-0.1f, 1.7f, 0.0f}},
        {1, 7, {0.0f, 0.0f, 0.0f}},           // past 6: zero
        {10, 7, {-0.1f, 1.7f, 0.0f}},
        {4, 5, {-0.1f, 1.7f, 0.0f}},
        {13, 9, {-0.318f, 0.384f, -0.051f}},
        {40, 1, {-0.1f, 1.7f, 0.0f}},         // outside the table: the standing eye
    };
    for (const auto& c : cases)
    {
        const std::string what = "class " + std::to_string(c.m_class) + " position " + std::to_string(c.m_position);
        ExpectNear(GetSeatEyeOffset(c.m_class, c.m_position), c.m_eye[0], c.m_eye[1], c.m_eye[2], what.c_str());
    }
}

TEST(BuildMatrixFromAxis, StandsTheForwardRowOnTheUpVector)
{
    Matrix44 tilted = Matrix44::Identity();
    tilted.m_rows[2] = Vector4{0.0f, 0.6f, 0.8f, 0.0f};
    Matrix44 out;
    BuildMatrixFromAxis(out, tilted, Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    ExpectNear(out.m_rows[0], 1.0f, 0.0f, 0.0f, "right");
    ExpectNear(out.m_rows[1], 0.0f, 1.0f, 0.0f, "up");
    ExpectNear(out.m_rows[2], 0.0f, 0.0f, 1.0f, "forward, levelled");
    EXPECT_EQ(out.m_rows[3].w, 1.0f);
    // A forward row along the up vector leaves no right axis: (1, 0, 0) stands in.
    Matrix44 vertical = Matrix44::Identity();
    vertical.m_rows[2] = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    BuildMatrixFromAxis(out, vertical, Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    ExpectNear(out.m_rows[0], 1.0f, 0.0f, 0.0f, "right stand-in");
    ExpectNear(out.m_rows[2], 0.0f, 0.0f, 1.0f, "right x up");
}
