#pragma once

// The watches of the police: the helicopter of an AI spawn point brought down, and police officers
// of response group 0 within a volume's radius (both every tick).
#include "missions/graph/WatchNode.h"

#include <cstdint>

class EntityInstance;

/// "Condition" 1: the unit spawned at the "Helicopter" spawn point has a downed value (0, or 1 once
/// it crashes) of at least "Value"; no unit is false.
class HelicopterWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 248;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

protected:
    bool Evaluate() override;

private:
    EntityInstance* m_spawnPoint = nullptr;
    int32_t m_condition = 0;
    float m_value = 0.0f;
};

/// "Chaser Type" 1: at least one member of police group 0 stands within the "Volume"'s radius of its
/// position.
class ChaserWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 241;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

protected:
    bool Evaluate() override;

private:
    EntityInstance* m_volume = nullptr;
    int32_t m_chaserType = 0;
};
