/*
 * Drives the pause map through the overlay manager and reads back zoom, map centre, element list,
 * last sound, answered text and recorded teleports. The fixture puts in place a HUD screen type,
 * the held actions, a sound system and a fake game before it makes the manager, and removes them
 * only after the manager is gone. A test opens the page, changes the held actions or the fake
 * game's fields, and then runs an update, which is when the page acts on them. The selection
 * radius, the choice of teleport entry and the location table are checked without the fixture.
 */
#include "control/input/InputActionDomain.h"
#include "core/input/InputActions.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "sound/SoundSystem.h"
#include "platform/null/NullParts.h"
#include "platform/null/RecordingAudioDevice.h"
#include "tests/support/NullPlatformScope.h"
#include "ui/GuiQueryChannel.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/MissionStartLocations.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/PauseMapOverlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Page = PauseMapOverlay;

/// The frontend actions as the test holds them.
class HeldFrontend final : public FrontendActionFlags
{
public:
    // Returns a pointer into the live array, so a later Hold shows through a pointer fetched
    // earlier. An action out of range gives null.
    const InputActionState* GetActionState(int action) override
    {
        return action >= 0 && action < EInputAction_Count ? &m_states[action] : nullptr;
    }
    // Leaves the states as they are, so an action held across the opening still reads as held and
    // the page itself has to wait for the release.
    void BlockAllHeld() override {}
    // Indexes without a range check, unlike GetActionState, so the action must be below
    // EInputAction_Count.
    void Hold(int action, bool held = true) { m_states[action].m_value = held ? 1.0f : 0.0f; }

    InputActionState m_states[EInputAction_Count];
};

/// The HUD screen as the overlay manager makes it, over a frame sprite of our own.
class TestHudScreen final : public OverlayHudScreen
{
public:
    bool Init(OverlaySet&) override
    {
        // Only the frame is marked present; the other two sprites are passed as default ones.
        MinimapSprite frame;
        frame.m_present = true;
        frame.m_x = 0.8f;
        frame.m_y = 0.7f;
        frame.m_width = 0.15f;
        frame.m_height = 0.25f;
        return m_screen.InitFromSprites(frame, MinimapSprite{}, MinimapSprite{});
    }
    void Shutdown() override { m_screen.Shutdown(); }
    void Reset() override { m_screen.Reset(); }
    void Update() override { m_screen.Update(); }
    void ChangeVisibility(bool show) override { m_screen.ChangeVisibility(show); }
    bool IsVisible() const override { return m_screen.IsVisible(); }
    HudScreen* GetScreen() override { return &m_screen; }

    HudScreen m_screen;
};

// Answers the page from plain fields that a test may change between updates, and records teleports
// instead of carrying them out.
class Game final : public PauseMapGame
{
public:
    bool MayTeleport() const override { return m_may; }
    bool IsPlayerAlive() const override { return true; }
    bool GetPlayerPosition(Vector4& out) const override
    {
        out = m_player;
        return true;
    }
    bool IsTeleportUnderWay() const override { return false; }
    // The player is not moved and no teleport is reported as under way, so a test sets m_player
    // itself. Both lists grow together: m_fades[i] belongs to m_teleports[i].
    void StartTeleport(const Vector4& destination, bool fade) override
    {
        m_teleports.push_back(destination);
        m_fades.push_back(fade);
    }
    // The pointer never moves here, so the held actions are the only input that pans the map.
    void TakePointerMovement(float& x, float& y) override { x = y = 0.0f; }
    float GetPointerSensitivity() const override { return 1.0f; }
    const char16_t* GetCurrentMissionText() const override { return m_missionText; }

