#pragma once

// The watch of an actor inside a volume ("Actor" in "Volume"; a character seated in a vehicle counts
// by its vehicle). An actor outside is tested again after a tick per metre of its distance, at most
// 120 and at least 1; while the player has no character in play nothing is tested and the watch
// looks again every 120 ticks.
#include "missions/graph/WatchNode.h"

#include <cstdint>

class EntityInstance;

class AreaWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 243;
    static constexpr int32_t kLongestWait = 120;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t Poll() override;

    /// The ticks to wait before testing an actor this far outside again.
    static int32_t WaitForDistance(float distance);
    int32_t GetWait() const { return m_wait; }

protected:
    bool Evaluate() override;
    int32_t GetInterval() const override { return m_wait; }

private:
    EntityInstance* m_actor = nullptr;
    EntityInstance* m_volume = nullptr;
    int32_t m_wait = 1;
    bool m_configured = false;
};
