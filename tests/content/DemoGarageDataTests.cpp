// The demo's garages as the builder makes them from the game's garage table: a building round each
// turntable, open towards its vehicle exit and closed on its other sides, a door point in free
// roam before each open garage (its trigger within the reach at which the garage opens without a
// teleport), the demo cars' garage values and the models' category bytes.
#include "game/garage/GarageCategories.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageTable.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGarageData.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoMusicData.h"
#include "tools/content/DemoPropData.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/MenuSourceReader.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleHandlingFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/// The ground box a placed model fills: its west, east, south and north edges and its top.
struct Footprint
{
    float m_west, m_east, m_south, m_north, m_bottom, m_top;

    bool Holds(float x, float y, float z) const
    {
        return x >= m_west && x <= m_east && z >= m_south && z <= m_north && y >= m_bottom && y <= m_top;
    }
};

Footprint FootprintOf(const DemoCityData::Table& table, const DemoCityData::Placement& placement)
{
    const DemoCityData::Model& model = table.m_models[placement.m_model];
    const bool turned = placement.m_quarterTurns % 2 == 1;
    const float halfX = turned ? model.m_halfZ : model.m_halfX;
    const float halfZ = turned ? model.m_halfX : model.m_halfZ;
    return {placement.m_x - halfX, placement.m_x + halfX, placement.m_z - halfZ,
            placement.m_z + halfZ, placement.m_y, placement.m_y + model.m_height};
}

/// Whether any building's box holds the point.
bool Blocked(const DemoCityData::Table& table, float x, float y, float z)
{
    for (const DemoCityData::Placement& building : table.m_buildings)
    {
        if (FootprintOf(table, building).Holds(x, y, z))
            return true;
    }
    return false;
}

class DemoGarageDataTest : public ::testing::TestWithParam<int32_t>
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, s_table, error)) << error;
    }
    static DemoCityData::Table s_table;
};
DemoCityData::Table DemoGarageDataTest::s_table;

TEST_P(DemoGarageDataTest, TheGarageIsOpenTowardsItsExitAndClosedElsewhere)
{
    const GarageTable::Garage& garage = GarageTable::kGarages[GetParam()];
    const float x = garage.m_position[0];
    const float z = garage.m_position[2];
    const auto [doorX, doorZ] = DemoGarageData::DoorPoint(GetParam());
    const float outX = (doorX - x) / DemoGarageData::kInsideHalfDepth;
    const float outZ = (doorZ - z) / DemoGarageData::kInsideHalfDepth;
    ASSERT_NEAR(std::hypot(outX, outZ), 1.0f, 1.0e-5f);

    // The turntable stands on the floor: a box under it whose top is the garage's height, and the
    // roof above it.
    EXPECT_TRUE(Blocked(s_table, x, garage.m_position[1] - 0.05f, z));
    EXPECT_FALSE(Blocked(s_table, x, garage.m_position[1] + 0.1f, z));
    EXPECT_TRUE(Blocked(s_table, x, DemoGarageData::kWallHeight + 0.1f, z));

    // A car 1 m up goes from the turntable out through the door unhindered, and meets a wall
    // a little past the inside's edge on each other side.
    constexpr float kCarHeight = 1.0f;
    for (float step = 0.0f; step <= DemoGarageData::kInsideHalfDepth + 3.0f; step += 0.5f)
        EXPECT_FALSE(Blocked(s_table, x + outX * step, kCarHeight, z + outZ * step)) << step;
    const float wallDepth = DemoGarageData::kInsideHalfDepth + DemoGarageData::kWallHalfThickness;
    const float wallWidth = DemoGarageData::kInsideHalfWidth + DemoGarageData::kWallHalfThickness;
    EXPECT_TRUE(Blocked(s_table, x - outX * wallDepth, kCarHeight, z - outZ * wallDepth)) << "back";
    EXPECT_TRUE(Blocked(s_table, x + outZ * wallWidth, kCarHeight, z - outX * wallWidth)) << "side";
    EXPECT_TRUE(Blocked(s_table, x - outZ * wallWidth, kCarHeight, z + outX * wallWidth)) << "side";

    // The vehicle exit lies out of the door, on the open ground before it.
    const float exitX = garage.m_vehicleExit[0] - x;
    const float exitZ = garage.m_vehicleExit[2] - z;
    if (GetParam() != GarageTable::kSafehouse)
    {
        EXPECT_GT(exitX * outX + exitZ * outZ, DemoGarageData::kInsideHalfDepth);
        EXPECT_FALSE(Blocked(s_table, garage.m_vehicleExit[0], kCarHeight, garage.m_vehicleExit[2]));
    }
}

