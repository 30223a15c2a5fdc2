/*
 * Builds the demo's mission packages and their text package from the mission sources. The sources
 * are read for one era, with a resolver turning model words into that era's ids; each mission is
 * then written as an asset keyed by its id, next to a table estimating what it loads. The text
 * package goes through the same reading but keeps only the strings. The mission id ties assets,
 * estimate rows and text tables together, so it has to be unique.
 */
#include "tools/content/DemoMissionData.h"

#include "missions/files/MissionFileLayout.h"
#include "missions/files/MissionTables.h"
#include "tools/content/DemoSpoolData.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/StringTableWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace fs = std::filesystem;

namespace DemoMissionData
{
namespace
{
/// The load-estimate table: a 16-bit count, two reserved bytes, then per id the counts of
/// vehicles, characters, animations and sound banks a mission brings.
constexpr uint32_t kEstimateHeaderBytes = 4;
constexpr uint32_t kEstimateRowBytes = 4;
/// Row 0 stands for a mission of one vehicle and two characters.
constexpr uint8_t kDefaultRow[kEstimateRowBytes] = {1, 2, 0, 0};
/// Each era's pistol.
constexpr uint32_t kPistolThen = 0;
constexpr uint32_t kPistolNow = 7;

std::vector<uint8_t> Estimates(const std::vector<MissionSource>& missions)
{
    // Row 0 is there even with no missions. The table is indexed by id, not by place in the list,
    // so it reaches to the highest id: ids 10 to 14 give 15 rows, or 4 + 15 * 4 = 64 bytes, and
    // rows 1 to 9 stay zero.
    uint16_t rows = 1;
    for (const MissionSource& mission : missions)
        rows = std::max<uint16_t>(rows, uint16_t(mission.m_id + 1));
    std::vector<uint8_t> bytes(kEstimateHeaderBytes + size_t(rows) * kEstimateRowBytes, 0);
    std::memcpy(bytes.data(), &rows, sizeof rows);
    std::memcpy(bytes.data() + kEstimateHeaderBytes, kDefaultRow, sizeof kDefaultRow);
    for (const MissionSource& mission : missions)
    {
        uint8_t* const row = bytes.data() + kEstimateHeaderBytes + size_t(mission.m_id) * kEstimateRowBytes;
        // Only a mission with id 0 needs this clearing: its counts would otherwise be added to the
        // default row.
        std::memset(row, 0, kEstimateRowBytes);
        for (const MissionRecordSpec& actor : mission.m_spec.m_actors)
        {
            // Actor type 3 counts as a vehicle and type 2 as a character. The counts stop at 255,
            // as one more would wrap the byte to 0.
            if (actor.m_type == 3 && row[0] < 255)
                ++row[0];
            if (actor.m_type == 2 && row[1] < 255)
                ++row[1];
        }
        row[2] = mission.m_spec.m_animation >= 0 ? 1 : 0;
        row[3] = mission.m_spec.m_streamedBank >= 0 ? 1 : 0;
    }
    return bytes;
}
} // namespace

MissionModelResolver ModelResolver(bool then)
{
    // The era is captured by value, so the resolver stays valid after this function returns. When
    // it returns false, id is left as it was.
    return [then](const std::string& word, uint32_t& id) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos)
            return false;
        const std::string table = word.substr(0, colon);
        const std::string name = word.substr(colon + 1);
        if (table == "vehicle")
        {
            // The player's car is settled before the table search, since the word stands for a
            // different vehicle in each era.
            if (name == "Player")
            {
                id = then ? DemoVehicleData::kPlayerCarThen : DemoVehicleData::kPlayerCarNow;
                return true;
            }
            for (const DemoVehicleData::VehicleRow& row : DemoVehicleData::kVehicles)
            {
                // The table's names carry a "Demo" prefix that the sources leave out:
                // "vehicle:Van" would look for "DemoVan".
                if (MissionNamesEqual(row.m_name, ("Demo" + name).c_str()))
                {
                    id = row.m_id;
                    return true;
                }
            }
            return false;
        }
        if (table == "weapon" && name == "Pistol")
        {
            id = then ? kPistolThen : kPistolNow;
            return true;
        }
        if (table == "character")
        {
            const uint16_t* const people = then ? DemoSpoolData::kCharacterIdsThen : DemoSpoolData::kCharacterIdsNow;
            const uint16_t* const police =
                then ? DemoSpoolData::kPoliceCharacterIdsThen : DemoSpoolData::kPoliceCharacterIdsNow;
            if (name == "Player" || name == "Kerb" || name == "Police")
            {
                // The player and the kerb character are the first two of the era's character ids;
                // the police come from a list of their own. Other names fall through to the false
                // below.
                id = name == "Player" ? people[0] : name == "Kerb" ? people[1] : police[0];
                return true;
            }
        }
        return false;
    };
}

