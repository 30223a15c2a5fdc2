#pragma once

// The per-tick script of a run that starts at the title: each tick steps the title start and is
// counted; once play has begun, the tick goes to the run's own `Play` until the run is done.
#include "core/app/timing/CountdownTimer.h"
#include "game/session/SessionController.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/TitleStart.h"

#include <cstdint>

class TitleStartScript : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        Title().Update();
        ++m_ticks;
        SessionController* const session = PlaySession();
        if (Title().InPlay() && session != nullptr && !Done())
            Play(*session);
    }

protected:
    virtual TitleStart& Title() = 0;
    virtual bool Done() const = 0;
    /// One tick of play: the session the title start began.
    virtual void Play(SessionController& session) = 0;

    /// Ticks since the script began (the world stands still while paused; the ticks go on).
    int32_t m_ticks = 0;
};

