/*
 * Drives two idle wanderers that walk to a random goal near a centre, rest there for a random
 * number of updates and then draw the next goal. Init must supply the first goal before Update is
 * called. The longer one ignores how far it is from the centre, while the short one gives up its
 * goal when outside its leash and is steered back to the centre instead.
 */
#include "ai/population/onfoot/OnFootSteering.h"

#include "ai/population/onfoot/OnFootSteeringShared.h"
#include "core/maths/RandomGenerator.h"

namespace
{
using namespace OnFootSteeringShared;
constexpr float kArrived = 0.4f;
constexpr float kWanderSpread = 3.0f;
constexpr float kShortWanderSpread = 2.0f;
constexpr float kShortWanderLeash = 3.0f;
constexpr int32_t kRestBase = 120;
constexpr int32_t kRestSpread = 240;
constexpr int32_t kShortRestBase = 30;
constexpr int32_t kShortRestSpread = 120;
constexpr int32_t kCatchUpSpread = 90;
} // namespace

void WanderGoal::Init(const Vector4& centre, RandomGenerator& random)
{
    m_countdown = 0;
    m_goal = DrawGoalAround(centre, kWanderSpread, random);
}

void WanderGoal::Update(const Vector4& position, const Vector4& centre, RandomGenerator& random,
                        FootSteerRequest& out)
{
    out = FootSteerRequest{};
    if (m_countdown > 0)
    {
        // The new goal is drawn on the last resting update, so it is ready when walking resumes on
        // the next one.
        if (m_countdown == 1)
            m_goal = DrawGoalAround(centre, kWanderSpread, random);
        --m_countdown;
        return;
    }
    const FlatOffset toGoal = FlatOffsetTo(position, m_goal);
    if (toGoal.m_distance < kArrived)
    {
        // Rests for 120 to 359 updates, during which the request keeps its defaults.
        m_countdown = kRestBase + DrawBelow(kRestSpread, random);
        return;
    }
    out.m_direction = toGoal.m_direction;
    out.m_moveKind = MoveKindForDistance(toGoal.m_distance);
}

void ShortWanderGoal::Init(const Vector4& centre, RandomGenerator& random)
{
    m_countdown = 0;
    m_secondCountdown = 0;
    m_goal = DrawGoalAround(centre, kShortWanderSpread, random);
}

void ShortWanderGoal::Update(const Vector4& position, float heading, const Vector4& centre, RandomGenerator& random,
                             FootSteerRequest& out)
{
    out = FootSteerRequest{};
    const FlatOffset toCentre = FlatOffsetTo(position, centre);
    // Goals are drawn at 1 + 2u from the centre, so the leash of 3 does not cut off the way to
    // them.
    if (toCentre.m_distance >= kShortWanderLeash)
    {
        if (m_secondCountdown > 0)
            --m_secondCountdown;
        else
        {
            out.m_direction = toCentre.m_direction;
            out.m_moveKind = MoveKindForDistance(toCentre.m_distance);
        }
    }
    else if (m_countdown > 0)
    {
        // While resting, the character only turns to face the centre; passing on this move kind
        // would make it run once it faced that way.
        int32_t ignoredKind = 0;
        TurnTowards(toCentre.m_direction, heading, out.m_turnRate, ignoredKind);
        if (m_countdown == 1)
            m_goal = DrawGoalAround(centre, kShortWanderSpread, random);
        --m_countdown;
    }
    else
    {
        const FlatOffset toGoal = FlatOffsetTo(position, m_goal);
        if (toGoal.m_distance < kArrived)
            m_countdown = kShortRestBase + DrawBelow(kShortRestSpread, random);
        else
        {
            out.m_direction = toGoal.m_direction;
            out.m_moveKind = EFootMoveKind_Wander;
        }
    }
    if (m_secondCountdown == 0)
        m_secondCountdown = DrawBelow(kCatchUpSpread, random);
}
