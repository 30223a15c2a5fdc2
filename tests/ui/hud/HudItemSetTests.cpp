/*
 * Exercises the HUD's items through the sprites and texts they write to. Each case builds an
 * overlay file in memory, reads it into an OverlaySet and builds a HudItemSet or a single gauge on
 * it; values or player readings then go in, and the results are read back from the item's texture
 * window, width, alpha or text arguments. Digits and fading segments reach their sprites on a
 * refresh, so a case refreshes before it looks. The game clock, the overlay manager and the
 * profile are shared through global slots, which have to be filled before use and emptied before
 * the local objects behind them die.
 */
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "ui/hud/OverlayManager.h"
#include "render/core/RenderView.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/ui/hud/OverlayTestFiles.h"
#include "ui/hud/DigitDisplay.h"
#include "ui/hud/HudBar.h"
#include "ui/hud/HudHeatMeter.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/HudItemTables.h"
#include "ui/hud/HudProfile.h"
#include "ui/hud/RollingDigitCounter.h"
#include "ui/hud/OverlaySet.h"
#include "ui/hud/WarningGauge.h"
#include "world/EntityInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{
/// The texture width of one digit in the digit strips the tests build.
constexpr float kDigitStep = 11.0f / 128.0f;

/// An overlay set holding sprites 1 to 5, one for each place of a five-place counter.
bool ReadFivePlaces(OverlaySet& set)
{
    OverlayFileSource file;
    for (const int16_t id : {1, 2, 3, 4, 5})
        file.m_items.push_back(OverlaySprite(id, 0));
    const std::vector<uint8_t> bytes = OverlayFileWriter::Write(file);
    return set.ReadImage(bytes.data(), bytes.size());
}

OverlayItemSource Digit(int16_t id)
{
    // The texture window starts on digit 0, with its left edge at 0 and a width of one step.
    // DigitShown later recovers the digit from the left edge alone.
    OverlayItemSource item = OverlaySprite(id, 0);
    item.m_uv[0] = 0.0f;
    item.m_uv[1] = 0.5f;
    item.m_uv[2] = kDigitStep;
    item.m_uv[3] = 1.0f;
    return item;
}

/// An overlay set holding the items of the "Now" HUD the cases use, and nothing else.
class HudItemSetTest : public ::testing::Test
{
protected:
    // The clock goes into the service table before the HUD is built and stays there for the whole
    // case. EXPECT is used for the read because GoogleTest's ASSERT macros return from the
    // function, which a constructor does not allow.
    HudItemSetTest()
    {
        OverlayFileSource file;
        for (const int16_t id : {20, 21, 22, 25, 26, 27, 28, 23, 24, 65, 67, 68, 88, 89, 90, 132, 133, 134, 78, 79,
                                 80, 81, 82})
            file.m_items.push_back(Digit(id));
        for (const int16_t id : {136, 140, 141, 142, 62, 154, 86, 101, 99, 40, 41, 42, 43})
            file.m_items.push_back(OverlaySprite(id, 0));
        for (const int16_t id : {91, 92, 93, 66, 70})
            file.m_items.push_back(OverlayText(id, 0));
        const std::vector<uint8_t> bytes = OverlayFileWriter::Write(file);
        EXPECT_TRUE(m_set.ReadImage(bytes.data(), bytes.size()));
        ServiceTable[EService_GameClock] = &m_clock;
        m_hud.Build(m_set, 1);
    }
    // The table outlives the fixture, so leaving the entry in place would hand the next test a
    // pointer to a destroyed clock.
    ~HudItemSetTest() override { ServiceTable[EService_GameClock] = nullptr; }

    /// The digit a "Now" digit sprite shows.
    int32_t DigitShown(int32_t id)
    {
        // Dividing the left edge by the step gives the digit, so 33/128 reads as 3, and lround
        // absorbs float error. A missing sprite gives -1, which spoils the number built from it
        // and fails the comparison.
        const OverlayItem* const item = m_set.FindSprite(id);
        return item != nullptr ? int32_t(std::lround(item->m_uv[0] / kDigitStep)) : -1;
    }
    int32_t NumberShown(std::initializer_list<int32_t> ids)
    {
        // The ids run from the highest place to the lowest: digits 0, 5 and 0 on sprites 20, 21
        // and 22 make 50.
        int32_t number = 0;
        for (const int32_t id : ids)
            number = number * 10 + DigitShown(id);
        return number;
    }

