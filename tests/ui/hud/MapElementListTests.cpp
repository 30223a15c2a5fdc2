/*
 * Exercises a list of map markers from adding records through to the draw requests they turn into.
 * Records go in through Add, and SetWaypoint holds one more marker apart from them. PlaceMarker
 * turns a single record into an icon, colour and transform, while Draw does a whole pass into a
 * canvas that records it. Zoom, selection, pulse and frame counter are state inside the list, so
 * the order of calls within a test matters. The fixture builds a new list for each of its tests,
 * and the style table further down feeds one parameterised test.
 */
#include "ui/hud/MapElementList.h"

#include "tests/support/TestNames.h"
#include "tests/ui/hud/MinimapTestSprites.h"
#include "tests/ui/hud/RecordingMinimapCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Puts a record on the ground plane: height 0, w 1 and a last argument of 0, so a test varies only
// the kind, x and z.
HudElementRecord ListRecordAt(int32_t kind, float x, float z)
{
    return HudElementRecord::Make(kind, {x, 0.0f, z, 1.0f}, 0.0f);
}

class MapElementListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes the framework skip the test body, so no test runs on a
        // list without its sprites.
        ASSERT_TRUE(m_list.InitFromSprites(MinimapTestSprites::Frame(), MinimapTestSprites::Compass()));
    }

    /// The handles the icon pass draws, in order.
    std::vector<uint32_t> IconPassHandles(bool fullMap)
    {
        RecordingMinimapCanvas canvas;
        m_list.Draw(canvas, fullMap, EMapDrawPass_Icons);
        std::vector<uint32_t> handles;
        for (const DrawRequest& request : canvas.m_models)
            handles.push_back(request.m_handle - MapElementList::kMapModelTable);
        return handles;
    }

    // Holds no elements after SetUp, yet Total is already 1 because the player is counted.
    MapElementList m_list;
};
} // namespace

// GetCount covers the added elements alone while Total adds the player, so a full list of 32 gives
// 33.
TEST_F(MapElementListTest, AThirtyThirdElementOfOneFrameIsDroppedAndClearEmptiesTheList)
{
    // Each x equals its loop index, so the positions that remain tell which record was refused.
    for (int i = 0; i < 33; ++i)
        m_list.Add(ListRecordAt(EHudElementKind_Vehicle, float(i), 0.0f));
    EXPECT_EQ(m_list.GetCount(), MapElementList::kCapacity);
    // The 33rd (x 32) is not among them.
    for (uint32_t i = 0; i < m_list.GetCount(); ++i)
        EXPECT_NE(m_list.GetElement(i).m_position.x, 32.0f);
    // Elements, then the player.
    EXPECT_EQ(m_list.Total(), 33);
    // Clear removes the elements but not the player, which is why 1 remains rather than 0.
    m_list.Clear();
    EXPECT_EQ(m_list.Total(), 1);
}

// The order exists as soon as the records are added: GetElement is read with no sort or draw call
// in between.
TEST_F(MapElementListTest, KindsOrderByTheirBonusWhateverTheirPlaceThenByXPlusZ)
{
    // This vehicle's x + z is 8000 and each non-vehicle's is -8000, so a kind's bonus has to
    // outweigh a gap of 16000 to put the others first.
    m_list.Add(ListRecordAt(EHudElementKind_Vehicle, 4000.0f, 4000.0f));
    m_list.Add(ListRecordAt(EHudElementKind_Green, -4000.0f, -4000.0f));
    m_list.Add(ListRecordAt(EHudElementKind_MissionIcon, -4000.0f, -4000.0f));
    m_list.Add(ListRecordAt(EHudElementKind_Vehicle, 100.0f, 0.0f));
    m_list.Add(ListRecordAt(EHudElementKind_GreenTurned, -4000.0f, -4000.0f));
    m_list.Add(ListRecordAt(EHudElementKind_RedIcon, -4000.0f, -4000.0f));
    // Two vehicles close the list as the 3s; the other four kinds come first although they were
    // added among them.
    const int32_t kinds[] = {8, 9, 11, 10, 3, 3};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(m_list.GetElement(i).m_kind, kinds[i]) << i;
    // Within one kind the larger sum leads: 8000 comes before 100.
    EXPECT_EQ(m_list.GetElement(4).m_position.x, 4000.0f);
    EXPECT_EQ(m_list.GetElement(5).m_position.x, 100.0f);
}

