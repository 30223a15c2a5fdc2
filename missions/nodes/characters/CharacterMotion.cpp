/*
 * Computes per-tick turn rates and walking steps, spaces out shots, and derives random seeds from
 * time in play. Turning and walking share one shape: a fixed rate while far off, then a quarter of
 * what remains.
 */
#include "missions/nodes/characters/CharacterMotion.h"

#include "core/registry/ServiceTable.h"
#include "core/time/PerfTimer.h"
#include "world/seams/InGameAccess.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr float kHalfTurn = std::numbers::pi_v<float>;

double CounterPlaySeconds()
{
    const int64_t* const start = InGameAccess::GetStartTime();
    const float frequency = PerfTimer::GetFrequency();
    if (start == nullptr || frequency <= 0.0f)
        return 0.0;
    return double(PerfTimer::GetCounter() - *start) / double(frequency);
}

PlaySecondsSource s_playSeconds = &CounterPlaySeconds;
} // namespace

float FoldAngle(float d)
{
    // One fold is enough for two headings within [-pi, pi]: 3.0 - (-3.0) = 6.0 becomes about
    // -0.283, the short way round.
    if (d > kHalfTurn)
        return d - 2.0f * kHalfTurn;
    if (d < -kHalfTurn)
        return d + 2.0f * kHalfTurn;
    return d;
}

float TurnRateTowards(float wanted, float current)
{
    const float d = FoldAngle(wanted - current);
    // The branches meet at the limit, as 0.28 x 0.25 = 0.07, so the rate does not jump there.
    if (std::fabs(d) > kFastTurnError)
        return d > 0.0f ? kFastTurnRate : -kFastTurnRate;
    return d * kSlowTurnShare;
}

float HeadingOf(const Vector4& direction)
{
    return std::atan2(direction.x, direction.z);
}

Vector4 StepTowards(const Vector4& offset, float speed)
{
    const float perTick = speed * 0.008333334f;
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    // At 3 m/s a tick covers 0.025 m, so the limit is 0.1 m: an offset of 0.08 m gives a step of
    // 0.02 m. A zero offset takes the quarter branch and avoids dividing by zero.
    if (length > 4.0f * perTick)
    {
        const float scale = perTick / length;
        return Vector4{offset.x * scale, offset.y * scale, offset.z * scale, 0.0f};
    }
    return Vector4{offset.x * 0.25f, offset.y * 0.25f, offset.z * 0.25f, 0.0f};
}

float FireCadence::ClampSpeed(float speed)
{
    // NaN fails both comparisons, so it needs its own test.
    return speed > 20.0f || speed < 0.01f || std::isnan(speed) ? 5.0f : speed;
}

void FireCadence::Reset()
{
    m_countdown = 0;
    m_fire = true;
}

bool FireCadence::Step(RandomGenerator& random)
{
    if (m_countdown > 0)
    {
        --m_countdown;
        m_fire = false;
        return false;
    }
    m_fire = true;
    m_countdown = Draw(random);
    return true;
}

int32_t FireCadence::Draw(RandomGenerator& random) const
{
    // A higher speed means a longer wait. Speed 1 gives a period of 30 and draws of 22 to 36, so
    // shots come 23 to 37 updates apart.
    const float period = m_speed * 30.0f;
    const int32_t spread = int32_t(period * 0.5f);
    const int32_t base = int32_t(period * 0.75f);
    const uint32_t r = random.Next();
    return spread > 0 ? int32_t(r % uint32_t(spread)) + base : base;
}

void SetPlaySecondsSource(PlaySecondsSource source)
{
    s_playSeconds = source != nullptr ? source : &CounterPlaySeconds;
}

double PlaySeconds()
{
    return s_playSeconds();
}

uint32_t PlayClockSeed()
{
    const double value = 12345.0 * PlaySeconds();
    // Converting a double that does not fit is undefined, so such values become 0, which the next
    // line turns into 1.
    const uint32_t c = value > 0.0 && value < 4294967295.0 ? uint32_t(value) : 0u;
    return c | 1u;
}