    // The HUD keeps writing to the set's items after Build, so the set has to outlive it. Members
    // are destroyed in reverse order, which means m_hud must stay declared after m_set.
    OverlaySet m_set;
    GameClock m_clock{0.0f, 0};
    HudItemSet m_hud;
};

TEST_F(HudItemSetTest, ABarShowsItsPercentClampedToEmptyAndFull)
{
    // The bar shows its value by changing the sprite's own width, so the full width has to be
    // noted before the first value is set.
    const float fullWidth = m_set.FindSprite(140)->m_width;
    ASSERT_GT(fullWidth, 0.0f);
    m_hud.SetItemValues(95, 150, 0, 0, 0);
    EXPECT_EQ(m_hud.GetBar(0)->GetFraction(), 1.0f);
    EXPECT_FLOAT_EQ(m_set.FindSprite(140)->m_width, fullWidth);
    // The item reports the clamped percentage and not the 150 that was passed in.
    EXPECT_EQ(m_hud.GetItemValue(95), 100);
    m_hud.SetItemValues(95, -20, 0, 0, 0);
    EXPECT_EQ(m_hud.GetBar(0)->GetFraction(), 0.0f);
    EXPECT_EQ(m_set.FindSprite(140)->m_width, 0.0f);
    m_hud.SetItemValues(96, 40, 0, 0, 0);
    // Item 96 drives sprite 141. Its full width equals that of sprite 140 because both were made
    // by the same OverlaySprite call.
    EXPECT_FLOAT_EQ(m_set.FindSprite(141)->m_width, fullWidth * 0.4f);
}

/// A vehicle body of a given damage.
class DamagedBody final : public LeastVehicleBody
{
public:
    // Runs from 0 for undamaged to 1 for wrecked, and the bar shows the rest: 0.25 gives 75.
    // Values above 1 are allowed here to test the clamp.
    float m_damage = 0.0f;
    float GetDamage() override { return m_damage; }
};

/// A mission's vehicle instance: it links a body, while its world object (kind 0) is a wrapper of
/// its own, never the body.
class LinkedVehicleInstance final : public VehicleInstanceSource
{
public:
    VehicleBody* m_body = nullptr;
    // Only its address is used. A bar that took the world object for the vehicle body would be
    // reading this integer instead.
    int32_t m_wrapper = 0;
    VehicleBody* GetVehicle() const override { return m_body; }
    void* QueryInterface(int32_t kind) override { return kind == EInterfaceKind_WorldObject ? &m_wrapper : nullptr; }
};

TEST_F(HudItemSetTest, ABarAttachedToAVehicleInstanceShowsItsLinkedBodysConditionAndNoneWithoutABody)
{
    DamagedBody body;
    body.m_damage = 0.25f;
    LinkedVehicleInstance car;
    car.m_body = &body;
    m_hud.AttachItem(95, &car, nullptr);
    EXPECT_TRUE(m_hud.IsItemAttached(95));
    EXPECT_EQ(m_hud.GetItemValue(95), 75);
    body.m_damage = 0.6f;
    // No entity is passed, so the new reading has to come through the instance attached earlier.
    m_hud.GetBar(0)->UpdateFromEntity(nullptr);
    EXPECT_EQ(m_hud.GetItemValue(95), 40) << "it follows the damage";
    body.m_damage = 1.5f;
    m_hud.GetBar(0)->UpdateFromEntity(nullptr);
    EXPECT_EQ(m_hud.GetItemValue(95), 0) << "clamped to empty";
    car.m_body = nullptr;
    // The bar already stood at 0, so it is first moved to 50. Without this the last check would
    // pass even if the update did nothing.
    m_hud.SetItemValues(95, 50, 0, 0, 0);
    m_hud.GetBar(0)->UpdateFromEntity(nullptr);
    EXPECT_EQ(m_hud.GetItemValue(95), 0) << "an instance without its vehicle";
}

TEST_F(HudItemSetTest, TheNumericReadOutShowsAHundredthOfItsValueInWholesAndHundredths)
{
    // The sign is dropped and the rest split by a hundred: 1234 gives 12 and 34, as in 12.34. The
    // item's own value reads back as 1234, also without the sign.
    m_hud.SetItemValues(66, -1234, 0, 0, 0);
    const OverlayItem* const text = m_set.FindText(66);
    EXPECT_TRUE(text->Argument(0).IsText());
    EXPECT_STREQ(text->Argument(0).GetText(), "");
    EXPECT_EQ(text->Argument(1).GetNumber(), 12);
    EXPECT_EQ(text->Argument(2).GetNumber(), 34);
    EXPECT_EQ(m_hud.GetItemValue(66), 1234);
}