INSTANTIATE_TEST_SUITE_P(Garages, DemoGarageDataTest, ::testing::Values(0, 1, 2, 3));

TEST(DemoGarageDoorsTest, FreeRoamHasADoorPointAtEachOpenGarage)
{
    std::ifstream file(std::string(TAMSOL_DATA_SRC_DIR) + "/Missions/FreeRoam.txt");
    ASSERT_TRUE(file) << "FreeRoam.txt";
    std::vector<std::pair<float, float>> doors;
    bool inDoor = false;
    for (std::string line; std::getline(file, line);)
    {
        if (line.rfind("ACTOR ", 0) == 0)
            inDoor = line.find("garageDoors") != std::string::npos;
        std::istringstream words(line);
        std::string key;
        std::string kind;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        if (inDoor && words >> key >> kind >> x >> y >> z && key == "\"Matrix\"")
            doors.emplace_back(x, z);
    }
    ASSERT_EQ(doors.size(), size_t(GarageTable::kSafehouse));
    for (int32_t garage = 0; garage < GarageTable::kSafehouse; ++garage)
    {
        const auto [x, z] = DemoGarageData::DoorPoint(garage);
        EXPECT_NEAR(doors[size_t(garage)].first, x, 0.01f) << garage;
        EXPECT_NEAR(doors[size_t(garage)].second, z, 0.01f) << garage;
    }
}

namespace
{
/// Free roam's door checks: the door actor each names and the distance at which it fires.
struct DoorCheck
{
    std::string m_door;
    float m_threshold = -1.0f;
};

std::vector<DoorCheck> FreeRoamDoorChecks()
{
    std::ifstream file(std::string(TAMSOL_DATA_SRC_DIR) + "/Missions/FreeRoam.txt");
    std::vector<DoorCheck> checks;
    bool inCheck = false;
    for (std::string line; std::getline(file, line);)
    {
        if (line.rfind("NODE ", 0) == 0 || line.rfind("ACTOR ", 0) == 0)
        {
            inCheck = line.find("MNTYPE_PROXIMITY_CHECK") != std::string::npos;
            if (inCheck)
                checks.emplace_back();
            continue;
        }
        std::istringstream words(line);
        std::string key;
        std::string kind;
        std::string value;
        if (!inCheck || !(words >> key >> kind >> value))
            continue;
        if (key == "\"Second") // "Second Actor" actor <name>
        {
            std::string name;
            if (words >> name)
                checks.back().m_door = name;
        }
        else if (key == "\"Threshold\"")
            checks.back().m_threshold = std::stof(value);
    }
    return checks;
}
/// Where free roam places each of its actors, by name.
std::map<std::string, std::pair<float, float>> FreeRoamActorPlaces()
{
    std::ifstream file(std::string(TAMSOL_DATA_SRC_DIR) + "/Missions/FreeRoam.txt");
    std::map<std::string, std::pair<float, float>> places;
    std::string actor;
    for (std::string line; std::getline(file, line);)
    {
        std::istringstream words(line);
        std::string key;
        std::string kind;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        if (line.rfind("ACTOR ", 0) == 0 || line.rfind("NODE ", 0) == 0)
            words >> key >> actor;
        else if (words >> key >> kind >> x >> y >> z && key == "\"Matrix\"")
            places[actor] = {x, z};
    }
    return places;
}
} // namespace

