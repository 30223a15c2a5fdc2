// The pause menu's progress and scores pages (the twelve categories of side missions with their
// best times and results) and the replay of story missions from the statistics pages.
#include "game/session/PauseMenuHandler.h"

#include "core/app/flow/GameFlowFlags.h"
#include "core/maths/Vector4.h"
#include "core/registry/ServiceTable.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/PlayServices.h"
#include "world/seams/MissionProgressTree.h"
#include "game/session/QueryAnswers.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "world/resident/TextTableSlots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <vector>

namespace
{
constexpr int32_t kEraNow = 1;
constexpr int32_t kEraThen = 2;
constexpr uint32_t kNoResultText = 8;
constexpr uint32_t kResultText = 9;
constexpr uint32_t kPerfectStatus = 3;

/// One category of the progress pages: its statistics group and missions in each era.
struct ProgressCategory
{
    // Matched, ignoring case, as a prefix of what follows "pm_progress_". The first row that fits
    // wins, so no part may be the beginning of a later one.
    const char* m_part;
    int32_t m_groupNow; ///< 0: the era "Now" has none
    int32_t m_groupThen;
    std::vector<uint32_t> m_now;
    std::vector<uint32_t> m_then;
    bool m_timed;
    int32_t m_title;
};

// Lists the single numbers first and then the range, both ends included: Missions({184}, 367, 370)
// gives 184, 367, 368, 369, 370. A first of 0 means there is no range. The order matters, since an
// entry number on the pages is an index into this list.
std::vector<uint32_t> Missions(std::initializer_list<uint32_t> single, uint32_t first = 0, uint32_t last = 0)
{
    std::vector<uint32_t> missions(single);
    for (uint32_t mission = first; first != 0 && mission <= last; ++mission)
        missions.push_back(mission);
    return missions;
}

// Built once, on the first call, and constant afterwards, so the pointers into it that FindGroup
// and GroupEntries hand out stay valid. The position in the table counts as well: the three index
// constants below refer to it, and a row inserted before theirs would shift them. Group numbers
// other than 0 must stay unique across both columns, as FindGroup takes the first match.
const std::vector<ProgressCategory>& Categories()
{
    static const std::vector<ProgressCategory> categories = {
        {"circuit_", 3, 16, {177, 178, 179}, {136, 137, 138}, true, 2},
        {"street_", 4, 17, Missions({171, 172, 173}, 269, 274), Missions({133, 134, 135}, 260, 265), true, 1},
        {"loanhitman_", 5, 19, {174, 175, 176}, {10, 9, 8}, false, 3},
        {"motox_", 7, 20, {106, 108, 110, 275, 276, 277, 452}, {99, 101, 103, 266, 267, 268, 448}, true, 0},
        {"prfctdelivery_", 8, 21, Missions({184}, 367, 370), Missions({143}, 353, 356), true, 5},
        {"taxi_", 9, 22, Missions({95}, 371, 374), Missions({88}, 357, 360), true, 4},
        {"tamsolgp_", 10, 23, {346, 345}, {210, 209}, true, 9},
        {"stickup_",
         11,
         24,
         {180, 181, 182, 365, 366, 123, 187, 186},
         {139, 140, 141, 351, 352, 117, 278, 279},
         false,
         6},
        {"sto_", 12, 25, {168, 169, 170}, {130, 131, 132}, false, 8},
        {"survival_",
         13,
         26,
         {97, 375, 376, 377, 378, 39, 350, 24, 104, 111},
         {90, 361, 362, 363, 364, 2, 3, 4, 158, 199},
         true,
         7},
        {"dsurvival_", 0, 27, {}, {146}, true, 10},
        {"prison_", 15, 28, {183}, {144}, true, 11},
    };
    return categories;
}

constexpr int kDeadSurvival = 10;
constexpr int kPrison = 11;
constexpr int kLoanHitman = 2;

/// The category and era of a statistics group; false for a group no category has.
bool FindGroup(int32_t group, const ProgressCategory*& category, bool& now)
{
    for (const ProgressCategory& entry : Categories())
    {
        // A group of 0 means that nothing is selected, and it must be refused here: the row
        // "dsurvival_" has 0 in its Now column and would match it.
        if (group != 0 && (entry.m_groupNow == group || entry.m_groupThen == group))
        {
            category = &entry;
            now = entry.m_groupNow == group;
            return true;
        }
    }
    return false;
}

/// The missions a statistics group lists (the prison's "Then" group lists none).
const std::vector<uint32_t>* GroupEntries(int32_t group, bool& timed)
{
    const ProgressCategory* category = nullptr;
    bool now = false;
    if (!FindGroup(group, category, now))
        return nullptr;
    timed = category->m_timed;
    static const std::vector<uint32_t> kNone;
    // The table does list mission 144 for the prison, which SelectCategory needs to find the
    // group; the row queries get an empty list instead, so with group 28 no entry number names a
    // mission. Empty is not the same as null, which is kept for a group that no category has.
    if (!now && category == &Categories()[kPrison])
        return &kNone;
    return now ? &category->m_now : &category->m_then;
}

/// The statistics group whose era lists the mission; 0 when none.
int32_t StatisticsGroupOf(uint32_t mission, int32_t era)
{
    for (const ProgressCategory& category : Categories())
    {
        // Searches the lists of the given era alone: mission 171 gives group 4 in Now and 0 in
        // Then.
        const std::vector<uint32_t>& missions = era == kEraNow ? category.m_now : category.m_then;
        if (std::find(missions.begin(), missions.end(), mission) != missions.end())
            return era == kEraNow ? category.m_groupNow : category.m_groupThen;
    }
    return 0;
}

/// An entry number written in decimal; -1 for anything else (a sign, no digits, too large).
int ParseEntry(const char* text)
{
    if (*text < '0' || *text > '9')
        return -1;
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        // The limit is tested after each digit, so value never goes past 10009 and cannot
        // overflow. "12" gives 12, while "12a" and "1001" give -1.
        if (value > 1000)
            return -1;
    }
    return *text == 0 ? value : -1;
}