TEST_F(HudItemSetTest, OtherTextItemsTakeTheFourWordsAndACopiedText)
{
    m_hud.SetItemValues(70, 7, 8, 9, 10);
    int32_t values[4];
    m_hud.GetItemValues(70, values);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[3], 10);
    EXPECT_EQ(m_hud.GetItemValue(70), 7);
    char text[] = "FIRST";
    m_hud.SetItemText(70, text);
    // The caller's buffer changes after the call, so the text can still read FIRST only if the
    // item took a copy.
    text[0] = 'X';
    EXPECT_STREQ(m_set.FindText(70)->Argument(0).GetText(), "FIRST");
    // An id that belongs to no item answers 0.
    EXPECT_EQ(m_hud.GetItemValue(500), 0);
}

TEST_F(HudItemSetTest, HealthReadsOneForASliverAndNoneAtZero)
{
    struct Case
    {
        float m_health;
        int32_t m_shown;
    };
    // A health of 0.004 is 0.4 percent, which would round or cut to 0 and make a living player
    // look dead, so it shows as 1. True zero still shows 0.
    for (const Case c : {Case{1.0f, 100}, Case{0.004f, 1}, Case{0.0f, 0}, Case{0.5f, 50}})
    {
        HudPlayerReading reading;
        reading.m_health = c.m_health;
        m_hud.UpdateFromPlayer(&reading);
        m_hud.RefreshGauges();
        EXPECT_EQ(NumberShown({20, 21, 22}), c.m_shown) << c.m_health;
    }
}

TEST_F(HudItemSetTest, TheMissionTimerStopsAtNinetyNineMinutesFiftyNineSeconds)
{
    // 754.25 seconds is 12 minutes, 34 seconds and 25 hundredths, with two digit sprites for each
    // part.
    m_hud.UpdateTimer(754.25f);
    EXPECT_EQ(NumberShown({88, 89}), 12);
    EXPECT_EQ(NumberShown({90, 132}), 34);
    EXPECT_EQ(NumberShown({133, 134}), 25);
    // The size of this time is 116 minutes 40 seconds, more than two minute digits can hold, so
    // every part stops at its highest value. The negative sign does not bring the display to zero.
    m_hud.UpdateTimer(-7000.0f);
    EXPECT_EQ(NumberShown({88, 89}), 99);
    EXPECT_EQ(NumberShown({90, 132}), 59);
    EXPECT_EQ(NumberShown({133, 134}), 99);
}

TEST_F(HudItemSetTest, TheWeaponPanelStaysSixtyOneUpdatesAfterAChangeThenFadesOverTwentyNine)
{
    HudPlayerReading reading;
    reading.m_hasWeapon = true;
    reading.m_weaponType = 3;
    m_hud.UpdateFromPlayer(&reading);   // the first look only records the type
    EXPECT_EQ(m_hud.GetWeaponPanelAlpha(), 0.0f);
    reading.m_weaponType = 4;
    std::vector<float> alphas;
    // Entry i holds the alpha after update i + 1, counted from the change of weapon. Entries 0 to
    // 60 are therefore the sixty-one updates of the stay, and 61 to 89 the twenty-nine of the
    // fade.
    for (int32_t i = 0; i < 95; ++i)
    {
        m_hud.UpdateFromPlayer(&reading);
        alphas.push_back(m_hud.GetWeaponPanelAlpha());
    }
    // The first four entries are left unchecked, since the panel may still be coming in during
    // them.
    for (int32_t i = 4; i < 61; ++i)
        EXPECT_EQ(alphas[size_t(i)], 1.0f) << i;
    // The fade does not start from full: the alpha drops from 1 straight to 28/60 and goes down
    // from there, reaching 0 at entry 89.
    EXPECT_FLOAT_EQ(alphas[61], 28.0f / 60.0f);
    for (int32_t i = 62; i < 90; ++i)
        EXPECT_LT(alphas[size_t(i)], alphas[size_t(i - 1)]) << i;
    EXPECT_EQ(alphas[89], 0.0f);
    EXPECT_GT(alphas[88], 0.0f);
    EXPECT_EQ(alphas[94], 0.0f);
}

