#pragma once

#include <cstdint>

/// Pad 0 while the garage shows. When the pad that was there on entering goes away, the garage
/// waits for it: the controller screen comes up with the menu's keys off, the music and the sounds pause, the subtitles
/// hold, and the garage takes no menu event but "ve_ctrl_insert", which the pad's return posts.
/// That event closes the screen and lets the music, the sounds and the subtitles go on. Without a
/// pad on entering nothing is watched.
class GarageControllerWatch
{
public:
    static constexpr const char* kInsertEvent = "ve_ctrl_insert";
    /// The garage menu's screen that asks for the controller.
    static constexpr const char* kScreen = "NoContr";
    /// The menu flag of key input, off while the screen waits.
    static constexpr uint32_t kMenuInputFlag = 1;

    /// On entering: whether pad 0 is there decides whether it is watched.
    void Begin();
    /// First in each tick, after the input service read the pad: notices the pad going (the
    /// screen of menu `menuId` opens) or coming back (the insert event is posted once). Answers
    /// whether the garage waits for the pad.
    bool Update(int menuId);
    /// Whether the garage takes the event: any while the pad is there, only the insert event
    /// while it is away.
    bool Takes(const char* name) const;
    /// "ve_ctrl_insert": the screen of menu `menuId` closes, and what the loss held goes on.
    void OnInsert(int menuId);
    /// On leaving: whatever the loss held goes on, with no screen to close.
    void End();

    bool IsWaiting() const { return m_waiting; }

private:
    void Hold();
    void Release();

    bool m_watching = false;
    bool m_waiting = false;
    bool m_insertPosted = false;
    bool m_menuInputHeld = false;
    bool m_musicPausedHere = false;
    bool m_soundPausedHere = false;
    bool m_subtitlesHeldHere = false;
};
