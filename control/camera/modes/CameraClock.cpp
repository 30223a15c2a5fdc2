/*
 * Reads the game clock for the camera modes, answering 0 when there is no clock to ask.
 */
#include "control/camera/modes/CameraMode.h"

#include "core/app/timing/GameClock.h"

float CameraClockFraction()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? clock->m_interpolationFraction : 0.0f;
}

int32_t CameraClockTicks()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? clock->m_worldTickCount : 0;
}
