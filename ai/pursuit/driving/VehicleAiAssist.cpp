// The physical assist: impulses that keep an AI vehicle off walls, upright and round its corners.
#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/pursuit/driving/VehicleAiAngles.h"
#include "core/maths/Matrix44.h"
#include "core/maths/VehicleClassFunctions.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

namespace
{
// Pushes the vehicle body directly instead of through its controls. ApplyAssist takes three
// independent steps, each adding at most one impulse: away from blocked ground beside a slide,
// against pitch or roll, and across the line to the carrot. The last uses the sideways push that
// Drive returns and the carrot that Drive may have shifted, so it belongs after Drive in the same
// step.
constexpr float kNoAssistSpeedSq = 8100.0f;
constexpr float kRollLow = 0.19936794f;
constexpr float kTiltHigh = 0.70710677f;

Vector4 Cross(const Vector4& a, const Vector4& b)
{
    return Vector4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float Dot(const Vector4& a, const Vector4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector4 Scaled(const Vector4& v, float s)
{
    return Vector4{v.x * s, v.y * s, v.z * s, 0.0f};
}
} // namespace

void VehicleAi::ApplyAssist(VehicleBody& vehicle, const VehicleAiPose& pose, float push)
{
    const float strength = m_record != nullptr ? m_record->m_thirdFactor : 0.0f;
    if (strength <= 0.0f)
        return;
    const Vector4& velocity = pose.m_velocity;
    if (Dot(velocity, velocity) > kNoAssistSpeedSq)
        return;
    Matrix44 matrix;
    vehicle.GetMatrix(matrix);
    const Vector4 up = matrix.m_rows[1];
    const Vector4 forward = matrix.m_rows[2];
    // With forward along +z and up along +y this comes out as -x, the side that positive angle
    // differences stand for in the controller.
    const Vector4 right = Cross(forward, up);
    const float mass = 1.0f / m_inverseMass;
    const Vector4 zero{0.0f, 0.0f, 0.0f, 0.0f};

    // Side slide toward blocked ground.
    const float lateral = Dot(velocity, right);
    const float along = Dot(velocity, forward);
    NavGrid* const grid = m_shared.m_followGrid;
    if (grid != nullptr && std::fabs(lateral) > 2.0f && std::fabs(along) < 3.0f * std::fabs(lateral))
    {
        const float side = lateral > 0.0f ? 1.0f : -1.0f;
        const float reach = 3.6f * along / std::fabs(lateral);
        // Two probes, with p at 1.2 and then -1.2, lie along the slide. As along stays below three
        // times lateral, reach stays within 10.8 either way and the sideways offset between 2.4
        // and 4.8.
        for (float p = 1.2f; p > -1.3f; p -= 2.4f)
        {
            const Vector4 probe = pose.m_position.Add3(Scaled(right, side * (3.6f - p * reach / 10.8f)))
                                      .Add3(Scaled(forward, p + reach));
            NavCell into = grid->Locate(probe, m_ownCell.m_class, PursuitOrder::kNoHeading, m_slotHint);
            NavCell from = m_ownCell;
            if (grid->StepCost(from, into, 0.0f) <= 999998.0f)
                continue;
            const Vector4 toCell{into.m_x - pose.m_position.x, 0.0f, into.m_z - pose.m_position.z, 0.0f};
            const float d = Dot(toCell, right);
            if (std::fabs(d) > 0.01f)
            {
                // Dividing by d gives the impulse the sign opposite to the blocked cell's side,
                // and more force the nearer it is. A slide of 3 with d at 3.6 gives -78.75 before
                // strength; the clamp bounds tiny d.
                const float size = std::clamp(-31.5f * lateral * lateral / d, -10000.0f, 10000.0f) * strength;
                vehicle.ApplyImpulse(Scaled(right, size), zero);
            }
            break;
        }
    }

    // Attitude.
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    if (definition != nullptr && IsMotorbikeClass(definition->GetVehicleClass()))
    {
        const float pitch = forward.y;
        if (std::fabs(pitch) < kTiltHigh)
            vehicle.ApplyImpulse(zero, Scaled(right, -strength * pitch * 1000.0f));
    }
    else
    {
        const float roll = right.y;
        // The limits are the sines of 11.5 and 45 degrees: small lean is left to the suspension,
        // and beyond 45 degrees no righting is tried.
        if (std::fabs(roll) > kRollLow && std::fabs(roll) < kTiltHigh)
            vehicle.ApplyImpulse(zero, Scaled(forward, strength * roll * 1000.0f));
    }

    // Cornering push across the direction to the carrot.
    if (push != 0.0f)
    {
        const float cx = m_carrot.m_x - pose.m_position.x;
        const float cz = m_carrot.m_z - pose.m_position.z;
        const float length = std::sqrt(cx * cx + cz * cz);
        if (length > 0.0f)
        {
            const Vector4 across{-cz / length, 0.0f, cx / length, 0.0f};
            // Grows with the square of speed: mass 1260, speed 20, strength 1 and push 0.5 give
            // 1000.
            const float size = pose.m_speed * pose.m_speed * mass / 1260.0f * strength * push * 5.0f;
            vehicle.ApplyImpulse(Scaled(across, size), zero);
        }
    }
}