// Adding a centre or a player overwrites the single stored record instead of using up an element
// slot, so three adds leave a count of 1.
TEST_F(MapElementListTest, KindsOneAndTwoReplaceTheCentreAndThePlayerAndIndicesReachThem)
{
    m_list.Add(HudElementRecord::Make(EHudElementKind_MapCentre, {10.0f, 0.0f, 20.0f, 1.0f}, 1.0f));
    m_list.Add(HudElementRecord::Make(EHudElementKind_Player, {30.0f, 0.0f, 40.0f, 1.0f}, 2.0f));
    m_list.Add(ListRecordAt(EHudElementKind_Vehicle, 5.0f, 5.0f));
    EXPECT_EQ(m_list.GetCount(), 1u);
    // The record is both question and answer: GetRecord reads its kind and fills in the rest.
    HudElementRecord record;
    record.m_kind = EHudElementKind_MapCentre;
    ASSERT_TRUE(m_list.GetRecord(record));
    EXPECT_EQ(record.m_position.x, 10.0f);
    // A vehicle is in the list, but lookup by kind does not answer for ordinary elements.
    record.m_kind = EHudElementKind_Vehicle;
    EXPECT_FALSE(m_list.GetRecord(record));

    // The waypoint comes after the player in index order: 1 element + player + waypoint = 3, valid
    // indices 0 to 2. The centre has no index.
    m_list.SetWaypoint({500.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_EQ(m_list.Total(), 3);
    ASSERT_TRUE(m_list.GetAt(0, record));
    EXPECT_EQ(record.m_kind, EHudElementKind_Vehicle);
    ASSERT_TRUE(m_list.GetAt(1, record));
    EXPECT_EQ(record.m_kind, EHudElementKind_Player);
    ASSERT_TRUE(m_list.GetAt(2, record));
    EXPECT_EQ(record.m_kind, EHudElementKind_Icon);
    EXPECT_EQ(record.m_position.x, 500.0f);
    EXPECT_FALSE(m_list.GetAt(3, record));
    EXPECT_FALSE(m_list.GetAt(-1, record));
    // An index equal to Total is one past the end and leaves nothing selected, shown as -1.
    m_list.Select(3);
    EXPECT_EQ(m_list.GetSelected(), -1);
}

// SetWaypoint is a toggle with a tolerance: a position close to the current waypoint removes it,
// one farther off moves it.
TEST_F(MapElementListTest, AWaypointSetTwiceOnOneSpotIsRemovedAndFiftyAwayMoved)
{
    const Vector4 spot{1200.0f, 0.0f, -300.0f, 1.0f};
    m_list.SetWaypoint(spot);
    ASSERT_TRUE(m_list.HasWaypoint());
    const HudElementRecord& waypoint = m_list.GetWaypoint();
    EXPECT_EQ(waypoint.m_kind, EHudElementKind_Icon);
    // The waypoint carries its own colour, with full green, and marks it as given so that it is
    // used instead of a default.
    EXPECT_EQ(waypoint.m_icon.m_colour.m_rgba[1], 255);
    EXPECT_EQ(waypoint.m_icon.m_colour.m_given, 1);
    EXPECT_EQ(waypoint.m_icon.m_routeArrow, 0);

    // 50 units along x is outside the tolerance, so the waypoint moves and later distances are
    // measured from this new spot.
    m_list.SetWaypoint({spot.x + 50.0f, spot.y, spot.z, 1.0f});
    EXPECT_TRUE(m_list.HasWaypoint());
    EXPECT_EQ(m_list.GetWaypoint().m_position.x, spot.x + 50.0f);

    // Selected when removed: the selection moves to the element before it (the player).
    m_list.Select(m_list.Total() - 1);
    // The waypoint is now at spot.x + 50, so this offset is (3, 4), a distance of 5: near enough
    // to count as the same spot.
    m_list.SetWaypoint({spot.x + 53.0f, spot.y, spot.z + 4.0f, 1.0f});
    EXPECT_FALSE(m_list.HasWaypoint());
    // Total falls from 2 to 1, so the selected index must drop from 1 to 0 or it would point past
    // the end.
    EXPECT_EQ(m_list.GetSelected(), m_list.Total() - 1);
    EXPECT_EQ(m_list.Total(), 1);

    // Cleared (a finished load) while selected: the same; clearing again changes nothing.
    m_list.SetWaypoint(spot);
    m_list.Select(m_list.Total() - 1);
    m_list.ClearWaypoint();
    EXPECT_FALSE(m_list.HasWaypoint());
    EXPECT_EQ(m_list.GetSelected(), m_list.Total() - 1);
    // With no waypoint left the selection must stay at 0; stepping back again would deselect the
    // player.
    m_list.ClearWaypoint();
    EXPECT_EQ(m_list.GetSelected(), 0);
    EXPECT_EQ(m_list.Total(), 1);
}

TEST_F(MapElementListTest, TheEdgeRadiusFollowsOneRuleFromInitOn)
{
    // tan(pi / 8) x zoom x 450: about 186 at zoom 1, before any SetZoom as after.
    EXPECT_NEAR(m_list.GetEdgeRadius(), 186.40f, 0.01f);
    // The radius is proportional to zoom, so doubling the zoom doubles it.
    m_list.SetZoom(2.0f);
    EXPECT_NEAR(m_list.GetEdgeRadius(), 372.79f, 0.01f);
    // Going back to zoom 1 restores the first value, so the radius depends on the current zoom and
    // not on earlier ones.
    m_list.SetZoom(1.0f);
    EXPECT_NEAR(m_list.GetEdgeRadius(), 186.40f, 0.01f);
}

TEST_F(MapElementListTest, AVehicleThousandAwaySitsOnTheEdgePointingAtItAndAnAreaMarkerThereIsNotDrawn)
{
    // The centre goes in first because the edge is a circle around it; offsets below are measured
    // from (200, 100).
    m_list.Add(HudElementRecord::Make(EHudElementKind_MapCentre, {200.0f, 0.0f, 100.0f, 1.0f}, 0.0f));
    // The offset (600, 800) has length 1000, well outside the radius of about 186 at zoom 1.
    const HudElementRecord vehicle = ListRecordAt(EHudElementKind_Vehicle, 200.0f + 600.0f, 100.0f + 800.0f);
    MapMarkerDraw draw;
    ASSERT_TRUE(m_list.PlaceMarker(vehicle, false, false, draw));
    // A marker held at the edge loses its own icon for the edge one.
    EXPECT_EQ(draw.m_icon, MapElementList::kEdgeIcon);
    const float dx = draw.m_worldPosition.x - 200.0f;
    const float dz = draw.m_worldPosition.z - 100.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 186.4f, 0.1f);
    // Only the length is cut: the offset becomes about (111.8, 149.1), which keeps the ratio 0.75.
    EXPECT_NEAR(dx / dz, 600.0f / 800.0f, 1e-4f);
    // Turned toward the vehicle: atan2(600, 800) about the vertical axis.
    const float heading = std::atan2(600.0f, 800.0f);
    // For this 3-4-5 triangle the cosine is 0.8 and the sine 0.6.
    EXPECT_NEAR(draw.m_transform.m_rows[0].x, std::cos(heading), 1e-5f);
    EXPECT_NEAR(draw.m_transform.m_rows[0].y, std::sin(heading), 1e-5f);
    // World units map to the plane at 0.002 with x negated: world x of about 311.8 gives -0.624,
    // and z of about 249.1 gives 0.498.
    EXPECT_NEAR(draw.m_transform.m_rows[3].x, draw.m_worldPosition.x * -0.002f, 1e-5f);
    EXPECT_NEAR(draw.m_transform.m_rows[3].y, draw.m_worldPosition.z * 0.002f, 1e-5f);

    const HudElementRecord area = ListRecordAt(EHudElementKind_Area, 200.0f + 600.0f, 100.0f + 800.0f);
    // An area marker out of range is refused rather than moved to the edge, so callers must check
    // the result before using the output.
    EXPECT_FALSE(m_list.PlaceMarker(area, false, false, draw));
    // On the full map neither is pulled in.
    ASSERT_TRUE(m_list.PlaceMarker(vehicle, false, true, draw));
    EXPECT_EQ(draw.m_icon, 1u);
    EXPECT_TRUE(m_list.PlaceMarker(area, false, true, draw));
}

TEST_F(MapElementListTest, LiftedIconsKeepOneScreenSizeOnTheMinimapButSitOnThePlaneAtZoomFiveOnTheMapPage)
{
    // With the centre at the origin, a lifted marker's shift toward it shows as a plain scaling of
    // x and z.
    m_list.Add(HudElementRecord::Make(EHudElementKind_MapCentre, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f));
    m_list.SetZoom(5.0f);
    const HudElementRecord icon = ListRecordAt(EHudElementKind_MissionIcon, 100.0f, 50.0f);
    MapMarkerDraw draw;
    // The third argument selects the map page; there a zoom of 5 is still below the point where
    // lifting starts.
    ASSERT_TRUE(m_list.PlaceMarker(icon, false, true, draw));
    EXPECT_EQ(draw.m_height, 0.0f);
    EXPECT_EQ(draw.m_worldPosition.x, 100.0f);
    EXPECT_EQ(draw.m_worldPosition.z, 50.0f);

    ASSERT_TRUE(m_list.PlaceMarker(icon, false, false, draw));
    // On the minimap the lift is zoom - 1 = 4. The position shrinks by 1 - 4 / 5, so x 100 becomes
    // 20 and z 50 becomes 10.
    EXPECT_FLOAT_EQ(draw.m_height, 4.0f);
    EXPECT_FLOAT_EQ(draw.m_worldPosition.x, 20.0f);
    EXPECT_FLOAT_EQ(draw.m_worldPosition.z, 10.0f);

    // Above zoom 7 the map page lifts them too, by zoom - 7.
    m_list.SetZoom(14.0f);
    ASSERT_TRUE(m_list.PlaceMarker(icon, false, true, draw));
    EXPECT_FLOAT_EQ(draw.m_height, 7.0f);
    // The same proportion holds here: 1 - 7 / 14 is a half, so x 100 becomes 50.
    EXPECT_FLOAT_EQ(draw.m_worldPosition.x, 50.0f);
    // Area markers stay flat.
    ASSERT_TRUE(m_list.PlaceMarker(ListRecordAt(EHudElementKind_PoliceArea, 100.0f, 50.0f), false, false, draw));
    // An icon would be lifted here, at zoom 14 on the minimap, so the zero comes from the kind and
    // not from the zoom.
    EXPECT_EQ(draw.m_height, 0.0f);
}

namespace
{
// One row of the style table: a record and what PlaceMarker must make of it.
struct StyleCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* m_name;
    HudElementRecord m_record;
    uint32_t m_icon;
    Vector4 m_colour;
    // Flags and scale have defaults so that only a row that departs from them, the half-size area,
    // spells them out.
    uint32_t m_flags = MapElementList::kModelFlags;
    float m_scale = 1.0f;
};

// Gives a record an explicit colour and, for kinds that carry one, an icon number; for other kinds
// the icon argument is ignored.
HudElementRecord Coloured(int32_t kind, int32_t icon)
{
    HudElementRecord record = ListRecordAt(kind, 10.0f, 10.0f);
    // The null check lets the helper take a kind that has no colour part.
    if (HudMarkerColour* colour = record.GetColour())
        *colour = HudMarkerColour{{51, 102, 204, 255}, 1};
    // The icon number is stored in a different part depending on the kind, so each group of kinds
    // writes its own member.
    if (kind == EHudElementKind_Icon || kind == EHudElementKind_BarPoint)
        record.m_icon.m_icon = icon;
    if (kind == EHudElementKind_MissionIcon || kind == EHudElementKind_RedIcon)
        record.m_mission.m_icon = icon;
    return record;
}

// Sets the flags after Make, which takes no flags of its own.
HudElementRecord Area(uint32_t flags)
{
    HudElementRecord record = ListRecordAt(EHudElementKind_Area, 10.0f, 10.0f);
    record.m_area.m_flags = flags;
    return record;
}

constexpr Vector4 kYellow{1.0f, 0.83137256f, 0.16470589f, 1.0f};
// The bytes Coloured writes, divided by 255: 51, 102 and 204 give 0.2, 0.4 and 0.8.
constexpr Vector4 kGiven{0.2f, 0.4f, 0.8f, 1.0f};

// Icon numbers are not drawn as they are: 1 gives 8 and 6 gives 13, both 7 higher, while 8 and 9
// give 3 and 2. The blinking row expects 5 because a new list has counted no frames.
const StyleCase kStyleCases[] = {
    {"PlayerWhiteArrow", ListRecordAt(EHudElementKind_Player, 10.0f, 10.0f), 1, {1, 1, 1, 1}},
    {"VehicleDefaultYellow", ListRecordAt(EHudElementKind_Vehicle, 10.0f, 10.0f), 1, kYellow},
    {"VehicleGivenColour", Coloured(EHudElementKind_Vehicle, 0), 1, kGiven},
    {"CharacterIcon14", ListRecordAt(EHudElementKind_Character, 10.0f, 10.0f), 14, kYellow},
    {"AreaPlain", Area(0), 4, {1, 1, 1, 1}},
    {"AreaBlinkingFirstHalf", Area(HudAreaMarkerPart::kBlinking), 5, {1, 1, 1, 1}},
    {"AreaHalfSize", Area(HudAreaMarkerPart::kHalfSize), 4, {1, 1, 1, 1}, MapElementList::kHalfSizeModelFlags, 0.5f},
    {"PoliceAreaOrange", ListRecordAt(EHudElementKind_PoliceArea, 10.0f, 10.0f), 1, {0.9490196f, 0.38039216f, 0.0f, 1.0f}},
    {"IconNumber1Gives8", Coloured(EHudElementKind_Icon, 1), 8, kGiven},
    {"IconNumber6Gives13", Coloured(EHudElementKind_BarPoint, 6), 13, kGiven},
    {"IconNumber8Gives3", Coloured(EHudElementKind_MissionIcon, 8), 3, kGiven},
    {"IconNumber9Gives2", Coloured(EHudElementKind_MissionIcon, 9), 2, kGiven},
    {"RedIconWithoutColour", ListRecordAt(EHudElementKind_RedIcon, 10.0f, 10.0f), 2, {1.0f, 0.09803922f, 0.0f, 1.0f}},
    {"GreenIcon10", ListRecordAt(EHudElementKind_Green, 10.0f, 10.0f), 10, {0.15686275f, 0.83137256f, 0.16862746f, 1.0f}},
    {"GreenTurnedIcon13", ListRecordAt(EHudElementKind_GreenTurned, 10.0f, 10.0f), 13, {0.15686275f, 0.83137256f, 0.16862746f, 1.0f}},
};

// Adds nothing of its own; TEST_P needs a fixture type that carries the parameter type.
class MarkerStyleTest : public ::testing::TestWithParam<StyleCase>
{
};
} // namespace

