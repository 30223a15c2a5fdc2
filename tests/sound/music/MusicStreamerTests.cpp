/*
 * Runs music playback from file to audio device without real sound or disk: files live in memory,
 * and the device records its calls and plays buffer parts on request. The fixtures build on each
 * other. The first drives the streamer directly, the next adds a three-track playlist on the
 * control, and the last puts the playlist selection and its channel on top, moved by a step
 * counter. Streams advance only when a test plays a quarter, and the refill is awaited before
 * anything is checked. The closing tests cover shuffle orders and the random generator by
 * themselves.
 */
#include "core/input/InputActionSource.h"
#include "core/input/InputActions.h"
#include "core/input/InputBinding.h"
#include "platform/null/RecordingAudioDevice.h"
#include "sound/SoundSystem.h"
#include "sound/music/MusicControl.h"
#include "sound/music/MusicPlaylist.h"
#include "sound/music/MusicStreamer.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/sound/music/MusicTestFiles.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/world/DataReportCapture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using MusicTestFiles::PcmFile;
using MusicTestFiles::QuarterMarks;

/// Music over a game folder in memory and the recording device, the streamer's notifications
/// given by hand.
class MusicStreamTest : public testing::Test
{
protected:
    // Members are initialised in the order they are declared, so the log must stay declared before
    // the file scope, whose audio parts are built from it.
    MusicStreamTest() : m_log(std::make_shared<AudioCallLog>()), m_files(PartsWithAudio(m_log))
    {
        EXPECT_TRUE(m_files.IsReady());
        m_sound = std::make_unique<SoundSystem>();
        EXPECT_TRUE(m_sound->Start());
        m_control = std::make_unique<MusicControl>(m_sound.get());
        m_streamer = m_control->GetStreamer();
    }
    ~MusicStreamTest() override
    {
        // The control was built on a raw pointer to the sound system, so it has to go first.
        m_control.reset();
        m_sound.reset();
    }

    /// Plays the next quarter of the newest stream buffer and waits for the refill.
    bool PlayQuarter()
    {
        // The newest stream is looked up on each call, so after a track change the quarters come
        // from the new buffer. A stream that no longer plays gives false, which is what ends the
        // callers' loops.
        std::shared_ptr<RecordedStream> stream = m_log->LastStream();
        if (stream == nullptr || !stream->PlayPart(m_nextPart))
            return false;
        m_nextPart = (m_nextPart + 1) % 4;
        // Without this wait the next quarter could be played before its refill has been written.
        m_streamer->WaitForFills();
        return true;
    }

    std::shared_ptr<AudioCallLog> m_log;
    FileSystemTestScope m_files;
    std::unique_ptr<SoundSystem> m_sound;
    std::unique_ptr<MusicControl> m_control;
    // Borrowed from the control and no longer valid once the control is shut down or reset.
    MusicStreamer* m_streamer = nullptr;
    // Part of the four-part buffer to play next. It has to go back to 0 when a new stream starts,
    // since that one begins at its first part.
    int m_nextPart = 0;
};

TEST_F(MusicStreamTest, FourQuartersPlayThenTwoSilentQuartersThenTheStreamStops)
{
    // Files are stored with forward slashes and played with backslashes, so this also relies on
    // the two forms naming the same file.
    m_files.Put("MUSIC/04.XA", PcmFile(4, 2));
    ASSERT_TRUE(m_streamer->Play("MUSIC\\04.XA"));
    m_streamer->WaitForFills();
    EXPECT_EQ(m_streamer->Channels(), 2);
    int played = 0;
    // The bound of 20 ends the loop if the stream never stops; the count below would then fail
    // instead of the test hanging.
    while (PlayQuarter() && played < 20)
        ++played;
    // Quarters 1-4 and two silent ones; the end of the second silent one ends the stream.
    EXPECT_EQ(played, 6);
    EXPECT_FALSE(m_streamer->IsPlaying());
    // Each quarter's samples hold 100 times its number, so the marks show both the order of the
    // quarters and that none was lost or repeated. The zeros are the silence after the data.
    EXPECT_EQ(QuarterMarks(m_log->LastStream()->Heard(), 2), (std::vector<int16_t>{100, 200, 300, 400, 0, 0}));
    EXPECT_TRUE(m_log->LastStream()->m_released);
}

