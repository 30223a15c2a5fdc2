// Selecting levels and start points, and where play starts, on the run's level list.
#include "tests/support/world/DataReportCapture.h"
#include "tests/support/world/TestLevelList.h"
#include "world/levels/LevelList.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Steps through the shared level list and its start points, and checks which position play starts
// from. A test loads a short level text into LevelData::Get(), moves the selection through
// LevelList and reads the result from either of them. LevelList's static calls and its objects
// work on that same shared data, so a selection made through one is seen by the other. The
// destructor resets the data, so that no level, start point or override is left for the next test.
class LevelSelectionTest : public ::testing::Test
{
protected:
    ~LevelSelectionTest() override { LevelData::Get().Reset(); }

    // Gives three levels and two start points. The keys go to level A, so B and C have no start
    // position or missions of their own.
    static void LoadWithStartPoints(const std::string& levelKeys)
    {
        ASSERT_TRUE(LoadTestLevelText("LEVEL \"A\", \"a\"\n" + levelKeys + "\nEND\nLEVEL \"B\", \"b\"\nEND\n"
                                      "LEVEL \"C\", \"c\"\nEND\nSTARTPOINTS \"North\" 1 2 3 \"South\" 4 5 6\n"
                                      "ENDSTARTPOINTS\n"));
    }

    DataReportCapture m_reports;
    LevelData& m_data = LevelData::Get();
};

// Expects w = 1 whichever source the position came from.
void ExpectPosition(const Vector4& v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, 1.0f);
}
} // namespace

TEST_F(LevelSelectionTest, NextAndPreviousWrapAroundTheList)
{
    LoadWithStartPoints("");
    EXPECT_EQ(LevelList::GetCurrentIndex(), 0);
    // With three levels, a step back from 0 lands on 2 and a step forward from 2 lands on 0.
    LevelList::SelectPrevious();
    EXPECT_EQ(LevelList::GetCurrentIndex(), 2);
    EXPECT_STREQ(m_data.GetLevelId(), "C") << "the record is copied";
    LevelList::SelectNext();
    EXPECT_EQ(LevelList::GetCurrentIndex(), 0);
    LevelList::SelectNext();
    EXPECT_STREQ(m_data.GetLevelId(), "B");
}

TEST_F(LevelSelectionTest, SelectingOutsideTheListIsRefusedAndChangesNothing)
{
    LoadWithStartPoints("");
    LevelList service;
    // Selects 1 first, so that a refused call that fell back to level 0 would be noticed.
    ASSERT_TRUE(service.SelectLevel(1));
    // -1 lies below the list and 3 is the count, the first index past the end. 64 is the size of
    // the level table, so the check has to be against the levels read.
    for (int32_t index : {-1, 3, 64, 1000})
    {
        EXPECT_FALSE(service.SelectLevel(index)) << index;
        EXPECT_EQ(LevelList::GetCurrentIndex(), 1);
        EXPECT_STREQ(service.GetLevelId(), "B");
    }
}

TEST_F(LevelSelectionTest, WithNoLevelOrStartPointTheStepsChangeNothing)
{
    ASSERT_TRUE(LoadTestLevelText(""));
    // With a count of zero there is no index to wrap to, so a step has to leave the selection
    // alone.
    LevelList::SelectNext();
    LevelList::SelectPrevious();
    EXPECT_EQ(LevelList::GetCurrentIndex(), 0);
    EXPECT_STREQ(m_data.GetLevelId(), "");
    LevelList::NextStartPoint();
    EXPECT_EQ(m_data.GetSelectedStartPoint(), LevelData::kNoStartPoint);
    LevelList::PreviousStartPoint();
    EXPECT_EQ(m_data.GetSelectedStartPoint(), LevelData::kNoStartPoint);
    EXPECT_STREQ(LevelList::GetStartPointName(), "Default");
}

