#pragma once

// The nodes that talk to the player in text and listen to a button: mission text on the display's
// queue, a watch of an input action, and the debug text that does nothing here.
#include "core/input/InputActionHandle.h"
#include "core/text/TextRef.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/WatchNode.h"

#include <cstdint>

/// MNTYPE_DISPLAY_MESSAGE: queues "Message" (or "Temp Text") on the mission text display. With a
/// "Timer" the node counts it down while the text is at the front and succeeds when it has run out
/// or the text has left the front; without one the text stays until the node stops.
class DisplayMessageNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 220;
    /// A timer at most this is none.
    static constexpr float kNoTimer = 0.000001f;
    /// Without a timer the node looks again after this many ticks.
    static constexpr int32_t kUntimedInterval = 120;

    /// Takes the text off the display.
    ~DisplayMessageNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    /// Queues the text.
    void OnTrigger() override;
    /// Takes the text off the display.
    void OnStop() override;
    int32_t Poll() override;

    const TextRef& GetText() const { return m_text; }
    float GetRemaining() const { return m_remaining; }

private:
    TextRef m_text;
    float m_timer = 0.0f;
    float m_remaining = 0.0f;
    bool m_untimed = true;
    bool m_shown = false;
};

/// MNTYPE_INPUT_WATCH: "Input" 2 the lock-on, 3 free aim, else the action button; "Input Type" 1
/// the action is active, 2 it is not, 3 it was active at the last check and is not now.
class InputWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 222;

    InputWatchNode();
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

protected:
    bool Evaluate() override;

private:
    InputActionHandle m_action;
    int32_t m_inputType = 0;
    bool m_wasActive = false;
};

/// MNTYPE_DEBUG_TEXT: nothing to show in this game; while registered it looks every 120 ticks.
class DebugTextNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 219;

    void ReadProperties(PropertyReader& /*reader*/, MissionInstance* /*mission*/) override {}
    void OnStop() override {}
    int32_t Poll() override { return kPollInterval; }
};
