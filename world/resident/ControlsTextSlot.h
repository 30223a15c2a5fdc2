#pragma once

#include "control/input/InputActionMap.h"

/// The names of controls and actions as the bindings' display texts read them: the string table in
/// text slot 3 of the TextTableSlots ("LANG:TEXT\CONTROLSANDACTIONS.TXT"), read at each call, so
/// the texts follow the slot when the language changes.
class ControlsTextSlot final : public ControlsTextSource
{
public:
    static constexpr int kSlot = 3;

    /// The slot's text; null without the slots service or a table in the slot.
    const char16_t* GetControlsText(uint32_t id) const override;

    /// The one the game's binding map reads.
    static ControlsTextSlot& Shared();
};
