#pragma once

#include "core/registry/ServiceTypes.h"

// The services the in-game root makes for the life of a level and the services of play the level
// states call, at their least behaviour.

/// Pad vibration. Service 113.
class Rumble
{
public:
    virtual ~Rumble() = default;
    virtual void Init() {}
};

/// The subtitles of films and speech. Service 131.
class SubtitlePlayer
{
public:
    virtual ~SubtitlePlayer() = default;
    /// Stops the subtitles shown.
    virtual void Stop() { ++m_stops; }
    int GetStopCount() const { return m_stops; }

private:
    int m_stops = 0;
};

/// Starts full-motion video from play. Service 158.
class FmvLauncher
{
public:
    virtual ~FmvLauncher() = default;
};

/// The loading picture with its spinner. Service 160, made by the start-up load and destroyed by
/// the root game state. At its least it only keeps whether it is shown.
class LoadingScreenState
{
public:
    virtual ~LoadingScreenState() = default;
    /// Shows the loading picture, with the alternative caption or the usual one.
    virtual void Show(bool alternativeCaption)
    {
        m_shown = true;
        m_alternativeCaption = alternativeCaption;
    }
    virtual void Hide() { m_shown = false; }
    virtual bool IsShown() const { return m_shown; }

private:
    bool m_shown = false;
    bool m_alternativeCaption = false;
};

/// The in-game audio hub, as the game flow calls it. Service 95, made with the level's audio; no
/// service stands in for it here: a call finds the slot empty and does nothing.
class SoundManager
{
public:
    virtual ~SoundManager() = default;
    /// Stops every sound playing.
    virtual void StopAll() = 0;
    /// Finishes the sound-bank requests made while the level started.
    virtual void FlushBankRequests() = 0;
    /// One world step of the game's sounds.
    virtual void Update(int /*flag*/) {}
};

/// The HUD items of the level, as the game flow calls them.
class HudItemSet
{
public:
    virtual ~HudItemSet() = default;
    virtual void Suppress() = 0;
    virtual void Unsuppress() = 0;
};

/// The overlays and the HUD screen drawn over play, as the game flow calls them. Service 129, made
/// with the level's overlays; no service stands in for it here: a call finds the slot empty and
/// does nothing.
class OverlayManager
{
public:
    virtual ~OverlayManager() = default;
    /// Shows (true) or hides the overlays; hides and shows are counted in pairs.
    virtual void ChangeVisibility(bool visible) = 0;
    virtual void ChangeHudScreenVisibility(bool visible) = 0;
    /// The HUD item set, or null while the level has none.
    virtual HudItemSet* GetHudItemSet() = 0;
    /// A stretch of play starts (reset, then start) and ends (stop).
    virtual void Reset() {}
    virtual void Start() {}
    virtual void Stop() {}
};

TAMSOL_SERVICE_TYPE(EService_Rumble, Rumble);
TAMSOL_SERVICE_TYPE(EService_SubtitlePlayer, SubtitlePlayer);
TAMSOL_SERVICE_TYPE(EService_FmvLauncher, FmvLauncher);
TAMSOL_SERVICE_TYPE(EService_LoadingScreenState, LoadingScreenState);
TAMSOL_SERVICE_TYPE(EService_SoundManager, SoundManager);
TAMSOL_SERVICE_TYPE(EService_OverlayManager, OverlayManager);