TEST_F(MusicStreamTest, MonoPcmPlaysMono)
{
    m_files.Put("MUSIC/M.XA", PcmFile(2, 1));
    ASSERT_TRUE(m_streamer->Play("MUSIC\\M.XA"));
    m_streamer->WaitForFills();
    EXPECT_EQ(m_streamer->Channels(), 1);
    const std::vector<AudioCall> made = m_log->Filter(EAudioCall_CreateStreamBuffer);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].m_arguments[0], 1.0);
    // The buffer holds four quarters. At 8 samples a second, one channel and 2 bytes a sample, a
    // quarter is 16 bytes and the buffer 64.
    EXPECT_EQ(made[0].m_arguments[2], 4.0 * MusicTestFiles::QuarterBytes(1));
    ASSERT_TRUE(PlayQuarter());
    ASSERT_TRUE(PlayQuarter());
    EXPECT_EQ(QuarterMarks(m_log->LastStream()->Heard(), 1), (std::vector<int16_t>{100, 200}));
}

TEST_F(MusicStreamTest, FilesThatCannotPlayAreRefusedAndLeaveNothingOpen)
{
    std::vector<uint8_t> badMagic = PcmFile(2, 2);
    badMagic[0] = 'Y';
    std::vector<uint8_t> pastEnd = PcmFile(2, 2);
    // The header still promises two stereo quarters, 64 bytes, while only 60 are left behind it.
    pastEnd.resize(pastEnd.size() - 4);
    m_files.Put("MUSIC/BAD.XA", badMagic);
    m_files.Put("MUSIC/SHORT.XA", pastEnd);
    m_files.Put("MUSIC/EMPTY.XA", std::vector<uint8_t>());
    std::vector<uint8_t> half = PcmFile(2, 2);
    // Half of the 2048-byte header, so the file is not empty but its header is incomplete.
    half.resize(1024);
    m_files.Put("MUSIC/HALF.XA", half);
    // Has to exist before the first refusal, because the checks below read the lines it captures.
    DataReportCapture reports;
    const std::pair<const char*, const char*> refused[] = {{"MUSIC\\BAD.XA", "XA30"},
                                                           {"MUSIC\\SHORT.XA", "past the file's end"},
                                                           {"MUSIC\\NONE.XA", "missing"},
                                                           {"MUSIC\\EMPTY.XA", "empty"},
                                                           {"MUSIC\\HALF.XA", "2048-byte header"}};
    for (const auto& [path, reason] : refused)
    {
        EXPECT_FALSE(m_streamer->Play(path)) << path;
        EXPECT_FALSE(m_streamer->IsPlaying()) << path;
        ASSERT_FALSE(DataReportCapture::Lines().empty()) << path;
        // Named once with why, however often it is tried.
        const size_t named = DataReportCapture::Lines().size();
        EXPECT_FALSE(CheckMusicFile(path)) << path;
        EXPECT_EQ(DataReportCapture::Lines().size(), named) << path;
        EXPECT_NE(DataReportCapture::Lines().back().find(std::string("\"") + path + "\""), std::string::npos)
            << DataReportCapture::Lines().back();
        EXPECT_NE(DataReportCapture::Lines().back().find(reason), std::string::npos) << DataReportCapture::Lines().back();
    }
    EXPECT_EQ(DataReportCapture::Lines().size(), std::size(refused));
    // Refusal comes before the device is asked for a buffer, so there is nothing to release.
    EXPECT_EQ(m_log->Count(EAudioCall_CreateStreamBuffer), 0u);
}

TEST_F(MusicStreamTest, PlaySetsTheWholeLevelAtOnce)
{
    m_sound->SetGroupVolume(2, 0.5f);
    m_sound->SetGroupVolume(3, 0.5f);
    m_streamer->SetDucking(0.5f);
    m_streamer->SetVolume(0.5f);
    m_files.Put("MUSIC/04.XA", PcmFile(4, 2));
    ASSERT_TRUE(m_streamer->Play("MUSIC\\04.XA"));
    const std::vector<AudioCall> volumes = m_log->Filter(EAudioCall_SetVolume);
    ASSERT_FALSE(volumes.empty());
    // Both groups, the ducking and the streamer's own volume multiply: 0.5 four times over is
    // 0.0625. The first volume call is checked because a later correction would let the start of
    // the track be heard too loud.
    EXPECT_EQ(volumes.front().m_arguments[0], double(SoundSystem::ToMillibels(0.0625f)));
}