TEST_P(MarkerStyleTest, EachKindTakesItsColourIconAndFlags)
{
    // This fixture has no list member, so each row builds one, at zoom 1 and frame 0.
    MapElementList list;
    ASSERT_TRUE(list.InitFromSprites(MinimapTestSprites::Frame(), MinimapTestSprites::Compass()));
    const StyleCase& entry = GetParam();
    MapMarkerDraw draw;
    // On the map page at zoom 1, so nothing is lifted or pulled to the edge.
    ASSERT_TRUE(list.PlaceMarker(entry.m_record, false, true, draw));
    EXPECT_EQ(draw.m_icon, entry.m_icon);
    EXPECT_NEAR(draw.m_colour.x, entry.m_colour.x, 1e-6f);
    EXPECT_NEAR(draw.m_colour.y, entry.m_colour.y, 1e-6f);
    EXPECT_NEAR(draw.m_colour.z, entry.m_colour.z, 1e-6f);
    EXPECT_NEAR(draw.m_colour.w, entry.m_colour.w, 1e-6f);
    EXPECT_EQ(draw.m_flags, entry.m_flags);
    // The third row's z holds the marker's scale, 0.5 for the half-size area and 1 otherwise.
    EXPECT_FLOAT_EQ(draw.m_transform.m_rows[2].z, entry.m_scale);
}

