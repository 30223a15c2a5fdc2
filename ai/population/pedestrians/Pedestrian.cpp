#include "ai/population/pedestrians/PedestrianShared.h"
#include "ai/population/pedestrians/Pedestrian.h"

#include "ai/population/roads/RoadRecords.h"
#include "characters/Character.h"
#include "core/app/GameClock.h"
#include "core/maths/FastTrig.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <algorithm>
#include <cmath>

namespace
{
using PedestrianShared::NowSeconds;
constexpr uint16_t kLockBit = EPedestrianEvent_Locked;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPiValue = 3.14159265f;
constexpr float kThinkStep = 0.0333f;
constexpr float kTurnShare = 0.125f;
constexpr float kStandingTurnShare = 0.25f;
constexpr float kLookAheadGroup2 = 0.0666f;
constexpr float kLookAheadGroup3 = 0.1332f;
constexpr float kLookAheadGroup4 = 0.2664f;
constexpr int32_t kStateRun = 4;
constexpr int32_t kStateWait = 5;
constexpr float kRunSeconds = 1.75f;


float WrapAngleTwoPi(float x)
{
    return x - std::floor(x * 0.15915494f) * kTwoPi;
}

/// b − a, both wrapped, folded into [−π, π].
float HeadingDifference(float a, float b)
{
    float d = WrapAngleTwoPi(b) - WrapAngleTwoPi(a);
    if (d > kPiValue)
        d -= kTwoPi;
    else if (d < -kPiValue)
        d += kTwoPi;
    return d;
}

float LookAheadOf(int32_t group)
{
    return group == Pedestrian::kFirstGroup ? kLookAheadGroup2
                                            : (group == Pedestrian::kMiddleGroup ? kLookAheadGroup3 : kLookAheadGroup4);
}

bool HasHeightMode(const PedestrianRouteNode& node)
{
    const RoadSection* const section = node.GetSection();
    return section != nullptr && section->HasFlag(ERoadSectionFlag_Pedestrians);
}
} // namespace

Pedestrian::~Pedestrian()
{
    m_route.Release();
}

bool Pedestrian::Initialise(Character* character, PathShapeStraight* shape, const RoadLinkRecord* path, float t,
                            bool forward, float lateralOffset, bool adopted, int32_t classWord, int32_t initialState)
{
    PedestrianRouteNode* const node = PedestrianRouteNode::Create();
    if (node == nullptr)
        return false;
    m_character = character;
    m_heading = character != nullptr ? character->GetHeading() : 0.0f;
    m_routeParam = t;
    m_lateralOffset = std::clamp(lateralOffset, -kMaxLateralOffset, kMaxLateralOffset);
    m_routeRequest = 0;
    m_gait = EPedestrianGait_Walk;
    m_dead = character != nullptr && character->GetHealth() <= 0.0f ? 1 : 0;
    m_events = 0;
    m_hold = 0;
    m_state = initialState;
    m_adopted = adopted ? 1 : 0;
    m_lodGroup = kFarGroup;
    m_class = classWord != 0 ? classWord : 1;
    if (shape != nullptr)
    {
        node->Initialise(PedestrianRouteNode::EMode_Shape, shape, nullptr, forward, t);
        m_sectionHeight = 0;
    }
    else
    {
        node->Initialise(PedestrianRouteNode::EMode_Path, nullptr, path, forward, t);
        m_sectionHeight = HasHeightMode(*node) ? 1 : 0;
    }
    m_route.Reset(node);
    return true;
}

void Pedestrian::SetEventWord(uint16_t events)
{
    if ((m_events & kLockBit) == 0)
        m_events = events;
}

void Pedestrian::SetGait(int32_t gait, int32_t phase)
{
    const bool walkAgain = phase == 2 && gait != EPedestrianGait_Walk && gait != EPedestrianGait_Jog &&
                           gait != EPedestrianGait_Run;
    if (phase != 0 && phase != 1 && !walkAgain)
        return;
    if (gait == EPedestrianGait_Walk || walkAgain)
    {
        const bool hurried = (m_events & EPedestrianEvent_Alarmed) != 0 ||
                             (m_character != nullptr && m_character->GetHealth() < 1.0f);
        m_gait = hurried ? EPedestrianGait_Run : EPedestrianGait_Walk;
    }
    else if (gait == EPedestrianGait_Jog || gait == EPedestrianGait_Run)
        m_gait = EPedestrianGait_Run;
    else
        m_gait = EPedestrianGait_Stand;
}

float Pedestrian::GaitSpeed() const
{
    if (m_character == nullptr)
        return 0.0f;
    switch (m_gait)
    {
    case EPedestrianGait_Walk:
        return m_character->GetSpeedThresholdA();
    case EPedestrianGait_Jog:
        return m_character->GetSpeedThresholdB();
    case EPedestrianGait_Run:
        return m_character->GetSpeedThresholdC();
    default:
        return 0.0f;
    }
}

void Pedestrian::GetPosition(float& x, float& z) const
{
    const Vector4 position = GetTargetPosition();
    x = position.x;
    z = position.z;
}

