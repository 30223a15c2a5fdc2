#pragma once

// MNTYPE_FAIL_MISSION: the retry prompt of a failed mission. HUD item 87 shows the seconds left of
// an 8 s countdown; the restart action within it retries the mission from its checkpoint ("restart",
// failure wires), the countdown's end fails it (status 4, success wires). While the player's
// character is dead the node gives no outcome: the respawn takes over.
#include "core/input/InputActionHandle.h"
#include "core/text/TextRef.h"
#include "missions/graph/MissionNode.h"
#include "sound/SoundHandle.h"

#include <cstdint>

class FailMissionNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 185;
    static constexpr uint32_t kFinishFlag = 1u << 1;
    /// The HUD's prompt item: a text with one number.
    static constexpr int32_t kPromptItem = 87;
    static constexpr int32_t kPromptTicks = 960;
    static constexpr int32_t kStoppedTicks = 600;
    static constexpr int32_t kRestingShown = 5;
    static constexpr int32_t kDeadInterval = 120;
    static constexpr int32_t kFailedStatus = 4;
    static constexpr int32_t kSoundBank = 6;
    static constexpr int32_t kSound = 0;
    /// The dimming of the screen at each count.
    static constexpr float kDimColour = 0.2f;
    static constexpr float kDimSeconds = 0.7f;

    FailMissionNode();

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override;

    /// The number shown with the ticks left: the whole part of ticks / 120 + 1.
    static int32_t ShownAt(int32_t ticksLeft);

    bool IsPrompting() const { return m_prompt; }
    bool IsPlayerDead() const { return m_playerDead; }
    bool IsRetrying() const { return m_retry; }
    int32_t GetTicksLeft() const { return m_ticksLeft; }
    int32_t GetShown() const { return m_shown; }
    const TextRef& GetMessage() const { return m_message; }
    const char* GetTempText() const { return m_tempText; }

private:
    /// Shows the number on the prompt, sounds the count and dims the screen.
    void ShowCount(int32_t number);
    void HidePrompt();
    void PlayCount();
    /// The restart action of the in-game actions, for its presses.
    void BindRestartAction();
    /// Whether the restart action was pressed since the last step.
    bool TakeRestartPress();

    uint32_t m_flags = 0;
    TextRef m_message{};
    const char* m_tempText = nullptr;
    InputActionHandle m_restartAction;
    bool m_restartWasActive = false;
    bool m_prompt = false;
    bool m_promptShown = false;
    bool m_playerDead = false;
    bool m_retry = false;
    int32_t m_ticksLeft = kStoppedTicks;
    int32_t m_shown = kRestingShown;
    int32_t m_lastShown = kRestingShown;
    SoundHandle m_sound;
};
