// The garage state's tutorial: its clock, its speech lines and its timed widgets, and the garage's music.
#include "game/ingame/GarageState.h"

#include "core/registry/ServiceRegistry.h"
#include "game/ingame/GarageStateSupport.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicPlaylist.h"
#include "ui/MenuManager.h"

#include <cmath>
#include <cstdlib>

using namespace GarageStateSupport;

// ---- Tutorial ----------------------------------------------------------------------------------

namespace
{
// Speech files in the order PlaySpeech numbers them, counting from 1: 1 to 8 are the spoken lines,
// 9 to 11 the first group of nag lines and 12 to 14 the second. Reordering the table changes what
// the menu's events play.
constexpr const char* kSpeechFileNames[GarageState::kSpeechFiles] = {
    "AUDIO:MUSIC\\01_2_TUT_01.XA",      "AUDIO:MUSIC\\01_2_TUT_02.XA",      "AUDIO:MUSIC\\01_2_TUT_03.XA",
    "AUDIO:MUSIC\\01_2_TUT_04.XA",      "AUDIO:MUSIC\\01_2_TUT_05.XA",      "AUDIO:MUSIC\\01_2_TUT_06.XA",
    "AUDIO:MUSIC\\01_2_TUT_07.XA",      "AUDIO:MUSIC\\01_2_TUT_08.XA",      "AUDIO:MUSIC\\01_2_TUT_NAG_01A.XA",
    "AUDIO:MUSIC\\01_2_TUT_NAG_01B.XA", "AUDIO:MUSIC\\01_2_TUT_NAG_01C.XA", "AUDIO:MUSIC\\01_2_TUT_NAG_02A.XA",
    "AUDIO:MUSIC\\01_2_TUT_NAG_02B.XA", "AUDIO:MUSIC\\01_2_TUT_NAG_02C.XA"};

/// A whole number of at most four digits (the text ends after it); -1 otherwise.
int ParseSmallNumber(const char* text)
{
    int value = 0;
    int digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9'; ++digits)
    {
        // Reached on a fifth digit, so "12345" is refused. The cap also keeps the value at 9999 or
        // below, far from overflow.
        if (digits == 4)
            return -1;
        value = value * 10 + (text[digits] - '0');
    }
    // An empty text fails for want of digits, and "12a" because the text does not end after them.
    return digits > 0 && text[digits] == '\0' ? value : -1;
}

/// Seconds from widget data: a finite number 0-3600; false otherwise.
bool ParseSeconds(const char* text, float& seconds)
{
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    // The finiteness test is needed for NaN, which strtof can return and which would pass both
    // range comparisons. Text after the number is accepted, so "2.5s" reads as 2.5. On failure the
    // caller's value is left alone.
    if (end == text || !std::isfinite(value) || value < 0.0f || value > 3600.0f)
        return false;
    seconds = value;
    return true;
}
} // namespace

// Plays one speech file through the garage's music slot, replacing the garage's track and play
// order. A number outside 1 to kSpeechFiles is ignored.
void GarageState::PlaySpeech(int file)
{
    if (file < 1 || file > kSpeechFiles)
        return;
    m_track = MusicTrack(kSpeechFileNames[file - 1]);
    m_order = PlaylistOrder{};
    m_order.m_count = 1;
    m_order.m_order[0] = 0;
    m_order.m_order[1] = PlaylistOrder::kStop;
    // The order refers to the track by pointer. Both are members, so the pointer stays good after
    // this call returns.
    m_order.m_tracks = &m_track;
    if (MusicChannel* music = GetService<MusicChannel>(EService_MusicChannel))
    {
        music->SetPlaylist(kMusicSlot, &m_order);
        music->Play(kMusicSlot, kMusicFlags);
        // Tells RestoreMusic that the channel was taken over and has to be put back.
        m_musicStarted = true;
    }
}

// Called to advance the tutorial by one tick: it counts the clock while that runs and counts down
// the start delay.
void GarageState::UpdateTutorial(MenuManager* menus)
{
    if (m_tutorialClock)
        ++m_tutorialTicks;
    // The delay is decremented only while positive, so the start happens once, on the tick that
    // reaches 0; a delay of 3 fires on the third call. If a timed widget is showing at that
    // moment, the delay is still used up but the first line is not played.
    if (m_tutorialDelay > 0 && --m_tutorialDelay == 0 && !m_timerShown)
    {
        if (menus != nullptr)
            menus->ClearFlags(kMenuInputFlag);
        PlaySpeech(1);
    }
}

