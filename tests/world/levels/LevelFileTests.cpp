// Reading the level file: blocks, keys, limits and the loads that fail, on files held in memory.
#include "core/files/MemoryConfigFiles.h"
#include "tests/support/world/DataReportCapture.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Feeds level text held in memory to a LevelData and checks the records, settings and reports that
// come out. While a fixture lives, its own MemoryConfigFiles stands in the config file slots, so a
// test stores a text under the level file path and m_data reads it from there. The texts are put
// together from LevelBlock strings, and the parameterised suites run one such load per table row.
// After a load that succeeded, a test has to call Clear before m_data reads another text; after a
// failed load it can load again at once.
class LevelFileTest : public ::testing::Test
{
protected:
    // The previous slots are kept in the constructor body, after the member initialisers have run,
    // so the nullptr default of m_previous cannot overwrite them.
    LevelFileTest() { m_previous = InstallConfigFileSlots(&m_files); }
    // Runs before the members are destroyed, so the slots stop pointing at m_files while it still
    // exists.
    ~LevelFileTest() override { InstallConfigFileSlots(m_previous); }

    // A second call stores its text under the same path and so replaces the first. Whether m_data
    // then reads it depends on its state: a list that is already loaded answers true without
    // looking at the new text.
    bool Load(const std::string& text)
    {
        m_files.Add(LevelData::kLevelFilePath, text);
        return m_data.Load();
    }
    // Dereferences without a check, and GetLevel answers null when there is no such record. Assert
    // that the load succeeded, and know the level count, before calling it.
    const LevelRecord& Level(int index) const { return *m_data.GetLevel(index); }

    MemoryConfigFiles m_files;
    ConfigFileSlots* m_previous = nullptr;
    DataReportCapture m_reports;
    LevelData m_data;
};

// Uses the id for the layout name as well: LevelBlock("A", "") gives LEVEL "A", "A.lay", an empty
// line and END. The keys are pasted in as they are, so the caller supplies the quotes around their
// values.
std::string LevelBlock(const std::string& id, const std::string& keys)
{
    return "LEVEL \"" + id + "\", \"" + id + ".lay\"\n" + keys + "\nEND\n";
}

// m_name becomes the last part of the test's name, so it has to be unique in the table and made of
// characters that GoogleTest accepts there.
struct EraCase
{
    const char* m_name;
    const char* m_era;
    int32_t m_expected;
};

// "Thence" starts with the word but is longer, so a comparison of the first four letters alone
// would fail that row. The empty text shows that whatever is not the word falls to kEraNow.
constexpr EraCase kEraCases[] = {
    {"Upper", "THEN", LevelRecord::kEraThen}, {"Lower", "then", LevelRecord::kEraThen},
    {"Mixed", "tHEn", LevelRecord::kEraThen}, {"Now", "Now", LevelRecord::kEraNow},
    {"Empty", "", LevelRecord::kEraNow},      {"Longer", "Thence", LevelRecord::kEraNow},
};

class LevelEraTest : public LevelFileTest, public ::testing::WithParamInterface<EraCase>
{
};
} // namespace

TEST_P(LevelEraTest, TheEraIsThenOnlyForThenInAnyCase)
{
    // The first literal is made a std::string because two char pointers cannot be joined with +.
    ASSERT_TRUE(Load(LevelBlock("A", std::string("Era \"") + GetParam().m_era + "\"")));
    EXPECT_EQ(Level(0).m_era, GetParam().m_expected);
    // Asks through the current record instead of the list, which shows that loading also selects
    // level 0.
    EXPECT_EQ(m_data.GetLevelEra(), GetParam().m_expected) << "level 0 is current";
}

INSTANTIATE_TEST_SUITE_P(Eras, LevelEraTest, ::testing::ValuesIn(kEraCases),
                         [](const ::testing::TestParamInfo<EraCase>& entry) { return std::string(entry.param.m_name); });

