/*
 * Applies one change to the player's profile as soon as the node starts, and reports success
 * whatever the activity does. OnStart picks the change by m_activity; the grade, completion and
 * level switch paths make their changes first and then start an autosave, so that the save can
 * hold them. Money and records are changed without an autosave here. Records are packed into one
 * word, which must be compared through IsRecordLower and not as a number.
 */
#include "missions/nodes/presentation/PlayerProfileControlNode.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayManager.h"
#include "world/MissionTimer.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelList.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
constexpr int32_t kRaceMissions[] = {86,  92,  133, 134, 135, 136, 137, 138, 171, 172, 173, 177, 178, 179, 209,
                                     210, 260, 261, 262, 263, 264, 265, 269, 270, 271, 272, 273, 274, 345, 346};
// These are all in the race list as well, which RecordResult relies on: it looks for an extra
// mission inside its race branch.
constexpr int32_t kExtraMissions[] = {136, 137, 138, 177, 178, 179};

MissionProfileAccess& Profile()
{
    return MissionProfileAccess::Get();
}

void Autosave()
{
    (void)Profile().StartAutosaveWithNotice();
}

HudItemSet* Hud()
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
}

// Minutes are read back unsigned, from 0 to 65535, unlike the two signed bytes above them.
int32_t MinutesOf(uint32_t record)
{
    return int32_t(record & 0xFFFFu);
}
// The byte is sign-extended: 59 reads back as 59, but 200 would read back as -56.
int32_t SecondsOf(uint32_t record)
{
    return int32_t(int8_t(uint8_t(record >> 16)));
}
int32_t HundredthsOf(uint32_t record)
{
    return int32_t(int8_t(uint8_t(record >> 24)));
}
} // namespace

// 1 minute, 23 seconds and 45 hundredths give 0x2D170001. The casts to unsigned keep a negative
// field from spilling into its neighbours.
uint32_t PlayerProfileControlNode::PackRecord(int32_t minutes, int32_t seconds, int32_t hundredths)
{
    return (uint32_t(minutes) & 0xFFFFu) | (uint32_t(uint8_t(int8_t(seconds))) << 16) |
           (uint32_t(uint8_t(int8_t(hundredths))) << 24);
}

// The least important field sits in the highest byte, so the words themselves do not sort by time:
// 2:00.00 is 0x00000002, a smaller number than 1:23.45 at 0x2D170001.
bool PlayerProfileControlNode::IsRecordLower(uint32_t a, uint32_t b)
{
    if (MinutesOf(a) != MinutesOf(b))
        return MinutesOf(a) < MinutesOf(b);
    if (SecondsOf(a) != SecondsOf(b))
        return SecondsOf(a) < SecondsOf(b);
    return HundredthsOf(a) < HundredthsOf(b);
}

bool PlayerProfileControlNode::IsRaceMission(int32_t missionId)
{
    return std::find(std::begin(kRaceMissions), std::end(kRaceMissions), missionId) != std::end(kRaceMissions);
}

bool PlayerProfileControlNode::IsExtraMission(int32_t missionId)
{
    return std::find(std::begin(kExtraMissions), std::end(kExtraMissions), missionId) != std::end(kExtraMissions);
}

void PlayerProfileControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_activity = 0;
    m_value = 0;
    reader.BindEnum("Activity", m_activity);
    reader.BindInteger("Value", m_value);
}

void PlayerProfileControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Set before the switch, so an unknown activity or a refused level switch also succeeds and
    // does not hold up the mission.
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
    MissionProfileAccess& profile = Profile();
    const int32_t mission = GetMissionId();
    switch (m_activity)
    {
    case EActivity_AddMoney:
        ChangeMoney(int64_t(m_value), kMoneyGivenSound);
        break;
    case EActivity_TakeMoney:
        // Widened before the sign is turned, because the lowest 32-bit value has no positive
        // counterpart in 32 bits.
        ChangeMoney(-int64_t(m_value), kMoneyTakenSound);
        break;
    case EActivity_LevelSwitch:
        SwitchLevel();
        break;
    case EActivity_TopGrade:
        profile.SetMissionGrade(mission, kTopGrade);
        Autosave();
        break;
    case EActivity_Record:
        RecordResult();
        break;
    case EActivity_FirstGrade:
        // Gives a grade just to a mission that has none, so replaying it cannot lower a better
        // one.
        if (profile.GetMissionGrade(mission) == 0)
            profile.SetMissionGrade(mission, 1);
        Autosave();
        break;
    case EActivity_Complete:
        // The flag first, so that the autosave holds it: the tree's return to free roam sets it too,
        // but waits for the end of the update when the mission code runs.
        profile.SetStoryFlag();
        if (MissionProgressTree* const tree = MissionProgressTree::Get())
            tree->ReturnToFreeRoam();
        Autosave();
        break;
    case EActivity_Autosave:
        Autosave();
        break;
    default:
        break;
    }
}

