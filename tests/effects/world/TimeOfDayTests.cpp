/*
 * Checks how a day clock and a list of moods together choose the lighting. The tests put a mood
 * list and lighting files in memory, let a time of day initialise from the list, set or step its
 * clock, and call Update to choose a pair of neighbouring moods and blend their records. Later
 * tests skip the clock: they parse lighting text straight into records and blend those by hand.
 * The rewards query, the mood flags and the render parameter block are shared state that outlives
 * a test, so what a test changes there has to be put back.
 */
#include "core/app/seams/PlayerRewardQuery.h"
#include "core/files/ConfigTokenizer.h"
#include "core/files/MemoryConfigFiles.h"
#include "effects/world/LightingSettings.h"
#include "effects/world/MoodTimeOfDay.h"
#include "render/core/RenderParameters.h"
#include "render/core/RenderView.h"
#include "tests/support/app/GameMainFixture.h"
#include "vehicles/bodies/VehicleDamageServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A 1 second step is 120 Update calls, and the rate test expects the game time of one real second
// from them, so each Update stands for 1/120 of a real second.
constexpr int kStepsPerSecond = 120;

// Reports exactly one reward as unlocked. The rate cases pass -1 where they expect the plain rate.
class OneReward final : public PlayerRewardQuery
{
public:
    explicit OneReward(int reward) : m_reward(reward) {}
    bool IsRewardUnlocked(int reward) const override { return reward == m_reward; }

private:
    int m_reward;
};

/// A mood list and its lighting files in memory, read by a time of day without a job queue.
class MoodFixture : public testing::Test
{
protected:
    // m_files is declared before m_scope and so is already constructed when its address is taken
    // here.
    MoodFixture() : m_scope(&m_files) { MoodFlags::Reset(); }
    ~MoodFixture() override
    {
        // Tests register the address of a OneReward on their own stack. It is gone by the time
        // this runs, so the pointer is dropped before anything can ask it again.
        VehicleDamageServices::SetRewards(nullptr);
        MoodFlags::Reset();
    }

    // Can be called repeatedly on the same m_time: the list is stored under the same name each
    // time, and the rate cases rely on the newest text deciding the result.
    void Load(const std::string& list)
    {
        m_files.Add("moods.txt", list);
        m_time.Initialise("moods.txt");
    }
    /// One mood block per hour, each with its own lighting file whose ambient red is the hour.
    static std::string Blocks(const std::vector<int>& hours)
    {
        std::string text;
        // The blocks keep the order given, which is how a list can run past midnight: 23 followed
        // by 4 stays in that order.
        for (int hour : hours)
            text += "MOOD \"light" + std::to_string(hour) + ".txt\"\nSTART " + std::to_string(hour) + "\nENDMOOD\n";
        return text;
    }
    void AddHourLighting(const std::vector<int>& hours)
    {
        // Hours from 20 up to 4 are marked as night. Of 6, 12, 18, 23 and 4, only 23 and 4 get
        // NIGHT_TIME 1.
        for (int hour : hours)
            m_files.Add("light" + std::to_string(hour) + ".txt",
                        "LIGHT_AMBIENT_COLOUR " + std::to_string(hour) + " 0 0 1\nNIGHT_TIME " +
                            std::to_string(hour >= 20 || hour < 5 ? 1 : 0) + "\n");
    }
    void StepSeconds(float realSeconds)
    {
        // The product is cut to a whole number of updates, so 3 seconds gives 360 and a part of a
        // step is dropped.
        for (int i = 0; i < int(realSeconds * kStepsPerSecond); ++i)
            m_time.Update();
    }

    // The order of these members matters: destruction runs backwards, so m_time goes first, then
    // the scope, and the files that the scope points to go last.
    MemoryConfigFiles m_files;
    ConfigFilesScope m_scope;
    MoodTimeOfDay m_time;
};

using ClockTest = MoodFixture;

