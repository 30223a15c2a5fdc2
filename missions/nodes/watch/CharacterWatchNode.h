#pragma once

// The watch of a mission character's health, felony, offender state or speed ("Watchover"),
// compared every 10 ticks against "Value" or against what it was when the watch started.
#include "missions/graph/WatchNode.h"

#include <cstdint>

class CharacterInstance;

class CharacterWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 240;
    static constexpr int32_t kInterval = 10;

    enum EWatchover : int32_t
    {
        EWatchover_HealthAtMost = 1,
        EWatchover_HealthRose = 2,
        EWatchover_HealthFell = 3,
        EWatchover_FelonyAtLeast = 4,
        EWatchover_FelonyRose = 5,
        EWatchover_FelonyFell = 6,
        EWatchover_SecondFelonyAtLeast = 7,
        EWatchover_Offender = 8,
        EWatchover_SpeedAtMost = 9,
    };

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;

    /// The character's speed in miles per hour: its vehicle's while it sits in one.
    static float SpeedInMilesPerHour(const CharacterInstance& character);

protected:
    bool Evaluate() override;
    int32_t GetInterval() const override { return kInterval; }

private:
    CharacterInstance* m_character = nullptr;
    int32_t m_watchover = 0;
    float m_value = 0.0f;
    float m_healthAtStart = 0.0f;
    float m_felonyAtStart = 0.0f;
    bool m_configured = false;
};