// The first level gives each text key a different value, so two keys that filled each other's
// field would be noticed. The second gives none, which shows the defaults and that nothing carries
// over from the level before it.
TEST_F(LevelFileTest, EveryKeyFillsItsFieldAndTheUnsetOnesKeepTheirDefaults)
{
    // "mood" is in small letters here and in capitals in a later test, so both spellings have to
    // be accepted. The mission list mixes a comma with and without a space after it.
    ASSERT_TRUE(Load(LevelBlock("Full", "PauseMenu \"P\" TRPauseMenu \"TP\" VEditMenu \"VE\" VEditTutorialMenu \"VT\"\n"
                                   "Font \"F\" BaseLifeEvent \"B\" LifeSpoolFile \"L\" MissionTextPackage \"MT\"\n"
                                   "mood \"MO\" SpooledVehicles \"SV\" GlobalVehicleTextures \"GV\"\n"
                                   "Animations \"AN\" Map \"MA\" CharacterModels \"CM\" Sound \"SO\" HUD \"HU\"\n"
                                   "Sky \"SK\" CompleteMissions \"5, 70000,9\"") +
                     LevelBlock("Defaults", "")));
    const LevelRecord& full = Level(0);
    EXPECT_STREQ(full.m_id, "Full");
    EXPECT_STREQ(full.m_layoutFile, "Full.lay");
    EXPECT_STREQ(full.m_pauseMenu, "P");
    EXPECT_STREQ(full.m_trPauseMenu, "TP");
    EXPECT_STREQ(full.m_vehicleEditorMenu, "VE");
    EXPECT_STREQ(full.m_vehicleEditorTutorialMenu, "VT");
    EXPECT_STREQ(full.m_font, "F");
    EXPECT_STREQ(full.m_baseLifeEvent, "B");
    EXPECT_STREQ(full.m_lifeSpoolFile, "L");
    EXPECT_STREQ(full.m_missionTextPackage, "MT");
    EXPECT_STREQ(full.m_mood, "MO");
    EXPECT_STREQ(full.m_spooledVehicles, "SV");
    EXPECT_STREQ(full.m_globalVehicleTextures, "GV");
    EXPECT_STREQ(full.m_animations, "AN");
    EXPECT_STREQ(full.m_map, "MA");
    EXPECT_STREQ(full.m_characterModels, "CM");
    EXPECT_STREQ(full.m_sound, "SO");
    EXPECT_STREQ(full.m_hud, "HU");
    EXPECT_STREQ(full.m_sky, "SK");
    ASSERT_EQ(full.m_completeMissionCount, 3u);
    EXPECT_EQ(full.m_completeMissions[0], 5);
    // 70000 does not fit in 16 bits and wraps to 70000 - 65536 = 4464. The cast makes the expected
    // value wrap in the same way.
    EXPECT_EQ(full.m_completeMissions[1], uint16_t(70000)) << "each id is kept as 16 bits";
    EXPECT_EQ(full.m_completeMissions[2], 9);

    const LevelRecord& defaults = Level(1);
    EXPECT_STREQ(defaults.m_pauseMenu, "GUI\\PAUSETHEN");
    EXPECT_STREQ(defaults.m_trPauseMenu, "GUI\\TRPAUSETHEN");
    EXPECT_STREQ(defaults.m_vehicleEditorMenu, "GUI\\VEGarageThen");
    EXPECT_STREQ(defaults.m_vehicleEditorTutorialMenu, "GUI\\VETutThen");
    EXPECT_EQ(defaults.m_flags, 0u);
    // The position has w = 1 although the level gives none; the zero flags above are what tell
    // that no start position was set.
    EXPECT_EQ(defaults.m_startPosition.w, 1.0f);
    EXPECT_EQ(defaults.m_completeMissionCount, 0u);
}

TEST_F(LevelFileTest, ForceStartInTwoLevelsLeavesTheLaterOne)
{
    // Levels 0 and 2 both ask for the forced start, and the later index replaces the earlier.
    // Level B between them does not ask and leaves the value alone.
    ASSERT_TRUE(Load(LevelBlock("A", "ENABLE ForceStart") + LevelBlock("B", "") + LevelBlock("C", "enable forcestart")));
    EXPECT_EQ(m_data.GetForcedStartLevel(), 2);
}

TEST_F(LevelFileTest, EnableAndDisableSetAndClearTheFlagBits)
{
    // The keys act in the order they are written: the old-level bit is set, the second bit is
    // added, then the first is cleared, which leaves one bit. Level B needs no ENABLE for its
    // start position, as the StartPosition key sets that flag itself, here with just two numbers.
    ASSERT_TRUE(Load(LevelBlock("A", "ENABLE OLDLEVEL ENABLE PlayerCharacterOnly DISABLE OLDLEVEL") +
                     LevelBlock("B", "ENABLE OLDLEVEL StartPosition 1 2")));
    EXPECT_EQ(Level(0).m_flags, LevelRecord::kFlagPlayerCharacterOnly);
    EXPECT_EQ(Level(1).m_flags, LevelRecord::kFlagOldLevel | LevelRecord::kFlagStartPosition);
    // These two ask about the current level, which is 0. Level B still has the old-level bit, and
    // it must not show here.
    EXPECT_FALSE(m_data.IsOldLevel());
    EXPECT_TRUE(m_data.IsPlayerCharacterOnly());
}