TEST_F(MusicStreamTest, AFrameworkPauseDuringAUserPauseDoesNotRestartTheMusic)
{
    m_files.Put("MUSIC/04.XA", PcmFile(4, 2));
    ASSERT_TRUE(m_streamer->Play("MUSIC\\04.XA"));
    m_streamer->Pause();
    // Counted after the pause, so the play call that started the track is not part of the
    // comparison.
    const size_t playsBefore = m_log->Count(EAudioCall_Play);
    m_streamer->OnEvent("framework_pause", "");
    m_streamer->OnEvent("framework_unpause", "");
    // The user's pause outlasts the framework's: the unpause event must not issue a play call of
    // its own.
    EXPECT_EQ(m_log->Count(EAudioCall_Play), playsBefore);
    EXPECT_TRUE(m_streamer->IsPaused());
    m_streamer->Resume();
    m_streamer->OnEvent("framework_pause", "");
    m_streamer->OnEvent("framework_unpause", "");
    // One play call comes from Resume and one from the unpause event, which does restart music
    // that the user had not paused.
    EXPECT_EQ(m_log->Count(EAudioCall_Play), playsBefore + 2);
}

TEST_F(MusicStreamTest, TheStreamerThreadEndsWithItsStreamerWhilePlaying)
{
    m_files.Put("MUSIC/04.XA", PcmFile(4, 2));
    ASSERT_TRUE(m_streamer->Play("MUSIC\\04.XA"));
    m_streamer->WaitForFills();
    ASSERT_TRUE(PlayQuarter());
    EXPECT_GE(m_streamer->FillCount(), 5u);
    // Shut down in mid-play on purpose, with the track's other quarters unplayed. From here on the
    // streamer is asked for through the control, as the fixture's own pointer is stale.
    m_control->Shutdown();
    EXPECT_EQ(m_control->GetStreamer(), nullptr);
    EXPECT_TRUE(m_log->LastStream()->m_released);
}

/// Control over three tracks, the second missing from the folder.
class MusicControlTest : public MusicStreamTest
{
protected:
    MusicControlTest()
    {
        m_files.Put("MUSIC/01.XA", PcmFile(1, 2));
        m_files.Put("MUSIC/03.XA", PcmFile(1, 2));
        m_tracks[0] = MusicTrack("MUSIC\\01.XA");
        m_tracks[1] = MusicTrack("MUSIC\\02.XA");
        m_tracks[2] = MusicTrack("MUSIC\\03.XA");
        m_list.m_count = 3;
        // The list points at the fixture's array and does not own it, so the tracks must live as
        // long as the list is in use.
        m_list.m_tracks = m_tracks;
        CLibraryRandom random;
        // Without shuffling this writes the plain order 0, 1, 2 and the end mark. It needs the
        // count, so the count is set first.
        m_list.Shuffle(false, random);
        m_control->SetPlaylist(&m_list);
    }

    MusicTrack m_tracks[3];
    PlaylistOrder m_list;
};

TEST_F(MusicControlTest, TheNextUpdateAfterATrackEndsStartsTheNextOneSkippingAMissingFile)
{
    m_control->Play();
    EXPECT_STREQ(m_control->GetTrack().m_path, "MUSIC\\01.XA");
    m_streamer->WaitForFills();
    // Plays the only quarter of 01 and the silence behind it, until the stream has stopped.
    while (PlayQuarter())
    {
    }
    m_nextPart = 0;
    // The control still counts as playing although the stream has ended; the end is acted on in
    // its next Update.
    EXPECT_TRUE(m_control->IsPlaying());
    m_control->Update();   // 01 ended: 02 is tried and fails
    EXPECT_STREQ(m_control->GetTrack().m_path, "MUSIC\\02.XA");
    // Staying in the playing state after a failed start is what lets the next Update move on to
    // 03.
    EXPECT_TRUE(m_control->IsPlaying());
    m_control->Update();   // 02 never started: 03 plays
    EXPECT_STREQ(m_control->GetTrack().m_path, "MUSIC\\03.XA");
    EXPECT_TRUE(m_streamer->IsPlaying());
    // One buffer for 01 and one for 03; the missing 02 got none.
    EXPECT_EQ(m_log->Count(EAudioCall_CreateStreamBuffer), 2u);
}

