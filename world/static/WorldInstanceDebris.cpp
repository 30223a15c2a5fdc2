// Kinds 1 and 2: ballistic debris that bounces until it rests and fades, and static fragments.
#include "world/static/WorldInstanceKinds.h"

#include "core/maths/Quaternion.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "world/static/WorldInstanceDraw.h"
#include "world/static/WorldInstanceMaths.h"

#include <cmath>

namespace
{
/// The bodies a landing cast sees: those of the level's standing geometry.
constexpr uint32_t kLandingCastMask = 32;
constexpr int32_t kLandingGroundSteps = 6;
constexpr int32_t kLandingRefinements = 4;
// Half of 9.8 m/s², the squared term of the fall equation solved in Land.
constexpr float kGravityHalf = -4.9f;

/// The matrix's axes turned by `angle` about `axis`; the position stays.
Matrix44 Turned(const Matrix44& matrix, const Vector4& axis, float angle)
{
    const Matrix44 rotation =
        Matrix44::FromQuaternionAndPosition(Quaternion::FromAxisAngle(axis, angle), {0.0f, 0.0f, 0.0f, 1.0f});
    Matrix44 turned = Matrix44::Multiply(matrix, rotation);
    // Putting the position row back makes the body turn about its own position.
    turned.m_rows[3] = matrix.m_rows[3];
    return turned;
}
} // namespace

// Resets the whole record before copying the spawn values. Timer 0 means that no landing is known
// yet, so the first Update allowed to cast looks for one.
bool DebrisRecord::Initialise(const DebrisSpawnRecord& record)
{
    *this = DebrisRecord();
    m_matrix = record.m_matrix;
    m_linearVelocity = record.m_linearVelocity;
    m_angularVelocity = record.m_angularVelocity;
    m_modelId = record.m_modelId;
    m_source = record.m_source;
    m_timer = 0;
    return true;
}

void DebrisRecord::Land(const WorldInstanceServices& services)
{
    if (services.m_physics == nullptr)
        return;
    const Vector4& position = m_matrix.m_rows[3];
    const RayDescriptor ray{nullptr, {position.x, position.y, position.z, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f},
                            kCastLength, kLandingCastMask};
    RayCastResult result{};
    services.m_physics->RayCast(ray, result, kLandingGroundSteps, 0.0f, nullptr, nullptr, kLandingRefinements);
    const Vector4& normal = result.m_normal;
    // The negated comparisons also send NaN results down this path. A surface passes only if its
    // normal's y exceeds kFlatNormal, and that y is the divisor below.
    if (!(result.m_distance < kCastLength) || !(normal.y > kFlatNormal))
    {
        // Nothing to land on: turn back and look again much later.
        m_timer = kNoGroundTimer;
        m_linearVelocity = {-m_linearVelocity.x, 0.0f, -m_linearVelocity.z, 0.0f};
        return;
    }
    // The horizontal velocity is folded into the vertical one by the slope, so the quadratic gives
    // the time at which the path meets the hit plane, not just the height straight below.
    const float b = m_linearVelocity.y + (normal.x * m_linearVelocity.x + normal.z * m_linearVelocity.z) / normal.y;
    const QuadraticRoots roots = SolveQuadratic(kGravityHalf, b, result.m_distance);
    // The timer stays 0, so a later Update tries again.
    if (roots.m_count == 0)
        return;
    // The earlier root lies before the present when the ground is below. From rest 4.9 m above
    // flat ground the roots are -1 and 1 second, and 1 is taken.
    const float latest = roots.m_count == 2 ? std::fmax(roots.m_roots[0], roots.m_roots[1]) : roots.m_roots[0];
    m_timer = LandingTimerFromFlightTime(latest);
}