TEST_F(ClockTest, TheRateAndTheRewardsSetHowFastTheClockRuns)
{
    struct Case
    {
        const char* m_list;
        int m_reward;
        float m_gameSecondsPerRealSecond;
    };
    // RATE is the number of real seconds a game minute takes, so the speed is 60 / RATE: 60 gives
    // 1 and 1 gives 60. Reward 9 makes that twenty times faster, 1200. Zero, a negative number or
    // no RATE line all fall back to the speed of RATE 60.
    const Case cases[] = {
        {"TIME 6\nRATE 60\n", -1, 1.0f}, {"TIME 6\nRATE 1\n", -1, 60.0f}, {"TIME 6\nRATE 1\n", 9, 1200.0f},
        {"TIME 6\nRATE 0\n", -1, 1.0f},  {"TIME 6\nRATE -3\n", -1, 1.0f}, {"TIME 6\n", -1, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_list);
        OneReward reward(c.m_reward);
        VehicleDamageServices::SetRewards(&reward);
        Load(c.m_list);
        EXPECT_EQ(m_time.GetStartHour(), 6);
        const double before = m_time.GetClock().m_seconds;
        StepSeconds(1.0f);
        // The tolerance is a thousandth of the expected advance, so the rounding of 120 small
        // steps is judged alike at speed 1 and at speed 1200.
        EXPECT_NEAR(m_time.GetClock().m_seconds - before, c.m_gameSecondsPerRealSecond,
                    c.m_gameSecondsPerRealSecond * 1e-3f);
    }
}

TEST_F(ClockTest, TheNightNightRewardHoldsHalfPastTwo)
{
    OneReward reward(MoodTimeOfDay::kRewardNightNight);
    VehicleDamageServices::SetRewards(&reward);
    Load("TIME 12\nRATE 1\n");
    // At RATE 1 three seconds would move the clock from 12:00 to 12:03. With the reward it must
    // read 2 * 3600 + 30 * 60 = 9000 seconds instead, exactly, however many updates have run.
    StepSeconds(3.0f);
    EXPECT_EQ(m_time.GetClock().m_hours, 2);
    EXPECT_EQ(m_time.GetClock().m_minutes, 30);
    EXPECT_DOUBLE_EQ(m_time.GetClock().m_seconds, 9000.0);
}

TEST(TimeOfDayClockTest, SettingSecondsGivesTheHourOfTheDayAndTheWholeDays)
{
    TimeOfDayClock clock;
    // Leaves a tick on the clock, so that the zero expected below shows that SetSeconds clears the
    // count.
    clock.Advance(5.0f);
    // 90061 is 86400 + 3600 + 60 + 1: one whole day, then 01:01:01. The hours and minutes are
    // those within the day, not running totals.
    clock.SetSeconds(90061.0f);
    EXPECT_EQ(clock.m_days, 1);
    EXPECT_EQ(clock.m_hours, 1);
    EXPECT_EQ(clock.m_minutes, 1);
    EXPECT_EQ(clock.m_ticks, 0);
    // Advancing keeps deriving the same way across midnight.
    clock.SetSeconds(86399.0f);
    // 86399 + 2 = 86401, one second into day 1. The tick count goes up by one for the call, not by
    // the seconds passed.
    clock.Advance(2.0f);
    EXPECT_EQ(clock.m_days, 1);
    EXPECT_EQ(clock.m_hours, 0);
    EXPECT_EQ(clock.m_minutes, 0);
    EXPECT_EQ(clock.m_ticks, 1);
}

using MoodPairTest = MoodFixture;

TEST_F(MoodPairTest, PairsAcrossMidnightAndHoursWithoutAPair)
{
    // The last mood starts at 4, after midnight, so the pair (23, 4) has to be measured as 23 to
    // 28.
    const std::vector<int> hours = {6, 12, 18, 23, 4};
    AddHourLighting(hours);
    Load("TIME 0\nRATE 60\n" + Blocks(hours));
    ASSERT_EQ(m_time.GetMoodCount(), 5);
    EXPECT_STREQ(m_time.GetMood(0).m_name, "Day beginning");
    EXPECT_STREQ(m_time.GetMood(4).m_name, "End Day");

    // 02:00: the pair (23, 4), h 26 of 23-28.
    m_time.SetTimeSeconds(2.0f * 3600.0f);
    m_time.Update();
    EXPECT_EQ(m_time.GetPair(), 3);
    // The weight is (26 - 23) / (28 - 23) = 0.6, which puts the red at 23 - 0.6 * 19 = 11.6. The
    // checks allow a small error because Update also moves the clock on a little.
    EXPECT_NEAR(m_time.GetWeight(), 0.6f, 1e-3f);
    EXPECT_NEAR(m_time.GetCurrent().m_lightAmbientColour.x, 23.0f + 0.6f * (4.0f - 23.0f), 0.02f);
    EXPECT_STREQ(m_time.GetCurrent().m_name, "Late Day");
    EXPECT_TRUE(MoodFlags().IsNightTime());

    // 05:00: no pair holds; the record stays as it was.
    const Vector4 kept = m_time.GetCurrent().m_lightAmbientColour;
    // Hour 5 lies after the last mood at 4 and before the first at 6. The last mood does not pair
    // with the first, so this gap belongs to no pair.
    m_time.SetTimeSeconds(5.0f * 3600.0f);
    m_time.Update();
    EXPECT_EQ(m_time.GetPair(), -1);
    // An exact comparison, since without a pair nothing may be blended into the record again.
    EXPECT_EQ(m_time.GetCurrent().m_lightAmbientColour.x, kept.x);

    // At a mood's own hour the next pair holds with weight 0.
    m_time.SetTimeSeconds(12.0f * 3600.0f);
    m_time.Update();
    EXPECT_EQ(m_time.GetPair(), 1);
    EXPECT_NEAR(m_time.GetWeight(), 0.0f, 1e-4f);
    EXPECT_NEAR(m_time.GetCurrent().m_lightAmbientColour.x, 12.0f, 1e-3f);
    EXPECT_FALSE(MoodFlags().IsNightTime());
}

