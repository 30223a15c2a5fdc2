#include "ui/MenuInputs.h"

#include "core/input/InputActions.h"

#include <algorithm>
#include <cmath>

static_assert(int(EMenuAction_Up) == int(EInputAction_Menu_Up) &&
                  int(EMenuAction_ExtraSecond) == int(EInputAction_Menu_ExtraSecond),
              "the menu actions are the front end's action ids");

namespace
{
int s_counters[kMenuActionCount] = {};
}

bool MenuInputRepeat::Fires(MenuInputs& inputs, int action, bool repeats)
{
    const int index = action - kFirstMenuAction;
    if (index < 0 || index >= kMenuActionCount || !inputs.IsActive(action))
        return false;
    if (!inputs.IsBlocked(action))
    {
        s_counters[index] = kFirstDelay;
        return true;
    }
    const bool neverRepeats =
        action == EMenuAction_Select || action == EMenuAction_Cancel || action == EMenuAction_AltCancel;
    if (!repeats || neverRepeats)
        return false;
    if (--s_counters[index] > 0)
        return false;
    s_counters[index] = inputs.Value(action) > kFastValue ? kFastDelay : kSlowDelay;
    return true;
}

void MenuInputRepeat::MarkPressSeen(int action)
{
    const int index = action - kFirstMenuAction;
    if (index >= 0 && index < kMenuActionCount)
        s_counters[index] = kFirstDelay;
}

void MenuInputRepeat::Reset()
{
    for (int& counter : s_counters)
        counter = 0;
}

MenuActionInputs::MenuActionInputs(InputActionSource* domain)
    : m_handles{{EMenuAction_Up, domain},         {EMenuAction_Down, domain},   {EMenuAction_Left, domain},
                {EMenuAction_Right, domain},      {EMenuAction_Select, domain}, {EMenuAction_Cancel, domain},
                {EMenuAction_AltCancel, domain},  {EMenuAction_Start, domain},  {EMenuAction_ExtraFirst, domain},
                {EMenuAction_ExtraSecond, domain}}
{
}

const InputActionHandle* MenuActionInputs::HandleOf(int action) const
{
    const int index = action - kFirstMenuAction;
    return index >= 0 && index < kMenuActionCount ? &m_handles[index] : nullptr;
}

InputActionHandle* MenuActionInputs::HandleOf(int action)
{
    const int index = action - kFirstMenuAction;
    return index >= 0 && index < kMenuActionCount ? &m_handles[index] : nullptr;
}

bool MenuActionInputs::IsActive(int action) const
{
    const InputActionHandle* const handle = HandleOf(action);
    return handle != nullptr && handle->IsActive();
}

float MenuActionInputs::Value(int action) const
{
    const InputActionHandle* const handle = HandleOf(action);
    return handle != nullptr ? std::min(std::fabs(handle->GetValue()), 1.0f) : 0.0f;
}

bool MenuActionInputs::IsBlocked(int action) const
{
    const InputActionHandle* const handle = HandleOf(action);
    return handle != nullptr && handle->IsBlocked();
}

void MenuActionInputs::SetBlocked(int action, bool blocked)
{
    if (InputActionHandle* handle = HandleOf(action))
        handle->SetBlocked(blocked);
}