TEST_F(MusicControlTest, SkippingBackFromTheFirstTrackWrapsToTheLast)
{
    m_control->Play();
    m_control->SkipToPrevious();
    m_control->Update();
    // Back from entry 0 leads to entry 2, and the skip forward below wraps the other way, from
    // entry 2 to entry 0.
    EXPECT_STREQ(m_control->GetTrack().m_path, "MUSIC\\03.XA");
    m_control->SkipToNext();
    m_control->Update();
    EXPECT_STREQ(m_control->GetTrack().m_path, "MUSIC\\01.XA");
}

TEST_F(MusicControlTest, AnOrderOfOnlySkippedEntriesPlaysNothing)
{
    // With no playable entry, Play has to give up instead of searching round the order for ever.
    for (int n = 0; n < 3; ++n)
        m_list.m_order[n] = PlaylistOrder::kSkip;
    m_control->Play();
    EXPECT_FALSE(m_control->IsPlaying());
    EXPECT_EQ(m_log->Count(EAudioCall_CreateStreamBuffer), 0u);
}

TEST_F(MusicControlTest, PauseAndResumeAreTakenOnceEachWay)
{
    m_control->Play();
    // Taken after Play, so stop calls made while starting are not counted as pauses.
    const size_t stops = m_log->Count(EAudioCall_Stop);
    m_control->Pause();
    m_control->Pause();
    EXPECT_EQ(m_log->Count(EAudioCall_Stop), stops + 1);
    // A paused stream is silent too. Update must not take that for the end of the track and go on
    // to 02.
    m_control->Update();
    EXPECT_STREQ(m_control->GetTrack().m_path, "MUSIC\\01.XA");
    m_control->Resume();
    m_control->Resume();
    EXPECT_FALSE(m_control->IsPaused());
}

/// A world whose player and rooms the test decides.
class TestSurroundings final : public MusicSurroundings
{
public:
    bool HasPlayer() const override { return m_player; }
    bool IsPlayerInVehicle() const override { return m_inVehicle; }
    bool IsIndoors(const Vector4&) const override { return m_indoors; }

    // The getters read these fields on each call, so a change made by a test counts from the next
    // step on.
    bool m_player = true;
    bool m_inVehicle = false;
    bool m_indoors = false;
};

/// The selection over the channel and control, in the present era's folder (49 and 50, C).
class MusicSelectionTest : public MusicStreamTest
{
protected:
    MusicSelectionTest()
    {
        for (const char* name : {"MUSIC/49.XA", "MUSIC/50.XA", "MUSIC/C.XA"})
            m_files.Put(name, PcmFile(4, 2));
        // The installed pointer is global. The destructor clears it before m_world is destroyed,
        // so nothing is left pointing at a dead object.
        MusicSurroundings::Install(&m_world);
        m_channel.SetControl(m_control.get());
        m_channel.SetSoundSystem(m_sound.get());
        m_playlist.SetChannel(&m_channel);
        m_playlist.SetProfile(&m_profile);
    }
    ~MusicSelectionTest() override { MusicSurroundings::Install(nullptr); }

    /// World steps, the selection acting on every fifth.
    void Steps(int count)
    {
        // The counter carries over between calls. The first Steps(1) runs counter 0, on which the
        // selection acts; a following Steps(5) runs 1, 2, 3, 4, 0 and so contains exactly one more
        // decision.
        for (int n = 0; n < count; ++n, m_counter = (m_counter + 1) % 5)
        {
            // The selection runs before the channel, so a playlist chosen in a step already starts
            // in that same step.
            m_playlist.UpdateAt(Vector4(0.0f, 0.0f, 0.0f, 1.0f), m_counter);
            m_channel.Update();
        }
    }

    TestSurroundings m_world;
    MusicProfileSettings m_profile;
    MusicChannel m_channel;
    MusicPlaylist m_playlist;
    int m_counter = 0;
};