// m_reason is the piece of text that the captured reports have to hold, so each row checks why the
// load stopped as well as that it did.
struct BadFileCase
{
    const char* m_name;
    const char* m_text;
    const char* m_reason;
};

// UnknownKey and UnknownTopWord have a complete level before the error, so there is a record to
// free. ForceStart can be enabled but not disabled, so after DISABLE it counts as unknown. Running
// out of text is an error inside LEVEL, unlike inside the start points or the global settings.
constexpr BadFileCase kBadFiles[] = {
    {"UnknownKey", "LEVEL \"A\", \"a\"\nEND\nLEVEL \"B\", \"b\"\n Weather \"x\"\nEND\n", "unknown key \"Weather\""},
    {"UnknownEnableWord", "LEVEL \"A\", \"a\"\n ENABLE Cheats\nEND\n", "unknown option \"Cheats\""},
    {"DisableForceStart", "LEVEL \"A\", \"a\"\n DISABLE ForceStart\nEND\n", "unknown option \"ForceStart\""},
    {"UnknownTopWord", "LEVEL \"A\", \"a\"\nEND\nLEVELZ\n", "unknown word \"LEVELZ\""},
    {"NoComma", "LEVEL \"A\" \"a\"\nEND\n", "no comma"},
    {"NoLayout", "LEVEL \"A\",\nEND\n", "no layout file"},
    {"EndsInsideLevel", "LEVEL \"A\", \"a\"\n Era \"Now\"\n", "ends inside LEVEL"},
    {"UnterminatedName", "LEVEL \"A\", \"a\"\n Map \"Cities\\Map\nEND\n", "no quoted name"},
    {"EnableAtTheEnd", "LEVEL \"A\", \"a\"\n ENABLE", "has no option"},
};

class LevelBadFileTest : public LevelFileTest, public ::testing::WithParamInterface<BadFileCase>
{
};