TEST_F(LevelSelectionTest, StartPointsCycleThroughDefaultBothWays)
{
    LoadWithStartPoints("");
    // Two start points and "Default" make a cycle of three, so the fourth step is back at "North".
    // The selection carries over to the second loop, which therefore begins with the step from
    // "North" back to "Default".
    const char* forward[] = {"North", "South", "Default", "North"};
    for (const char* name : forward)
    {
        LevelList::NextStartPoint();
        EXPECT_STREQ(LevelList::GetStartPointName(), name);
    }
    const char* backward[] = {"Default", "South", "North", "Default"};
    for (const char* name : backward)
    {
        LevelList::PreviousStartPoint();
        EXPECT_STREQ(LevelList::GetStartPointName(), name);
    }
}

TEST_F(LevelSelectionTest, TheOverrideComesBeforeTheLevelsStartPositionWhichComesBeforeTheStartPoint)
{
    LoadWithStartPoints("StartPosition 7 8 9");
    LevelList service;
    Vector4 at{};
    // A start point is selected from the beginning, so the checks below show it being passed over
    // and not merely missing.
    LevelList::NextStartPoint();   // "North"
    service.GetStartPosition(at);
    ExpectPosition(at, 7, 8, 9);
    service.SetStartPositionOverride(Vector4(-1, -2, -3, 1));
    service.GetStartPosition(at);
    ExpectPosition(at, -1, -2, -3);
    // Without this the override would also win on level B and hide the start point.
    service.ClearStartPositionOverride();

    ASSERT_TRUE(service.SelectLevel(1));   // no StartPosition of its own
    EXPECT_TRUE(service.TryGetStartPosition(at));
    ExpectPosition(at, 1, 2, 3);
    LevelList::NextStartPoint();   // "South"
    service.GetStartPosition(at);
    ExpectPosition(at, 4, 5, 6);

    LevelList::NextStartPoint();   // "Default": nothing
    // Reports that no source has a position, while GetStartPosition still fills in the origin, so
    // a caller that must tell the two apart needs this call.
    EXPECT_FALSE(service.TryGetStartPosition(at));
    service.GetStartPosition(at);
    ExpectPosition(at, 0, 0, 0);
}

TEST_F(LevelSelectionTest, CompleteMissionsPastTheCountAreRefused)
{
    LoadWithStartPoints("CompleteMissions \"11,12\"");
    EXPECT_EQ(m_data.GetLevelCompleteMissionCount(), 2);
    EXPECT_EQ(m_data.GetLevelCompleteMission(1), 12);
    // 2 is the count and 20 the size of the record's table; both are refused like the negative
    // index. Ids are kept in 16 bits without a sign, so -1 cannot be mistaken for one.
    EXPECT_EQ(m_data.GetLevelCompleteMission(2), -1);
    EXPECT_EQ(m_data.GetLevelCompleteMission(20), -1);
    EXPECT_EQ(m_data.GetLevelCompleteMission(-1), -1);
}

TEST_F(LevelSelectionTest, TheServiceCopiesTheCurrentLevelsNames)
{
    // Each key has a different text, so a function that read the wrong field would answer the
    // wrong letter.
    ASSERT_TRUE(LoadTestLevelText("LEVEL \"A\", \"Cities\\A.lay\"\n CharacterModels \"C\" Animations \"N\"\n"
                                  " SpooledVehicles \"V\" GlobalVehicleTextures \"G\" BaseLifeEvent \"E\"\n"
                                  " LifeSpoolFile \"M\" MOOD \"O\" Map \"P\" MissionTextPackage \"T\"\nEND\n"));
    LevelList service;
    // One buffer serves all the copies, so each name has to be checked before the next call
    // overwrites it.
    char name[LevelRecord::kNameBytes];
    EXPECT_STREQ(service.CopyLayoutFileName(name), "Cities\\A.lay");
    EXPECT_STREQ(service.CopyCharacterModels(name), "C");
    EXPECT_STREQ(service.CopyAnimations(name), "N");
    EXPECT_STREQ(service.CopySpooledVehicles(name), "V");
    EXPECT_STREQ(service.CopyGlobalVehicleTextures(name), "G");
    EXPECT_STREQ(service.CopyBaseLifeEvent(name), "E");
    EXPECT_STREQ(service.GetLifeSpoolFile(), "M");
    EXPECT_STREQ(service.GetMoodFileName(), "O");
    EXPECT_STREQ(service.GetMapName(), "P");
    EXPECT_STREQ(service.GetMissionTextPackage(), "T");
}