TEST_F(MusicSelectionTest, TheDrivingPlaylistStreamsInAVehicleUnlessTheMusicVolumeIsZero)
{
    m_playlist.Attach(1);
    Steps(1);
    EXPECT_EQ(m_playlist.GetState(), MusicPlaylist::EState_OnFoot);
    EXPECT_STREQ(m_control->GetTrack().m_path, "MUSIC\\C.XA");
    m_world.m_inVehicle = true;
    m_profile.m_volumes.m_musicPercent = 0;
    Steps(5);
    // At volume zero the vehicle is ignored and the on-foot music stays. The same vehicle counts
    // as soon as the volume is 50.
    EXPECT_EQ(m_playlist.GetState(), MusicPlaylist::EState_OnFoot);
    m_profile.m_volumes.m_musicPercent = 50;
    Steps(5);
    EXPECT_EQ(m_playlist.GetState(), MusicPlaylist::EState_InVehicle);
    EXPECT_STREQ(m_control->GetTrack().m_path, "MUSIC\\49.XA");
    EXPECT_TRUE(m_streamer->IsPlaying());
    EXPECT_FLOAT_EQ(m_sound->GetGroupVolume(2), 0.5f);
    m_world.m_player = false;
    Steps(5);
    EXPECT_EQ(m_playlist.GetState(), MusicPlaylist::EState_Silent);
    EXPECT_FALSE(m_streamer->IsPlaying());
}

TEST_F(MusicSelectionTest, WhileTheMissionsPlaylistPlaysNothingSwitches)
{
    m_playlist.Attach(1);
    // A copy, so the mission's list is a different object from the driving list even though it has
    // the same tracks.
    PlaylistOrder mission = m_playlist.GetDrivingList();
    m_channel.SetPlaylist(3, &mission);
    m_channel.Play(3, MusicChannel::kFlagStop);
    m_world.m_inVehicle = true;
    Steps(10);
    m_world.m_player = false;
    Steps(10);
    EXPECT_EQ(m_channel.GetIndex(), 3);
    // The ten steps before and after the player vanishes hold two decisions each. None is taken
    // while channel index 3 plays, so the state is still the one Attach left.
    EXPECT_EQ(m_playlist.GetState(), MusicPlaylist::EState_Undecided);
}

TEST_F(MusicSelectionTest, SelectingATrackNotInTheOrderStillRestartsTheDrivingPlaylist)
{
    m_playlist.Attach(1);
    m_world.m_inVehicle = true;
    Steps(1);
    ASSERT_EQ(m_playlist.GetState(), MusicPlaylist::EState_InVehicle);
    const size_t made = m_log->Count(EAudioCall_CreateStreamBuffer);
    // The driving list holds only 49 and 50, so track 9 matches no entry.
    m_playlist.SelectTrack(9);
    // At a hundredth a step, a fade from full volume takes 100 steps; one more is left for the
    // switch.
    Steps(101);   // the fade out, then the switch
    EXPECT_EQ(m_log->Count(EAudioCall_CreateStreamBuffer), made + 1);
    EXPECT_STREQ(m_control->GetTrack().m_path, "MUSIC\\50.XA");
}

TEST_F(MusicSelectionTest, AChangeOfTheProfilesMusicSettingsStopsTheDrivingMusicAndRebuildsItAtOnce)
{
    MusicProfile& profile = MusicProfile::Get();
    // The profile is shared by the whole process, so its settings are copied here and written back
    // at the end to keep later tests unaffected.
    const MusicProfileSettings kept = profile.GetSettings();
    m_playlist.SetProfile(nullptr); // the profile's own settings, as the game plays
    profile.GetSettings().m_trackCount = 2;
    profile.GetSettings().m_volumes.m_musicPercent = 100;
    m_playlist.Attach(1);
    m_world.m_inVehicle = true;
    Steps(1);
    ASSERT_EQ(m_playlist.GetState(), MusicPlaylist::EState_InVehicle);
    ASSERT_TRUE(m_control->IsPlaying());
    EXPECT_EQ(m_playlist.GetDrivingList().m_count, 2);

    profile.GetSettings().m_trackCount = 1;
    profile.GetSettings().m_volumes.m_musicPercent = 40;
    // The assignments above go through a reference and inform nobody. This call passes the change
    // on to the listening playlist, and it takes effect before the call returns.
    profile.NotifyChanged();
    EXPECT_EQ(m_playlist.GetState(), MusicPlaylist::EState_Undecided) << "at once, not at the next level";
    EXPECT_FALSE(m_control->IsPlaying()) << "the channel stops";
    EXPECT_EQ(m_channel.GetIndex(), MusicChannel::kStopped);
    EXPECT_EQ(m_playlist.GetDrivingList().m_count, 1) << "rebuilt from the changed settings";
    // Counters 1, 2, 3, 4 and 0: the last is the decision that starts the driving music again with
    // the new settings.
    Steps(5);
    EXPECT_EQ(m_playlist.GetState(), MusicPlaylist::EState_InVehicle);
    EXPECT_TRUE(m_control->IsPlaying());
    EXPECT_FLOAT_EQ(m_sound->GetGroupVolume(2), 0.4f);
    profile.GetSettings() = kept;
}

