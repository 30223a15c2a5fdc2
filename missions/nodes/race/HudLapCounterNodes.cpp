/*
 * Runs a lap race and mirrors its figures in HUD items, where a second node can test them.
 * ReadProperties hands the racer, opponents and volumes to m_race; OnStart starts it and picks the
 * read-outs to show; OnUpdate advances it, writes its values to the HUD and ends the node when the
 * laps are done. HudLapCounterWatchNode has no link to the race itself: it reads the numbers back
 * from the same HUD items, so its conditions see what the control node last wrote.
 */
#include "missions/nodes/race/HudLapCounterNodes.h"

#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/entities/VolumeEntity.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/race/RaceNodeSupport.h"
#include "ui/hud/HudItemSet.h"
#include "world/EntityInstance.h"
#include "world/MissionTimer.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/levels/LevelRecord.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// The order has to follow EReadOut, because one index serves these keys, m_texts and kReadOuts.
constexpr const char* kTextKeys[HudLapCounterControlNode::EReadOut_Count] = {
    "Race Position Text", "Current Lap Text", "Current Lap Time Text", "Best Lap Time Text", "Previous Lap Time Text"};
/// What one hundredth of a stored record counts, in seconds.
constexpr float kRecordHundredth = 0.010001f;
constexpr uint32_t kLabelBytes = 64;

/// The volume an actor places, or null when it places none.
const MissionArea* VolumeOf(EntityInstance* actor)
{
    if (actor == nullptr)
        return nullptr;
    // An actor without a volume, or with a volume that is no MissionArea, ends as null here, and
    // the caller leaves it out.
    auto* const volume = static_cast<VolumeInterface*>(actor->QueryInterface(EInterfaceKind_Volume));
    return dynamic_cast<const MissionArea*>(volume);
}

bool IsEraNow()
{
    return LevelData::Get().GetLevelEra() == LevelRecord::kEraNow;
}

/// A 16-bit count of a property, 0 when it is missing.
int32_t ReadCount(const PropertyReader& reader, const char* name)
{
    int32_t value = 0;
    if (!reader.BindInteger(name, value))
        return 0;
    // Keeps the low 16 bits with their sign, so 40000 comes out as -25536; the callers that need a
    // range clamp the result.
    return int32_t(int16_t(value));
}
} // namespace

HudLapCounterControlNode::ShownTime HudLapCounterControlNode::ShowTime(float seconds)
{
    // The sign is dropped and the value capped, then split by cutting off and not by rounding:
    // 83.456 seconds become 1 minute, 23 seconds and 45 hundredths.
    const float shown = std::min(std::fabs(seconds), kMostTimeShown);
    ShownTime time;
    time.m_minutes = int32_t(shown / 60.0f);
    const float rest = shown - float(time.m_minutes) * 60.0f;
    time.m_seconds = int32_t(rest);
    time.m_hundredths = int32_t((rest - float(time.m_seconds)) * 100.0f);
    return time;
}

float HudLapCounterControlNode::RecordSeconds(uint32_t record)
{
    // The low 16 bits hold minutes, the next 8 seconds and the top 8 hundredths. 0x2D170001 is 1
    // minute, 23 seconds and 45 hundredths, about 83.45 seconds. The factor just above 0.01 helps
    // ShowTime, which cuts off, to give 45 back and not 44.
    const auto minutes = int32_t(record & 0xFFFFu);
    const auto seconds = int32_t(int8_t(uint8_t(record >> 16)));
    const auto hundredths = int32_t(int8_t(uint8_t(record >> 24)));
    return float(minutes) * 60.0f + float(seconds) + float(hundredths) * kRecordHundredth;
}

HudLapCounterControlNode::~HudLapCounterControlNode()
{
    if (IsRegistered())
        OnStop();
    // Runs for an unregistered node too, since ReadProperties sets the race up before any start.
    m_race.Stop();
}

void HudLapCounterControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* racer = nullptr;
    if (!reader.BindActorOrNone("Tamsol", racer))
        racer = nullptr;
    m_lapCount = ReadCount(reader, "Lap Count");
    for (int32_t i = 0; i < EReadOut_Count; ++i)
    {
        m_texts[i] = TextRef{};
        reader.BindLocalisedText(kTextKeys[i], m_texts[i]);
    }

    // Keys that do not resolve are skipped, so that the lists stay contiguous.
    char key[32];
    m_opponentCount = std::clamp(ReadCount(reader, "Opponent Count"), 0, kMostOpponentKeys);
    EntityInstance* opponents[kMostOpponentKeys] = {};
    int32_t opponentsFound = 0;
    for (int32_t i = 1; i <= m_opponentCount; ++i)
    {
        std::snprintf(key, sizeof key, "Opponent %02d", int(i));
        EntityInstance* opponent = nullptr;
        if (reader.BindActor(key, opponent) && opponent != nullptr)
            opponents[opponentsFound++] = opponent;
    }
    const int32_t checkpointCount = std::clamp(ReadCount(reader, "Checkpoint Count"), 0, kMostCheckpointKeys);
    const MissionArea* checkpoints[RaceTracker::kMostCheckpoints] = {};
    int32_t checkpointsFound = 0;
    const auto addVolume = [&](const char* name) {
        EntityInstance* actor = nullptr;
        if (reader.BindActor(name, actor))
            if (const MissionArea* const volume = VolumeOf(actor))
                checkpoints[checkpointsFound++] = volume;
    };
    for (int32_t i = 1; i <= checkpointCount; ++i)
    {
        std::snprintf(key, sizeof key, "Checkpoint %02d", int(i));
        addVolume(key);
    }
    // Has to be added after the checkpoints, because Setup is told that the last entry completes a
    // lap. With three checkpoints found this volume is entry 3.
    addVolume("Start/Finish Volume");
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = 0;

    // The start/finish volume (or, without it, the last volume found) completes a lap; a race
    // without a volume to pass has no racer and never becomes active.
    m_race.Setup(checkpointsFound > 0 ? racer : nullptr, std::span(opponents, size_t(opponentsFound)),
                 std::span(checkpoints, size_t(checkpointsFound)), m_lapCount, std::max(checkpointsFound - 1, 0));
    m_lastLap = 0;
}

bool HudLapCounterControlNode::IsShown(int32_t readOut) const
{
    switch (readOut)
    {
    case EReadOut_Position:
        return (m_flags & kShowPositionFlag) != 0;
    case EReadOut_Lap:
        return (m_flags & kShowLapFlag) != 0;
    case EReadOut_PreviousLapTime:
        // A race of one lap has no previous lap to show. A lap count of 0 passes this test, so an
        // endless race does show it.
        return (m_flags & kShowTimesFlag) != 0 && m_lapCount != 1;
    default:
        return (m_flags & kShowTimesFlag) != 0;
    }
}

void HudLapCounterControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (IsRegistered())
    {
        outcome = EMissionNodeOutcome_Pending;
        return;
    }
    const MissionTimer* const timer = GetService<MissionTimer>(EWorldService_MissionTimer);
    if (timer != nullptr && timer->IsShown())
    {
        // The clock belongs to another race or count: this one ends at once.
        outcome = EMissionNodeOutcome_None;
        proceed = 0;
        return;
    }
    uint32_t record = 0;
    // A stored record of 0 counts as none and leaves the best lap time alone.
    if (MissionProfileAccess::Get().GetMissionRecord(GetMissionId(), record) && record != 0)
        m_race.SetBestLapTime(RecordSeconds(record));
    (void)m_race.Start();
    // Taken straight after the start, so that the first update does not sound the beep for the lap
    // the race begins with.
    m_lastLap = m_race.GetLap();
    if (HudItemSet* const hud = RaceHud())
        SetUpReadOuts(*hud);
    outcome = EMissionNodeOutcome_Pending;
}

// A read-out has one value item and two labels that exclude each other: the mission's own text
// when it resolves, otherwise the default label. The unused items are hidden explicitly, so that
// nothing an earlier race left on the HUD remains visible.
void HudLapCounterControlNode::SetUpReadOuts(HudItemSet& hud)
{
    char label[kLabelBytes];
    for (int32_t i = 0; i < EReadOut_Count; ++i)
    {
        const ReadOutItems& items = kReadOuts[i];
        if (!IsShown(i))
        {
            for (const int32_t id : {items.m_value, items.m_defaultLabel, items.m_textLabel})
                hud.HideOverlayItem(id);
            continue;
        }
        hud.ShowOverlayItem(items.m_value);
        if (ResolveMissionText(m_texts[i], label, sizeof label))
        {
            hud.SetItemText(items.m_textLabel, label);
            hud.ShowOverlayItem(items.m_textLabel);
            hud.HideOverlayItem(items.m_defaultLabel);
        }
        else
        {
            hud.ShowOverlayItem(items.m_defaultLabel);
            hud.HideOverlayItem(items.m_textLabel);
        }
    }
    const bool now = IsEraNow();
    hud.ShowGroup(now ? kPanelGroupNow : kPanelGroupThen);
    if ((m_flags & kShowPositionFlag) != 0)
        hud.ShowGroup(now ? kPositionGroupNow : kPositionGroupThen);
    ShowValues(hud);
}

