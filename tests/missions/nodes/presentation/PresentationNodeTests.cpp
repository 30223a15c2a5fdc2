// The presentation nodes: the camera's blur and shake, screen fades stepped by the camera effect
// manager, films through the film starter with refused names, and the music selection.
#include "control/camera/CameraEffectManager.h"
#include "control/camera/MissionScreenFades.h"
#include "control/camera/modes/CameraShake.h"
#include "core/app/flow/FilmNames.h"
#include "world/seams/FilmStarter.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/nodes/presentation/CameraNodes.h"
#include "missions/nodes/presentation/FilmAndMusicNodes.h"
#include "missions/nodes/presentation/PlayStreamedAudioNode.h"
#include "missions/nodes/presentation/ScreenFadeEffect.h"
#include "missions/nodes/presentation/ScreenFadeNode.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicPlaylist.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "world/frame/InGameView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// As the "Prop" of a shake this value stands for the player, whose position the shake is then
// given.
constexpr int32_t kPlayerActor = -2;

/// What the nodes ask of the camera.
class RecordingCamera final : public Camera
{
public:
    void SetMotionBlur(float amount, float fieldOfViewAdjustment) override
    {
        m_blur = amount;
        m_fieldOfViewAdjustment = fieldOfViewAdjustment;
    }
    void SetMotionBlurEnabled(bool enabled) override { m_blurEnabled = enabled; }
    void StartBlastShake(const Vector4* position, float amplitude, float duration, bool rumble) override
    {
        // The position is copied because the pointer need not outlive the call. A null pointer is
        // recorded as m_located false with a zero vector, which keeps a shake without a place
        // apart from one at the origin.
        m_shakes.push_back({position != nullptr, position != nullptr ? *position : Vector4{}, amplitude, duration, rumble});
    }

    struct Shake
    {
        bool m_located;
        Vector4 m_position;
        float m_amplitude;
        float m_duration;
        bool m_rumble;
    };
    // No row of the blur table expects -5, so a value that was never handed over shows up as a
    // failure.
    float m_blur = -5.0f;
    float m_fieldOfViewAdjustment = -5.0f;
    bool m_blurEnabled = false;
    std::vector<Shake> m_shakes;
};

/// The game visuals' switch.
class RecordingView final : public InGameView
{
public:
    // Each switch is kept in order rather than just the last state, so a test can tell hidden and
    // shown again from never touched.
    void SetVisualsShown(bool shown) override { m_switches.push_back(shown); }
    std::vector<bool> m_switches;
};

/// The films started, as the launcher of play takes them.
std::vector<std::string> s_films;
void RecordFilm(const char* name, bool loop, bool holdLastFrame)
{
    // Mission films are expected to play once and not to freeze on their last picture, whichever
    // test starts them.
    EXPECT_FALSE(loop);
    EXPECT_FALSE(holdLastFrame);
    s_films.emplace_back(name);
    // The film is entered as begun, as a real launcher would do, but nothing ends it: a test
    // decides with FilmNames::FinishFilm when the waiting node may go on.
    FilmNames::BeginFilm(name);
}

MissionPropertySpec StringProperty(const char* name, const std::string& value)
{
    return MissionPropertySpec{name, EPropertyType_String, {}, value};
}

MissionPropertySpec ColourProperty(float red, float green, float blue)
{
    // Four floats, 16 bytes, are written although only three are colour; the last one stays 0.
    const float colour[4] = {red, green, blue, 0.0f};
    std::vector<uint8_t> bytes(sizeof colour);
    std::memcpy(bytes.data(), colour, sizeof colour);
    return Property("Colour", EPropertyType_FPoint3, std::move(bytes));
}