TEST_F(HudItemSetTest, WhileTheWeaponDisplayIsClearedTheWeaponPanelStaysOut)
{
    OverlayManager overlays;
    ServiceTable[EService_OverlayManager] = &overlays;
    HudPlayerReading reading;
    reading.m_hasWeapon = true;
    reading.m_weaponDrawn = true;
    reading.m_weaponType = 4;
    // The reading has a drawn weapon, which would otherwise bring the panel in, so an alpha of 0
    // after five updates is due to this switch.
    overlays.SetWeaponDisplayShown(false);
    for (int32_t i = 0; i < 5; ++i)
        m_hud.UpdateFromPlayer(&reading);
    EXPECT_EQ(m_hud.GetWeaponPanelAlpha(), 0.0f);
    overlays.SetWeaponDisplayShown(true);
    m_hud.UpdateFromPlayer(&reading);
    EXPECT_GT(m_hud.GetWeaponPanelAlpha(), 0.0f) << "it comes back in";
    // The manager is local to this test, so its entry is cleared before it goes. The checks above
    // are EXPECTs, which do not return early and skip this line.
    ServiceTable[EService_OverlayManager] = nullptr;
}

TEST_F(HudItemSetTest, TheOdometerAddsSpeedTimesWorldTimeWhateverTheFrameRate)
{
    // Ten metres a second for two seconds of world time, read every 16 steps (every fourth of 30
    // drawn frames a second) or every 4 steps (of 120): the odometer gains 2.237 x 20 either way.
    for (const int32_t stepsPerUpdate : {16, 4})
    {
        m_hud.GetOdometer()->SetValue(0.0f);
        m_hud.Reset();
        HudPlayerReading reading;
        reading.m_inVehicle = true;
        // The length of (6, 0, 8) is 10, so the speed must come from the whole vector and not from
        // one axis. At 2.237 miles an hour for each metre a second this makes the 22.37 checked
        // below.
        reading.m_vehicleVelocity = Vector4{6.0f, 0.0f, 8.0f, 0.0f};
        // This first update comes before the clock moves and gives the later ones a tick to
        // measure from. The 240 steps that follow are two seconds at 120 steps a second.
        m_hud.UpdateFromPlayer(&reading);
        for (int32_t step = 0; step < 240; step += stepsPerUpdate)
        {
            m_clock.m_worldTickCount += stepsPerUpdate;
            m_hud.UpdateFromPlayer(&reading);
        }
        EXPECT_NEAR(m_hud.GetOdometer()->GetValue(), 44.74f, 1e-3f) << stepsPerUpdate;
        EXPECT_FLOAT_EQ(m_hud.GetSpeedTarget(), 22.37f);
    }
}

TEST_F(HudItemSetTest, TheOdometerOfACarStirringOnItsSpringsStandsStill)
{
    // A car at rest still moves by millimetres a second; its odometer neither counts that nor
    // leaves a slow crawl uncounted.
    const struct
    {
        float m_metresPerSecond;
        float m_gained;
    } rows[] = {{0.005f, 0.0f}, {0.04f, 0.0f}, {0.5f, 0.5f * 2.237f * 2.0f}};
    // The two slow rows must add nothing and the third its full distance, 0.5 x 2.237 x 2 = 2.237,
    // so the cut-off lies between 0.04 and 0.5 metres a second.
    for (const auto& row : rows)
    {
        m_hud.GetOdometer()->SetValue(0.0f);
        m_hud.Reset();
        HudPlayerReading reading;
        reading.m_inVehicle = true;
        // The motion is along y, so the third row also shows that vertical speed counts.
        reading.m_vehicleVelocity = Vector4{0.0f, row.m_metresPerSecond, 0.0f, 0.0f};
        m_hud.UpdateFromPlayer(&reading);
        for (int32_t step = 0; step < 240; step += 4)
        {
            m_clock.m_worldTickCount += 4;
            m_hud.UpdateFromPlayer(&reading);
        }
        EXPECT_NEAR(m_hud.GetOdometer()->GetValue(), row.m_gained, 1e-3f) << row.m_metresPerSecond;
    }
}

