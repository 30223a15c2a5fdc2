#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"

#include <cstdint>

/// The loading picture with its spinner as the level states and the HUD reach it: service 160,
/// made by the start-up load and destroyed by the root game state. This least form only keeps
/// whether it is shown; the game's own draws the picture (LoadingScreenState).
class LoadingScreen
{
public:
    virtual ~LoadingScreen() = default;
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

TAMSOL_SERVICE_TYPE(EService_LoadingScreenState, LoadingScreen);
