#pragma once

// The per-tick scripts of runs that start at the title: each tick steps the title start and is
// counted; once play has begun, the tick goes to the run's own `Play` until the run is done.
#include "core/app/timing/CountdownTimer.h"
#include "core/maths/Vector4.h"
#include "game/session/SessionController.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/TitleStart.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cmath>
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

/// One world step of a title run played in the player's car: the step, where the car stands and its
/// speed over the ground (the body's own: the wheels' speed runs ahead of it while they spin).
struct TitleCarStep
{
    SessionController& m_session;
    VehicleBody& m_car;
    int32_t m_steps;
    Vector4 m_at;
    float m_speed;
};

/// The per-tick script of a title run played in the player's car: once play has begun, each new
/// world step with the player in a car goes to the run's own `Drive` until the run is done.
class TitleCarScript : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        Title().Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = PlayersCar();
        if (!Title().InPlay() || session == nullptr || car == nullptr || Done() ||
            session->GetWorldSteps() == m_lastStep)
            return;
        TitleCarStep step{*session, *car, session->GetWorldSteps(), {}, 0.0f};
        m_lastStep = step.m_steps;
        car->GetPosition(step.m_at);
        Vector4 velocity;
        car->GetVelocity(velocity);
        step.m_speed = std::hypot(velocity.x, velocity.z);
        Drive(step);
    }

protected:
    virtual TitleStart& Title() = 0;
    virtual bool Done() const = 0;
    virtual void Drive(const TitleCarStep& step) = 0;

private:
    int32_t m_lastStep = -1;
};