    bool m_may = true;
    const char16_t* m_missionText = nullptr;
    Vector4 m_player{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<Vector4> m_teleports;
    std::vector<bool> m_fades;
};

/// A started sound system without an output device.
struct DevicelessSounds
{
    DevicelessSounds()
    {
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(m_system->Start());
    }
    // Must stay declared before m_system: members are built in this order and destroyed in
    // reverse, so the platform is there before the sound system is made and outlives it.
    NullPlatformScope m_platform{[] {
        PlatformParts parts = MakeNullParts();
        parts.m_audio = std::make_unique<NullAudioSystem>();
        return parts;
    }()};
    std::unique_ptr<SoundSystem> m_system = std::make_unique<SoundSystem>();
};

class PauseMapOverlayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The type table is shared by the whole program, so its content is kept here and written
        // back in TearDown.
        m_savedTypes = ObjectTypeRegistry::Instance();
        RegisterObjectType(&CreateOnHeap<TestHudScreen, OverlayHudScreen>, EObjectType_HudScreen);
        m_previousFrontend = SetService<FrontendActionFlags>(EService_FrontendActionFlags, &m_frontend);
        m_previousSounds = SetService<SoundSystem>(EService_SoundSystem, m_sounds.m_system.get());
        SetPauseMapGame(&m_game);
        m_overlays = std::make_unique<OverlayManager>();
        // Needs the type registered above, as that is how the manager comes to make a
        // TestHudScreen.
        ASSERT_TRUE(m_overlays->CreateHudScreen());
        m_screen = m_overlays->GetHudScreen();
        ASSERT_NE(m_screen, nullptr);
        // Zoom 3, centre x 100 and z 200, and heading 0.5 are the values the closing test expects
        // to find again.
        m_screen->SetMapZoom(3.0f);
        m_screen->SubmitElement(HudElementRecord::Make(EHudElementKind_MapCentre, {100.0f, 0.0f, 200.0f, 1.0f}, 0.5f));
        // The overlays start shown, so a test can see them hide under the map and come back.
        m_overlays->ChangeVisibility(true);
    }
    void TearDown() override
    {
        // The manager goes first, while the game, the actions and the sounds it was made with are
        // still in place.
        m_overlays.reset();
        SetPauseMapGame(nullptr);
        SetService<FrontendActionFlags>(EService_FrontendActionFlags, m_previousFrontend);
        SetService<SoundSystem>(EService_SoundSystem, m_previousSounds);
        ObjectTypeRegistry::Instance() = m_savedTypes;
    }
    // The cast is unchecked and the result is dereferenced, so call this only once Open has found
    // the page.
    Page& MapPage() { return *static_cast<Page*>(m_overlays->GetMapPage()); }
    void Open()
    {
        ASSERT_NE(m_overlays->GetMapPage(), nullptr);
        m_overlays->BeginMapOverlay();
    }
    void Update(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_overlays->UpdatePauseMap();
    }
    /// Holds the action for one update and lets go for the next.
    void Press(int action)
    {
        m_frontend.Hold(action);
        Update();
        m_frontend.Hold(action, false);
        // This update lets the page see the action released, so another Press of the same action
        // counts as a new one.
        Update();
    }

    ObjectTypeRegistry::Table m_savedTypes;
    HeldFrontend m_frontend;
    FrontendActionFlags* m_previousFrontend = nullptr;
    DevicelessSounds m_sounds;
    SoundSystem* m_previousSounds = nullptr;
    Game m_game;
    std::unique_ptr<OverlayManager> m_overlays;
    HudScreen* m_screen = nullptr;
};

TEST_F(PauseMapOverlayTest, OpeningShowsTheFullMapAtZoomTwentyAndClosingPutsEverythingBack)
{
    Open();
    EXPECT_TRUE(MapPage().IsOpen());
    EXPECT_TRUE(m_screen->IsFullMap());
    EXPECT_FLOAT_EQ(m_screen->GetZoom(), Page::kOpeningZoom);
    EXPECT_FALSE(m_overlays->IsVisible()) << "the overlays hide under the map";
    EXPECT_TRUE(m_screen->IsVisible());
    // Panning takes the centre off z 200 first, so the checks after closing show that it was put
    // back and not merely left alone.
    m_frontend.Hold(EInputAction_Pause_MapMoveUp);
    Update(40);
    m_frontend.Hold(EInputAction_Pause_MapMoveUp, false);
    EXPECT_NE(m_screen->GetMapCentre().m_position.z, 200.0f) << "the map pans under the keys";

    m_overlays->EndMapOverlay();
    EXPECT_FALSE(MapPage().IsOpen());
    EXPECT_FALSE(m_screen->IsFullMap());
    EXPECT_FLOAT_EQ(m_screen->GetZoom(), 3.0f);
    EXPECT_FLOAT_EQ(m_screen->GetMapCentre().m_position.x, 100.0f);
    EXPECT_FLOAT_EQ(m_screen->GetMapCentre().m_position.z, 200.0f);
    EXPECT_FLOAT_EQ(m_screen->GetMapCentre().m_heading, 0.5f);
    EXPECT_TRUE(m_overlays->IsVisible());
    EXPECT_FALSE(m_screen->IsVisible()) << "the show calls of the opening are undone";
}