TEST_F(HudItemSetTest, TheMinimapZoomsOutAboveTwentyMilesAnHourAndBackOnFoot)
{
    HudPlayerReading reading;
    reading.m_inVehicle = true;
    // Dividing by 2.237 turns 60 miles an hour into metres a second, which puts the car 40 above
    // the threshold of 20.
    reading.m_vehicleVelocity = Vector4{0.0f, 0.0f, 60.0f / 2.237f, 0.0f};
    m_hud.UpdateFromPlayer(&reading);
    EXPECT_FLOAT_EQ(m_hud.GetZoom().m_target, 2.25f);   // 40 x 0.03125 + 1 = 2.25
    // One update brings the zoom to 1.04 and no further, so it eases towards its target instead of
    // jumping.
    EXPECT_FLOAT_EQ(m_hud.GetZoom().m_current, 1.04f);
    reading.m_inVehicle = false;
    m_hud.UpdateFromPlayer(&reading);
    EXPECT_EQ(m_hud.GetZoom().m_target, 1.0f);
    // The reading still carries the car's velocity, but outside a vehicle it is ignored.
    EXPECT_EQ(m_hud.GetSpeedTarget(), 0.0f);
}

TEST(HudPanelStripLayout, ALayoutPlacesAndShowsTheStripNoLayoutHidesItAndOthersChangeNothing)
{
    // The "Now" strip: five panels in group 18.
    OverlayFileSource file;
    for (const int16_t id : {107, 108, 109, 110, 111})
        file.m_items.push_back(OverlaySprite(id, 18));
    const std::vector<uint8_t> bytes = OverlayFileWriter::Write(file);
    OverlaySet set;
    ASSERT_TRUE(set.ReadImage(bytes.data(), bytes.size()));
    HudItemSet hud;
    hud.Build(set, 1);
    EXPECT_FALSE(set.IsGroupVisible(18));
    EXPECT_EQ(hud.GetLayout(), HudItemSet::kNoLayout);

    // Layout 3 puts the outer panels in column 1 and the inner three in column 0.
    hud.SetLayout(3);
    EXPECT_TRUE(set.IsGroupVisible(18));
    EXPECT_EQ(hud.GetLayout(), 3);
    // The columns are 0.25 apart in the texture, so column 0 starts at 0.0075 and column 1 at
    // 0.2575.
    EXPECT_NEAR(set.FindSprite(107)->m_uv[0], 0.2575f, 1e-6f);
    EXPECT_NEAR(set.FindSprite(109)->m_uv[0], 0.0075f, 1e-6f);
    // There is no layout 7, and the request leaves the strip, its texture windows and the stored
    // layout as they were.
    hud.SetLayout(7);
    EXPECT_EQ(hud.GetLayout(), 3);
    EXPECT_TRUE(set.IsGroupVisible(18));
    EXPECT_NEAR(set.FindSprite(107)->m_uv[0], 0.2575f, 1e-6f);

    hud.SetLayout(HudItemSet::kNoLayout);
    EXPECT_FALSE(set.IsGroupVisible(18));
    EXPECT_EQ(hud.GetLayout(), HudItemSet::kNoLayout);
    // A layout is set again first so that the reset has a visible strip to take away.
    hud.SetLayout(0);
    hud.Reset();
    EXPECT_FALSE(set.IsGroupVisible(18)) << "a reset takes the strip away";
    EXPECT_EQ(hud.GetLayout(), HudItemSet::kNoLayout);
}

TEST_F(HudItemSetTest, BuildHidesTheMissionGroupsAndTheMarkersAndDrawShowsThePanelsByAlpha)
{
    // Group numbers come from the table of the same era the fixture built, so the test follows the
    // table if they change.
    const HudEraTable& now = HudItemTables::ForEra(1);
    for (const int32_t group : {now.m_groups.m_weapon, now.m_groups.m_mission1, now.m_groups.m_vehicle,
                                now.m_groups.m_mission2, now.m_groups.m_mission3, now.m_bars[1].m_group})
        EXPECT_FALSE(m_set.IsGroupVisible(group)) << group;
    EXPECT_FALSE(m_set.FindSprite(62)->m_visible);
    EXPECT_FALSE(m_set.FindSprite(154)->m_visible);
    m_hud.ShowGroup(now.m_groups.m_mission2);
    EXPECT_TRUE(m_set.IsGroupVisible(now.m_groups.m_mission2));

    HudPlayerReading reading;
    reading.m_inVehicle = true;
    m_hud.UpdateFromPlayer(&reading);
    OverlayQuadRecorder quads;
    RenderView view(RenderView::kTypeMain);
    m_hud.Draw(view, true);
    EXPECT_TRUE(m_set.IsGroupVisible(now.m_groups.m_vehicle));
    // A single update in a vehicle brings the panel to 0.2. Draw passes that alpha to the group
    // and shows it, while the weapon group, still at 0, stays hidden.
    EXPECT_FLOAT_EQ(m_set.GetGroupAlpha(now.m_groups.m_vehicle), 0.2f);
    EXPECT_FALSE(m_set.IsGroupVisible(now.m_groups.m_weapon));
    // Up to here Draw has only set group states. The quad expected after Suppress is the first one
    // drawn directly.
    EXPECT_TRUE(quads.m_quads.empty());

    // Suppressed, the light of item 154 is drawn at once, pulsing with the flash phase.
    m_hud.Suppress();
    m_hud.Draw(view, false);
    ASSERT_EQ(quads.m_quads.size(), 1u);
    EXPECT_NEAR(OverlayQuadRecorder::Alpha(quads.m_quads[0]), 0.2f, 0.01f);
    m_hud.Reset();
    EXPECT_FALSE(m_hud.IsSuppressed());
}
}