void AnswerGenericText(uint32_t id)
{
    const TextTableSlots* const texts = GetService<TextTableSlots>(EService_TextTableSlots);
    if (GuiQueryChannel* channel = QueryAnswers::Channel(); channel != nullptr && texts != nullptr)
        channel->SetText(texts->GetText(0, id));
}

/// A statistics group's entries as the progress queries read them: the mission an entry number
/// names, and the profile's status of a mission.
struct ProgressEntries
{
    const std::vector<uint32_t>* m_entries;
    const PlayerProfile* m_profile;

    bool Mission(const char* number, uint32_t& mission) const
    {
        const int entry = ParseEntry(number);
        if (m_entries == nullptr || entry < 0 || size_t(entry) >= m_entries->size())
            return false;
        mission = (*m_entries)[size_t(entry)];
        return true;
    }
    bool Status(uint32_t mission, uint32_t& value) const
    {
        return m_profile != nullptr && m_profile->GetMissionStatus(mission, value);
    }
};

/// "time_": the entry's best time as its record keeps it, or the result texts where it has none.
template <size_t N>
void AnswerProgressTime(const ProgressEntries& rows, const char* number, bool timed, char16_t (&timeText)[N])
{
    uint32_t mission = 0;
    uint32_t value = 0;
    uint32_t record = 0;
    // The row is checked first, then the kind, then the record. A number outside the list gets the
    // no-result text; an untimed category has no clock value to show, so the status picks between
    // the two texts; a record of 0 counts as none.
    if (!rows.Mission(number, mission))
        AnswerGenericText(kNoResultText);
    else if (!timed)
        AnswerGenericText(rows.Status(mission, value) && value == 1 ? kNoResultText : kResultText);
    else if (rows.m_profile == nullptr || !rows.m_profile->GetMissionRecord(mission, record) || record == 0)
        AnswerGenericText(kNoResultText);
    else
    {
        // The record keeps whole minutes modulo 60: the hours it cannot hold read "00".
        char text[16];
        // Minutes sit in the low 16 bits and seconds in the 8 bits above them: a record of
        // 0x002D0003 gives "00:03:45". Eight characters and the terminator fit the 16 of text.
        std::snprintf(text, sizeof(text), "%02u:%02u:%02u", 0u, (record & 0xFFFFu) % 60u, (record >> 16 & 0xFFu) % 60u);
        for (size_t i = 0; i < std::size(timeText); ++i)
        {
            timeText[i] = char16_t(uint8_t(text[i]));
            if (text[i] == 0)
                break;
        }
        QueryAnswers::Text(timeText);
    }
}

