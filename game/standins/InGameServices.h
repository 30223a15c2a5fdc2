#pragma once

#include "control/input/Rumble.h"
#include "core/registry/ServiceTypes.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/levels/LevelServiceSeams.h"

#include <cstdint>

// The services the in-game root makes for the life of a level and the services of play the level
// states call, at their least behaviour.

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

TAMSOL_SERVICE_TYPE(EService_LoadingScreenState, LoadingScreenState);