// Gives the presentation nodes a recording camera and view, a real effect manager and playlist,
// and a film starter that only notes names, so each test can compare what a node asked for with
// what it was told to do.
class PresentationNodeTest : public LogicNodeTest
{
protected:
    void SetUp() override
    {
        LogicNodeTest::SetUp();
        // The factory has to be in place before CreateCamera, since TheCamera relies on the
        // current camera being a RecordingCamera.
        SetCameraFactory([]() -> Camera* { return new RecordingCamera(); });
        CreateCamera();
        ServiceTable[EService_CameraEffectManager] = &m_effects;
        ServiceTable[EWorldService_InGameView] = &m_view;
        ServiceTable[EService_MusicPlaylist] = &m_playlist;
        // The film list and FilmNames are shared by the whole process, so what an earlier test
        // left there is cleared before the starter is installed.
        s_films.clear();
        FilmNames::Clear();
        FilmStarter::Install(&RecordFilm);
    }
    void TearDown() override
    {
        // The base teardown comes first, while camera, view, playlist and film starter can still
        // be reached; the slots are emptied afterwards because they point at members of this
        // fixture.
        LogicNodeTest::TearDown();
        FilmStarter::Install(nullptr);
        FilmNames::Clear();
        for (const int id : {int(EService_CameraEffectManager), int(EWorldService_InGameView), int(EService_MusicPlaylist)})
            ServiceTable[id] = nullptr;
        DestroyCamera();
        SetCameraFactory(nullptr);
    }
    // Needs a live camera: after DestroyCamera the cast has nothing to give and the dereference
    // would be invalid.
    RecordingCamera& TheCamera() { return *dynamic_cast<RecordingCamera*>(GetCurrentCamera()); }
    /// One world step of the nodes and the world-step effects.
    void WorldStep()
    {
        // The nodes run before the effects, one call of each per step. The step counts in the fade
        // tests rest on this pairing.
        Step();
        m_effects.RemoveFinishedEffects();
    }
    const ScreenFadeEffect* Fade() const
    {
        // Anything but exactly one active effect gives null, so a test that reads the colour also
        // proves that no second fade lies beside the first.
        return m_effects.GetActiveCount() == 1 ? dynamic_cast<const ScreenFadeEffect*>(m_effects.GetActiveEffect(0))
                                               : nullptr;
    }
    std::vector<float> FadeColour() const
    {
        const ScreenFadeEffect* const fade = Fade();
        // The four floats are red, green, blue and opacity. Without a single fade the vector is
        // empty, so callers check its size before indexing.
        return fade != nullptr ? std::vector<float>(fade->GetColour(), fade->GetColour() + 4) : std::vector<float>{};
    }
    MissionRecordSpec FadeNode(int32_t direction, float seconds, std::vector<MissionPropertySpec> more = {})
    {
        // Direction 1 fades out to the colour, 2 fades in from it. A colour comes only through
        // `more`; a node without one fades to black.
        std::vector<MissionPropertySpec> properties = {LogicEnum("Direction", direction),
                                                       ScalarProperty("Duration", seconds), LogicWires(0)};
        for (MissionPropertySpec& property : more)
            properties.push_back(std::move(property));
        return LogicNode("MNTYPE_SCREEN_FADE", std::move(properties));
    }

    // These are registered by address in the service table, and TearDown takes them out again
    // before they are destroyed with the fixture.
    CameraEffectManager m_effects;
    RecordingView m_view;
    MusicPlaylist m_playlist;
};

// ---- The acceptance table -----------------------------------------------------------------------

/// One case: a fade node, and the colour its effect shows after some world steps.
struct FadeCase
{
    const char* m_name;
    int32_t m_direction;
    float m_seconds;
    float m_colour[3];
    int32_t m_steps;
    // Red, green, blue and opacity, one value more than m_colour has.
    std::vector<float> m_shown;
};

class ScreenFadeTable : public PresentationNodeTest, public ::testing::WithParamInterface<FadeCase>
{
};