/// One row of the replay table: the start location (-1: the first row's own place) and the
/// mission number.
struct ReplayRow
{
    int m_location;
    int32_t m_mission;
};
constexpr ReplayRow kReplayRows[32] = {
    {-1, 15},  {3, 18},   {4, 20},   {6, 22},   {7, 25},   {8, 27},   {9, 29},   {10, 34},
    {11, 36},  {12, 43},  {13, 45},  {14, 47},  {15, 51},  {16, 64},  {17, 67},  {17, 70},
    {18, 81},  {19, 84},  {20, 89},  {21, 91},  {22, 94},  {23, 96},  {24, 100}, {25, 102},
    {26, 105}, {27, 107}, {28, 109}, {29, 113}, {30, 116}, {31, 118}, {32, 124}, {33, 127},
};
/// The places of the city's mission starts the replays use (flag 1 each): the two the city's data
/// fixes. The demo city holds no other mission starts; their rows take the first row's place.
struct MissionStartLocation
{
    int m_index;
    float m_x;
    float m_y;
    float m_z;
};
constexpr MissionStartLocation kMissionStartLocations[] = {{3, 2444.97f, 39.86f, -4360.02f},
                                                           {33, -24.83f, 0.0f, -1803.0f}};
constexpr float kFirstReplayStart[3] = {145.0f, 0.0f, 230.0f};

Vector4 ReplayStart(int location)
{
    for (const MissionStartLocation& start : kMissionStartLocations)
    {
        if (start.m_index == location)
            return Vector4(start.m_x, start.m_y, start.m_z, 1.0f);
    }
    // Reached by -1 and by each location the short table lacks. "replay_m18" has location 3 and
    // finds its place there; "replay_m22" has location 6 and starts at 145, 0, 230.
    return Vector4(kFirstReplayStart[0], kFirstReplayStart[1], kFirstReplayStart[2], 1.0f);
}

/// The replay row a name names ("replay_m" and the mission number); -1 when none.
int ReplayRowOf(const char* name)
{
    if (strncasecmp(name, "replay_m", 8) != 0)
        return -1;
    const int mission = ParseEntry(name + 8);
    for (int row = 0; row < int(std::size(kReplayRows)); ++row)
    {
        if (kReplayRows[row].m_mission == mission)
            return row;
    }
    return -1;
}
} // namespace

bool PauseMenuHandler::HandleMissionReplay(const char* name)
{
    const PlayerProfile* const profile = GetProfile();
    MissionProgressTree* const tree = MissionProgressTree::Get();
    GameFlowFlags& flags = GameFlowFlags::Get();
    if (strcasecmp(name, "pm_stat_extra") == 0)
    {
        if (profile == nullptr || !profile->IsStoryComplete())
            QueryAnswers::State(2);
        return true;
    }
    if (strcasecmp(name, "pm_stat_replay_mission") == 0)
    {
        const bool inMission = tree != nullptr && tree->IsInsideMission();
        if (inMission || flags.m_missionReplayActive)
            QueryAnswers::State(2);
        return true;
    }
    const int row = ReplayRowOf(name);
    if (row < 0)
        return false;
    // A replay already running, or a mission the tree does not hold, still teleports.
    if (tree != nullptr && tree->StartMissionReplay(kReplayRows[row].m_mission))
        flags.m_missionReplayActive = true;
    // The menu is closed before the play state switches to the teleport. The row was found
    // beforehand, so nothing used below depends on what Close resets.
    Close();
    m_mapGame.StartTeleport(ReplayStart(kReplayRows[row].m_location), false);
    return true;
}