// Each action is held for 400 updates with the bounds checked after every one, so a brief
// overshoot fails as well. The cases alternate in and out, so each after the first has the whole
// range to cross.
TEST_F(PauseMapOverlayTest, TheZoomStaysWithinOneAndThirtyFive)
{
    Open();
    struct Case
    {
        int m_action;
        float m_bound;
    };
    for (const Case c : {Case{EInputAction_Pause_MapZoomIn, Page::kMaxZoom}, Case{EInputAction_Pause_MapZoomOut, Page::kMinZoom},
                         Case{EInputAction_Pause_MapZoomIn_Alt, Page::kMaxZoom},
                         Case{EInputAction_Pause_MapZoomOut_Alt, Page::kMinZoom}})
    {
        m_frontend.Hold(c.m_action);
        for (int i = 0; i < 400; ++i)
        {
            Update();
            ASSERT_GE(m_screen->GetZoom(), Page::kMinZoom);
            ASSERT_LE(m_screen->GetZoom(), Page::kMaxZoom);
        }
        EXPECT_FLOAT_EQ(m_screen->GetZoom(), c.m_bound) << c.m_action;
        m_frontend.Hold(c.m_action, false);
        // Updates with the action released keep one case from running into the next.
        Update(40);
    }
}

// Above zoom 7 the radius is 10 + 5 * (zoom - 7): zoom 20 gives 10 + 5 * 13 = 75, and zoom 35
// gives 10 + 5 * 28 = 150. The case at exactly 7 pins the point where the two parts meet.
TEST(PauseMapSelection, TheRadiusIsTenUpToZoomSevenThenGrowsByFiveAZoomStep)
{
    const std::pair<float, float> cases[] = {{1.0f, 10.0f}, {7.0f, 10.0f}, {8.0f, 15.0f}, {20.0f, 75.0f}, {35.0f, 150.0f}};
    for (const auto& [zoom, radius] : cases)
        EXPECT_FLOAT_EQ(Page::SelectionRadius(zoom), radius) << zoom;
}

TEST_F(PauseMapOverlayTest, AWaypointPlacedThenPlacedOnAgainIsRemovedWithSoundTwoAndMovedFarOffWithSoundOne)
{
    Open();
    const int32_t total = m_screen->GetElementCount();
    Press(EInputAction_Pause_MapMarker);
    EXPECT_EQ(m_screen->GetElementCount(), total + 1);
    // Indices start at zero, so the new last element has the old count as its index; the page has
    // selected it, which is why the next press removes it.
    EXPECT_EQ(MapPage().GetSelectedIndex(), total);
    EXPECT_EQ(MapPage().GetLastSound(), Page::kWaypointPlacedSound);
    Press(EInputAction_Pause_MapMarker_Alt);
    EXPECT_EQ(m_screen->GetElementCount(), total);
    EXPECT_EQ(MapPage().GetLastSound(), Page::kWaypointRemovedSound);

    Press(EInputAction_Pause_MapMarker);
    // Panning away leaves the waypoint behind, so the next press places it anew at the centre
    // instead of removing it.
    m_frontend.Hold(EInputAction_Pause_MapMoveLeft);
    Update(60);
    m_frontend.Hold(EInputAction_Pause_MapMoveLeft, false);
    Update(30);
    // Copied before the press, because the press moves the waypoint and the last check compares
    // the old place with the new.
    const Vector4 placed = m_screen->GetElementList().GetWaypoint().m_position;
    EXPECT_GT(std::fabs(m_screen->GetMapCentre().m_position.x - placed.x), 50.0f);
    Press(EInputAction_Pause_MapMarker);
    EXPECT_EQ(m_screen->GetElementCount(), total + 1) << "moved, not removed";
    EXPECT_EQ(MapPage().GetLastSound(), Page::kWaypointPlacedSound);
    EXPECT_NE(m_screen->GetElementList().GetWaypoint().m_position.x, placed.x);
}

