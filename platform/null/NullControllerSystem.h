#pragma once

#include "platform/input/ControllerSystem.h"

#include <deque>
#include <memory>
#include <vector>

/// What a test scripts for one joystick of the NullControllerSystem, and what the game did with
/// it. Readings are fed per poll: each Poll takes the next queued state, and the last one stays.
struct ScriptedJoystick
{
    JoystickInfo m_info;
    int m_forceFeedbackAxes = 0;               ///< 0, 1 or 2
    std::deque<JoystickState2> m_states;       ///< the next readings
    std::deque<EJoystickPoll> m_pollResults;   ///< the next Poll answers (Ok once these run out)
    JoystickState2 m_current;                  ///< the reading GetState answers

    // Recorded.
    bool m_opened = false;
    bool m_exclusive = false;
    bool m_acquired = false;
    int m_acquireCount = 0;
    int32_t m_axisMinimum = 0;
    int32_t m_axisMaximum = 0;
    int32_t m_deadZone = 0;
    bool m_forceStarted = false;
    bool m_forceStopped = false;
    std::vector<int32_t> m_forces;   ///< every magnitude sent, in order
};

/// Controllers for headless runs. Nothing is connected until the test says so: a pad is scripted
/// with readings fed per poll (the last one stays) and records the rumble it is sent; joysticks
/// are scripted with ScriptedJoystick records.
class NullControllerSystem final : public ControllerSystem
{
public:
    void SetPadLibraryLoaded(bool loaded) { m_padLibraryLoaded = loaded; }
    /// Connects or disconnects pad 0 (the library must be loaded for it to answer).
    void SetPadConnected(bool connected) { m_padConnected = connected; }
    void SetPadSubType(uint8_t subType) { m_padSubType = subType; }
    /// Queues the reading of a later PadGetState.
    void QueuePadState(const PadState& state) { m_padStates.push_back(state); }
    /// Every rumble pad 0 was sent while connected, in order.
    const std::vector<PadVibration>& PadVibrations() const { return m_padVibrations; }

    /// Attaches a joystick; the record stays the test's to script and inspect.
    ScriptedJoystick& AddJoystick(const JoystickInfo& info, int forceFeedbackAxes = 0);

    bool IsPadLibraryLoaded() override { return m_padLibraryLoaded; }
    uint32_t PadGetState(uint32_t user, PadState& out) override;
    uint32_t PadSetState(uint32_t user, const PadVibration& vibration) override;
    uint32_t PadGetCapabilities(uint32_t user, uint32_t flags, PadCapabilities& out) override;
    int EnumerateJoysticks(JoystickInfo* out, int capacity) override;
    std::unique_ptr<JoystickDevice> OpenJoystick(int index, bool exclusive) override;

private:
    bool PadAnswers(uint32_t user) const { return user == 0 && m_padLibraryLoaded && m_padConnected; }

    bool m_padLibraryLoaded = false;
    bool m_padConnected = false;
    uint8_t m_padSubType = 1;
    uint32_t m_padPacket = 0;
    PadState m_padCurrent;
    std::deque<PadState> m_padStates;
    std::vector<PadVibration> m_padVibrations;
    std::vector<std::shared_ptr<ScriptedJoystick>> m_joysticks;
};
