#include "ui/MenuInputs.h"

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
