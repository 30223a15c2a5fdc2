#pragma once

// MNTYPE_SCREEN_FADE: hands a screen fade to the camera effect manager and lives for its duration.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class ScreenFadeNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 268;
    /// "Flags" bit 16: the fade takes the game sound with it.
    static constexpr uint32_t kSoundFlag = 1u << 16;
    /// A shorter duration starts the fade at its end values.
    static constexpr float kShortestFade = 0.011f;
    static constexpr float kLeastDuration = 0.0001f;

    enum EDirection : int32_t
    {
        EDirection_Out = 1,
        EDirection_In = 2,
    };

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    /// Counts the fade and adds its effect, replacing the effects already running.
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    /// Success once the duration has passed.
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    /// The fade is no longer counted.
    void OnStop() override;

    /// The fades whose nodes are running.
    static int32_t GetFadesInProgress();
    float GetRemaining() const { return m_remaining; }

private:
    float m_start[4] = {};
    float m_end[4] = {};
    float m_duration = 0.0f;
    float m_remaining = 0.0f;
    bool m_rising = true;
    bool m_sound = false;
    bool m_counted = false;
};
