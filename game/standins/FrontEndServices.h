#pragma once

#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "world/levels/LevelServiceSeams.h"

#include <cstddef>
#include <cstdint>

// The front-end services the root game state makes and keeps for the whole game, at their least
// behaviour: each exists under its service number and answers the calls the game flow makes of it,
// doing nothing else yet. Their full behaviour comes with the save screens, sound banks and music.

/// Starts profile autosaves and counts down the saving notice. Service 193.
class AutosaveTrigger
{
public:
    virtual ~AutosaveTrigger() = default;
    /// One game tick of the saving notice's countdown.
    virtual void UpdateNotice() {}
    /// Starts an autosave with its saving notice.
    virtual void StartWithNotice() { ++m_starts; }
    /// Whether the saving notice is up.
    virtual bool IsNoticeShown() const { return false; }
    int GetStartCount() const { return m_starts; }

private:
    int m_starts = 0;
};


TAMSOL_SERVICE_TYPE(EService_AutosaveTrigger, AutosaveTrigger);