TEST(DemoGarageDoorsTest, EachDoorOpensTheEditorOnlyWhereTheGarageOpensWithoutATeleport)
{
    // Beyond 10 m of every turntable the session teleports the player to the garage first, and
    // the teleport clears the traffic the garage would hide: a door or a garage's floor fires only
    // nearer than that, and the floor reaches the whole inside as far as the door.
    const float nearReach = std::sqrt(GarageData::kNearSquared);
    const std::map<std::string, std::pair<float, float>> places = FreeRoamActorPlaces();
    int32_t doors = 0;
    int32_t floors = 0;
    for (const DoorCheck& check : FreeRoamDoorChecks())
    {
        if (check.m_door.rfind("garage", 0) != 0)
            continue;
        const bool floor = check.m_door.rfind("garageFloor", 0) == 0;
        ++(floor ? floors : doors);
        ASSERT_GT(check.m_threshold, 0.0f) << check.m_door;
        ASSERT_EQ(places.count(check.m_door), 1u) << check.m_door;
        const auto [x, z] = places.at(check.m_door);
        const GarageTable::Garage* nearest = &GarageTable::kGarages[0];
        for (int32_t garage = 1; garage < GarageTable::kSafehouse; ++garage)
        {
            const GarageTable::Garage& table = GarageTable::kGarages[garage];
            if (std::hypot(x - table.m_position[0], z - table.m_position[2]) <
                std::hypot(x - nearest->m_position[0], z - nearest->m_position[2]))
                nearest = &table;
        }
        const float fromTurntable = std::hypot(x - nearest->m_position[0], z - nearest->m_position[2]);
        EXPECT_LE(fromTurntable + check.m_threshold, nearReach)
            << check.m_door << " fires up to " << fromTurntable + check.m_threshold << " m from its turntable";
        if (floor)
        {
            EXPECT_GE(check.m_threshold - fromTurntable, DemoGarageData::kInsideHalfDepth)
                << check.m_door << " reaches the door";
        }
    }
    EXPECT_EQ(doors, GarageTable::kSafehouse);
    EXPECT_EQ(floors, GarageTable::kSafehouse);
}

TEST_P(DemoGarageDataTest, NoPropStandsInTheWayFromTheExitInThroughTheDoor)
{
    // The lamp posts and bins along the kerbs would stop a car driving from the exit to the door.
    DemoGroundData::Table ground;
    std::string error;
    ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, ground, error)) << error;
    const GarageTable::Garage& garage = GarageTable::kGarages[GetParam()];
    constexpr float kCarHalfWidth = 1.5f;
    for (const DemoCityData::Placement& prop : DemoPropData::PropPlacements(s_table, ground))
    {
        for (float t = 0.0f; t <= 1.0f; t += 0.05f)
        {
            const float x = garage.m_vehicleExit[0] + t * (garage.m_position[0] - garage.m_vehicleExit[0]);
            const float z = garage.m_vehicleExit[2] + t * (garage.m_position[2] - garage.m_vehicleExit[2]);
            EXPECT_GT(std::hypot(prop.m_x - x, prop.m_z - z), kCarHalfWidth)
                << s_table.m_models[prop.m_model].m_name << " at (" << prop.m_x << ", " << prop.m_z << ")";
        }
    }
}

TEST(DemoGarageModelsTest, EachModelCarriesTheCategoryOfTheListThatHoldsIt)
{
    for (const DemoVehicleData::VehicleRow& row : DemoVehicleData::kVehicles)
    {
        ASSERT_NE(GarageCategories::CategoryOf(row.m_id), GarageCategories::kNone) << row.m_name;
        EXPECT_EQ(row.m_occupantGroup, GarageCategories::CategoryOf(row.m_id)) << row.m_name;
        const std::vector<uint8_t> table = DemoVehicleData::BuildModelTable();
        EXPECT_EQ(table[8 + 22 * row.m_id + 1], row.m_occupantGroup) << row.m_name;
    }
    // The race car the first visit stores is packaged, a race car.
    const DemoVehicleData::VehicleRow* const racer = DemoVehicleData::FindRow(DemoVehicleData::kGarageRacer);
    ASSERT_NE(racer, nullptr);
    EXPECT_EQ(racer->m_occupantGroup, 7);
    EXPECT_NE(std::find(std::begin(DemoVehicleData::kPackagedVehicles), std::end(DemoVehicleData::kPackagedVehicles),
                        DemoVehicleData::kGarageRacer),
              std::end(DemoVehicleData::kPackagedVehicles));
}

