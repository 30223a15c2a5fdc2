/*
 * Picks a camera position near a target by trying directions on both sides of a heading and
 * scoring each one. The target is first lifted clear of the ground, then a look point is set ahead
 * of it. Each candidate backs off from the target as far as FindClearDistance allows, and a second
 * cast from the look point measures how much of the view to it is open. The casts share one
 * CameraPlacementCast, whose owner, group and surface height must be set before the search starts.
 */
#include "control/camera/modes/CameraPlacement.h"

#include "control/camera/modes/CameraProbe.h"
#include "control/camera/modes/CameraSupport.h"
#include "core/maths/QuickRandom.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kAboveGround = 0.5f;
constexpr float kRoofProbe = 6.0f;
constexpr float kTreeReach = 2.0f;
constexpr float kBlocked = 0.5f;
constexpr float kShortening = 0.05f;
constexpr float kStepBack = 0.5f;
constexpr int32_t kClearTries = 4;
constexpr float kLeastMotion = 2.4f;
constexpr float kMostAngleOffset = 0.34906587f;
constexpr float kFirstAngle = 0.08726647f;
constexpr float kAngleStep = 0.17453294f;
constexpr int32_t kAngleCount = 10;
constexpr float kLookAheadMiddle = 0.5f;
constexpr float kSame = 0.00001f;
constexpr float kBetterBy = 0.05f;
constexpr float kStartScore = -0.1f;
constexpr uint32_t kCameraGroup = 2;
constexpr uint32_t kAllGroups = 511;
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
const Vector4 kSideOfVertical{1.0f, 0.0f, 0.0f, 0.0f};

Vector4 Point(const Vector4& v)
{
    return Vector4{v.x, v.y, v.z, 1.0f};
}

/// Limits the distance to 2 short of each tree that stands within 2 units of the ray.
class TreeLimit final : public CameraTreeVisitor
{
public:
    TreeLimit(const Vector4& origin, const Vector4& direction, float distance)
        : m_origin(origin), m_distance(distance)
    {
        const float level = std::sqrt(direction.x * direction.x + direction.z * direction.z);
        // A nearly vertical ray has no heading along the ground, so trees leave its distance
        // unchanged.
        m_usable = level > kSame;
        if (m_usable)
        {
            m_hx = direction.x / level;
            m_hz = direction.z / level;
            // The tree's distance along the ground becomes one along the ray.
            m_k = 1.0f / level;
        }
    }
    void VisitTree(float x, float z) override
    {
        if (!m_usable)
            return;
        const float dx = x - m_origin.x;
        const float dz = z - m_origin.z;
        const float along = dx * m_hx + dz * m_hz;
        const float across = std::fabs(dx * m_hz - dz * m_hx);
        // For direction (0.8, -0.6, 0) m_k is 1.25, so a tree 10 ahead along the ground limits the
        // ray to (10 - 2) * 1.25 = 10.
        if (across < kTreeReach)
            m_distance = std::min(m_distance, std::max(0.0f, m_k * (along - kTreeReach)));
    }
    float GetDistance() const { return m_distance; }

private:
    Vector4 m_origin;
    float m_distance;
    float m_hx = 0.0f;
    float m_hz = 0.0f;
    float m_k = 1.0f;
    bool m_usable = false;
};
} // namespace

void ClampAboveGround(Vector4& point, const CameraPlacementCast& cast)
{
    const CameraGroundSample ground = CameraProbeWorld::Get().QueryGround(point);
    const float groundHeight = ground.m_found ? ground.m_height : -500.0f;
    if (point.y < groundHeight + kAboveGround)
        point.y = groundHeight + kAboveGround;
    if (point.y < ground.m_surface17Height + kAboveGround)
    {
        // The last argument is false so that the pass-over surface itself does not end the upward
        // probe; only something else overhead keeps the point below the deck.
        const float reach =
            CameraProbeWorld::Get().CastDistance(point, kUp, kRoofProbe, cast.m_owner, kAllGroups, false);
        if (reach >= kRoofProbe)
            point.y = ground.m_surface17Height + kAboveGround;
    }
}

float CastWithTrees(const Vector4& origin, const Vector4& direction, float length, const CameraPlacementCast& cast)
{
    const float d = CameraProbeWorld::Get().CastDistance(origin, direction, length, cast.m_owner, cast.m_group, true);
    const float s = cast.m_surface17;
    // From height 10 with a surface at 6, a slope of -0.5 and a reach of 20, the ray would end at
    // height 0, so it stops at (6 - 10) / -0.5 = 8.
    if (s > d * direction.y + origin.y && origin.y > s && direction.y != 0.0f)
        return (s - origin.y) / direction.y;
    TreeLimit limit(origin, direction, d);
    CameraProbeWorld::Get().VisitTrees(origin, d, limit);
    return limit.GetDistance();
}