TEST_F(MoodPairTest, ListsStopAtTheTenthBlockAndAFirstBlockWithoutValuesStartsAtMidnight)
{
    // An ENDMOOD with nothing before it still closes a block. That mood gets hour 0 and, having no
    // lighting file, keeps the default record with m_loaded false.
    std::string list = "ENDMOOD\n";
    // Adds 13 blocks to the first one, 14 in all. Those beyond the limit are dropped from the end,
    // so index 9 still holds hour 9.
    for (int i = 1; i < 14; ++i)
        list += "START " + std::to_string(i) + "\nENDMOOD\n";
    Load(list);
    EXPECT_EQ(m_time.GetMoodCount(), MoodTimeOfDay::kMaxMoods);
    EXPECT_EQ(m_time.GetMood(0).m_startHour, 0);
    EXPECT_FALSE(m_time.GetMood(0).m_loaded);
    EXPECT_EQ(m_time.GetMood(0).m_lightAmbientColour.x, LightingSettings{}.m_lightAmbientColour.x);
    EXPECT_EQ(m_time.GetMood(9).m_startHour, 9);
}

TEST_F(MoodPairTest, AMissingListLeavesNoMoodAndTheDefaults)
{
    // No file was added under this name. The rate must fall back to 60, and Update must cope with
    // an empty mood list by leaving the pair at -1.
    m_time.Initialise("absent.txt");
    EXPECT_EQ(m_time.GetMoodCount(), 0);
    EXPECT_FLOAT_EQ(m_time.GetRate(), 60.0f);
    m_time.Update();
    EXPECT_EQ(m_time.GetPair(), -1);
    EXPECT_FLOAT_EQ(m_time.GetAmbientColour().x, 0.3984375f);
}

TEST_F(MoodPairTest, TheStartHourSwitchReplacesTheFilesHour)
{
    Load("TIME 12\n");
    {
        // The variable lives only inside this block, so the 23 does not reach the refused values
        // below.
        EnvironmentVariable hour(MoodTimeOfDay::kHourVariable, "23");
        m_time.ApplyStartTime();
        EXPECT_EQ(m_time.GetClock().m_hours, 23);
    }
    // 23 was accepted above, while 24 and -1 lie outside the hours of a day and a word is no hour.
    // The clock stood at 23 before the first of these, so reading 12 shows that ApplyStartTime
    // goes back to the list's hour and does not just leave the clock alone.
    for (const char* refused : {"24", "-1", "noon", ""})
    {
        EnvironmentVariable hour(MoodTimeOfDay::kHourVariable, refused);
        m_time.ApplyStartTime();
        EXPECT_EQ(m_time.GetClock().m_hours, 12) << refused;
    }
}