// Answers true once the record is finished. A positive timer counts updates to the landing, 0 asks
// for a new landing cast, and a negative one counts down through rest and fade to kFinished.
// Clearing mayCast limits records sharing that flag to one cast between them.
bool DebrisRecord::Update(const WorldInstanceServices& services, bool& mayCast)
{
    if (m_timer <= kFinished)
        return true;
    if (m_timer > 0)
    {
        if (--m_timer == 0)
        {
            if (m_linearVelocity.Dot3(m_linearVelocity) < kRestSpeedSquared)
            {
                m_timer = -1;
            }
            else
            {
                // A bounce halves the speed and turns the vertical part round: (4, -6, 2) becomes
                // (2, 3, 1).
                m_linearVelocity = {m_linearVelocity.x * 0.5f, -m_linearVelocity.y * 0.5f, m_linearVelocity.z * 0.5f,
                                    0.0f};
                m_angularVelocity = m_angularVelocity.Scale3(-0.5f);
            }
        }
    }
    else if (m_timer < 0)
    {
        --m_timer;
        return m_timer <= kFinished;
    }
    // Without leave to cast, the body flies on with timer 0 and asks again next update; the bounce
    // is not repeated, as it needs a timer that has just run down.
    if (m_timer == 0 && mayCast)
    {
        mayCast = false;
        Land(services);
    }
    // A body that has just come to rest must not be moved any more.
    if (m_timer < 0)
        return false;

    const float spinSquared = m_angularVelocity.Dot3(m_angularVelocity);
    if (spinSquared > kSpinSquared)
        m_matrix = Turned(m_matrix, m_angularVelocity, std::sqrt(spinSquared) / kUpdatesPerSecond);
    // The position moves by the velocity from before this update's fall, which is the same step
    // that Draw extrapolates.
    m_matrix.m_rows[3] = m_matrix.m_rows[3].Add3(m_linearVelocity.Scale3(1.0f / kUpdatesPerSecond));
    m_matrix.m_rows[3].w = 1.0f;
    m_linearVelocity.y -= kFallPerUpdate;
    if (m_matrix.m_rows[3].y < kLowestHeight)
    {
        m_timer = kFinished;
        return true;
    }
    m_effects.Follow(services, m_matrix);
    return false;
}

void DebrisRecord::Draw(RenderView& view, const WorldInstanceServices& services, float factor) const
{
    if (m_timer <= kFinished)
        return;
    WorldInstanceModelDraw draw;
    draw.m_matrix = m_matrix;
    // In flight the model is drawn ahead of its stored matrix by factor of an update; factor 1
    // gives the place the next Update reaches unless a landing changes the velocity. A resting
    // body is drawn where it lies.
    if (m_timer >= 0)
    {
        const float spinSquared = m_angularVelocity.Dot3(m_angularVelocity);
        if (spinSquared > kSpinSquared)
            draw.m_matrix = Turned(m_matrix, m_angularVelocity, std::sqrt(spinSquared) * factor / kUpdatesPerSecond);
        draw.m_matrix.m_rows[3] = m_matrix.m_rows[3].Add3(m_linearVelocity.Scale3(factor / kUpdatesPerSecond));
        draw.m_matrix.m_rows[3].w = 1.0f;
    }
    draw.m_modelId = m_modelId;
    draw.m_flags = kDrawFlags;
    if (m_timer < kFadeFrom)
    {
        draw.m_flags |= kFadeFlags;
        draw.m_alpha = GetFadeAlpha();
    }
    DrawWorldInstanceModel(view, services, draw);
}

float DebrisRecord::GetFadeAlpha() const
{
    // Falls in equal steps of 1 / -kFadeFrom per update and reaches 0 at kFinished, where Draw
    // stops drawing.
    return m_timer < kFadeFrom ? float(m_timer - kFinished) / float(-kFadeFrom) : 1.0f;
}

// Update does not kill the effects when it answers true; that happens here. The timer then makes
// later Update and Draw calls return at once.
void DebrisRecord::Release(const WorldInstanceServices& services)
{
    m_effects.Kill(services);
    m_timer = kFinished;
}

bool FragmentRecord::Initialise(const FragmentSpawnRecord& record)
{
    *this = FragmentRecord();
    m_matrix = record.m_matrix;
    m_modelId = record.m_modelId;
    m_source = record.m_source;
    return true;
}

void FragmentRecord::Draw(RenderView& view, const WorldInstanceServices& services)
{
    if (m_released != 0)
        return;
    WorldInstanceModelDraw draw;
    draw.m_matrix = m_matrix;
    draw.m_modelId = m_modelId;
    draw.m_flags = kDrawFlags;
    // Keeps the view's answer from the latest draw; a released fragment returns earlier and
    // retains its old value.
    m_visible = DrawWorldInstanceModel(view, services, draw) ? 1 : 0;
}

void FragmentRecord::Release(const WorldInstanceServices& services)
{
    m_effects.Kill(services);
    m_released = 1;
}