// The generator puts the row's name into the test name, so a failure names the case instead of its
// index.
INSTANTIATE_TEST_SUITE_P(Kinds, MarkerStyleTest, ::testing::ValuesIn(kStyleCases),
                         [](const ::testing::TestParamInfo<StyleCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(MapElementListTest, KindsNeverDrawnAndTheTwoPassesSplitTheKinds)
{
    MapMarkerDraw draw;
    for (int32_t kind : {0, 1, 12, 13, 15})
        EXPECT_FALSE(m_list.PlaceMarker(ListRecordAt(kind, 1.0f, 1.0f), false, true, draw)) << kind;

    // Adds twelve kinds on one spot. Kinds 12 and 13 enter the list but appear in neither pass,
    // leaving ten elements plus the player for the 6 and 5 below.
    for (int32_t kind = 3; kind <= 14; ++kind)
        m_list.Add(ListRecordAt(kind, 1.0f, 1.0f));
    RecordingMinimapCanvas icons;
    m_list.Draw(icons, true, EMapDrawPass_Icons);
    RecordingMinimapCanvas areas;
    m_list.Draw(areas, true, EMapDrawPass_Areas);
    // Icons: kinds 3, 4, 7, 8, 14 and the player; areas: 5, 6, 9, 10, 11; nothing else.
    EXPECT_EQ(icons.m_models.size(), 6u);
    EXPECT_EQ(areas.m_models.size(), 5u);
    // The map page draws no compass; the minimap does, after the player.
    EXPECT_TRUE(icons.m_sprites.empty());
    RecordingMinimapCanvas minimap;
    m_list.Draw(minimap, false, EMapDrawPass_Icons);
    // Stops the test before the first sprite is read if none was drawn.
    ASSERT_EQ(minimap.m_sprites.size(), 1u);
    EXPECT_EQ(minimap.m_sprites[0].m_texture, MinimapTestSprites::Compass().m_texture);
}

TEST_F(MapElementListTest, TheSelectedMarkerPulsesTowardWhiteAndTheWaypointDrawsBeforeThePlayer)
{
    m_list.Add(ListRecordAt(EHudElementKind_Vehicle, 1.0f, 1.0f));
    m_list.SetWaypoint({20.0f, 0.0f, 0.0f, 1.0f});
    // Index 0 is the vehicle. Drawing puts the waypoint before the player, the reverse of their
    // index order.
    m_list.Select(0);
    RecordingMinimapCanvas canvas;
    m_list.Draw(canvas, true, EMapDrawPass_Icons);   // pulse 0.05
    ASSERT_EQ(canvas.m_models.size(), 3u);
    // Yellow blue 0.1647 pulled to 1 - (1 - 0.1647) x 0.05.
    EXPECT_NEAR(canvas.m_models[0].m_tint.z, 1.0f - (1.0f - 0.16470589f) * 0.05f, 1e-5f);
    // The waypoint (green, icon 2) then the player (icon 1), neither highlighted.
    EXPECT_EQ(canvas.m_models[1].m_handle, MapElementList::kMapModelTable + 2);
    // A pull toward white would have raised this red from 0 to 0.95, so 0 shows the waypoint is
    // not highlighted.
    EXPECT_EQ(canvas.m_models[1].m_tint.x, 0.0f);
    EXPECT_EQ(canvas.m_models[2].m_handle, MapElementList::kMapModelTable + 1);
    // The pulse grows by 0.05 a draw and wraps to 0 once past 1 (20 or 21 draws, as the sum rounds).
    int32_t draws = 1;
    // The bound of 30 ends the loop even if the pulse does not wrap.
    while (m_list.GetPulse() > 0.0f && draws < 30)
    {
        // An area pass moves the pulse on as well, though the selected vehicle is not drawn in it.
        m_list.Draw(canvas, true, EMapDrawPass_Areas);
        ++draws;
    }
    EXPECT_EQ(m_list.GetPulse(), 0.0f);
    EXPECT_GE(draws, 20);
    EXPECT_LE(draws, 21);
}

TEST_F(MapElementListTest, BlinkingAreaMarkersSwapIconsEveryThirtyTwoFrames)
{
    MapMarkerDraw draw;
    const HudElementRecord area = Area(HudAreaMarkerPart::kBlinking);
    std::vector<uint32_t> icons;
    // 96 frames make one and a half blink cycles of 64, sampled at frames 0, 32 and 64.
    for (uint32_t frame = 0; frame < 96; ++frame)
    {
        if (frame % 32 == 0)
        {
            ASSERT_TRUE(m_list.PlaceMarker(area, false, true, draw));
            icons.push_back(draw.m_icon);
        }
        // Counted after the sample, so the sample at frame n sees exactly n counted frames.
        m_list.CountFrame();
    }
    EXPECT_EQ(icons, (std::vector<uint32_t>{5, 6, 5}));
}