TEST(RollingDigitCounter, DigitsWhoseLowerPlacesAreAllNineRollWithTheUnits)
{
    OverlaySet set;
    ASSERT_TRUE(ReadFivePlaces(set));
    RollingDigitCounter counter(set, {{1, 2, 3, 4, 5}, 1.0f, 9999.0f, 44.1f, 0.52f, false});
    counter.SetValue(1299.0f);
    // The counter is first shown at rest on 1299, so the half added next counts as a move and
    // makes the digits roll.
    counter.Refresh();
    counter.AddValue(0.5f);
    counter.Refresh();
    // Moving to 1299.5, ten-thousands to units: 0, 1, 2.5, 9.5, 9.5.
    const float shown[5] = {0.0f, 1.0f, 2.5f, 9.5f, 9.5f};
    for (int16_t place = 0; place < 5; ++place)
    {
        const OverlayItem* const digit = set.FindSprite(place + 1);
        const float whole = std::trunc(shown[place]);
        // A window is 10/128 wide on a step of 11/128, so it stops short of the next digit. The
        // roll moves it vertically by half the fraction: 2.5 puts the top edge at 0.25, and the
        // height stays 0.5.
        EXPECT_FLOAT_EQ(digit->m_uv[0], whole * 11.0f / 128.0f) << place;
        EXPECT_FLOAT_EQ(digit->m_uv[2], whole * 11.0f / 128.0f + 10.0f / 128.0f) << place;
        EXPECT_FLOAT_EQ(digit->m_uv[1], 0.5f - (shown[place] - whole) * 0.5f) << place;
        EXPECT_FLOAT_EQ(digit->m_uv[3], digit->m_uv[1] + 0.5f) << place;
    }
}

TEST(RollingDigitCounter, AValueAtRestShowsWholeDigits)
{
    // An odometer driven to 1299.5 (its units rolled half way while it moved) that then stands:
    // every place shows its whole digit, 01299, as set or as left by the last move.
    OverlaySet set;
    ASSERT_TRUE(ReadFivePlaces(set));
    RollingDigitCounter counter(set, {{1, 2, 3, 4, 5}, 1.0f, 1e8f, 100.0f, 100.0f, false});
    const float whole[5] = {0.0f, 1.0f, 2.0f, 9.0f, 9.0f};
    // The order matters: the first pass leaves the counter on 1299.5, and the second starts from
    // there to reach the same value by moving.
    for (const bool fromSet : {true, false})
    {
        if (fromSet)
            counter.SetValue(1299.5f);
        else
        {
            counter.AddValue(0.25f);
            counter.Refresh();
            // The value is now 1299.75, so the units stand at 9.75 and their top edge at 0.5 -
            // 0.375 = 0.125.
            EXPECT_FLOAT_EQ(set.FindSprite(5)->m_uv[1], 0.5f - 0.75f * 0.5f) << "rolling while it moves";
            counter.AddValue(-0.25f);
            counter.Refresh();
            // Adding zero is what tells the counter it has stopped. Without it the last move would
            // still count and the digits would stay half rolled.
            counter.AddValue(0.0f);
        }
        counter.Refresh();
        for (int16_t place = 0; place < 5; ++place)
        {
            const OverlayItem* const digit = set.FindSprite(place + 1);
            EXPECT_FLOAT_EQ(digit->m_uv[0], whole[place] * 11.0f / 128.0f) << place << (fromSet ? " set" : " moved");
            EXPECT_FLOAT_EQ(digit->m_uv[1], 0.5f) << place << (fromSet ? " set" : " moved");
        }
    }
}

