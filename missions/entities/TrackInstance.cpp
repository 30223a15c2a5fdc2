/*
 * Runs a train along a rail route and keeps its prop in step. `TrainMotion` works purely in the
 * route parameter and advances on each update, while `Place` turns that parameter into a world
 * matrix and moves the prop when a countdown runs out. The countdown grows with distance from the
 * viewer, so far trains cost less but keep exact time. `Activate` must fix the track length and
 * starting parameter before it sets a speed, because braking is worked out from both.
 */
#include "missions/entities/TrackInstance.h"

#include "ai/population/roads/AiRouteSets.h"
#include "ai/population/roads/RoadRoute.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/entities/GadgetInstance.h"
#include "missions/files/PropertyReader.h"
#include "world/static/MainViewerArea.h"

#include <algorithm>
#include <cmath>

namespace
{
// The listed pointers stay packed at the front: entries below `s_listedCount` are set and the rest
// are null.
TrackInstance* s_listed[TrackInstance::kMaxListed] = {};
uint32_t s_listedCount = 0;

WorldProps* Props()
{
    return GetService<WorldProps>(EWorldService_WorldProps);
}
} // namespace

// Positions compare as plain numbers, with no short way round past 0 or 1. Running up at speed 30
// from 0.5, a target of 0.2 flips the direction to -1 and the speed to -30. Their product is still
// +30, so the train rolls on, slows through zero and then heads back.
void TrainMotion::SetTarget(float target)
{
    m_target = target;
    if ((m_direction > 0.0f && target < m_parameter) || (m_direction < 0.0f && target > m_parameter))
    {
        m_direction = -m_direction;
        m_speed = -std::fabs(m_speed);
    }
}

void TrainMotion::SetSpeed(float speed)
{
    m_cruiseSpeed = speed;
    // The braking distance is a share of the track, to be comparable with parameters. At speed 30
    // on a track of length 9000 it is 900 * 0.25 / 9000 = 0.025. With 0.01 left to run, the speed
    // starts at 0.4 * 30 = 12.
    m_speed = speed;
    // Without a track there is nothing to brake along.
    m_brakingDistance = CanMove() ? speed * speed * 0.25f / m_scale : 0.0f;
    const float distance = std::fabs(m_target - m_parameter);
    if (distance < kNear)
        m_speed = 0.0f;
    else if (m_brakingDistance > distance)
        m_speed = std::max(kLeastBrakingSpeed, distance / m_brakingDistance * speed);
}

void TrainMotion::Advance()
{
    if (!CanMove())
        return;
    // Speed is track length per second, so it is divided by the length and the 120 steps in a
    // second. Speed 30 on a length of 9000 adds about 0.000028 a step.
    m_parameter += m_speed * m_direction / (m_scale * kTicksPerSecond);
    // Stops an overshoot at the target; without this the train would run past it and never settle.
    if ((m_direction > 0.0f && m_parameter > m_target) || (m_direction < 0.0f && m_parameter < m_target))
    {
        m_parameter = m_target;
        m_speed = 0.0f;
    }
    // The wanted speed falls in proportion to the distance left, with a floor of 0.4 so that the
    // train arrives rather than creeping ever slower.
    float wanted = m_cruiseSpeed;
    const float distance = std::fabs(m_target - m_parameter);
    if (distance < kNear)
    {
        m_parameter = m_target;
        wanted = 0.0f;
    }
    else if (distance < m_brakingDistance)
        wanted = std::max(kLeastBrakingSpeed, distance / m_brakingDistance * m_cruiseSpeed);
    // Speed changes by at most 1/60 a step, or 2 a second, so reaching 30 from rest takes about 15
    // seconds.
    m_speed += std::clamp(wanted - m_speed, -kSpeedStep, kSpeedStep);
}

TrackInstance::TrackInstance()
{
    // A train beyond the 32nd is left out of the list but works as usual.
    if (s_listedCount < kMaxListed)
        s_listed[s_listedCount++] = this;
}

TrackInstance::~TrackInstance()
{
    Deactivate();
    TrackInstance** const end = s_listed + s_listedCount;
    TrackInstance** const found = std::find(s_listed, end, this);
    // True for a train that was never listed.
    if (found == end)
        return;
    // Closes the gap and keeps construction order: removing A from A, B, C leaves B, C and a null.
    // Indices above the gap drop by one, so an index is no lasting name for a train.
    std::copy(found + 1, end, found);
    s_listed[--s_listedCount] = nullptr;
}

uint32_t TrackInstance::GetListedCount()
{
    return s_listedCount;
}

TrackInstance* TrackInstance::GetListed(uint32_t index)
{
    return index < s_listedCount ? s_listed[index] : nullptr;
}

int32_t TrackInstance::PlacementCountdown(float distance)
{
    // At 200 from the viewer this gives 100 * 0.005 * 59 + 1 = 30.5, cut to 30 steps. Anything up
    // to 100 clamps to 1, and 300 or more to 60.
    const float steps = (distance - kEveryStepDistance) * 0.005f * float(kMostSteps - 1) + 1.0f;
    return int32_t(std::clamp(steps, 1.0f, float(kMostSteps)));
}

EntityInstance* TrackInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                      uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    m_matrix = ReadPlacement(block);
    int32_t track = 0;
    block.BindEnum("Track", track);
    m_routeIndex = track == 0 ? 1 : 0;
    m_modelId = GadgetInstance::ModelOfKey(kTrainModelKey);
    return this;
}

