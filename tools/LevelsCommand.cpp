/*
 * Loads a level list with the game's own reader and prints the result as one JSON object. The host
 * path is turned into a game path, LevelData loads it, and ListJson builds the whole text in
 * memory before anything is printed. While the load runs, a report hook keeps the reader's first
 * message, which becomes the reason on stderr if the load fails. The hook is global state and is
 * put back straight after the load.
 */
#include "tools/LevelsCommand.h"

#include "core/files/DataFileReport.h"
#include "tools/CommandFiles.h"
#include "world/levels/LevelData.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

const char* const kLevelsUsage =
    "  levels FILE            print what the game holds of a level list (as \"Cities\\Levels.txt\"),\n"
    "                         as one JSON object\n";

namespace
{
int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data levels: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

/// The first reason the game's reader gave while the command ran.
std::string& FirstReport()
{
    // Static because the hook is a plain function that receives only the line, with no place for a
    // caller's object.
    static std::string s_report;
    return s_report;
}

// Copies the first line that is not empty and drops the later ones, so a follow-up message cannot
// hide the original cause.
void KeepFirstReport(const char* line)
{
    if (FirstReport().empty())
        FirstReport() = line;
}

// Writes x alone and puts a comma before each of the other three, which gives an array of four. An
// infinity or a NaN comes out as null, so the array keeps its length.
std::string JsonVector(const Vector4& v)
{
    std::string out = "[";
    out += JsonFloat(v.x);
    for (const float component : {v.y, v.z, v.w})
    {
        out += ", ";
        out += JsonFloat(component);
    }
    out += ']';
    return out;
}

// Builds one level's object with its keys in a fixed order. Texts go through JsonText for
// escaping, while flags and era are plain numbers.
std::string LevelJson(const LevelRecord& level)
{
    std::string out = "{";
    out += "\"id\": " + JsonText(level.m_id);
    out += ", \"layout\": " + JsonText(level.m_layoutFile);
    out += ", \"flags\": " + std::to_string(level.m_flags);
    out += ", \"era\": " + std::to_string(level.m_era);
    out += ", \"start_position\": " + JsonVector(level.m_startPosition);
    out += ", \"pause_menu\": " + JsonText(level.m_pauseMenu);
    out += ", \"tr_pause_menu\": " + JsonText(level.m_trPauseMenu);
    out += ", \"vedit_menu\": " + JsonText(level.m_vehicleEditorMenu);
    out += ", \"vedit_tutorial_menu\": " + JsonText(level.m_vehicleEditorTutorialMenu);
    out += ", \"font\": " + JsonText(level.m_font);
    out += ", \"base_life_event\": " + JsonText(level.m_baseLifeEvent);
    out += ", \"life_spool_file\": " + JsonText(level.m_lifeSpoolFile);
    out += ", \"mission_text_package\": " + JsonText(level.m_missionTextPackage);
    out += ", \"mood\": " + JsonText(level.m_mood);
    out += ", \"spooled_vehicles\": " + JsonText(level.m_spooledVehicles);
    out += ", \"global_vehicle_textures\": " + JsonText(level.m_globalVehicleTextures);
    out += ", \"animations\": " + JsonText(level.m_animations);
    out += ", \"map\": " + JsonText(level.m_map);
    out += ", \"character_models\": " + JsonText(level.m_characterModels);
    out += ", \"sound\": " + JsonText(level.m_sound);
    out += ", \"hud\": " + JsonText(level.m_hud);
    out += ", \"sky\": " + JsonText(level.m_sky);
    out += ", \"complete_missions\": [";
    // Only m_completeMissionCount entries are read: a count of 3 with 4, 7 and 9 gives [4, 7, 9],
    // and a count of 0 gives [].
    for (uint32_t i = 0; i < level.m_completeMissionCount; ++i)
        out += (i == 0 ? "" : ", ") + std::to_string(level.m_completeMissions[i]);
    return out + "]}";
}

std::string ListJson(const LevelData& data)
{
    std::string out = "{\"level_count\": " + std::to_string(data.GetLevelCount());
    out += ", \"forced_start\": " + std::to_string(data.GetForcedStartLevel());
    out += ", \"levels\": [";
    for (int32_t i = 0; i < data.GetLevelCount(); ++i)
        out += (i == 0 ? "" : ", ") + LevelJson(*data.GetLevel(i));
    out += "], \"start_points\": [";
    for (int32_t i = 0; i < data.GetStartPointCount(); ++i)
    {
        const LevelData::StartPoint& point = *data.GetStartPointEntry(i);
        // The separator is made a std::string first, since two plain literals cannot be joined
        // with +.
        out += std::string(i == 0 ? "" : ", ") + "{\"name\": " + JsonText(point.m_name) +
               ", \"position\": " + JsonVector(point.m_position) + "}";
    }
    const LevelData::ZoomSettings& zoom = data.GetZoomSettings();
    out += "], \"zoom\": [";
    // Zoom is one flat array: the colour's components, then radius, shape, speed threshold, speed
    // amount and amount override. Each colour value can end in a comma because the radius always
    // follows.
    for (float value : zoom.m_colour)
        out += JsonFloat(value) + ", ";
    out += JsonFloat(zoom.m_radius) + ", " + JsonFloat(zoom.m_shape) + ", " + JsonFloat(zoom.m_speedThreshold) + ", " +
           JsonFloat(zoom.m_speedAmount) + ", " + JsonFloat(zoom.m_amountOverride);
    return out + "]}\n";
}
}  // namespace

int RunLevelsCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::string why;
    if (!IsReadableRegularFile(file, why))
        return Refuse(file, why);

    // Has to stay alive across Load, which reaches the host file through the "LIVE:" path that
    // GamePath makes.
    HostFileScope files;
    std::string gamePath;
    if (!files.IsReady() || !HostFileScope::GamePath(file, gamePath))
        return Refuse(file, "the file system cannot be set up");
    // Emptied first, because KeepFirstReport would otherwise hold on to a line from an earlier run
    // in the same process.
    FirstReport().clear();
    const DataReportHook previous = SetDataReportHook(&KeepFirstReport);
    LevelData data;
    const bool loaded = data.Load(gamePath.c_str());
    // Restored before the result is looked at, so the failure path leaves the earlier hook in
    // place as well.
    SetDataReportHook(previous);
    if (!loaded)
    {
        // The report's own wording after the file's names: "Data file "..." (...): why".
        const std::string& report = FirstReport();
        // Cuts after the first "): ", three characters long, because Refuse names the file itself.
        // A report ending in "(x): too short" leaves "too short"; an empty report or one without
        // the mark gives "cannot be read".
        const size_t reason = report.find("): ");
        return Refuse(file, reason != std::string::npos ? report.substr(reason + 3) : "cannot be read");
    }
    std::fputs(ListJson(data).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : Refuse(file, "cannot write the listing");
}
