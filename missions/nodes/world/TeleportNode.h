#pragma once

// MNTYPE_TELEPORT: moves the player to a point or into a vehicle's seat and succeeds once the
// teleport has finished. Only the player's own instance, alive, is ever moved: another "Actor"
// leaves the node waiting.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;

class TeleportNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 251;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    /// The seat a "Vehicle Seat" value names: 1-4 give 0-3, 7 and 8 give 6 and 7, others -1.
    static int32_t SeatOf(int32_t vehicleSeat);
    bool IsStarted() const { return m_started; }

private:
    /// Marks the teleport started when it could be handed on.
    void TryTeleport();
    bool IsPlayerActorAlive() const;

    int32_t m_activity = 0;
    EntityInstance* m_actor = nullptr;
    EntityInstance* m_target = nullptr;
    int32_t m_seat = -1;
    bool m_started = false;
};