TEST_F(MusicSelectionTest, EveryPlaylistJoinsTheProfilesMusicListenersWhileItLives)
{
    // The fixture's own playlist is already listening, so the test compares with a starting count
    // and not with zero.
    const int before = MusicProfile::Get().GetListenerCount();
    {
        MusicPlaylist other;
        EXPECT_EQ(MusicProfile::Get().GetListenerCount(), before + 1);
    }
    // Leaving the scope must take the listener out again, or the profile would keep a pointer to a
    // destroyed playlist.
    EXPECT_EQ(MusicProfile::Get().GetListenerCount(), before);
}

namespace
{
/// The two jukebox actions, and their enable bytes as the front end keeps them.
class JukeboxKeys final : public InputActionSource
{
public:
    // Hands out the address of the key's own state, so a test presses a key by writing its value.
    // Other actions have no state and give null.
    const InputActionState* GetActionState(int action) override
    {
        return action == EInputAction_Jukebox_NextTrack   ? &m_next
               : action == EInputAction_Jukebox_PrevTrack ? &m_previous
                                                          : nullptr;
    }
    // Static because the channel takes it as a plain function. Its two flags are therefore static
    // as well, and keep their values after the object is gone.
    static bool IsEnabled(int action)
    {
        return action == EInputAction_Jukebox_NextTrack   ? s_nextEnabled
               : action == EInputAction_Jukebox_PrevTrack ? s_previousEnabled
                                                          : true;
    }

    InputActionState m_next;
    InputActionState m_previous;
    static inline bool s_nextEnabled = true;
    static inline bool s_previousEnabled = true;
};
} // namespace

TEST_F(MusicSelectionTest, TheJukeboxSkipsOnlyWhileTheFrontEndEnablesBothItsActions)
{
    JukeboxKeys keys;
    m_channel.SetJukeboxActions(&keys);
    m_channel.SetJukeboxEnabled(&JukeboxKeys::IsEnabled);
    m_playlist.Attach(1);
    m_world.m_inVehicle = true;
    Steps(1);
    ASSERT_STREQ(m_control->GetTrack().m_path, "MUSIC\\49.XA");
    // One step down and one step up, so that each call is a fresh press and not a held key. With
    // the opening Steps(1) at counter 0, the two presses use counters 1 to 4, so no new decision
    // by the selection can be what changes the track.
    const auto press = [&] {
        keys.m_next.m_value = 1.0f;
        Steps(1);
        keys.m_next.m_value = 0.0f;
        Steps(1);
    };
    // The next-track key is pressed while only the other action is disabled, which shows that
    // either flag blocks both directions.
    JukeboxKeys::s_previousEnabled = false;
    press();
    EXPECT_STREQ(m_control->GetTrack().m_path, "MUSIC\\49.XA") << "the previous-track action is switched off";
    // This also puts the static flag back to its default for whatever runs later.
    JukeboxKeys::s_previousEnabled = true;
    press();
    EXPECT_STREQ(m_control->GetTrack().m_path, "MUSIC\\50.XA");
    // The keys are local to this test while the channel belongs to the fixture, so the channel is
    // disconnected before they go.
    m_channel.SetJukeboxActions(nullptr);
    m_channel.SetJukeboxEnabled(nullptr);
}