bool ReadMissions(const fs::path& sourceDir, bool then, std::vector<MissionSource>& out, std::string& error)
{
    out.clear();
    for (const char* const file : kSourceFiles)
    {
        MissionSource mission;
        if (!MissionSourceReader::ReadFile(sourceDir / kSourceFolder / file, ModelResolver(then), mission, error))
            return false;
        // Two missions with one id would share an asset id and an estimate row, so the second is
        // refused. On failure, out still holds the missions read before it.
        for (const MissionSource& other : out)
        {
            if (other.m_id == mission.m_id)
            {
                error = std::string(file) + ": mission " + std::to_string(mission.m_id) + " is there twice";
                return false;
            }
        }
        out.push_back(std::move(mission));
    }
    return true;
}

bool BuildMissionPackage(const fs::path& sourceDir, bool then, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<MissionSource> missions;
    return ReadMissions(sourceDir, then, missions, error) && BuildMissionPackage(missions, out, error);
}

bool BuildMissionPackage(const std::vector<MissionSource>& missions, std::vector<uint8_t>& out, std::string& error)
{
    DemoSpoolData::PackageSpec spec;
    for (const MissionSource& mission : missions)
    {
        std::vector<uint8_t> data;
        std::vector<uint8_t> asset;
        // The asset is made from the mission data just written, so the order of the two calls is
        // fixed.
        if (!MissionFileWriter::Write(mission.m_spec, data, error) ||
            !MissionFileWriter::WriteAsset(data, asset, error))
            return false;
        spec.m_assets.push_back(DemoSpoolData::Asset{mission.m_id, 0, asset});
    }
    // One loader per mission, so that the base mission and a running one can both be resident; no
    // more than the mission system has slots for.
    constexpr size_t kMissionSlots = 4;
    // The five demo missions get 4 loaders, while a package of two gets 2.
    spec.m_loaderCount[0] = uint8_t(std::min(spec.m_assets.size(), kMissionSlots));
    spec.m_estimates = Estimates(missions);
    return DemoSpoolData::BuildPackage(spec, out, error);
}

bool BuildTextPackage(const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<MissionSource> missions;
    // The era makes no difference here, because only ids and texts are used. The models are still
    // resolved, so a source with an unknown model word can fail this package too.
    if (!ReadMissions(sourceDir, false, missions, error))
        return false;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> tables;
    for (const MissionSource& mission : missions)
    {
        std::vector<StringTableEntry> entries;
        for (const auto& [id, text] : mission.m_texts)
            entries.push_back({id, std::u16string(text.begin(), text.end())});
        std::vector<uint8_t> table;
        if (!StringTableWriter::Write(entries, table, error))
        {
            error = "mission " + std::to_string(mission.m_id) + " texts: " + error;
            return false;
        }
        // The table is keyed by its mission's id, the same number its asset has in the mission
        // packages.
        tables.emplace_back(mission.m_id, std::move(table));
    }
    return DemoSpoolData::BuildTextPackage(tables, out, error);
}
} // namespace DemoMissionData
