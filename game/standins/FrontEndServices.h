#pragma once

#include "core/input/InputActionSource.h"
#include "core/input/InputBinding.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "world/levels/LevelServiceSeams.h"

#include <cstddef>
#include <cstdint>

// The front-end services the root game state makes and keeps for the whole game, at their least
// behaviour: each exists under its service number and answers the calls the game flow makes of it,
// doing nothing else yet. Their full behaviour comes with the save screens, sound banks, music,
// input action map and key mapping.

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

/// The music's volume and ducking control. Service 30.
class MusicControl
{
public:
    virtual ~MusicControl() = default;
};

/// The input bindings of the three action domains. Service 164. Until the action map's own code
/// lands its binding table is kept as given: files are only opened, nothing is parsed, and a
/// stored table is taken without checks.
class InputActionMap
{
public:
    static constexpr size_t kBindingTableSize = 1284;
    static constexpr int kDomainCount = 3;

    virtual ~InputActionMap() = default;
    /// Reads the descriptions of the actions the menus show.
    virtual void LoadUiDefinitions() {}
    /// Unbinds every action of a domain (0 Frontend, 1 Simulation, 2 Visuals) before its file is read.
    virtual void ResetDomain(int /*domain*/) {}
    /// Reads a domain's bindings from a binding file; false when the file cannot be opened.
    virtual bool ParseBindingFile(int domain, const char* path);
    /// The 1284-byte binding table of the three domains.
    virtual const uint8_t* GetBindingTable() const { return m_table; }
    /// Takes a stored binding table (the user configuration's).
    virtual void SetBindingTable(const uint8_t* table);

private:
    uint8_t m_table[kBindingTableSize] = {};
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

TAMSOL_SERVICE_TYPE(EService_AutosaveTrigger, AutosaveTrigger);
TAMSOL_SERVICE_TYPE(EService_MusicControl, MusicControl);
TAMSOL_SERVICE_TYPE(EService_InputActionMap, InputActionMap);
TAMSOL_SERVICE_TYPE(EService_KeyMappingScreen, KeyMappingScreen);
TAMSOL_SERVICE_TYPE(EService_FrontendActionFlags, FrontendActionFlags);