TEST_F(MusicSelectionTest, MissingFilesGiveAnEmptyDrivingPlaylistThatPlaysNothing)
{
    m_playlist.Attach(0);   // the past era's 01 and 02 are not in this folder
    EXPECT_EQ(m_playlist.GetDrivingList().m_count, 0);
    m_world.m_inVehicle = true;
    // Six steps hold two decisions, at the first and the last, so a repeated attempt to start the
    // empty list would show as well.
    Steps(6);
    EXPECT_EQ(m_playlist.GetState(), MusicPlaylist::EState_InVehicle);
    EXPECT_FALSE(m_control->IsPlaying());
    EXPECT_EQ(m_log->Count(EAudioCall_CreateStreamBuffer), 0u);
}

TEST_F(MusicSelectionTest, ShuffleStoresEachNewOrderInTheProfile)
{
    m_profile.m_trackCount = 2;
    m_profile.m_shuffle = true;
    // The fixed seed makes the drawn orders the same in every run.
    CLibraryRandom random(7);
    m_playlist.SetRandom(&random);
    std::vector<std::vector<uint8_t>> orders;
    // Two tracks have just two orders, so neighbouring draws may well be equal. Four draws are
    // made, and a single one that differs from the first is enough.
    for (int n = 0; n < 4; ++n)
    {
        m_playlist.Attach(1);
        orders.emplace_back(m_profile.m_order, m_profile.m_order + 2);
        EXPECT_EQ(orders.back(), std::vector<uint8_t>(m_playlist.GetDrivingList().m_order,
                                                      m_playlist.GetDrivingList().m_order + 2));
    }
    bool differs = false;
    for (const std::vector<uint8_t>& order : orders)
        differs = differs || order != orders.front();
    EXPECT_TRUE(differs);
}

TEST_F(MusicSelectionTest, IndoorsTheVolumeFallsToThreeTenthsByHundredthsAStep)
{
    m_playlist.Attach(1);
    Steps(1);
    m_world.m_indoors = true;
    std::vector<float> volumes;
    // From 1.0 to 0.3 takes 70 steps of a hundredth. Eighty leave room for a start that waits for
    // the next decision, while after 61 steps the volume must still be above the target.
    for (int n = 0; n < 80; ++n)
    {
        Steps(1);
        volumes.push_back(m_channel.GetCurrentVolume());
    }
    EXPECT_FLOAT_EQ(volumes.back(), MusicPlaylist::kIndoorVolume);
    // The small allowance covers float rounding in the difference of two volumes.
    for (size_t n = 1; n < volumes.size(); ++n)
        EXPECT_LE(volumes[n - 1] - volumes[n], MusicChannel::kFadeStep + 1e-6f);
    EXPECT_GT(volumes[60], MusicPlaylist::kIndoorVolume);
}

TEST(PlaylistOrderTest, ShuffleDrawsEachTrackOnceAndEndsTheList)
{
    for (const uint8_t count : {uint8_t(1), uint8_t(7), uint8_t(48)})
    {
        PlaylistOrder list;
        list.m_count = count;
        CLibraryRandom random{uint32_t(count)};
        list.Shuffle(true, random);
        std::vector<bool> seen(count, false);
        for (uint8_t n = 0; n < count; ++n)
        {
            // Has to stop the test on failure, since the value is used as an index into seen right
            // below.
            ASSERT_LT(list.m_order[n], count);
            EXPECT_FALSE(seen[list.m_order[n]]);
            seen[list.m_order[n]] = true;
        }
        // The end mark takes the entry after the last track, so an order needs room for one more
        // than its count.
        EXPECT_EQ(list.m_order[count], PlaylistOrder::kEnd);
    }
    PlaylistOrder plain;
    plain.m_count = 3;
    CLibraryRandom random;
    plain.Shuffle(false, random);
    EXPECT_EQ(std::vector<uint8_t>(plain.m_order, plain.m_order + 4), (std::vector<uint8_t>{0, 1, 2, 254}));
}

TEST(PlaylistOrderTest, TheCLibraryGeneratorGivesItsKnownSequence)
{
    CLibraryRandom random(1);
    // The values the Windows C runtime's rand() gives after srand(1). The state becomes 1 × 214013
    // + 2531011 = 2745024, and dropping its low 16 bits leaves 41.
    EXPECT_EQ(random.Next(), 41);
    EXPECT_EQ(random.Next(), 18467);
    EXPECT_EQ(random.Next(), 6334);
}
} // namespace