// Writes all five values, including those whose read-outs are hidden. The watch node relies on
// this, as it can test a position or best time that the player does not see.
void HudLapCounterControlNode::ShowValues(HudItemSet& hud) const
{
    // The field is the opponent count property plus the racer: 3 opponents give a position out of
    // 4.
    hud.SetItemValues(kReadOuts[EReadOut_Position].m_value, m_race.GetPosition(), m_opponentCount + 1, 0, 0);
    hud.SetItemValues(kReadOuts[EReadOut_Lap].m_value, m_race.GetLap(), m_lapCount, 0, 0);
    const float times[] = {m_race.GetCurrentLapTime(), m_race.GetBestLapTime(), m_race.GetLastLapTime()};
    // Relies on the current, best and previous lap times following each other in EReadOut in the
    // order of this array.
    for (int32_t i = 0; i < 3; ++i)
    {
        const ShownTime shown = ShowTime(times[i]);
        hud.SetItemValues(kReadOuts[EReadOut_CurrentLapTime + i].m_value, shown.m_minutes, shown.m_seconds,
                          shown.m_hundredths, 0);
    }
}

int32_t HudLapCounterControlNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    m_race.Update();
    if (HudItemSet* const hud = RaceHud())
        ShowValues(*hud);
    const int32_t lap = m_race.GetLap();
    // The beep belongs to the lap times and stays silent when they are not shown. m_lastLap is
    // updated below in either case.
    if ((m_flags & kShowTimesFlag) != 0 && lap != m_lastLap)
    {
        m_sound.Stop();
        m_sound.Play(kRaceSoundSlot, kBeepSound, 1.0f, 1.0f);
    }
    m_lastLap = lap;
    // With a lap count of 0 this is never true, and the node runs until something stops it.
    if (m_lapCount != 0 && m_race.IsFinished())
    {
        SwitchOff();
        m_race.Abort();
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
    return 1;
}

void HudLapCounterControlNode::SwitchOff()
{
    HudItemSet* const hud = RaceHud();
    if (hud == nullptr)
        return;
    // Hides all items and both groups without asking the flags, so it does not depend on what
    // SetUpReadOuts showed.
    for (const ReadOutItems& items : kReadOuts)
        for (const int32_t id : {items.m_value, items.m_defaultLabel, items.m_textLabel})
            hud->HideOverlayItem(id);
    const bool now = IsEraNow();
    hud->HideGroup(now ? kPanelGroupNow : kPanelGroupThen);
    hud->HideGroup(now ? kPositionGroupNow : kPositionGroupThen);
}

void HudLapCounterControlNode::OnStop()
{
    if (!IsRegistered())
        return;
    SwitchOff();
    m_race.Abort();
    m_sound.Stop();
}

void HudLapCounterWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindEnum("Condition", m_condition))
        m_condition = 0;
    if (!reader.BindInteger("Value", m_value))
        m_value = 0;
    ReadWatchFlags(reader);
}

bool HudLapCounterWatchNode::Evaluate()
{
    const HudItemSet* const hud = RaceHud();
    if (hud == nullptr)
        return false;
    int32_t values[4] = {};
    // Rebuilds seconds from the three numbers on the HUD, so the result is good only to a
    // hundredth: 1, 23 and 45 give 83.45.
    const auto best = [&] {
        hud->GetItemValues(HudLapCounterControlNode::kReadOuts[HudLapCounterControlNode::EReadOut_BestLapTime].m_value,
                           values);
        return float(values[0]) * 60.0f + float(values[1]) + float(values[2]) * 0.01f;
    };
    switch (m_condition)
    {
    case ECondition_Position:
        hud->GetItemValues(HudLapCounterControlNode::kReadOuts[HudLapCounterControlNode::EReadOut_Position].m_value,
                           values);
        return values[0] == m_value;
    case ECondition_Lap:
        hud->GetItemValues(HudLapCounterControlNode::kReadOuts[HudLapCounterControlNode::EReadOut_Lap].m_value, values);
        return values[0] == m_value;
    // A best time of 0 means that there is none yet, which fails this condition and meets the next
    // one. A best time exactly equal to the value meets neither: 60.00 against 60 is false in
    // both.
    case ECondition_BestBelow:
    {
        const float seconds = best();
        return seconds > 0.0f && seconds < float(m_value);
    }
    case ECondition_NoBestOrAbove:
    {
        const float seconds = best();
        return seconds <= 0.0f || seconds > float(m_value);
    }
    default:
        return false;
    }
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<HudLapCounterControlNode, HudLapCounterControlNode::kPool>();
    RegisterNodeClass<HudLapCounterWatchNode, HudLapCounterWatchNode::kPool>();
}};