TEST(RollingDigitCounter, ANewTargetIsReachedInStepsOfFortyPercentOfTheDistance)
{
    OverlaySet set;
    // The set is empty and the place ids are -1, so the counter runs without sprites and its
    // numbers are tested alone.
    RollingDigitCounter counter(set, {{-1, -1, -1, -1, -1}, 1.0f, 200.00002f, 44.1f, 0.52f, true});
    counter.SetValue(100.0f);
    counter.SetTarget(49.7f);   // whole numbers only: 49
    EXPECT_EQ(counter.GetValue(), 49.0f);
    counter.Refresh();
    // GetValue answers the target at once, while GetCurrent follows on refreshes. The distance is
    // 100 - 49 = 51, of which 40 percent is 20.4, leaving 79.6.
    EXPECT_FLOAT_EQ(counter.GetCurrent(), 100.0f - 51.0f * 0.4f);
    counter.SetTarget(0.3f);   // a positive target reads at least 1
    EXPECT_EQ(counter.GetValue(), 1.0f);
}

TEST(HudHeatMeter, ReadingsLightSegmentsAndOutSegmentsFadeOverTwentyRefreshes)
{
    // A column has 20 segments. Half gives 11 and not 10, and 0.1 gives 3 below, so a reading
    // above zero lights one segment more than its plain share until the column is full. A reading
    // above 1 lights none.
    EXPECT_EQ(HudHeatMeter::CountOf(1.0f), 20);
    EXPECT_EQ(HudHeatMeter::CountOf(0.5f), 11);
    EXPECT_EQ(HudHeatMeter::CountOf(0.0f), 0);
    EXPECT_EQ(HudHeatMeter::CountOf(1.5f), 0);

    OverlayFileSource file;
    file.m_items.push_back(OverlaySprite(145, 0));
    // Sprites 198 to 237 form two columns of 20, starting at the ids 198 and 218 given to the
    // meter.
    for (int16_t id = 198; id < 238; ++id)
        file.m_items.push_back(OverlaySprite(id, 0));
    const std::vector<uint8_t> bytes = OverlayFileWriter::Write(file);
    OverlaySet set;
    ASSERT_TRUE(set.ReadImage(bytes.data(), bytes.size()));
    HudHeatMeter meter(set, 145, {198, 218});
    EXPECT_EQ(set.FindSprite(198)->m_colour[3], 0.0f);
    // The second value feeds column 0 and the first feeds column 1. Column 0 therefore has 11
    // segments lit, indices 0 to 10, and column 1 has three, indices 0 to 2.
    meter.SetValues(0.1f, 0.5f, 0.0f, true, false);
    EXPECT_EQ(set.FindSprite(145)->m_colour[3], HudHeatMeter::kDimAlpha);
    EXPECT_TRUE(meter.IsLit(0, 10));
    EXPECT_FALSE(meter.IsLit(0, 11));
    EXPECT_EQ(set.FindSprite(198)->m_colour[3], HudHeatMeter::kDimAlpha);
    EXPECT_TRUE(meter.IsLit(1, 2));
    EXPECT_FALSE(meter.IsLit(1, 3));
    meter.SetValues(0.0f, 0.0f, 0.0f, false, false);
    // A segment stops being lit at once, but its sprite fades on later refreshes: after twenty it
    // is still faintly visible, and the next one brings it to 0.
    EXPECT_FALSE(meter.IsLit(0, 0));
    for (int32_t i = 0; i < 20; ++i)
        meter.Refresh();
    EXPECT_GT(set.FindSprite(218)->m_colour[3], 0.0f);
    meter.Refresh();
    EXPECT_EQ(set.FindSprite(218)->m_colour[3], 0.0f);
}