TEST_F(MoodPairTest, TheDirectionalFadeColourGoesOutOnlyWhenGiven)
{
    m_files.Add("plain.txt", "NIGHT_TIME_LIGHTING 0.5\n");
    m_files.Add("fade.txt", "DIRECTIONAL_FADE_COLOUR 0.25 0.5 0.75 1\n");
    // A value that neither lighting file contains, so finding it after the push means the
    // parameter was not written.
    const Vector4 sentinel{9.0f, 9.0f, 9.0f, 9.0f};
    for (const char* file : {"plain.txt", "fade.txt"})
    {
        // A pair needs two moods. With starts at 0 and 23, the 01:00 set below falls in the pair
        // whose earlier mood uses the file under test.
        Load(std::string("MOOD \"") + file + "\"\nSTART 0\nENDMOOD\nSTART 23\nENDMOOD\n");
        m_time.SetTimeSeconds(3600.0f);
        m_time.Update();
        // Has to come right before the push: the parameter block is shared, and a value left in it
        // from earlier would hide whether the push wrote one.
        GetRenderParameterBlock().SetRenderParameter(ERenderParameter_DirectionalFadeColour, &sentinel);
        RenderView view(RenderView::kTypeMain);
        m_time.PushRenderParameters(view);
        const Vector4 sent = GetRenderParameterBlock().GetVector(ERenderParameter_DirectionalFadeColour);
        if (std::string(file) == "plain.txt")
        {
            EXPECT_EQ(sent.x, 9.0f);
            EXPECT_FLOAT_EQ(GetRenderParameterBlock().GetFloat(ERenderParameter_NightTimeLighting), 0.5f);
        }
        else
            EXPECT_FLOAT_EQ(sent.y, 0.5f);
    }
    // Clears the sentinel and the pushed values from the shared block for the tests that follow.
    GetRenderParameterBlock().Reset();
}

// --- Lighting files -------------------------------------------------------------------------------

LightingSettings Parsed(MemoryConfigFiles& files, const std::string& text)
{
    // The tokenizer is given only a name, and finds this text through the fixture's
    // ConfigFilesScope. Callers therefore need a MoodFixture and must pass its m_files.
    files.Add("lighting.txt", text);
    ConfigTokenizer tokenizer;
    (void)tokenizer.LoadFile("lighting.txt");
    // Starts from the defaults on each call, so a key missing from the text leaves its default in
    // the record.
    LightingSettings record;
    record.ParseKeys(tokenizer);
    return record;
}

using LightingFileTest = MoodFixture;

TEST_F(LightingFileTest, SharedFourthComponentsKeepTheirPartners)
{
    const LightingSettings defaults;
    // The first number is stored as the w of the particle colour. Given alone, it must leave that
    // colour's x and the shore wave colour at their defaults.
    LightingSettings r = Parsed(m_files, "PARTICLE_INTENSITY 0.25\n");
    EXPECT_FLOAT_EQ(r.m_particleColour.w, 0.25f);
    EXPECT_FLOAT_EQ(r.m_particleColour.x, defaults.m_particleColour.x);
    EXPECT_FLOAT_EQ(r.m_shoreWaveColour.x, defaults.m_shoreWaveColour.x);

    // The optional second and third numbers go to a different member, the x and y of the shore
    // wave colour.
    r = Parsed(m_files, "PARTICLE_INTENSITY 0.25 0.1 0.2\n");
    EXPECT_FLOAT_EQ(r.m_shoreWaveColour.x, 0.1f);
    EXPECT_FLOAT_EQ(r.m_shoreWaveColour.y, 0.2f);
    EXPECT_FLOAT_EQ(r.m_shoreWaveColour.z, 1.0f);

    // Intensity and colour share one vector: the colour key writes x, y and z, the intensity key
    // writes w. Either order must give the same split, and the lower-case key below shows that
    // case is ignored.
    r = Parsed(m_files, "CAR_SPECULAR_INTENSITY 3\nCAR_SPECULAR_COLOUR 0.1 0.2 0.3\n");
    EXPECT_FLOAT_EQ(r.m_carSpecularColour.w, 3.0f);
    EXPECT_FLOAT_EQ(r.m_carSpecularColour.z, 0.3f);
    r = Parsed(m_files, "CAR_SPECULAR_COLOUR 0.1 0.2 0.3\ncar_specular_intensity 4\n");
    EXPECT_FLOAT_EQ(r.m_carSpecularColour.x, 0.1f);
    EXPECT_FLOAT_EQ(r.m_carSpecularColour.w, 4.0f);
}

