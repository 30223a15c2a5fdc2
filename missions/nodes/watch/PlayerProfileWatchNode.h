#pragma once

// The watch of the player's profile, every 120 ticks: "Condition" 1 the money is at least "Value",
// 3 the node's mission is graded 3, 6 the story is complete. Without "Flags" every option bit counts
// as set: the node reports its condition at start and finishes.
#include "missions/graph/WatchNode.h"

#include <cstdint>

class PlayerProfileWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 270;
    static constexpr int32_t kInterval = 120;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

protected:
    bool Evaluate() override;
    int32_t GetInterval() const override { return kInterval; }

private:
    int32_t m_condition = 0;
    int32_t m_value = 0;
};
