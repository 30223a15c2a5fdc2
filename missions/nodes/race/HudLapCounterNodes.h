#pragma once

// The race nodes of the HUD: the lap counter runs a race through its tracker (laps through the
// checkpoint volumes, the racer's position among the opponents, lap times on the mission clock) and
// shows it on the HUD's race read-outs; the lap counter watch turns what they show into firings.
#include "core/registry/ObjectPoolIds.h"
#include "core/text/TextRef.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/WatchNode.h"
#include "missions/world/RaceTracker.h"
#include "sound/SoundHandle.h"

#include <cstdint>

class HudItemSet;

/// MNTYPE_HUD_LAP_COUNTER_CONTROL: runs the race from its start until the racer has driven "Lap
/// Count" laps (success) or it is stopped. A race started while the mission clock is shown ends at
/// once without an outcome.
class HudLapCounterControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 231;
    static constexpr int kPool = EObjectPool_MissionNodesC;
    /// "Flags": the lap read-out, the position read-out, the three lap-time read-outs.
    static constexpr uint32_t kShowLapFlag = 1u << 16;
    static constexpr uint32_t kShowPositionFlag = 1u << 17;
    static constexpr uint32_t kShowTimesFlag = 1u << 18;
    /// The most "Opponent %02d" and "Checkpoint %02d" keys read.
    static constexpr int32_t kMostOpponentKeys = RaceTracker::kMostOpponents;
    static constexpr int32_t kMostCheckpointKeys = RaceTracker::kMostCheckpoints - 1;

    /// The read-outs, in the order of their texts.
    enum EReadOut : int32_t
    {
        EReadOut_Position,
        EReadOut_Lap,
        EReadOut_CurrentLapTime,
        EReadOut_BestLapTime,
        EReadOut_PreviousLapTime,
        EReadOut_Count,
    };
    /// A read-out's value item, its default label and the label that carries the node's text.
    struct ReadOutItems
    {
        int32_t m_value;
        int32_t m_defaultLabel;
        int32_t m_textLabel;
    };
    static constexpr ReadOutItems kReadOuts[EReadOut_Count] = {
        {74, 143, 146}, {70, 153, 148}, {71, 147, 157}, {73, 152, 156}, {75, 151, 155}};
    /// The HUD groups of the lap and time background and of the position background, by era.
    static constexpr int32_t kPanelGroupNow = 22;
    static constexpr int32_t kPanelGroupThen = 11;
    static constexpr int32_t kPositionGroupNow = 23;
    static constexpr int32_t kPositionGroupThen = 16;
    /// The largest time shown (99:59.99).
    static constexpr float kMostTimeShown = 5999.99f;

    /// A time as the read-outs show it.
    struct ShownTime
    {
        int32_t m_minutes = 0;
        int32_t m_seconds = 0;
        int32_t m_hundredths = 0;
    };
    static ShownTime ShowTime(float seconds);
    /// A stored mission record (minutes in the low 16 bits, then signed seconds and hundredths) in
    /// seconds.
    static float RecordSeconds(uint32_t record);

    /// Does what a stop does while the node is registered.
    ~HudLapCounterControlNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override;

    const RaceTracker& GetTracker() const { return m_race; }
    int32_t GetOpponentCount() const { return m_opponentCount; }

private:
    bool IsShown(int32_t readOut) const;
    void SetUpReadOuts(HudItemSet& hud);
    void ShowValues(HudItemSet& hud) const;
    void SwitchOff();

    RaceTracker m_race;
    TextRef m_texts[EReadOut_Count];
    SoundHandle m_sound;
    int32_t m_lapCount = 0;
    int32_t m_opponentCount = 0;
    uint32_t m_flags = 0;
    int32_t m_lastLap = 0;
};

/// MNTYPE_HUD_LAP_COUNTER_WATCH: a watch of the race read-outs by "Condition": 1 the position
/// equals "Value", 2 the lap equals "Value", 3 a best lap time is shown and is below "Value"
/// seconds, 4 none is shown yet or it is above "Value" seconds; other conditions are false.
class HudLapCounterWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 232;
    static constexpr int kPool = EObjectPool_MissionNodesA;

    enum ECondition : int32_t
    {
        ECondition_Position = 1,
        ECondition_Lap = 2,
        ECondition_BestBelow = 3,
        ECondition_NoBestOrAbove = 4,
    };

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

protected:
    bool Evaluate() override;

private:
    int32_t m_condition = 0;
    int32_t m_value = 0;
};
