/*
 * Fades a full-screen white quad while raising the game's time scale in two stages, both driven by
 * progress measured in flash durations. Update advances them together and returns false at the
 * end; the destructor sets normal speed unless a mission is slowing time.
 */
#include "control/camera/modes/SlowMotionFlash.h"

#include "control/camera/ScreenQuad.h"
#include "core/app/timing/GameSpeed.h"
#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kUpdate = 1.0f / 120.0f;
constexpr float kAlphaFall = 0.0058333334f;
constexpr float kHalf = 0.5f;
constexpr float kRise = 1.2f;
constexpr float kHalfScale = 0.7f;
constexpr float kLateRise = 0.7692308f * 0.3f;

void SetTimeScaleUnlessMissionSlows(float scale)
{
    if (!IsMissionSlowMotionRunning())
        (void)GameSpeed::Get().SetTimeScale(scale);
}
} // namespace

bool IsMissionSlowMotionRunning()
{
    const auto* missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    return missions != nullptr && missions->GetTimeFactor() < 1.0f;
}

SlowMotionFlash::SlowMotionFlash(float duration, float alpha, float timeScale)
    : m_duration(duration), m_alpha(alpha), m_timeScale(timeScale)
{
}

SlowMotionFlash::~SlowMotionFlash()
{
    SetTimeScaleUnlessMissionSlows(GameSpeed::kNormal);
}

bool SlowMotionFlash::IsRunnable(float duration)
{
    return std::isfinite(duration) && duration > 0.0f;
}

bool SlowMotionFlash::Update()
{
    if (!IsRunnable(m_duration))
        return false;
    // The fall is 0.7 per duration, so a flash starting at 0.7 is gone at progress 1, before the
    // slow motion ends.
    m_alpha = std::max(0.0f, m_alpha - kAlphaFall / m_duration);
    m_t += kUpdate / m_duration;
    // The stages meet at progress 0.5, where 1.2 * 0.5 + 0.1 = 0.7; the second reaches 1.0 at 1.8.
    m_timeScale = m_t < kHalf ? kRise * m_t + kStartScale : kHalfScale + (m_t - kHalf) * kLateRise;
    SetTimeScaleUnlessMissionSlows(m_timeScale);
    return m_t < kEnd;
}

void SlowMotionFlash::Draw(ScreenQuad& quad)
{
    const float colour[4] = {1.0f, 1.0f, 1.0f, m_alpha};
    quad.Draw(0.0f, 0.0f, 1.0f, 1.0f, colour, true);
}
