#pragma once

#include "core/app/application/ApplicationBase.h"
#include "core/time/EventListener.h"

/// The application: the framework services of its base, the wait for a graphics device before
/// they are made, the message pump of each frame and the reaction to the event "quit".
/// Service 12, made by the program's start-up after the platform and window services.
class Application : public ApplicationBase, public EventListener
{
public:
    /// Milliseconds a frame sleeps while the game window is behind others.
    static constexpr unsigned kBackgroundSleepMs = 5;

    Application() = default;
    /// Stops listening to events; the base then destroys the framework services.
    ~Application() override;

    /// Waits for a graphics device, creates the framework services and starts listening to
    /// events; true when a renderer was made.
    bool StartUp() override;
    /// Pumps the messages already waiting (quit when the quit message is among them, or when
    /// Quit was called before), then tells whether the game window is behind others; a frame in
    /// the background sleeps a little.
    void Frame(bool& quit, bool& inBackground) override;
    /// Ends the frame loop at the next frame.
    virtual void Quit();

    /// "quit" calls Quit; every other event is ignored.
    void OnEvent(const char* name, const char* argument) override;

    /// Level loading clears the switch so that a level keeps loading in the background.
    void DisablePauseInBackground() { m_pauseInBackground = false; }
    void EnablePauseInBackground() { m_pauseInBackground = true; }
    bool IsQuitRequested() const { return m_quitRequested; }

private:
    bool m_quitRequested = false;
    bool m_subscribed = false;   ///< the listener is on the EventDispatcher
};

/// Pumps window messages and probes for a graphics device on the game window every 50 ms until
/// one can be made (true), none ever can or the quit message arrives (false).
bool WaitForDirect3D();