Vector4 Pedestrian::GetTargetPosition() const
{
    return m_character != nullptr ? m_character->GetPositionValue() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

CharacterInterface* Pedestrian::GetTargetCharacter() const
{
    return m_character;
}

int32_t Pedestrian::React(int32_t kind, uint16_t /*events*/)
{
    if ((m_events & kLockBit) != 0)
        return m_state;
    // The run-then-wait of a character with nowhere to walk; every other reaction leaves the
    // pedestrian strolling until the reactions come.
    if (kind == kRunThenWait)
    {
        m_state = kStateRun;
        m_gait = EPedestrianGait_Run;
        m_hold = 0;
        m_stepEndTime = NowSeconds() + kRunSeconds;
        return m_state;
    }
    m_state = 0;
    return m_state;
}

void Pedestrian::RunSteps()
{
    if (m_state == kStateRun)
    {
        if (NowSeconds() > m_stepEndTime)
        {
            m_state = kStateWait;
            m_gait = EPedestrianGait_Stand;
            m_hold = 1;
        }
        return;
    }
    if (m_state == kStateWait)
        return;
    m_state = 0;
    SetGait(EPedestrianGait_Walk, 1);
}

void Pedestrian::HandleRouteRequest()
{
    m_routeRequest = 0;
}

void Pedestrian::Think(PedestrianThought& out)
{
    const Vector4 position = m_character != nullptr ? m_character->GetPositionValue() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    const float heading = m_character != nullptr ? m_character->GetHeading() : m_heading;
    PedestrianRouteNode* node = m_route.Current();
    const float speed = GaitSpeed();
    out.m_goal = position;
    out.m_heading = heading;
    out.m_headingOffset = 0.0f;
    out.m_facing = Vector4{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
    if (node == nullptr)
        return;

    // Where the character is along its piece, moved on by how far it stands off the piece.
    m_sectionHeight = HasHeightMode(*node) ? 1 : 0;
    out.m_sectionHeight = m_sectionHeight != 0;
    float squared = 0.0f;
    Vector4 nearest;
    float t = node->FindNearestParameter(position, squared, nearest);
    const float inverseLength = node->GetInverseLength();
    const float sense = node->IsForward() ? 1.0f : -1.0f;
    if (m_sectionHeight == 0)
    {
        const float dx = position.x - nearest.x;
        const float dz = position.z - nearest.z;
        t = std::clamp(t + sense * std::sqrt(dx * dx + dz * dz) * inverseLength, 0.0f, 1.0f);
    }
    m_walked += std::fabs(t - m_routeParam) * node->GetLength();
    m_routeParam = t;

    // Its place across the walkway, kept within the corridor.
    const Vector4 point = node->GetPositionAt(t);
    Vector4 offset = position.Subtract(point);
    if (m_sectionHeight == 0)
        offset.y = 0.0f;
    const float across = node->GetWalkingSide(t).Dot3(offset);
    if (across > kMaxLateralOffset)
        m_lateralOffset = kMaxLateralOffset;
    else if (across < -kMaxLateralOffset)
        m_lateralOffset = -kMaxLateralOffset;

    // The goal a look-ahead along the piece; at its end the next piece, or back the other way.
    Vector4 goal = position;
    if (speed > 0.00001f)
    {
        const float ahead = LookAheadOf(m_lodGroup) * speed * inverseLength;
        float next = t + sense * ahead;
        const bool atEnd = node->IsForward() ? next >= 1.0f : next <= 0.0f;
        if (atEnd)
        {
            if (m_route.HasNext())
                t = m_route.Advance();
            else
                m_route.TurnAroundRoute(t);
            node = m_route.Current();
            m_routeParam = t;
            next = std::clamp(t + (node->IsForward() ? ahead : -ahead), 0.0f, 1.0f);
        }
        next = std::clamp(next, 0.0f, 1.0f);
        goal = node->GetPositionAt(next).Add3(node->GetWalkingSide(next).Scale3(across));
        goal.w = 1.0f;
        if (m_sectionHeight == 0)
            goal.y = position.y;
    }

    // The heading turns an eighth of the way toward the goal per think.
    const float gx = goal.x - position.x;
    const float gz = goal.z - position.z;
    const float difference = gx * gx + gz * gz > 0.00001f * 0.00001f ? HeadingDifference(heading, ApproxAtan2(gx, gz))
                                                                       : 0.0f;
    m_headingOffset = difference * kTurnShare * (m_gait == EPedestrianGait_Stand ? kStandingTurnShare : 1.0f);
    m_heading = heading + m_headingOffset;
    out.m_heading = m_heading;
    out.m_headingOffset = m_headingOffset;
    Vector4 facing{std::sin(m_heading), 0.0f, std::cos(m_heading), 0.0f};
    out.m_goal = position.Add3(facing.Scale3(speed * kThinkStep));
    out.m_goal.w = 1.0f;
    m_climb = 0.0f;
    if (m_sectionHeight != 0)
    {
        const float climb = position.y - node->GetPositionAt(m_routeParam).y;
        m_climb = -climb;
        facing.y = -climb;
        const float length = facing.Length3();
        facing = facing.Scale3(1.0f / length);
    }
    out.m_facing = facing;
}

Pedestrian* Pedestrian::Create()
{
    return CreateObjectOfType<Pedestrian>(EObjectType_Pedestrian);
}

void Pedestrian::Release(Pedestrian* pedestrian)
{
    DeleteObject(pedestrian);
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<Pedestrian>(EObjectPool_Pedestrians);
    RegisterObjectType(&CreateInPool<Pedestrian, EObjectPool_Pedestrians>, EObjectType_Pedestrian);
}};
