#pragma once

// The HUD's distance read-out between two actors and its two pulsing elements, as mission nodes.
#include "core/text/TextRef.h"
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;

/// MNTYPE_HUD_DISTANCE_CONTROL: "Activity" 1 shows the distance between "First Actor" and "Second
/// Actor" with the label "Message"; 2 takes it off. Success.
class HudDistanceControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 230;

    /// Takes the read-out off when the node used it.
    ~HudDistanceControlNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    int32_t m_activity = 0;
    EntityInstance* m_first = nullptr;
    EntityInstance* m_second = nullptr;
    TextRef m_message;
    bool m_used = false;
};

/// MNTYPE_HUD_ITEM_FLASH: "Item" 1 the vehicle group, 2 the second group; "Activity" 1 starts its
/// pulse, 2 stops it. Success.
class HudItemFlashNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 239;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    int32_t m_item = 0;
    int32_t m_activity = 0;
};
