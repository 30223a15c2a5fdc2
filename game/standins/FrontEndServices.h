#pragma once

#include "core/input/InputActionSource.h"
#include "core/input/InputBinding.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/EventListener.h"
#include "world/levels/LevelServiceSeams.h"

// The front-end services the root game state makes and keeps for the whole game, at their least
// behaviour: each exists under its service number and answers the calls the game flow makes of it,
// doing nothing else yet. Their full behaviour comes with the save screens, sound banks, music,
// input action map, key mapping, player profile, menus and query channel.

/// Remembers the save in use and writes it again. Service 188.
class ProfileAutosaveState
{
public:
    virtual ~ProfileAutosaveState() = default;
};

/// Starts profile autosaves and counts down the saving notice. Service 193.
class AutosaveTrigger
{
public:
    virtual ~AutosaveTrigger() = default;
    /// One game tick of the saving notice's countdown.
    virtual void UpdateNotice() {}
};

/// The music's volume and ducking control. Service 30.
class MusicControl
{
public:
    virtual ~MusicControl() = default;
};

/// The input bindings of the three action domains. Service 164.
class InputActionMap
{
public:
    virtual ~InputActionMap() = default;
    /// Reads the descriptions of the actions the menus show.
    virtual void LoadUiDefinitions() {}
};

/// The key-mapping page of the options. Service 163.
class KeyMappingScreen
{
public:
    virtual ~KeyMappingScreen() = default;
    virtual void Initialise() {}
    /// One game tick.
    virtual void Update() {}
    /// Stops hearing events before the screen goes.
    virtual void StopListening() {}
};

/// The one player profile: at its least, level index 0 and no rewards. Service 162.
class PlayerProfile
{
public:
    virtual ~PlayerProfile() = default;
    virtual void Initialise() {}
    virtual void StopListening() {}
    /// The level the profile starts in.
    virtual int GetLevelIndex() const { return 0; }
};

/// The states of the front end's actions (an action domain). Service 119. Until the action map's
/// bindings reach it every action stays inactive.
class FrontendActionFlags : public InputActionSource
{
public:
    /// Every action state refilled, every action enabled.
    virtual void Reset() {}
    /// Re-reads the actions, once per game tick.
    virtual void Update() {}
    /// The one state every action answers: never pressed.
    const InputActionState* GetActionState(int /*action*/) override { return &m_inactive; }

private:
    InputActionState m_inactive;
};

/// The channel through which menus ask the game for values. Service 82.
class GuiQueryChannel
{
public:
    virtual ~GuiQueryChannel() = default;
    virtual void Initialise() {}
};

TAMSOL_SERVICE_TYPE(EService_ProfileAutosaveState, ProfileAutosaveState);
TAMSOL_SERVICE_TYPE(EService_AutosaveTrigger, AutosaveTrigger);
TAMSOL_SERVICE_TYPE(EService_MusicControl, MusicControl);
TAMSOL_SERVICE_TYPE(EService_InputActionMap, InputActionMap);
TAMSOL_SERVICE_TYPE(EService_KeyMappingScreen, KeyMappingScreen);
TAMSOL_SERVICE_TYPE(EService_PlayerProfile, PlayerProfile);
TAMSOL_SERVICE_TYPE(EService_FrontendActionFlags, FrontendActionFlags);
TAMSOL_SERVICE_TYPE(EService_GuiQueryChannel, GuiQueryChannel);
