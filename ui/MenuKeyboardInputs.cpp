/*
 * Reads the menu actions straight from the keyboard through the input service, one fixed key per
 * action. Blocked marks are kept per action and do not affect IsActive.
 */
#include "ui/MenuKeyboardInputs.h"

#include "core/input/InputService.h"
#include "core/registry/ServiceTable.h"

// Returns 0 for actions without a key, such as the extra ones, and IsActive then reports them as
// not held.
uint32_t MenuKeyboardInputs::KeyOf(int action)
{
    switch (action)
    {
    case EMenuAction_Up: return kScanUp;
    case EMenuAction_Down: return kScanDown;
    case EMenuAction_Left: return kScanLeft;
    case EMenuAction_Right: return kScanRight;
    case EMenuAction_Select: return kScanReturn;
    case EMenuAction_Cancel: return kScanEscape;
    case EMenuAction_AltCancel: return kScanBackspace;
    default: return 0;
    }
}

bool MenuKeyboardInputs::IsActive(int action) const
{
    const uint32_t key = KeyOf(action);
    const InputService* const input = GetService<InputService>(EService_InputService);
    return key != 0 && input != nullptr && input->IsDown(0, key);
}

bool MenuKeyboardInputs::IsBlocked(int action) const
{
    const int index = action - kFirstMenuAction;
    return index >= 0 && index < kMenuActionCount && m_blocked[index];
}

void MenuKeyboardInputs::SetBlocked(int action, bool blocked)
{
    // Ids outside the menu range are ignored, which keeps the array write in bounds.
    const int index = action - kFirstMenuAction;
    if (index >= 0 && index < kMenuActionCount)
        m_blocked[index] = blocked;
}