TEST_F(PauseMapOverlayTest, AHeldKeyOpeningThePageCountsOnlyAfterItIsLetGo)
{
    m_frontend.Hold(EInputAction_Pause_MapMarker);
    // Opened with the action already down: the three updates that follow must not place a
    // waypoint.
    Open();
    const int32_t total = m_screen->GetElementCount();
    Update(3);
    EXPECT_EQ(m_screen->GetElementCount(), total);
    m_frontend.Hold(EInputAction_Pause_MapMarker, false);
    // The page has to see one update with the action up; without it the Press below would look
    // like the same hold going on.
    Update();
    Press(EInputAction_Pause_MapMarker);
    EXPECT_EQ(m_screen->GetElementCount(), total + 1);
}

TEST_F(PauseMapOverlayTest, TeleportingToAPointUnderFifteenUnitsAwayDoesNothing)
{
    // A mission marker at the map centre: the page selects it and a teleport is offered.
    const Vector4 centre = m_screen->GetMapCentre().m_position;
    HudElementRecord marker = HudElementRecord::Make(EHudElementKind_MissionIcon, {centre.x, 4.0f, centre.z, 1.0f}, 0.0f);
    Open();
    // Submitted after the opening, so the page has to pick it up in an update.
    m_screen->SubmitElement(marker);
    Update();
    ASSERT_EQ(MapPage().GetSelection().m_kind, EHudElementKind_MissionIcon);
    Update();   // the selection made at the end of one update offers the teleport in the next
    EXPECT_TRUE(MapPage().IsTeleportAvailable());
    // The expected entry comes from the page's own choice for this marker and centre, so the test
    // depends on no particular row of the table. The result is -1 when no entry is found, hence
    // the check before it is used as an index.
    const int32_t entry = Page::TeleportDestination(marker.m_position, m_screen->GetMapCentre().m_position);
    ASSERT_GE(entry, 0);
    const Vector4 destination = MissionStartLocations::PositionOf(*MissionStartLocations::Get(uint32_t(entry)));

    // The height is kept the same, so the distance comes from x and z alone: the root of 10² + 10²
    // is 14.1, just under 15, and with 11 it is 15.6, just over.
    m_game.m_player = {destination.x + 10.0f, destination.y, destination.z + 10.0f, 1.0f};   // 14.1 away
    Press(EInputAction_Pause_Character_Teleport);
    EXPECT_TRUE(m_game.m_teleports.empty());

    m_game.m_player = {destination.x + 11.0f, destination.y, destination.z + 11.0f, 1.0f};   // 15.6 away
    Press(EInputAction_Pause_Character_Teleport);
    ASSERT_EQ(m_game.m_teleports.size(), 1u);
    EXPECT_FLOAT_EQ(m_game.m_teleports[0].x, destination.x);
    EXPECT_EQ(m_game.m_fades[0], MissionStartLocations::Get(uint32_t(entry))->m_fade);

    // Withdrawing the permission takes back an offer already made, at the next update.
    m_game.m_may = false;
    Update();
    EXPECT_FALSE(MapPage().IsTeleportAvailable());
}

/// The answers a query leaves on the channel.
class AnswerChannel final : public GuiQueryChannel
{
public:
    // A null text is kept as "(null)", so a row that expects an empty text fails if the page
    // answers with null. The count shows whether the page answered at all, and only once.
    void SetText(const char16_t* text) override
    {
        ++m_texts;
        m_text = text != nullptr ? text : u"(null)";
    }
    int m_texts = 0;
    std::u16string m_text;
};