const RoadRoute* TrackInstance::Route() const
{
    return &GetTrackRoute(m_routeIndex);
}

bool TrackInstance::Activate()
{
    if (m_active)
        return true;
    const RoadRoute* const route = Route();
    m_motion = TrainMotion{};
    m_motion.m_scale = route != nullptr ? route->GetLength() : 0.0f;
    if (m_motion.CanMove())
    {
        float distanceSquared = 0.0f;
        Vector4 point;
        m_motion.m_parameter = route->FindNearestParameter(m_matrix.m_rows[3], distanceSquared, point);
        m_matrix.m_rows[3] = Vector4{point.x, point.y, point.z, 1.0f};
    }
    // With the target equal to the parameter, the train stands still until `SetTarget` is called.
    m_motion.m_target = m_motion.m_parameter;
    m_placedParameter = m_motion.m_parameter;
    if (WorldProps* const props = Props(); props != nullptr && m_modelId != GadgetInstance::kNoModel)
    {
        PropSpawnParams params;
        params.m_matrix = m_matrix;
        params.m_modelId = m_modelId;
        m_prop = props->CreateProp(params);
        if (!m_prop.IsNull())
            props->MoveProp(m_prop, m_matrix);
    }
    // Being at its target, the train keeps a current speed of 0 and 30 becomes its cruise speed.
    // The call also zeroes the countdown, so the first update places the train.
    SetSpeed(kStartSpeed);
    if (EntityUpdateLists* const lists = FindEntityUpdateLists())
        lists->AddUpdate(this);
    m_active = true;
    return true;
}

void TrackInstance::Deactivate()
{
    if (!m_active)
        return;
    if (WorldProps* const props = Props(); props != nullptr && !m_prop.IsNull())
        props->ReleaseProp(m_prop, false);
    m_prop = PropHandle::Null();
    if (EntityUpdateLists* const lists = FindEntityUpdateLists())
        lists->RemoveUpdate(this);
    m_active = false;
}

// The casts matter: each base sits at its own address within the object, and a void pointer can't
// be adjusted by the caller afterwards.
void* TrackInstance::QueryInterface(int32_t kind)
{
    if (kind == EInterfaceKind_Locatable)
        return static_cast<LocatableInterface*>(this);
    if (kind == EInterfaceKind_Positioned)
        return static_cast<PositionedObject*>(this);
    return nullptr;
}

void TrackInstance::SetTarget(float target)
{
    m_motion.SetTarget(target);
    // Makes the next update place the train at once instead of waiting out a countdown of up to 60
    // steps.
    m_countdown = 0;
}

void TrackInstance::SetSpeed(float speed)
{
    m_motion.SetSpeed(speed);
    m_countdown = 0;
}

void TrackInstance::Update()
{
    --m_countdown;
    m_motion.Advance();
    if (m_countdown <= 0)
        Place();
}

void TrackInstance::Place()
{
    const MainViewerArea viewer = MainViewerArea::Get();
    const Vector4& at = m_matrix.m_rows[3];
    // Measured from the last placed position, since the matrix has not been moved yet.
    const float distance = std::hypot(at.x - viewer.m_x, at.z - viewer.m_z);
    const bool near = distance < kNearDistance;
    const RoadRoute* const route = Route();
    WorldProps* const props = Props();
    // Coming into near range counts as a move even at rest, because far placements leave the axes
    // unturned.
    const bool moved = m_motion.m_parameter != m_placedParameter || (near && !m_placedNear);
    if (moved && route != nullptr && m_motion.CanMove())
    {
        const float p = m_motion.m_parameter;
        const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
        if (near)
        {
            const Vector4 ahead = route->GetPositionAt(p + kHalfBase / m_motion.m_scale);
            const Vector4 behind = route->GetPositionAt(p - kHalfBase / m_motion.m_scale);
            Vector4 forward = ahead.Subtract(behind);
            forward.w = 0.0f;
            // If both points coincide there is no direction to normalise, so the previous axes
            // stay.
            if (forward.Length3() > TrainMotion::kNear)
            {
                forward.SetNormalised3();
                Vector4 side = up.Cross(forward);
                side.SetNormalised3();
                m_matrix.m_rows[0] = side;
                // Taking up from forward and side tilts the train with the slope while keeping the
                // three axes at right angles.
                m_matrix.m_rows[1] = forward.Cross(side);
                m_matrix.m_rows[2] = forward;
            }
            // Centres the train between points 9 ahead and 9 behind, so on a bend it sits on the
            // chord, then lifts it along its own up axis.
            const Vector4 middle = ahead.Add3(behind).Scale3(0.5f);
            m_matrix.m_rows[3] = middle.Add3(m_matrix.m_rows[1].Scale3(kRise));
        }
        else
            m_matrix.m_rows[3] = route->GetPositionAt(p).Add3(m_matrix.m_rows[1].Scale3(kRise));
        m_matrix.m_rows[3].w = 1.0f;
        if (props != nullptr && !m_prop.IsNull())
            props->MoveProp(m_prop, m_matrix);
        m_placedParameter = p;
    }
    else if (!moved && std::fabs(m_motion.m_speed) < TrainMotion::kNear && props != nullptr && !m_prop.IsNull())
        props->SetPropState(m_prop, m_matrix, Vector4{}, Vector4{});
    m_placedNear = near;
    m_countdown = PlacementCountdown(distance);
}

static const StaticRegistration s_registration{[] { RegisterEntityClass<TrackInstance, EEntityPool_Small>(); }};
