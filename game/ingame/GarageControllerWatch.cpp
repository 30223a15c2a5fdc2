/*
 * Suspends the garage while its pad is away. Begin decides once per visit whether there is a pad
 * to watch, Update notices the loss and the return, and OnInsert ends the wait when the event that
 * Update posted comes back through the garage. Hold records for each service whether it was
 * running, and Release restarts just those. Begin, OnInsert and End all leave the object with
 * nothing held.
 */
#include "game/ingame/GarageControllerWatch.h"

#include "core/input/InputService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "sound/SoundManager.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicControl.h"
#include "sound/music/MusicPlaylist.h"
#include "ui/MenuManager.h"
#include "ui/hud/SubtitlePlayer.h"

#include <cstring>

namespace
{
bool IsPadConnected()
{
    const InputService* const input = GetService<InputService>(EService_InputService);
    return input != nullptr && input->Pad().IsConnected();
}
} // namespace

void GarageControllerWatch::Begin()
{
    // Releases whatever an earlier visit may still hold before the flags are set afresh.
    End();
    // Decided here alone: a pad plugged in later in the visit is not watched, so its removal does
    // not stop the garage.
    m_watching = IsPadConnected();
    m_waiting = false;
    m_insertPosted = false;
}

bool GarageControllerWatch::Update(int menuId)
{
    if (!m_watching)
        return false;
    const bool connected = IsPadConnected();
    if (!m_waiting && !connected)
    {
        m_waiting = true;
        m_insertPosted = false;
        Hold();
        if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
        {
            // No key leaves the screen: only the pad's return does.
            m_menuInputHeld = menus->TestFlags(kMenuInputFlag);
            // The flag's former state was saved first, so Release turns the keys on again only if
            // they were on when the pad went.
            menus->ClearFlags(kMenuInputFlag);
            (void)menus->OpenScreen(kScreen, menuId, false);
        }
    }
    else if (m_waiting && connected && !m_insertPosted)
    {
        // Set before posting and cleared when the wait ends, so the ticks until the event is
        // handled do not post it again.
        m_insertPosted = true;
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post(kInsertEvent);
    }
    // Still true in the tick that posts the event: the wait ends in OnInsert, not when the pad is
    // seen.
    return m_waiting;
}

bool GarageControllerWatch::Takes(const char* name) const
{
    return !m_waiting || (name != nullptr && std::strcmp(name, kInsertEvent) == 0);
}

void GarageControllerWatch::OnInsert(int menuId)
{
    // An insert event without a wait must not go on, or Back would close a screen that this class
    // did not open.
    if (!m_waiting)
        return;
    m_waiting = false;
    m_insertPosted = false;
    if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
        menus->Back(menuId, false);
    Release();
}

void GarageControllerWatch::End()
{
    m_waiting = false;
    m_insertPosted = false;
    Release();
}

void GarageControllerWatch::Hold()
{
    const MusicControl* const control = GetService<MusicControl>(EService_MusicControl);
    MusicChannel* const music = GetService<MusicChannel>(EService_MusicChannel);
    // True only if the music was really sounding, so Release does not start music that was stopped
    // or already paused.
    m_musicPausedHere = music != nullptr && control != nullptr && control->IsPlaying() && !control->IsPaused();
    if (m_musicPausedHere)
        music->Pause();
    SoundManager* const sounds = GetService<SoundManager>(EService_SoundManager);
    m_soundPausedHere = sounds != nullptr && !sounds->IsPaused();
    if (m_soundPausedHere)
        sounds->Pause();
    SubtitlePlayer* const subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer);
    m_subtitlesHeldHere = subtitles != nullptr && subtitles->IsEnabled();
    if (m_subtitlesHeldHere)
        subtitles->SetEnabled(false);
}

void GarageControllerWatch::Release()
{
    if (m_menuInputHeld)
        if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
            menus->SetFlags(kMenuInputFlag);
    m_menuInputHeld = false;
    if (m_musicPausedHere)
        if (MusicChannel* music = GetService<MusicChannel>(EService_MusicChannel))
            music->Resume();
    if (m_soundPausedHere)
        if (SoundManager* sounds = GetService<SoundManager>(EService_SoundManager))
            sounds->Resume();
    if (m_subtitlesHeldHere)
        if (SubtitlePlayer* subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer))
            subtitles->SetEnabled(true);
    // With the flags cleared a second Release does nothing, which lets End be called at any time.
    m_musicPausedHere = false;
    m_soundPausedHere = false;
    m_subtitlesHeldHere = false;
}
