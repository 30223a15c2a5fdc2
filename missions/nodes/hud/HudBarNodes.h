#pragma once

// The nodes of the HUD's three mission bars: one sets, adds to, hides, shows or recolours a bar; one
// labels a bar and links it to an actor or gives it a first value; one watches a bar's value.
#include "core/text/TextRef.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/WatchNode.h"

#include <cstdint>

class EntityInstance;

/// MNTYPE_HUD_BAR_CONTROL: one "Activity" on bar "Index" at start, then success.
class HudBarControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 225;
    static constexpr float kDefaultColour[4] = {0.0f, 1.0f, 0.0f, 1.0f};

    enum EActivity : int32_t
    {
        EActivity_Set = 1,
        EActivity_Add = 2,
        EActivity_Subtract = 3,
        EActivity_Hide = 4,
        EActivity_ShowBackground = 5,
        EActivity_HideBackground = 6,
        EActivity_Colour = 7,
        EActivity_DefaultColour = 8,
    };

    /// A bar this node recoloured gets the default colour back.
    ~HudBarControlNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    int32_t m_index = 0;
    int32_t m_activity = 0;
    float m_value = 0.0f;
    float m_colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    bool m_recoloured = false;
};

/// MNTYPE_HUD_BAR_INITIALISE: labels bar "Index", shows it and links it to "Linked Actor" (or sets
/// "Initial Value"), then success.
class HudBarInitialiseNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 226;

    /// Resets, hides and unlabels the bar it initialised.
    ~HudBarInitialiseNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    bool HasInitialised() const { return m_initialised; }

private:
    int32_t m_index = 0;
    TextRef m_message;
    EntityInstance* m_actor = nullptr;
    float m_initialValue = 0.0f;
    bool m_initialised = false;
};

/// MNTYPE_HUD_BAR_WATCH: "Condition" 1, the bar at least "Value"; 2, the bar at most "Value".
class HudBarWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 227;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

protected:
    bool Evaluate() override;

private:
    int32_t m_index = 0;
    int32_t m_condition = 0;
    float m_value = 0.0f;
};