void PlayerProfileControlNode::ChangeMoney(int64_t change, int sound)
{
    // Summed wide: the profile brings the sum into its range.
    const int64_t sum = int64_t(Profile().GetMoney()) + change;
    // Clamped before the cast so that it cannot wrap: 2147483000 plus 1000 is kept as 2147483647.
    const int64_t kept = std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    Profile().SetMoney(int32_t(kept));
    m_sound.Stop();
    m_sound.Play(kMoneySoundSlot, sound, 1.0f, 1.0f);
}

void PlayerProfileControlNode::SwitchLevel()
{
    MissionProfileAccess& profile = Profile();
    // A value that names no level of the list would store a level the profile cannot start in.
    if (profile.IsStoryComplete() || m_value < 0 || m_value >= LevelList::GetLevelCount())
        return;
    // A switch to level 0 also empties the purse, and does so before the autosave below.
    if (m_value == 0)
        profile.SetMoney(0);
    profile.SetLevelIndex(m_value);
    Autosave();
    // The 12 characters of the prefix, at most 10 digits and the terminator need 23 bytes, as a
    // negative value has already been turned away.
    char event[32];
    std::snprintf(event, sizeof event, "levelswitch_%d", m_value);
    if (EventDispatcher* const events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post(event);
}

void PlayerProfileControlNode::RecordResult()
{
    MissionProfileAccess& profile = Profile();
    const int32_t mission = GetMissionId();
    uint32_t stored = 0;
    // Zero stands for no record from here on, and any candidate then counts as better.
    if (!profile.GetMissionRecord(mission, stored))
        stored = 0;
    uint32_t candidate = 0;
    bool better = false;
    if (IsRaceMission(mission))
    {
        // Minutes, seconds and hundredths are used; the fourth value is not packed.
        int32_t lap[4] = {};
        HudItemSet* const hud = Hud();
        if (hud != nullptr)
            hud->GetItemValues(kBestLapItem, lap);
        if (IsExtraMission(mission) && hud != nullptr)
        {
            const int32_t position = hud->GetItemValue(kRacePositionItem);
            const int32_t extra = profile.GetExtraMissionGrade(mission);
            // A lower position is better and 0 means none: 2 replaces a stored 3, but 0 or 4 does
            // not.
            if (extra == 0 || (position != 0 && position < extra))
                profile.SetExtraMissionGrade(mission, position);
        }
        candidate = PackRecord(lap[0], lap[1], lap[2]);
        // For a race the shorter lap wins, the reverse of the countdown case below.
        better = stored == 0 || IsRecordLower(candidate, stored);
    }
    else
    {
        const MissionTimer* const clock = GetService<MissionTimer>(EWorldService_MissionTimer);
        const float seconds = clock != nullptr ? clock->GetValue() : 0.0f;
        const float whole = std::floor(seconds);
        // 83.5 seconds left become 1 minute, 23 seconds and 50 hundredths. The casts cut off and
        // do not round.
        candidate = PackRecord(int32_t(seconds / 60.0f) % 60, int32_t(seconds) % 60,
                               int32_t((seconds - whole) * 100.0f));
        // The clock counts the time left: more is better.
        better = stored == 0 || IsRecordLower(stored, candidate);
    }
    if (better)
        profile.SetMissionRecord(mission, candidate);
    // Done even when the record was not beaten: finishing raises the grade to 2, but must not
    // lower a top grade.
    if (profile.GetMissionGrade(mission) != kTopGrade)
        profile.SetMissionGrade(mission, 2);
}

static const StaticRegistration s_registration{
    [] { RegisterNodeClass<PlayerProfileControlNode, EObjectPool_MissionNodesA>(); }};