void GarageState::TutorialAction(const char* name)
{
    if (Is(name, "tut_begin_timer") || Is(name, "tut_replay"))
    {
        if (Is(name, "tut_replay"))
        {
            // A replay clears both flags first, so the test further down restarts the clock and
            // the first button can appear again. A plain "tut_begin_timer" leaves a clock alone
            // whose widget is showing.
            m_firstButtonShown = false;
            m_timerShown = false;
        }
        m_tutorialDelay = kTutorialStartTicks;
        if (!m_timerShown)
        {
            m_tutorialClock = true;
            m_tutorialTicks = 0;
        }
    }
    else if (const char* line = After(name, "tut_speech"))
    {
        const int number = ParseSmallNumber(line);
        // This range also turns away the -1 of an unreadable number, and keeps the nag files out
        // of reach of this event.
        if (number >= 1 && number <= kLastSpokenLine)
            PlaySpeech(number);
    }
    else if (const char* choice = After(name, "tut_invalidchoice_"))
    {
        // Any suffix other than "a" counts as the second group.
        const int group = Is(choice, "a") ? 0 : 1;
        PlaySpeech(kFirstNagFile[group] + m_nextNag[group]);
        // Each group keeps its own place and wraps after kNagLines, so repeated wrong choices go
        // through the lines in turn.
        m_nextNag[group] = (m_nextNag[group] + 1) % kNagLines;
    }
}

int32_t GarageState::TutorialQuery(const char* name, const char* argument)
{
    const float clock = float(m_tutorialTicks) * kTickSeconds;
    if (Is(name, "tut_fake_damage"))
    {
        // The value itself goes out through AnswerInt; the -1 returned is no widget state.
        AnswerInt(kFakeDamage);
        return -1;
    }
    float start = 0.0f;
    if (const char* at = After(name, "tut_timer_"))
    {
        float length = 0.0f;
        if (!ParseSeconds(at, start) || !ParseSeconds(argument, length))
            return 1;
        // Shown strictly inside the window: start 5 and length 3 show the widget between 5 and 8
        // seconds, not at either end. The flag holds the answer to the latest timer query, and
        // UpdateTutorial and TutorialAction both read it.
        m_timerShown = m_tutorialClock && start < clock && clock < start + length;
        return m_timerShown ? 0 : 1;
    }
    if (const char* at = After(name, "tut_first_button_"))
    {
        // Answers 0 a single time, at the first query from the start time on; later queries get 1
        // until "tut_replay" clears the flag.
        if (!ParseSeconds(at, start) || !m_tutorialClock || clock < start || m_firstButtonShown)
            return 1;
        // The buttons show: the menu takes input again, as after "ve_enable_input".
        m_firstButtonShown = true;
        m_inputCountdown = kInputTicks;
        return 0;
    }
    return -1;
}

// Sets up the garage's track and remembers what the music channel was playing, without starting
// anything. The playlist stays disabled until RestoreMusic, so the two calls belong together.
void GarageState::PrepareMusic(bool nowGarage)
{
    m_musicStarted = false;
    m_track = MusicTrack(nowGarage ? "MUSIC\\H.XA" : "MUSIC\\G.XA");
    m_order = PlaylistOrder{};
    m_order.m_count = 1;
    m_order.m_order[0] = 0;
    m_order.m_order[1] = PlaylistOrder::kEnd;
    m_order.m_tracks = &m_track;
    if (const MusicChannel* music = GetService<MusicChannel>(EService_MusicChannel))
    {
        m_savedMusicIndex = music->GetIndex();
        m_savedMusicFlags = music->GetFlags();
    }
    if (MusicPlaylist* playlist = GetService<MusicPlaylist>(EService_MusicPlaylist))
        playlist->SetEnabled(false);
}

void GarageState::RestoreMusic()
{
    if (MusicPlaylist* playlist = GetService<MusicPlaylist>(EService_MusicPlaylist))
        playlist->SetEnabled(true);
    MusicChannel* const music = GetService<MusicChannel>(EService_MusicChannel);
    // The channel is touched only if PlaySpeech took it over. A saved index that is no valid slot
    // means there is nothing to resume, so the music is stopped instead.
    if (music != nullptr && m_musicStarted)
    {
        if (m_savedMusicIndex >= 0 && m_savedMusicIndex < MusicChannel::kSlots)
            music->Play(m_savedMusicIndex, m_savedMusicFlags);
        else
            music->Stop();
    }
    // A second call then leaves the channel alone.
    m_musicStarted = false;
}