TEST(WarningGauge, AFallFlashesOnceAndALowValueBlinks)
{
    OverlayFileSource file;
    file.m_items.push_back(OverlaySprite(14, 0));
    const std::vector<uint8_t> bytes = OverlayFileWriter::Write(file);
    OverlaySet set;
    ASSERT_TRUE(set.ReadImage(bytes.data(), bytes.size()));
    auto digits = std::make_unique<DigitDisplay>(set, DigitDisplay::Setup{{-1, -1, -1, -1, -1}, 1.0f, 200.0f});
    // The gauge takes ownership of the digits, so the local pointer is empty from here on.
    WarningGauge gauge(std::move(digits), set, 14, EWarningStyle_OnOff);
    // A first value is needed for the next one to count as a fall.
    gauge.SetValue(80.0f);
    gauge.SetValue(60.0f);   // it fell: on at once, off after ten refreshes
    std::vector<float> alphas;
    for (int32_t i = 0; i < 11; ++i)
    {
        gauge.Refresh();
        alphas.push_back(set.FindSprite(14)->m_colour[3]);
    }
    EXPECT_EQ(alphas[0], 1.0f);
    EXPECT_EQ(alphas[8], 1.0f);
    EXPECT_EQ(alphas[10], 0.0f);
    gauge.SetValue(5.0f);   // low: on and off in turn, five refreshes each
    int32_t changes = 0;
    // No alpha equals -1, so the first refresh counts as a change. Four states of five refreshes
    // each fill the twenty, which gives the four changes asked for.
    float last = -1.0f;
    for (int32_t i = 0; i < 20; ++i)
    {
        gauge.Refresh();
        const float alpha = set.FindSprite(14)->m_colour[3];
        changes += alpha != last ? 1 : 0;
        last = alpha;
    }
    EXPECT_GE(changes, 4);
}

TEST(HudItemSet, OnASetWithoutItemsEveryOperationDoesNothingAndQueriesAnswerZero)
{
    // Both eras are run because each has its own table of items, and any of those items may be
    // looked up in the empty set.
    for (const int32_t era : {0, 1})
    {
        OverlaySet empty;
        HudItemSet hud;
        hud.Build(empty, era);
        HudPlayerReading reading;
        reading.m_inVehicle = true;
        reading.m_hasWeapon = true;
        reading.m_weaponDrawn = true;
        reading.m_felony[1] = 0.5f;
        hud.UpdateFromPlayer(&reading);
        hud.RefreshGauges();
        hud.UpdateMissionElements();
        hud.UpdateTimer(12.0f);
        for (const int32_t id : {66, 95, 96, 97, 70, -1})
        {
            hud.SetItemValues(id, 5, 6, 7, 8);
            hud.SetItemText(id, "text");
            hud.ShowOverlayItem(id);
            EXPECT_EQ(hud.GetItemValue(id), 0) << era << " " << id;
            EXPECT_FALSE(hud.IsItemAttached(id));
        }
        hud.SetLayout(3);
        hud.SignalProgress();
        RenderView view(RenderView::kTypeMain);
        OverlayQuadRecorder quads;
        hud.Suppress();
        hud.Draw(view, false);
        EXPECT_TRUE(quads.m_quads.empty());
        // After the release the HUD counts as not built, and the Update that follows must still
        // return without touching the items.
        hud.Release();
        EXPECT_FALSE(hud.IsBuilt());
        hud.Update();
    }
}

namespace
{
class MetresProfile final : public HudProfile
{
public:
    float GetDistanceValue() const override { return m_metres; }
    void SetDistanceValue(float metres) override { m_metres = metres; }
    bool IsRewardUnlocked(int) const override { return false; }
    float m_metres = 1000.0f;
};
}

TEST_F(HudItemSetTest, TheProfileKeepsTheDistanceInMetresWhileTheOdometerCountsMilesPerHourSeconds)
{
    MetresProfile profile;
    // The profile has to be installed before the build, which takes the odometer's start from it.
    // The fixture had already built the HUD without one, so it is built again here: 1000 metres x
    // 2.237 = 2237.
    HudProfile::Install(&profile);
    m_hud.Build(m_set, 1);
    EXPECT_FLOAT_EQ(m_hud.GetOdometer()->GetValue(), 2237.0f);
    HudPlayerReading reading;
    reading.m_inVehicle = true;
    reading.m_vehicleVelocity = Vector4{0.0f, 0.0f, 10.0f, 0.0f};
    m_hud.UpdateFromPlayer(&reading);
    m_clock.m_worldTickCount += 120;   // one second at 10 m/s
    m_hud.UpdateFromPlayer(&reading);
    m_hud.RefreshGauges();
    // The profile is local, so it is taken out of the global slot before the test ends. By now the
    // update has written the new distance back: 2259.37 / 2.237 = 1010 metres.
    HudProfile::Install(nullptr);
    EXPECT_NEAR(profile.m_metres, 1010.0f, 1e-2f);
    // 2259.37 x 0.006213712 = 14.04: tenths of a mile.
    EXPECT_EQ(NumberShown({78, 79, 80, 81, 82}), 14);
}