// Both loads use the same m_data, so anything the failed one left behind, such as a record, a
// count or a forced level, would show up in the second.
TEST_P(LevelBadFileTest, TheLoadAbortsUnloadedAndALaterLoadOfAGoodFileSucceeds)
{
    EXPECT_FALSE(Load(GetParam().m_text));
    EXPECT_FALSE(m_data.IsLoaded());
    EXPECT_EQ(m_data.GetLevelCount(), 0);
    EXPECT_EQ(m_data.GetLevel(0), nullptr) << "the records read before the error are freed";
    EXPECT_EQ(m_data.GetForcedStartLevel(), LevelData::kNoLevel);
    EXPECT_TRUE(DataReportCapture::Holds(GetParam().m_reason)) << GetParam().m_reason;

    // No Clear is needed here, since the failed load left the list unloaded and Load therefore
    // reads the replaced text.
    ASSERT_TRUE(Load(LevelBlock("Good", "ENABLE ForceStart") + LevelBlock("Second", "")));
    EXPECT_TRUE(m_data.IsLoaded());
    EXPECT_EQ(m_data.GetLevelCount(), 2);
    EXPECT_STREQ(Level(0).m_id, "Good") << "the retry reads from the first record on";
    EXPECT_EQ(m_data.GetForcedStartLevel(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, LevelBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFileCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

TEST_F(LevelFileTest, AMissingFileLeavesTheListUnloadedAndIsReported)
{
    // Gives a path of its own and adds no text for it, so the memory files have nothing to open.
    EXPECT_FALSE(m_data.Load("Cities\\Missing.txt"));
    EXPECT_FALSE(m_data.IsLoaded());
    // Either wording will do, so the test does not depend on which step of the opening notices the
    // lack.
    EXPECT_TRUE(DataReportCapture::Holds("missing") || DataReportCapture::Holds("cannot be opened"));
}

TEST_F(LevelFileTest, ALoadedListIsNotReadAgain)
{
    ASSERT_TRUE(Load(LevelBlock("First", "")));
    // The new text has two levels and the old one has one, so the count alone tells which text was
    // read.
    m_files.Add(LevelData::kLevelFilePath, LevelBlock("Other", "") + LevelBlock("More", ""));
    // Answers true because the list is loaded, not because the text was read again. After Clear
    // the same call does read it, and the count becomes 2.
    EXPECT_TRUE(m_data.Load());
    EXPECT_EQ(m_data.GetLevelCount(), 1);
    m_data.Clear();
    EXPECT_TRUE(m_data.Load());
    EXPECT_EQ(m_data.GetLevelCount(), 2);
}

TEST_F(LevelFileTest, TextsAreCutTo63AndMissionIdsTo127Characters)
{
    const std::string name63(63, 'n');
    const std::string ids127 = std::string(122, ' ') + "1,2,3";   // 127 characters: all of it is read
    // Cut to 127 characters the list ends in "1,2,3", so the third id comes out as 3 instead of
    // 34.
    const std::string ids128 = std::string(122, ' ') + "1,2,34";  // 128 characters: the last is past 127
    // The id has a smaller limit than the other texts: 40 letters are cut to 31. The mood is 64
    // characters and loses its X, while the sky is exactly 63 and stays whole.
    ASSERT_TRUE(Load(LevelBlock(std::string(40, 'i'), "MOOD \"" + name63 + "X\" Sky \"" + name63 + "\"\n"
                                                 "CompleteMissions \"" + ids127 + "\"") +
                     LevelBlock("B", "CompleteMissions \"" + ids128 + "\" Map \"after\"")));
    EXPECT_EQ(std::string(Level(0).m_id), std::string(31, 'i'));
    EXPECT_EQ(std::string(Level(0).m_mood), name63);
    EXPECT_EQ(std::string(Level(0).m_sky), name63);
    ASSERT_EQ(Level(0).m_completeMissionCount, 3u);
    EXPECT_EQ(Level(0).m_completeMissions[2], 3);
    ASSERT_EQ(Level(1).m_completeMissionCount, 3u);
    EXPECT_EQ(Level(1).m_completeMissions[2], 3) << "the 128th character is cut";
    EXPECT_STREQ(Level(1).m_map, "after") << "the keys after a cut text are read as usual";
}

TEST_F(LevelFileTest, MoreThanTheTablesHoldIsRefusedWithAReport)
{
    std::string text;
    // With the "Missions" level put in front, 67 levels are read. "Missions" takes index 0 and L0
    // to L62 take 1 to 63, so L63, L64 and L65 are refused. The forced start sits on L65 so that
    // it belongs to a refused level.
    for (int i = 0; i < 66; ++i)
        text += LevelBlock("L" + std::to_string(i), i == 65 ? "ENABLE ForceStart" : "");
    std::string ids;
    // Makes 22 ids, two more than a record holds, with a comma after the last. The first 20 are
    // kept, so index 19 holds 20.
    for (int i = 1; i <= 22; ++i)
        ids += std::to_string(i) + ",";
    text += "STARTPOINTS\n";
    // P0 to P31 fill the 32 places, so P32 is the first start point to be refused.
    for (int i = 0; i < 34; ++i)
        text += "\"P" + std::to_string(i) + "\" " + std::to_string(i) + "\n";
    text += "ENDSTARTPOINTS\n";
    // The load still succeeds: going past a limit drops the surplus and reports it, where a
    // malformed text would abort.
    ASSERT_TRUE(Load(LevelBlock("Missions", "CompleteMissions \"" + ids + "\"") + text));
    EXPECT_EQ(m_data.GetLevelCount(), int32_t(LevelData::kMaxLevels));
    EXPECT_STREQ(Level(63).m_id, "L62");
    EXPECT_EQ(m_data.GetForcedStartLevel(), LevelData::kNoLevel) << "a refused level cannot be the forced one";
    EXPECT_EQ(Level(0).m_completeMissionCount, LevelRecord::kMaxCompleteMissions);
    EXPECT_EQ(Level(0).m_completeMissions[19], 20);
    EXPECT_EQ(m_data.GetStartPointCount(), int32_t(LevelData::kMaxStartPoints));
    EXPECT_TRUE(DataReportCapture::Holds("LEVEL \"L64\" is past the 64 levels"));
    EXPECT_TRUE(DataReportCapture::Holds("start point \"P32\" is past the 32"));
    EXPECT_TRUE(DataReportCapture::Holds("names more than 20 missions"));
}

TEST_F(LevelFileTest, StartPointsCarryOverTheComponentsTheyDoNotGive)
{
    // "Two" gives just x, so it takes y = 2 from "One", and "Three" gives nothing and repeats
    // "Two" whole. The loose word and number before "Two" are skipped and do not end up in a
    // position. Commas between the numbers are optional.
    ASSERT_TRUE(Load(LevelBlock("A", "") + "STARTPOINTS\n \"One\" 1 2\n word 77 \"Two\" 5\n \"Three\"\n \"Four\" 6, 7, 8, 9\n"
                                      "ENDSTARTPOINTS\n"));
    ASSERT_EQ(m_data.GetStartPointCount(), 4);
    // "One" gives no z or w, which shows the values the carrying starts from: z = 0 and w = 1.
    const float expected[4][4] = {{1, 2, 0, 1}, {5, 2, 0, 1}, {5, 2, 0, 1}, {6, 7, 8, 9}};
    for (int i = 0; i < 4; ++i)
    {
        const Vector4& p = m_data.GetStartPointEntry(i)->m_position;
        EXPECT_EQ(p.x, expected[i][0]) << i;
        EXPECT_EQ(p.y, expected[i][1]) << i;
        EXPECT_EQ(p.z, expected[i][2]) << i;
        EXPECT_EQ(p.w, expected[i][3]) << i;
    }
    EXPECT_STREQ(m_data.GetStartPointEntry(1)->m_name, "Two");
    // 4 is the count and so the first index past the end; it and a negative index both answer
    // null.
    EXPECT_EQ(m_data.GetStartPointEntry(4), nullptr);
    EXPECT_EQ(m_data.GetStartPointEntry(-1), nullptr);
}

TEST_F(LevelFileTest, TheTextEndingInsideStartPointsOrGlobalSettingsEndsTheBlock)
{
    // The text stops without ENDSTARTPOINTS and the load still succeeds, keeping the entry that
    // was being read.
    ASSERT_TRUE(Load(LevelBlock("A", "") + "STARTPOINTS\n \"One\" 1"));
    EXPECT_EQ(m_data.GetStartPointCount(), 1);
    m_data.Clear();
    ASSERT_TRUE(Load(LevelBlock("A", "") + "GLOBALSETTINGS\n ZoomShape 3"));
    EXPECT_EQ(m_data.GetZoomSettings().m_shape, 3.0f);
}

TEST_F(LevelFileTest, GlobalSettingsKeepTheirDefaultsAndZoomColourSetsAlphaToOne)
{
    ASSERT_TRUE(Load(LevelBlock("A", "")));
    // Taken as a copy, so the default values do not change when the list is cleared and loaded
    // again below.
    const LevelData::ZoomSettings defaults = m_data.GetZoomSettings();
    EXPECT_EQ(defaults.m_colour[3], 1.0f);
    EXPECT_EQ(defaults.m_radius, 0.2f);
    EXPECT_EQ(defaults.m_shape, 0.0f);
    EXPECT_EQ(defaults.m_speedThreshold, 0.5f);
    EXPECT_EQ(defaults.m_speedAmount, 1.8f);
    EXPECT_EQ(defaults.m_amountOverride, 0.0f);

    m_data.Clear();
    // An unknown word in this block is skipped and the key after it is still read, whereas inside
    // LEVEL it would abort the load. The fractions are powers of two, so the float comparisons
    // below can be exact.
    ASSERT_TRUE(Load(LevelBlock("A", "") + "GLOBALSETTINGS\n ZoomColour 0.5, 0.25, 0.125, 0.0\n ZoomSpeedAmount 4\n"
                                      " Unknown 9 ZoomAmountOverride 2\nENDGLOBALSETTINGS\n"));
    const LevelData::ZoomSettings& zoom = m_data.GetZoomSettings();
    EXPECT_EQ(zoom.m_colour[0], 0.5f);
    EXPECT_EQ(zoom.m_colour[2], 0.125f);
    EXPECT_EQ(zoom.m_colour[3], 1.0f) << "the alpha given is replaced by 1";
    EXPECT_EQ(zoom.m_speedAmount, 4.0f);
    EXPECT_EQ(zoom.m_amountOverride, 2.0f);
    // The second text does not mention the radius, so it has its default again after Clear and a
    // new load.
    EXPECT_EQ(zoom.m_radius, 0.2f);
}

TEST_F(LevelFileTest, AnEmptyFileLoadsWithNoLevelAndIsReported)
{
    // The text is a single comment line. Having no level is reported but is not a failure, so a
    // caller has to check the count as well as the result.
    ASSERT_TRUE(Load("# nothing here\n"));
    EXPECT_TRUE(m_data.IsLoaded());
    EXPECT_EQ(m_data.GetLevelCount(), 0);
    EXPECT_STREQ(m_data.GetLevelId(), "") << "the current record keeps the defaults";
    EXPECT_TRUE(DataReportCapture::Holds("holds no level"));
}