TEST_F(PauseMapOverlayTest, TheSelectedPlacesTextIsAMarkersLabelOrAtTheMapCentreTheCurrentMissionsName)
{
    struct Row
    {
        const char* m_what;
        bool m_marker;
        const char16_t* m_label;
        const char16_t* m_missionText;
        const char16_t* m_expected;
    };
    // The second row keeps a current mission on purpose: a marker without a name answers with an
    // empty text and does not fall back to "Delivery".
    const Row rows[] = {
        {"a named marker", true, u"Lap race", u"Delivery", u"Lap race"},
        {"a marker without a name", true, nullptr, u"Delivery", u""},
        {"the map centre inside a mission", false, nullptr, u"Delivery", u"Delivery"},
        {"the map centre outside any mission", false, nullptr, nullptr, u""},
    };
    AnswerChannel channel;
    GuiQueryChannel* const previous = SetService<GuiQueryChannel>(EService_GuiQueryChannel, &channel);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.m_what);
        m_game.m_missionText = row.m_missionText;
        const Vector4 centre = m_screen->GetMapCentre().m_position;
        // Five units from the centre is less than 10, the smallest radius in the SelectionRadius
        // cases, so the marker is selected.
        HudElementRecord marker =
            HudElementRecord::Make(EHudElementKind_MissionIcon, {centre.x + 5.0f, 0.0f, centre.z, 1.0f}, 0.0f);
        marker.m_label = row.m_label;
        // Removes the marker of the row before, which would otherwise be selected in the rows for
        // the map centre.
        m_screen->ClearElements();
        Open();
        if (row.m_marker)
            m_screen->SubmitElement(marker);
        Update();
        ASSERT_EQ(MapPage().GetSelection().m_kind,
                  row.m_marker ? EHudElementKind_MissionIcon : EHudElementKind_MapCentre);
        // Reset after the update, so only the answer to the event is counted.
        channel.m_texts = 0;
        MapPage().OnEvent("pm_txt_overlay", nullptr);
        EXPECT_EQ(channel.m_texts, 1);
        EXPECT_EQ(channel.m_text, std::u16string(row.m_expected));
        m_overlays->EndMapOverlay();
    }
    // Closed, the page answers nothing: the widget keeps its own text.
    channel.m_texts = 0;
    MapPage().OnEvent("pm_txt_overlay", nullptr);
    EXPECT_EQ(channel.m_texts, 0);
    // The channel is a local of this test, so the service must not go on pointing at it.
    SetService<GuiQueryChannel>(EService_GuiQueryChannel, previous);
}

// The first marker gives entry 1 wherever the map centre is. In the second case z differs by 0.2,
// which is enough to miss it, and the entry nearest to the map centre is taken; the marker's own
// position then plays no part. Among equally near entries the lowest index wins.
TEST(PauseMapTeleport, TheFixedMarkerLeadsToEntryOneAndOtherwiseTheNearestEntryToTheMapCentre)
{
    EXPECT_EQ(Page::TeleportDestination({4542.1f, 45.39f, -540.2f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}), 1);
    EXPECT_EQ(Page::TeleportDestination({4542.1f, 45.39f, -540.4f, 1.0f}, {2450.0f, 0.0f, -4345.0f, 1.0f}), 0);
    EXPECT_EQ(Page::TeleportDestination({0.0f, 0.0f, 0.0f, 1.0f}, {2444.0f, 0.0f, -4359.0f, 1.0f}), 3);
    EXPECT_EQ(Page::TeleportDestination({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, -400.0f, 1.0f}), 4)
        << "the first of the demo's start points repeated through the table";
    EXPECT_EQ(Page::TeleportDestination({0.0f, 0.0f, 0.0f, 1.0f}, {90000.0f, 0.0f, 90000.0f, 1.0f}), -1)
        << "nothing that far is ever taken";
}

// Entries 0 to 2 do not fade and those from 3 on do. An index of kCount, one past the last, gives
// null.
TEST(MissionStartLocationsTable, TheGivenEntriesAndTheFadeFlags)
{
    const MissionStartLocations::Location* first = MissionStartLocations::Get(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->m_x, 2455.0f);
    EXPECT_FLOAT_EQ(MissionStartLocations::Get(2)->m_z, 3787.3f);
    EXPECT_FLOAT_EQ(MissionStartLocations::Get(3)->m_y, 39.86f);
    for (uint32_t index = 0; index < MissionStartLocations::kCount; ++index)
        EXPECT_EQ(MissionStartLocations::Get(index)->m_fade, index >= 3) << index;
    EXPECT_EQ(MissionStartLocations::Get(MissionStartLocations::kCount), nullptr);
}

// Group 3 stands at 0 after the switch goes off, and opening the page must not raise it. The
// second opening, with the switch on, gives 1, which shows that the silence came from the switch
// and not from the page.
TEST_F(PauseMapOverlayTest, OpeningKeepsTheSoundSwitchOffWhenThePlayerSwitchedItOff)
{
    m_sounds.m_system->OnEvent("sound", "off");
    ASSERT_FLOAT_EQ(m_sounds.m_system->GetGroupVolume(3), 0.0f);
    Open();
    EXPECT_FLOAT_EQ(m_sounds.m_system->GetGroupVolume(3), 0.0f);
    m_overlays->EndMapOverlay();
    m_sounds.m_system->OnEvent("sound", "on");
    Open();
    EXPECT_FLOAT_EQ(m_sounds.m_system->GetGroupVolume(3), 1.0f);
}
} // namespace
