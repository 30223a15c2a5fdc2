#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/levels/LevelServiceSeams.h"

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
    /// Starts the film; at its least nothing plays.
    virtual void Play(const char* name) { (void)name; }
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

TAMSOL_SERVICE_TYPE(EService_Rumble, Rumble);
TAMSOL_SERVICE_TYPE(EService_SubtitlePlayer, SubtitlePlayer);
TAMSOL_SERVICE_TYPE(EService_FmvLauncher, FmvLauncher);
TAMSOL_SERVICE_TYPE(EService_LoadingScreenState, LoadingScreenState);