TEST(DemoGarageModelsTest, ThePlayerCarsCarryTheirGarageValues)
{
    for (const uint16_t id : {DemoVehicleData::kBlobHandlingCar, DemoVehicleData::kFileHandlingCar})
    {
        HandlingBlock block = VehicleDefinition::GetClassPreset(DemoVehicleData::FindRow(id)->m_class);
        const std::vector<uint8_t> image = DemoVehicleData::BuildHandlingImage(DemoVehicleData::CarHandling(id));
        ASSERT_TRUE(VehicleHandlingFile::ReadImage(block, image.data(), image.size())) << id;
        // Springs (bit 1) and the refills can be bought; the base colour and the bonnet painted;
        // tinted glass fitted; nothing is standard equipment.
        EXPECT_EQ(block.GetWord(240) & 0x701u, 0x701u) << id;
        EXPECT_EQ(block.GetWord(241), 0x21u) << id;
        EXPECT_EQ(block.GetWord(243) & 0x4u, 0x4u) << id;
        EXPECT_EQ(block.GetWord(271), 0u) << id;
        // The preview camera stands back from the car and above it, and looks at the doors'
        // middle, 0.9 m above the turntable (which lifts its look-at point 1.3 m by itself).
        EXPECT_GT(block.GetFloat(253), 4.0f) << id;
        EXPECT_GT(block.GetFloat(252), 0.0f) << id;
        EXPECT_NEAR(block.GetFloat(269) + 1.3f, 0.9f, 1.0e-5f) << id;
        for (const int32_t scale : {283, 284, 285})
            EXPECT_GT(block.GetFloat(scale), 0.0f) << id << " value " << scale;
    }
}

TEST(DemoGarageModelsTest, TheGarageMusicIsBuilt)
{
    int found = 0;
    for (const DemoMusicData::Track& track : DemoMusicData::kTracks)
        found += std::string(track.m_path) == "MUSIC\\G.XA" || std::string(track.m_path) == "MUSIC\\H.XA";
    EXPECT_EQ(found, 2);
}
} // namespace

