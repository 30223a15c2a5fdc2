#pragma once

// The nodes of the mission clock on the HUD: one sets, runs, stops or hides the clock (the
// `MissionTimer`) with its label, one watches its value.
#include "core/text/TextRef.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/WatchNode.h"

#include <cstdint>

/// MNTYPE_HUD_CLOCK_CONTROL: shows the clock with its label, then one "Activity"; success.
class HudClockControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 228;

    enum EActivity : int32_t
    {
        EActivity_Set = 1,
        EActivity_Add = 2,
        EActivity_Subtract = 3,
        EActivity_CountDown = 4,
        EActivity_CountUp = 5,
        EActivity_Stop = 6,
        EActivity_Hide = 7,
    };

    /// Hides the clock and its label when the node used it.
    ~HudClockControlNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    TextRef m_message;
    int32_t m_activity = 0;
    int32_t m_value = 0;
    bool m_used = false;
};

/// MNTYPE_HUD_CLOCK_WATCH: while the clock is shown, "Condition" 1 the clock at least "Value"
/// seconds, 2 at most. A clock not shown at start ends the node without an outcome.
class HudClockWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 229;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    /// Compares only while the clock is shown.
    int32_t Poll() override;

protected:
    bool Evaluate() override;

private:
    int32_t m_condition = 0;
    int32_t m_value = 0;
};