bool PauseMenuHandler::HandleProgress(const char* name)
{
    const bool now = m_progressEra == kEraNow;
    if (strcasecmp(name, "pm_stat_uparrow") == 0 || strcasecmp(name, "pm_stat_downarrow") == 0)
    {
        // The ninth character tells the two names apart, "pm_stat_" being eight long. The answer
        // is 0 for an arrow whose flag is set and 1 for one whose flag is not.
        QueryAnswers::State((name[8] == 'u' || name[8] == 'U' ? m_upArrow : m_downArrow) ? 0 : 1);
        return true;
    }
    constexpr size_t kPrefix = 12;
    if (strncasecmp(name, "pm_progress_", kPrefix) != 0)
        return false;
    const char* const part = name + kPrefix;
    // Names are told apart by how they begin, in the order of the chain below, so a new name must
    // not begin with one that is tested earlier. A name that nothing matches is still reported as
    // handled.
    auto starts = [part](const char* text) { return strncasecmp(part, text, std::strlen(text)) == 0; };
    const ProgressCategory* groupCategory = nullptr;
    bool groupNow = false;
    const bool grouped = FindGroup(m_statisticsGroup, groupCategory, groupNow);
    bool timed = false;
    const std::vector<uint32_t>* const entries = GroupEntries(m_statisticsGroup, timed);
    const PlayerProfile* const profile = GetProfile();
    const ProgressEntries rows{entries, profile};

    if (starts("title") || starts("display_"))
        QueryAnswers::Int(grouped ? groupCategory->m_title : 0);
    else if (starts("reset"))
    {
        // Clearing the group is what allows a new choice, because SelectCategory leaves a group
        // that is already set alone. The era is kept.
        m_statisticsGroup = 0;
        m_scroll = 0;
        m_upArrow = false;
        m_downArrow = true;
    }
    else if (starts("down"))
    {
        // The arrows lag behind the position. In Now, six steps down from 0 reach 6 and set the up
        // arrow, nine reach 9 and clear the down arrow; further steps stay at 9.
        m_scroll = std::min(m_scroll + 1, now ? 9 : 10);
        if (m_scroll > 5)
            m_upArrow = true;
        if (m_scroll >= (now ? 9 : 10))
            m_downArrow = false;
    }
    else if (starts("up"))
    {
        m_scroll = std::max(m_scroll - 1, 0);
        // Going back from 9 in Now, the down arrow returns at 3, after six steps up, and the up
        // arrow goes at 0.
        if (m_scroll <= (now ? 3 : 4))
            m_downArrow = true;
        if (m_scroll == 0)
            m_upArrow = false;
    }
    else if (starts("then") || starts("now"))
        m_progressEra = starts("then") ? kEraThen : kEraNow;
    else if (starts("tokens"))
        QueryAnswers::Int(profile != nullptr ? profile->GetCollectedCount(now ? 1 : 0) : 0);
    else if (starts("button_"))
    {
        uint32_t mission = 0;
        uint32_t value = 0;
        // With group 4 selected, "button_3" names the fourth of its missions, 269: the answer is 0
        // when the profile has a status for it and 1 when it has not. "button_9" lies past the
        // nine entries and gets 2.
        QueryAnswers::State(!rows.Mission(part + 7, mission) ? 2 : rows.Status(mission, value) ? 0 : 1);
    }
    else if (starts("time_"))
        AnswerProgressTime(rows, part + 5, timed, m_timeText);
    else if (starts("pos_"))
        QueryAnswers::Int(0);
    else if (starts("perfect_"))
    {
        uint32_t mission = 0;
        uint32_t value = 0;
        QueryAnswers::Int(
            rows.Mission(part + 8, mission) && rows.Status(mission, value) && value == kPerfectStatus ? 1 : 0);
    }
    else if (starts("imperfect"))
        QueryAnswers::Int(timed ? 1 : 0);
    else
    {
        for (int category = 0; category < int(Categories().size()); ++category)
        {
            const char* const categoryPart = Categories()[size_t(category)].m_part;
            if (starts(categoryPart))
            {
                SelectCategory(category, part + std::strlen(categoryPart));
                return true;
            }
        }
    }
    return true;
}

void PauseMenuHandler::SelectCategory(int index, const char* suffix)
{
    const ProgressCategory& category = Categories()[size_t(index)];
    const bool stat = strncasecmp(suffix, "stat", 4) == 0;
    // This category has no missions in Now. Its "state" query ends here in both eras and is
    // answered with 2 in Now; any other suffix goes on only in Then.
    if (index == kDeadSurvival)
    {
        if (strcasecmp(suffix, "state") == 0)
        {
            if (m_progressEra == kEraNow)
                QueryAnswers::State(2);
            return;
        }
        if (m_progressEra != kEraThen)
            return;
    }
    QueryAnswers::Int(index == kLoanHitman ? 2 : 1);
    const PlayerProfile* const profile = GetProfile();
    MenuManager* const menus = Menus();
    const std::vector<uint32_t>& missions = m_progressEra == kEraNow ? category.m_now : category.m_then;
    for (uint32_t mission : missions)
    {
        uint32_t status = 0;
        if (profile == nullptr || !profile->GetMissionStatus(mission, status))
            continue;
        if (stat)
        {
            // Each mission with a status gives an answer here, and 174 to 176, the "loanhitman_"
            // missions of Now, are the ones that give 1. A "stat" suffix thus never reaches the
            // selection below.
            QueryAnswers::Int(mission >= 174 && mission <= 176 ? 1 : 0);
            continue;
        }
        // Once a group is set, the remaining missions are passed over, so the screen is opened at
        // most once. A category in which no mission has a status selects nothing.
        if (m_statisticsGroup != 0)
            continue;
        // For "circuit_" in Now, a status for 177 gives group 3 and the screen "ScoresN"; in Then,
        // one for 136 gives group 16 and "ScoresT".
        m_statisticsGroup = StatisticsGroupOf(mission, m_progressEra);
        const char* const screen = m_progressEra == kEraNow ? "ScoresN" : "ScoresT";
        if (menus != nullptr && strcasecmp(menus->GetScreenName(kMenuId), screen) != 0)
            (void)menus->OpenScreen(screen, kMenuId, false);
    }
}
