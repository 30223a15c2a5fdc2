#pragma once

#include "ui/MenuInputs.h"

#include <cstdint>

/// The menu actions read straight from the keyboard of the input service (player 0): the least
/// input path the menus have until the front end's action domain is bound. Arrows move, Return
/// selects, Escape cancels, Backspace is the alternative cancel.
class MenuKeyboardInputs final : public MenuInputs
{
public:
    static constexpr uint32_t kScanEscape = 0x01;
    static constexpr uint32_t kScanBackspace = 0x0E;
    static constexpr uint32_t kScanReturn = 0x1C;
    static constexpr uint32_t kScanUp = 0xC8;
    static constexpr uint32_t kScanLeft = 0xCB;
    static constexpr uint32_t kScanRight = 0xCD;
    static constexpr uint32_t kScanDown = 0xD0;

    /// The scan code of an action; 0 for the actions no key gives.
    static uint32_t KeyOf(int action);

    bool IsActive(int action) const override;
    float Value(int action) const override { return IsActive(action) ? 1.0f : 0.0f; }
    bool IsBlocked(int action) const override;
    void SetBlocked(int action, bool blocked) override;

private:
    bool m_blocked[kMenuActionCount] = {};
};