namespace
{
/// The menu's source, read.
MenuSource ReadGarageMenu(const char* menu)
{
    std::string relative = menu;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::ifstream file(std::string(TAMSOL_DATA_SRC_DIR) + "/" + relative + ".menu");
    std::stringstream text;
    text << file.rdbuf();
    MenuSource source;
    std::string error;
    EXPECT_TRUE(MenuSourceReader::Read(text.str(), source, error)) << menu << ": " << error;
    return source;
}

/// The screen record of the name (names keep 8 characters), or null.
const std::vector<uint8_t>* FindScreen(const MenuSource& source, const std::string& name)
{
    for (const MenuScreenSource& screen : source.m_layout.m_screens)
    {
        const std::string stored(reinterpret_cast<const char*>(screen.m_record.data()),
                                 strnlen(reinterpret_cast<const char*>(screen.m_record.data()), 8));
        if (stored == name.substr(0, 8))
            return &screen.m_record;
    }
    return nullptr;
}

class DemoGarageMenuTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(DemoGarageMenuTest, HoldsEveryScreenTheGarageOpens)
{
    const MenuSource source = ReadGarageMenu(GetParam());
    for (const char* name : {"Main",    "Dialog",    "VehSel",  "vCat",    "NoCar",   "NoEntry", "Already",
                             "BuyConf", "Damaged",   "NotEnou", "Overwrite", "Loading", "Telepor", "Perform",
                             "P_Suspe", "P_Engin",   "P_Nitro", "Accesso", "BuyAmmo", "MaxAmmo", "PS_Colo",
                             "PS_Resp", "Bodywor",   "StdBody", "OnAlrea"})
        EXPECT_NE(FindScreen(source, name), nullptr) << GetParam() << " " << name;
    // The first screen is the main page, and Escape there asks whether to leave.
    ASSERT_FALSE(source.m_layout.m_screens.empty());
    const std::vector<uint8_t>& main = source.m_layout.m_screens[source.m_layout.m_firstScreen].m_record;
    EXPECT_STREQ(reinterpret_cast<const char*>(main.data()), "Main");
    EXPECT_STREQ(reinterpret_cast<const char*>(main.data() + 40), "ve_quit_oncancel");
}

INSTANTIATE_TEST_SUITE_P(Eras, DemoGarageMenuTest,
                         ::testing::Values(DemoGarageData::kMenuNow, DemoGarageData::kMenuThen));

/// Every record of the widgets (rows included) and of the screen, as one text to search.
void AppendRecords(const std::vector<std::vector<MenuWidgetSource>>& rows, std::string& out)
{
    for (const std::vector<MenuWidgetSource>& row : rows)
        for (const MenuWidgetSource& widget : row)
        {
            out.append(widget.m_record.begin(), widget.m_record.end());
            out.push_back('\0');
            AppendRecords(widget.m_rows, out);
        }
}

std::string ScreenRecords(const MenuScreenSource& screen)
{
    std::string out(screen.m_record.begin(), screen.m_record.end());
    AppendRecords(screen.m_rows, out);
    return out;
}

// The tutorial garage: every screen the garage opens, and a welcome page first that starts the
// lesson, shows its captions in their time windows and the first button, the damage the lesson
// pretends, and replays it; some pages speak their own lines, others nag.
TEST(DemoGarageTutorialMenuTest, HoldsTheGaragesScreensAfterAWelcomePageThatRunsTheLesson)
{
    const MenuSource source = ReadGarageMenu(DemoGarageData::kMenuTutorial);
    for (const char* name :
         {"Main",    "Dialog",    "VehSel",  "vCat",    "NoCar",   "NoEntry", "Already", "BuyConf", "Damaged",
          "NotEnou", "Overwrite", "Loading", "Telepor", "Perform", "P_Suspe", "P_Engin", "P_Nitro", "Accesso",
          "BuyAmmo", "MaxAmmo",   "PS_Colo", "PS_Resp", "Bodywor", "StdBody", "OnAlrea"})
        EXPECT_NE(FindScreen(source, name), nullptr) << name;
    ASSERT_FALSE(source.m_layout.m_screens.empty());
    const MenuScreenSource& first = source.m_layout.m_screens[source.m_layout.m_firstScreen];
    EXPECT_STREQ(reinterpret_cast<const char*>(first.m_record.data()), "Welcome");
    EXPECT_STREQ(reinterpret_cast<const char*>(first.m_record.data() + 8), "ve_tut_begin_timer");
    const std::string welcome = ScreenRecords(first);
    for (const char* asked : {"ve_stat_tut_timer_0 5", "ve_stat_tut_timer_5 5", "ve_stat_tut_first_button_",
                              "ve_stat_tut_fake_damage", "ve_tut_replay", "ve_enable_input"})
        EXPECT_NE(welcome.find(asked), std::string::npos) << asked;
    std::string all;
    for (const MenuScreenSource& screen : source.m_layout.m_screens)
        all += ScreenRecords(screen);
    for (const char* posted : {"ve_tut_speech4", "ve_tut_speech8", "ve_tut_invalidchoice_a", "ve_tut_invalidchoice_b"})
        EXPECT_NE(all.find(posted), std::string::npos) << posted;
}

TEST(DemoGarageTutorialMenuTest, EveryLevelRecordNamesTheTutorialMenu)
{
    const std::string text = DemoLevelData::LevelListText();
    const auto count = [&text](const std::string& what) {
        size_t found = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++found;
        return found;
    };
    EXPECT_GT(count("LEVEL "), 0u);
    EXPECT_EQ(count("VEditTutorialMenu \"GUI\\VETutThen\""), count("LEVEL ")) << text;
}
} // namespace