TEST_P(ScreenFadeTable, TheEffectShowsTheColourAfterTheSteps)
{
    const FadeCase& row = GetParam();
    ASSERT_NE(Build({FadeNode(row.m_direction, row.m_seconds,
                              {ColourProperty(row.m_colour[0], row.m_colour[1], row.m_colour[2])}),
                     StartSink()},
                    {{{1, 2}}}),
              nullptr);
    Node(0)->Start();
    // With 0 steps the loop does nothing, and the colour is read as Start left it.
    for (int32_t i = 0; i < row.m_steps; ++i)
        WorldStep();
    const std::vector<float> shown = FadeColour();
    // Stops here on an empty colour, which the indexing below would read past.
    ASSERT_EQ(shown.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(shown[i], row.m_shown[i], 1e-5f) << i;
}

// At 120 steps a second a two-second fade takes 240 steps, so one step gives 1/240 and 120 steps
// give 0.5 in both red and opacity. After 200 steps the one-second fade to grey is past its 120
// and holds its end value. The fade in runs the other way: 60 of 120 steps bring blue and opacity
// from 1 down to 0.5.
INSTANTIATE_TEST_SUITE_P(
    Fades, ScreenFadeTable,
    ::testing::Values(FadeCase{"DurationZeroIsAtItsEndAtOnce", 1, 0.0f, {0.2f, 0.4f, 0.6f}, 0, {0.2f, 0.4f, 0.6f, 1.0f}},
                      FadeCase{"OutToRedRisesByA240thPerTick", 1, 2.0f, {1.0f, 0.0f, 0.0f}, 1,
                               {1.0f / 240.0f, 0.0f, 0.0f, 1.0f / 240.0f}},
                      FadeCase{"OutToRedHalfWay", 1, 2.0f, {1.0f, 0.0f, 0.0f}, 120, {0.5f, 0.0f, 0.0f, 0.5f}},
                      FadeCase{"OutToGreyStopsAtGrey", 1, 1.0f, {0.5f, 0.5f, 0.5f}, 200, {0.5f, 0.5f, 0.5f, 1.0f}},
                      FadeCase{"InFromBlueFalls", 2, 1.0f, {0.0f, 0.0f, 1.0f}, 60, {0.0f, 0.0f, 0.5f, 0.5f}}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

/// One case: the blur properties and what the camera is given.
struct BlurCase
{
    const char* m_name;
    float m_blur;
    float m_fieldOfView;
    float m_blurGiven;
    float m_fieldOfViewGiven;
};

class MotionBlurTable : public PresentationNodeTest, public ::testing::WithParamInterface<BlurCase>
{
};

TEST_P(MotionBlurTable, TheCameraGetsTheCorrectedValuesWithTheBlurOn)
{
    ASSERT_NE(Build({LogicNode("MNTYPE_MOTION_BLUR", {ScalarProperty("Blur", GetParam().m_blur),
                                                      ScalarProperty("Field of View Adjustment", GetParam().m_fieldOfView)})}),
              nullptr);
    // The node does its work and finishes within Start, so the values can be checked without a
    // step and it is no longer registered.
    Node(0)->Start();
    EXPECT_FLOAT_EQ(TheCamera().m_blur, GetParam().m_blurGiven);
    EXPECT_FLOAT_EQ(TheCamera().m_fieldOfViewAdjustment, GetParam().m_fieldOfViewGiven);
    EXPECT_TRUE(TheCamera().m_blurEnabled);
    EXPECT_FALSE(Node(0)->IsRegistered());
}

// The two values are corrected differently. A blur outside its range is replaced by 0.6 on either
// side: 2.0 and -0.5 both give 0.6, while -0.01 still passes. The field of view is brought to the
// nearer end of 0..1: -1 becomes 0 and 3 becomes 1.
INSTANTIATE_TEST_SUITE_P(Values, MotionBlurTable,
                         ::testing::Values(BlurCase{"InRange", 0.3f, 0.5f, 0.3f, 0.5f},
                                           BlurCase{"BlurTwoAndFieldMinusOne", 2.0f, -1.0f, 0.6f, 0.0f},
                                           BlurCase{"BlurBelowTheLeast", -0.5f, 3.0f, 0.6f, 1.0f},
                                           BlurCase{"BlurAtTheLeast", -0.01f, 1.0f, -0.01f, 1.0f}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

/// One case: a film name from mission data and whether it plays.
struct FilmCase
{
    const char* m_name;
    std::string m_film;
    bool m_plays;
};

class PlayFmvTable : public PresentationNodeTest, public ::testing::WithParamInterface<FilmCase>
{
};

TEST_P(PlayFmvTable, AGoodNamePlaysUnderFmvAndARefusedOneSucceedsWithoutAFilm)
{
    const FilmCase& row = GetParam();
    ASSERT_NE(Build({LogicNode("MNTYPE_PLAY_FMV", {StringProperty("FMV Filename", row.m_film), LogicWires(0)}),
                     StartSink()},
                    {{{1, 2}}}),
              nullptr);
    Node(0)->Start();
    // A refused name counts as success at once, so a mission does not hang on bad data: the sink
    // has started before any step, and the visuals were never hidden.
    if (!row.m_plays)
    {
        EXPECT_TRUE(s_films.empty());
        EXPECT_TRUE(m_view.m_switches.empty()) << "the visuals are untouched";
        EXPECT_EQ(Sunk(1), 1);
        EXPECT_FALSE(Node(0)->IsRegistered());
        return;
    }
    // The node puts the FMV folder in front of the name from the mission data; the starter gets
    // the joined path.
    ASSERT_EQ(s_films, std::vector<std::string>{"FMV\\" + row.m_film});
    // The game's visuals go off as soon as the film is started.
    EXPECT_EQ(m_view.m_switches, std::vector<bool>{false});
    // The film has begun but not finished, so the node has to stay registered and hold back its
    // success wire for as long as this lasts.
    Steps(3);
    EXPECT_EQ(Sunk(1), 0) << "waits while the film is neither playing nor over";
    EXPECT_TRUE(Node(0)->IsRegistered());
    // The end of the film is noticed only at the node's next step, which shows the visuals again
    // and fires the wire.
    FilmNames::FinishFilm();
    Step();
    EXPECT_EQ(Sunk(1), 1);
    EXPECT_EQ(m_view.m_switches, (std::vector<bool>{false, true}));
    EXPECT_FALSE(Node(0)->IsRegistered());
}

// The folder adds 4 characters, so 251 make a path of 255, or 256 with the terminator, and 252 are
// one too many. Two dots are refused even inside a longer name such as ..X.XMV, and either kind of
// slash is refused, so a name cannot choose its own folder.
INSTANTIATE_TEST_SUITE_P(
    Names, PlayFmvTable,
    ::testing::Values(FilmCase{"Plain", "INTRO.XMV", true}, FilmCase{"LongestThatFits", std::string(251, 'A'), true},
                      FilmCase{"OneTooLong", std::string(252, 'A'), false}, FilmCase{"Parent", "..X.XMV", false},
                      FilmCase{"Slash", "A/B.XMV", false}, FilmCase{"Backslash", "A\\B.XMV", false},
                      FilmCase{"Empty", "", false}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

// ---- Fades --------------------------------------------------------------------------------------

TEST_F(PresentationNodeTest, AFadeNodeLivesForItsDurationAndIsCountedMeanwhile)
{
    ASSERT_NE(Build({FadeNode(2, 0.5f), StartSink()}, {{{1, 2}}}), nullptr);
    // The count is shared by all fade nodes, so the test compares with the value found here
    // instead of assuming 0.
    const int32_t before = ScreenFadeNode::GetFadesInProgress();
    Node(0)->Start();
    EXPECT_EQ(ScreenFadeNode::GetFadesInProgress(), before + 1);
    EXPECT_TRUE(MissionScreenFades::IsAnyRunning()) << "the camera hears of the fade";
    int32_t endedAt = -1;
    for (int32_t i = 0; i < 200 && endedAt < 0; ++i)
    {
        WorldStep();
        if (Sunk(1) == 1)
            endedAt = m_clock.m_worldTickCount;
    }
    // Half a second at 120 steps a second is 60 steps.
    EXPECT_EQ(endedAt, 60);
    EXPECT_EQ(ScreenFadeNode::GetFadesInProgress(), before);
    // If no fade was running beforehand, none may be running now; otherwise the earlier ones still
    // count.
    EXPECT_EQ(MissionScreenFades::IsAnyRunning(), before >= 1);
    // The effect leaves the manager in the same world step in which the node ends, with no further
    // step needed.
    EXPECT_EQ(m_effects.GetActiveCount(), 0u) << "a falling fade is over at 0";
}

TEST_F(PresentationNodeTest, ARisingFadeStaysAtItsEndAndANewFadeReplacesIt)
{
    // The first fade has no colour and takes 0.1 seconds, about 12 steps, so the 100 steps below
    // run far beyond its end.
    ASSERT_NE(Build({FadeNode(1, 0.1f), FadeNode(2, 1.0f, {ColourProperty(1.0f, 1.0f, 1.0f)})}), nullptr);
    Node(0)->Start();
    for (int32_t i = 0; i < 100; ++i)
        WorldStep();
    // A fade out must keep covering the screen after its node is done; if the effect were removed,
    // the picture would come back by itself. An empty colour here would mean just that.
    EXPECT_EQ(FadeColour(), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    Node(1)->Start();
    // Read before any step, so the fade in still shows full white. That a colour comes back at all
    // means the black fade was replaced, since Fade accepts only one active effect.
    EXPECT_EQ(FadeColour(), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
}

// ---- The camera's shake -------------------------------------------------------------------------

TEST_F(PresentationNodeTest, AShakeFromAPropThirtyMetresAwayRunsAtSixTenthsOfItsStrength)
{
    // The player is the prop, 30 metres along x from the origin at which the attenuation is
    // measured below.
    m_playerInstance.m_position = Vector4{30.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_NE(Build({LogicNode("MNTYPE_SCREEN_SHAKE_EFFECT", {ActorProperty("Prop", kPlayerActor),
                                                              ScalarProperty("Strength", 2.0f),
                                                              ScalarProperty("Duration", 1.5f)}),
                     LogicNode("MNTYPE_SCREEN_SHAKE_EFFECT",
                               {ScalarProperty("Strength", 2.0f), ScalarProperty("Duration", 1.5f)})}),
              nullptr);
    Node(0)->Start();
    Node(1)->Start();
    // Both shakes arrive during Start, in the order of the nodes: index 0 has the prop, index 1
    // has none.
    ASSERT_EQ(TheCamera().m_shakes.size(), 2u);
    const RecordingCamera::Shake& located = TheCamera().m_shakes[0];
    ASSERT_TRUE(located.m_located);
    EXPECT_FLOAT_EQ(located.m_position.x, 30.0f);
    // The node passes the full strength of 2.0 together with the place; it does not weaken the
    // shake by distance itself.
    EXPECT_FLOAT_EQ(located.m_amplitude, 2.0f);
    EXPECT_FLOAT_EQ(located.m_duration, 1.5f);
    EXPECT_TRUE(located.m_rumble);
    // The distance is applied separately, here for a viewer at the origin: 30 metres give a factor
    // of 0.6, and 0.6 * 2.0 = 1.2 is what would be felt.
    const ShakeAttenuation attenuation = ShakeAttenuation::At(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, located.m_position);
    EXPECT_TRUE(attenuation.m_reaches);
    EXPECT_NEAR(attenuation.m_amplitude * located.m_amplitude, 0.6f * 2.0f, 1e-5f);
    EXPECT_FALSE(TheCamera().m_shakes[1].m_located) << "no prop: at full strength";
}

TEST_F(PresentationNodeTest, WithoutACameraBlurAndShakeStillSucceed)
{
    // The fixture's camera is removed before the nodes start, and TearDown calls DestroyCamera
    // once more with none left.
    DestroyCamera();
    // Both nodes use wire list 0 and so lead to the same sink, whose count of 2 shows that each of
    // them succeeded.
    ASSERT_NE(Build({LogicNode("MNTYPE_MOTION_BLUR", {LogicWires(0)}),
                     LogicNode("MNTYPE_SCREEN_SHAKE_EFFECT", {LogicWires(0)}), StartSink()},
                    {{{1, 3}}}),
              nullptr);
    Node(0)->Start();
    Node(1)->Start();
    EXPECT_EQ(Sunk(2), 2);
}

// ---- Films without a launcher -------------------------------------------------------------------

TEST_F(PresentationNodeTest, WithoutAFilmStarterTheFilmNodeGoesOnAtTheNextStep)
{
    // Takes out the starter that SetUp installed, so the node asks for a film and nothing begins.
    FilmStarter::Install(nullptr);
    ASSERT_NE(Build({LogicNode("MNTYPE_PLAY_FMV", {StringProperty("FMV Filename", "INTRO.XMV"), LogicWires(0)}),
                     StartSink()},
                    {{{1, 2}}}),
              nullptr);
    Node(0)->Start();
    // Unlike a refused name, a missing starter does not end the node within Start; it goes on with
    // the next step.
    EXPECT_EQ(Sunk(1), 0);
    Step();
    EXPECT_EQ(Sunk(1), 1);
    // The visuals are hidden and shown again even though no film ran, so the game is not left
    // without its picture.
    EXPECT_EQ(m_view.m_switches, (std::vector<bool>{false, true}));
}

// ---- Music --------------------------------------------------------------------------------------

TEST_F(PresentationNodeTest, MusicControlSuspendsResumesAndPutsATrackFirst)
{
    // Three silent tracks in order, which need no files.
    MusicProfileSettings settings;
    // The tracks are listed in order without shuffle, so the track expected at the end is fixed.
    settings.m_trackCount = 3;
    settings.m_currentTrack = 0;
    settings.m_shuffle = false;
    for (uint8_t n = 0; n < 3; ++n)
    {
        settings.m_tracks[n].m_kind = MusicTrack::kKindSilent;
        settings.m_order[n] = n;
    }
    // The playlist gets the address of a local variable, which is why the profile is taken away
    // again at the end of the test.
    m_playlist.SetProfile(&settings);
    m_playlist.Attach(1);
    // Held by reference, so the check at the end sees the order as the third node changed it.
    const PlaylistOrder& driving = m_playlist.GetDrivingList();
    // The third node asks for track 2, which needs at least two tracks in the list.
    ASSERT_GE(driving.m_count, 2u);
    // Activity 1 suspends the music, 2 lets it go on and 3 puts a track first. The nodes are
    // started one at a time, since each check depends on the state the one before left.
    ASSERT_NE(Build({LogicNode("MNTYPE_MUSIC_CONTROL", {LogicEnum("Activity", 1)}),
                     LogicNode("MNTYPE_MUSIC_CONTROL", {LogicEnum("Activity", 2)}),
                     LogicNode("MNTYPE_MUSIC_CONTROL", {LogicEnum("Activity", 3), LogicInteger("Track", 2)})}),
              nullptr);
    Node(0)->Start();
    EXPECT_EQ(m_playlist.GetState(), MusicPlaylist::EState_Silent);
    Node(1)->Start();
    // Resuming does not pick a track at once: the state goes from silent to undecided.
    EXPECT_EQ(m_playlist.GetState(), MusicPlaylist::EState_Undecided);
    Node(2)->Start();
    // Tracks count from 1 in mission data and from 0 in the order, so 2 becomes 1 at the current
    // position.
    EXPECT_EQ(driving.m_order[driving.m_position], 1) << "track 2 (index 1) plays next";
    // The playlist is a member and outlives `settings`, so it must not keep the pointer.
    m_playlist.SetProfile(nullptr);
}

TEST_F(PresentationNodeTest, AmbientMusicSetsTheScriptTrackUnlessTheNameIsRefused)
{
    struct Row
    {
        std::string m_name;
        const char* m_track;
    };
    // The rows run in order on one playlist, so each refused name must leave the first row's track
    // standing. A backslash inside a name is allowed here, unlike in film names, but not at its
    // start; two dots, a forward slash and 32 characters are refused too. The last row shows that
    // a good name is still taken after the refusals.
    const Row rows[] = {{"MUSIC\\M4.XA", "MUSIC\\M4.XA"}, {"..\\SECRET.XA", "MUSIC\\M4.XA"},
                        {"A/B.XA", "MUSIC\\M4.XA"},        {"\\ROOT.XA", "MUSIC\\M4.XA"},
                        {std::string(32, 'A'), "MUSIC\\M4.XA"}, {"AMBIENT.XA", "AMBIENT.XA"}};
    std::vector<MissionRecordSpec> nodes;
    for (const Row& row : rows)
        nodes.push_back(LogicNode("MNTYPE_AMBIENT_MUSIC", {StringProperty("File Name", row.m_name)}));
    ASSERT_NE(Build(std::move(nodes)), nullptr);
    for (int32_t i = 0; i < int32_t(std::size(rows)); ++i)
    {
        // An ambient music node acts within Start, so the script track can be read straight away.
        Node(i)->Start();
        EXPECT_STREQ(m_playlist.GetScriptTrack().m_path, rows[i].m_track) << rows[i].m_name;
    }
}

// ---- Type bytes ---------------------------------------------------------------------------------

TEST_F(PresentationNodeTest, EachTypeByteMakesItsClassAndTheFlashAndShellShockBytesNone)
{
    // The nodes have no properties at all, so building each class must manage without them.
    ASSERT_NE(Build({LogicNode("MNTYPE_MOTION_BLUR"), LogicNode("MNTYPE_SCREEN_SHAKE_EFFECT"),
                     LogicNode("MNTYPE_SCREEN_FADE"), LogicNode("MNTYPE_PLAY_FMV"), LogicNode("MNTYPE_AMBIENT_MUSIC"),
                     LogicNode("MNTYPE_MUSIC_CONTROL"), LogicNode("MNTYPE_CAMERA_FLASH"),
                     LogicNode("MNTYPE_SHELL_SHOCK"), LogicNode("MNTYPE_PLAY_STREAMED_AUDIO")}),
              nullptr);
    EXPECT_NE(Node<PlayStreamedAudioNode>(8), nullptr);
    EXPECT_NE(Node<MotionBlurNode>(0), nullptr);
    EXPECT_NE(Node<ScreenShakeNode>(1), nullptr);
    EXPECT_NE(Node<ScreenFadeNode>(2), nullptr);
    EXPECT_NE(Node<PlayFmvNode>(3), nullptr);
    EXPECT_NE(Node<AmbientMusicNode>(4), nullptr);
    EXPECT_NE(Node<MusicControlNode>(5), nullptr);
    // A type without a class leaves an empty place: the mission is still built, and the nodes
    // behind it keep their index, as the streamed audio node at 8 shows.
    EXPECT_EQ(Node(6), nullptr);
    EXPECT_EQ(Node(7), nullptr);
    // Both names are known to the type table, so the missing nodes above are not the result of a
    // misspelt type.
    EXPECT_EQ(FindMissionNodeType("MNTYPE_SHELL_SHOCK"), 126);
    EXPECT_EQ(FindMissionNodeType("MNTYPE_CAMERA_FLASH"), 129);
}
} // namespace

// ---- Streamed audio -----------------------------------------------------------------------------

namespace
{
/// One case: "Audio" and the track name it gives (empty: none).
struct StreamCase
{
    const char* m_name;
    std::string m_audio;
    std::string m_track;
};

// The name check is a static function, so these cases need neither a mission nor services.
class StreamedAudioNameTable : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P(StreamedAudioNameTable, OnlyASafeLanguageTrackNameGivesATrack)
{
    // The buffer starts with a marker text, which shows that a refused name writes nothing into
    // it. Its size is the longest name plus the terminator.
    char name[PlayStreamedAudioNode::kNameChars + 1] = "untouched";
    const bool named = PlayStreamedAudioNode::TrackNameOf(GetParam().m_audio.c_str(), name);
    EXPECT_EQ(named, !GetParam().m_track.empty());
    EXPECT_EQ(std::string(name), named ? GetParam().m_track : std::string("untouched"));
}

// The LANG: prefix is required and is not part of the result. The rest is put in upper case and
// cut where .XA begins, in either case, together with what follows, so Line.XA.old gives LINE. 23
// characters fit and 24 are refused rather than shortened. Slashes, two dots and an empty rest
// give no track.
INSTANTIATE_TEST_SUITE_P(
    Names, StreamedAudioNameTable,
    ::testing::Values(StreamCase{"UpperCasedAndCut", "LANG:m4_line1.xa", "M4_LINE1"},
                      StreamCase{"CutFromTheExtension", "LANG:Line.XA.old", "LINE"},
                      StreamCase{"WithoutExtension", "LANG:M4LINE", "M4LINE"},
                      StreamCase{"LongestThatFits", "LANG:" + std::string(23, 'A'), std::string(23, 'A')},
                      StreamCase{"OneTooLong", "LANG:" + std::string(24, 'A'), ""},
                      StreamCase{"NoPrefix", "M4LINE.XA", ""}, StreamCase{"Parent", "LANG:..X", ""},
                      StreamCase{"Slash", "LANG:A/B", ""}, StreamCase{"Backslash", "LANG:A\\B", ""},
                      StreamCase{"Empty", "LANG:", ""}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

// Adds a real music channel, so the tests can see who holds the mission playlist before, during
// and after a streamed line.
class StreamedAudioTest : public PresentationNodeTest
{
protected:
    void SetUp() override
    {
        PresentationNodeTest::SetUp();
        ServiceTable[EService_MusicChannel] = &m_channel;
    }
    void TearDown() override
    {
        PresentationNodeTest::TearDown();
        // Emptied after the base teardown, so a node that ends there can still hand the channel
        // back.
        ServiceTable[EService_MusicChannel] = nullptr;
    }
    MissionRecordSpec Streamed(const char* audio, float timer)
    {
        // The timer is in seconds and ends the node when no line of its own is playing.
        return LogicNode("MNTYPE_PLAY_STREAMED_AUDIO",
                         {StringProperty("Audio", audio), ScalarProperty("Timer", timer), LogicWires(0)});
    }
    /// The step the sink first hears a start, within `steps`; -1 for none.
    int32_t FiresAt(int32_t sink, int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            Step();
            // Returns the clock's tick, not the loop index, so the result counts from the start of
            // the clock even if steps ran before the call.
            if (Sunk(sink) == 1)
                return m_clock.m_worldTickCount;
        }
        return -1;
    }

    MusicChannel m_channel;
    PlaylistOrder m_driving;
    PlaylistOrder m_missionTrack;
};

TEST_F(StreamedAudioTest, TheLineTakesTheMissionPlaylistAndGivesTheChannelBackWhenStopped)
{
    // The channel is already playing the driving list, which gives the node something to restore.
    m_channel.SetPlaylist(0, &m_driving);
    m_channel.Play(0, MusicChannel::kFlagFadeIn);
    // 60 seconds are 7200 steps, so the timer plays no part in the 100 steps below.
    ASSERT_NE(Build({Streamed("LANG:m4_line1.xa", 60.0f), StartSink()}, {{{1, 2}}}), nullptr);
    Node(0)->Start();
    auto* const node = Node<PlayStreamedAudioNode>(0);
    ASSERT_TRUE(node->IsStarted());
    // The path is put together again from the checked name: the prefix, M4_LINE1 in upper case,
    // and the extension.
    EXPECT_STREQ(node->GetTrack().m_path, "LANG:M4_LINE1.XA");
    EXPECT_EQ(m_channel.GetIndex(), PlayStreamedAudioNode::kMissionPlaylist);
    ASSERT_NE(m_channel.GetPlaylist(PlayStreamedAudioNode::kMissionPlaylist), nullptr);
    // The channel's playlist points into the node itself, so it must be gone from the channel
    // before the node is.
    EXPECT_EQ(m_channel.GetPlaylist(PlayStreamedAudioNode::kMissionPlaylist)->m_tracks, &node->GetTrack());
    Steps(100);
    EXPECT_EQ(Sunk(1), 0) << "waits while the channel plays";
    node->Stop();
    // Stopping restores both the playlist that was playing and the flags it was started with.
    EXPECT_EQ(m_channel.GetIndex(), 0);
    EXPECT_EQ(m_channel.GetFlags(), MusicChannel::kFlagFadeIn);
    EXPECT_EQ(m_channel.GetPlaylist(PlayStreamedAudioNode::kMissionPlaylist), nullptr)
        << "the channel keeps nothing of the node";
}

TEST_F(StreamedAudioTest, StartedWhileAMissionTrackPlaysItLeavesItAndEndsAtItsTimer)
{
    // Another track already occupies the mission playlist, so the node has to leave the channel
    // alone.
    m_channel.SetPlaylist(PlayStreamedAudioNode::kMissionPlaylist, &m_missionTrack);
    m_channel.Play(PlayStreamedAudioNode::kMissionPlaylist, MusicChannel::kFlagStop);
    // The timer runs down a sixth of a second at a time, at steps 1, 21, 41, 61, 81 and 101, so
    // one second is used up at step 101 and not at 120.
    ASSERT_NE(Build({Streamed("LANG:LINE", 1.0f), StartSink()}, {{{1, 2}}}), nullptr);
    Node(0)->Start();
    EXPECT_FALSE(Node<PlayStreamedAudioNode>(0)->IsStarted());
    EXPECT_EQ(m_channel.GetPlaylist(PlayStreamedAudioNode::kMissionPlaylist), &m_missionTrack);
    // Six updates of a sixth of a second, 20 steps apart.
    EXPECT_EQ(FiresAt(1, 400), 101);
    // Checked again after the node has ended: a node that never took the channel must not clear or
    // restore anything on it.
    EXPECT_EQ(m_channel.GetPlaylist(PlayStreamedAudioNode::kMissionPlaylist), &m_missionTrack);
    EXPECT_EQ(m_channel.GetIndex(), PlayStreamedAudioNode::kMissionPlaylist);
}

TEST_F(StreamedAudioTest, ARefusedNameStartsNothingAndEndsAtItsTimer)
{
    // The prefix is right, but the rest has two dots and backslashes and would lead out of the
    // language folder.
    ASSERT_NE(Build({Streamed("LANG:..\\MUSIC\\01", 1.0f), StartSink()}, {{{1, 2}}}), nullptr);
    Node(0)->Start();
    EXPECT_FALSE(Node<PlayStreamedAudioNode>(0)->HasTrack());
    // Nothing was playing before, and the refused line must not have set the channel going.
    EXPECT_EQ(m_channel.GetIndex(), MusicChannel::kStopped);
    // The node still ends by its timer, so the mission goes on without the line: the first update
    // at step 1 and five more at 20 steps each make 1 + 5 * 20 = 101.
    EXPECT_EQ(FiresAt(1, 400), 101);
}
} // namespace
