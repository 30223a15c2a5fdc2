#pragma once

// The arithmetic the character nodes share: the turn rule that turns a character toward a wanted
// heading, the step rule that walks it toward a goal, the fire cadence of the shooting nodes and
// the seed of the generators drawn from the time spent in play.
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// Beyond this heading error a character turns at the fixed rate.
inline constexpr float kFastTurnError = 0.28f;
/// The fixed turn rate, radians per tick.
inline constexpr float kFastTurnRate = 0.07f;
/// The share of a small heading error closed per tick.
inline constexpr float kSlowTurnShare = 0.25f;
/// Ticks per second of the world step.
inline constexpr float kTicksPerSecond = 120.0f;

/// d folded once into [-pi, pi].
float FoldAngle(float d);
/// The turn rate that takes `current` toward `wanted`.
float TurnRateTowards(float wanted, float current);
/// The ground-plane heading of a direction (0 along +z, pi/2 along +x).
float HeadingOf(const Vector4& direction);

/// The step per tick toward a goal `offset` away at `speed` metres per second: full speed beyond
/// four ticks' walk, else a quarter of the offset.
Vector4 StepTowards(const Vector4& offset, float speed);

/// The countdown between shots and the flag that fires on the update the countdown runs out.
class FireCadence
{
public:
    /// "Shoot Speed" outside [0.01, 20] becomes 5.
    static float ClampSpeed(float speed);

    void SetSpeed(float speed) { m_speed = ClampSpeed(speed); }
    float GetSpeed() const { return m_speed; }
    /// Countdown 0 and the flag on: the first update fires.
    void Reset();
    /// One update: counts down, or fires and draws the next countdown. Answers the fire flag.
    bool Step(RandomGenerator& random);
    /// A countdown after a shot: (r mod int(T/2)) + int(3T/4), T = speed x 30; int(3T/4) alone
    /// when int(T/2) is 0.
    int32_t Draw(RandomGenerator& random) const;
    bool IsFiring() const { return m_fire; }
    int32_t GetCountdown() const { return m_countdown; }

private:
    float m_speed = 1.0f;
    int32_t m_countdown = 0;
    bool m_fire = true;
};

/// The seconds spent in play since the in-game state was entered; a test or a replay sets its
/// own source (null: the performance counter again).
using PlaySecondsSource = double (*)();
void SetPlaySecondsSource(PlaySecondsSource source);
double PlaySeconds();
/// The seed of a generator drawn from the time in play: int(12345 x seconds), made odd.
uint32_t PlayClockSeed();