bool FindClearDistance(float& out, const Vector4& origin, const Vector4& direction, float desired,
                       const CameraPlacementCast& cast)
{
    out = desired;
    for (int32_t attempt = 0; attempt < kClearTries; ++attempt)
    {
        const float d = CastWithTrees(origin, direction, out, cast);
        if (d < kBlocked)
            return false;
        if (!(d < out - kShortening))
            return true;
        // Stepping back can itself need checking, so the shorter length is cast again. With 10
        // desired and a hit at 6, the next try uses 5.5 and succeeds if that length is clear.
        out = d - kStepBack;
    }
    return false;
}

Vector4 PlaceCameraWithCollision(const Vector4& target, const Vector4& preferredDirection, const Vector4& motion,
                                 float distance, const void* ignore, int mode)
{
    Vector4 t = Point(target);
    Vector4 dir = preferredDirection;
    dir.w = 0.0f;
    // Drawn once per call, so the whole fan shifts by the same angle, scaled by 20 degrees.
    const float angleOffset = NextRandomFloat() * kMostAngleOffset;
    const float speed = motion.Length3();
    if (speed >= kLeastMotion)
        dir = motion.Scale3(1.0f / speed);

    // The target rises out of the ground first: every probe, the look for the thing it stands in
    // among them, starts from the clamped point.
    CameraPlacementCast cast;
    cast.m_owner = ignore;
    // The surface height at the target serves all later casts, including those that start from the
    // look point.
    cast.m_surface17 = CameraProbeWorld::Get().QueryGround(t).m_surface17Height;
    ClampAboveGround(t, cast);
    cast.m_group = mode == 1 ? kCameraGroup : kAllGroups;
    // Without a given owner, the body the target stands in is looked through, or casts starting
    // inside it could be blocked at once.
    if (cast.m_owner == nullptr)
        cast.m_owner = CameraProbeWorld::Get().FindOwnerAt(t);

    // Look ahead along the motion; the look point is the middle when it lies far out.
    const float ahead = CastWithTrees(t, dir, 2.0f * speed, cast);
    Vector4 v = Point(t.Add3(dir.Scale3(ahead)));
    // At a speed of 5 with a clear way the cast reaches 10, and the look point lies 5 ahead.
    if (v.Subtract(t).Length3() > kLookAheadMiddle)
        v = Point(t.Add3(dir.Scale3(ahead * 0.5f)));
    ClampAboveGround(v, cast);
    const Vector4 toLook = v.Subtract(t);
    // Clamping may have raised the look point, so the fan is aimed at it again; if it coincides
    // with the target, the earlier direction stays.
    if (toLook.Length3() > kSame)
        dir = toLook.Scale3(1.0f / toLook.Length3());

    // A vertical direction has no side of its own: the x axis stands in.
    Vector4 side = kUp.Cross(dir);
    side = side.Length3() > kSame ? side.Scale3(1.0f / side.Length3()) : kSideOfVertical;

    float best = kStartScore;
    Vector4 bestPoint = t;
    bool found = false;
    // A later candidate must win by a margin, so the side tried first is favoured between near
    // equals; choosing it at random varies the shot.
    const float firstSide = NextRandomFloat() < 0.5f ? 1.0f : -1.0f;
    for (int32_t step = 0; step < kAngleCount; ++step)
    {
        // The base angle runs from 5 to 95 degrees in steps of 10, before the random offset is
        // added.
        const float base = kFirstAngle + float(step) * kAngleStep;
        for (float s : {firstSide, -firstSide})
        {
            const float e = s * (base + angleOffset);
            Vector4 c = side.Scale3(std::sin(e)).Add3(dir.Scale3(std::cos(e)));
            float q = 0.0f;
            if (!FindClearDistance(q, t, c, distance, cast))
                continue;
            const Vector4 p = Point(t.Add3(c.Scale3(q)));
            const Vector4 line = p.Subtract(v);
            const float length = line.Length3();
            if (!(length > kSame))
                continue;
            const Vector4 w = line.Scale3(1.0f / length);
            const float m = CastWithTrees(v, w, length, cast);
            // Backing off 5.5 of 10 with an open view scores 1 + 0.55 = 1.55, and a later
            // candidate must then exceed 1.60. The start score of -0.1 lets a first candidate
            // through even at 0.
            const float score = m / length + q / distance;
            if (score > best + kBetterBy)
            {
                best = score;
                // The camera goes where the cast from the look point ended, which is short of the
                // candidate when something stands between.
                bestPoint = Point(v.Add3(w.Scale3(m)));
                found = true;
            }
        }
    }
    if (!found)
    {
        // When no direction qualifies, the current camera's position is kept; without a camera the
        // lifted target itself is returned.
        const Camera* camera = GetCurrentCamera();
        return camera != nullptr ? camera->GetMatrix().m_rows[3] : t;
    }
    return bestPoint;
}
