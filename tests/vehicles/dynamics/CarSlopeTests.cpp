// The car on ground that slopes: a ramp of 1:12 or 1:6 between two level stretches, driven up from
// the foot and down from the top, and a car left standing on a slope.
#include "tests/vehicles/dynamics/CarDrivingFixture.h"

namespace
{
constexpr int32_t kSlopeSecond = 120;
constexpr float kRampFoot = 20.0f;
constexpr float kRampLength = 36.0f;
/// The ends of the ramp, where the car pitches over the bend, are left out of the clearance.
constexpr float kRampMargin = 8.0f;

/// The rise per metre along +z of the ramp the ground hook reports.
float s_rise = 0.0f;
/// Whether the slope runs on for ever (no level stretches).
bool s_endless = false;

/// Level ground at 0 before z 20, the ramp for 36 m, then level again at the ramp's top.
void RampGround(const Vector4& point, GroundSample& out)
{
    const bool onRamp = s_endless || (point.z >= kRampFoot && point.z < kRampFoot + kRampLength);
    const float along = s_endless ? point.z : std::clamp(point.z - kRampFoot, 0.0f, kRampLength);
    out.m_height = along * s_rise;
    Vector4 normal = onRamp ? Vector4(0.0f, 1.0f, -s_rise, 0.0f) : Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    normal.SetNormalised3();
    out.m_normal = normal;
    out.m_surface = 0;
}

float RampHeight(float z)
{
    GroundSample sample{};
    RampGround(Vector4(0.0f, 0.0f, z, 1.0f), sample);
    return sample.m_height;
}
} // namespace

class CarSlopeTest : public CarDrivingFixture
{
protected:
    void UseRamp(float rise, bool endless)
    {
        s_rise = rise;
        s_endless = endless;
        m_physics.GetWorld()->SetGroundCallback(&RampGround);
    }

    /// The body's height above the ground under it.
    float Clearance() const
    {
        const Vector4 position = Body().GetPosition();
        return position.y - RampHeight(position.z);
    }
};

// Up the ramp from the foot: the car climbs it, slower than it would gather speed on the level,
// reaches the top on its wheels and drives on; down it from the top, it never turns back.
TEST_F(CarSlopeTest, ACarDrivesUpAndDownARampOfGroundAsOnTheLevel)
{
    const float restClearance = Definition().GetRestHeight(true);
    for (const float rise : {1.0f / 12.0f, 1.0f / 6.0f, -1.0f / 12.0f, -1.0f / 6.0f})
    {
        UseRamp(rise, false);
        m_car.reset();
        MakeCar();
        Drive(Controls(0.0f), kSlopeSecond / 2);
        float slowest = 0.0f;
        float lowest = restClearance;
        int32_t steps = 0;
        while (Body().GetPosition().z < kRampFoot + kRampLength + 20.0f && steps < 10 * kSlopeSecond)
        {
            Drive(Controls(1.0f), 1);
            Vector4 velocity;
            m_car->GetVelocity(velocity);
            if (steps > kSlopeSecond)
                slowest = std::min(slowest, velocity.z);
            const float z = Body().GetPosition().z;
            if (z > kRampFoot + kRampMargin && z < kRampFoot + kRampLength - kRampMargin)
                lowest = std::min(lowest, Clearance());
            ++steps;
        }
        EXPECT_GT(Body().GetPosition().z, kRampFoot + kRampLength + 20.0f)
            << "rise " << rise << ": over the ramp and on beyond its end";
        EXPECT_GE(slowest, 0.0f) << "rise " << rise << ": never pushed back";
        EXPECT_GT(lowest, 0.25f * restClearance) << "rise " << rise << ": on its wheels along the ramp";
        EXPECT_GT(Body().GetTransform().m_rows[1].y, 0.95f) << "rise " << rise;
    }
}

// Left on an endless 1:12 slope with no pedal held the car stands on its wheels and never climbs.
TEST_F(CarSlopeTest, ACarLeftOnASlopeStandsOnItsWheelsAndNeverClimbs)
{
    for (const float rise : {1.0f / 12.0f, -1.0f / 12.0f})
    {
        UseRamp(rise, true);
        m_car.reset();
        MakeCar();
        float highest = 0.0f;
        for (int32_t step = 0; step < 3 * kSlopeSecond; ++step)
        {
            Drive(Controls(0.0f), 1);
            highest = std::max(highest, RampHeight(Body().GetPosition().z));
        }
        EXPECT_LT(highest, 0.05f) << "rise " << rise << ": the car did not climb";
        EXPECT_NEAR(Clearance(), Definition().GetRestHeight(true), 0.1f) << "rise " << rise;
    }
}