TEST_F(LightingFileTest, UnknownWordsSkipTheirLineAndTheLastValueWins)
{
    const LightingSettings r =
        Parsed(m_files, "NOT_A_KEY 5 NIGHT_TIME 1\nFOG_FARDISTANCE 10\nFOG_FARDISTANCE 20\nNIGHT_TIME 0\n"
                        "DYNAMIC_SKYDOME_INDEX 3\nFOG_COLOUR_2 0.1 0.2 0.3 1\n");
    // FOG_FARDISTANCE is given as 10 and then 20, and the record ends with 20. m_hasFogColour2
    // tells whether the key was given at all, which the colour alone could not show.
    EXPECT_TRUE(r.m_loaded);
    EXPECT_FALSE(r.m_nightTime);
    EXPECT_FLOAT_EQ(r.m_fog.m_farDistance, 20.0f);
    EXPECT_EQ(r.m_dynamicSkydomeIndex, 3);
    EXPECT_TRUE(r.m_hasFogColour2);
    EXPECT_FALSE(LightingSettings{}.m_hasFogColour2);
}

TEST_F(LightingFileTest, BlendEndsGiveTheEarlierMoodAndTheLatersValuesWithTheEarliersSwitches)
{
    const LightingSettings a = Parsed(m_files, "LIGHT_AMBIENT_COLOUR 0.1 0.2 0.3 1\nNIGHT_TIME 1\nDYNAMIC_SUN_ON 0\n"
                                               "FOG_NEARDISTANCE 7\nSTREET_LAMP_SUBSTANCE 4\n");
    const LightingSettings b = Parsed(m_files, "LIGHT_AMBIENT_COLOUR 0.9 0.8 0.7 1\nNIGHT_TIME 0\nDYNAMIC_SUN_ON 1\n"
                                               "FOG_NEARDISTANCE 70\nSTREET_LAMP_SUBSTANCE 9\n");
    // Neither record gives FOG_COLOUR_2, so the camera direction has no bearing on these results.
    const Vector4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    LightingSettings r;
    r.Blend(a, b, 0.0f, forward);
    EXPECT_EQ(r.m_lightAmbientColour.y, a.m_lightAmbientColour.y);
    EXPECT_EQ(r.m_fog.m_nearDistance, 7.0f);
    EXPECT_TRUE(r.m_nightTime);
    r.Blend(a, b, 1.0f, forward);
    EXPECT_FLOAT_EQ(r.m_lightAmbientColour.y, 0.8f);
    EXPECT_FLOAT_EQ(r.m_fog.m_nearDistance, 70.0f);
    // At weight 1 the numbers are b's, yet the switches still come from a: night on, sun 0 and
    // lamp substance 4, where b has off, 1 and 9. They are not rounded to the nearer mood.
    EXPECT_TRUE(r.m_nightTime);
    EXPECT_EQ(r.m_dynamicSunOn, 0);
    EXPECT_EQ(r.m_streetLampSubstance, 4);
}

TEST_F(LightingFileTest, ASecondFogColourOnTheLaterMoodTurnsOnlyItsShareWithTheCamera)
{
    const LightingSettings a = Parsed(m_files, "FOG_COLOUR 0.2 0.2 0.2 1\nLIGHT_DIRECTIONAL_VECTOR 1 -1 0 0\n");
    const LightingSettings b =
        Parsed(m_files, "FOG_COLOUR 1 1 1 1\nFOG_COLOUR_2 0 0 0 1\nLIGHT_DIRECTIONAL_VECTOR 1 -1 0 0\n");
    // The light travels along +x and down. Only the heading may count here: a level view along +x
    // must give the full first colour, although the light also has a downward part.
    const Vector4 withLight{1.0f, 0.0f, 0.0f, 0.0f};
    const Vector4 againstLight{-1.0f, 0.0f, 0.0f, 0.0f};
    LightingSettings r;
    // The earlier mood alone does not turn.
    r.Blend(a, b, 0.0f, withLight);
    const float earlierWith = r.m_fog.m_colour.x;
    r.Blend(a, b, 0.0f, againstLight);
    EXPECT_EQ(r.m_fog.m_colour.x, earlierWith);
    EXPECT_FLOAT_EQ(earlierWith, 0.2f);
    // The later one is its first colour looking with the light and its second looking against it.
    r.Blend(a, b, 1.0f, withLight);
    EXPECT_FLOAT_EQ(r.m_fog.m_colour.x, 1.0f);
    r.Blend(a, b, 1.0f, againstLight);
    EXPECT_FLOAT_EQ(r.m_fog.m_colour.x, 0.0f);
    // Each mood settles its own colour before the mix. Looking against the light, b gives 0 and a
    // stays at 0.2, so half of each is 0.1.
    r.Blend(a, b, 0.5f, againstLight);
    EXPECT_FLOAT_EQ(r.m_fog.m_colour.x, 0.1f);
}
} // namespace
