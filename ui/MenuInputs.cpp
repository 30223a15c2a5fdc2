#include "ui/MenuInputs.h"

#include "core/input/InputActions.h"
#include "core/input/InputContext.h"
#include "core/input/InputService.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/PerfTimer.h"

#include <algorithm>
#include <cmath>

static_assert(int(EMenuAction_Up) == int(EInputAction_Menu_Up) &&
                  int(EMenuAction_ExtraSecond) == int(EInputAction_Menu_ExtraSecond),
              "the menu actions are the front end's action ids");

namespace
{
/// When each held action fires next, in the inputs' seconds.
double s_due[kMenuActionCount] = {};
/// A delay ends at its time, give or take rounding of the sum of the delays.
constexpr double kDueSlack = 1e-6;
/// Repeats owed for longer than this (the menu took no repeats for a while) start afresh.
constexpr double kStaleRepeat = 0.5;
} // namespace

double MenuInputs::GetSeconds() const
{
    const float frequency = PerfTimer::GetFrequency();
    return frequency > 0.0f ? double(PerfTimer::GetCounter()) / double(frequency) : 0.0;
}

bool MenuInputRepeat::Fires(MenuInputs& inputs, int action, bool repeats)
{
    const int index = action - kFirstMenuAction;
    if (index < 0 || index >= kMenuActionCount || !inputs.IsActive(action))
        return false;
    const double now = inputs.GetSeconds();
    if (!inputs.IsBlocked(action))
    {
        s_due[index] = now + kFirstDelay;
        return true;
    }
    const bool neverRepeats =
        action == EMenuAction_Select || action == EMenuAction_Cancel || action == EMenuAction_AltCancel;
    if (!repeats || neverRepeats || now + kDueSlack < s_due[index])
        return false;
    const double delay = inputs.Value(action) > kFastValue ? kFastDelay : kSlowDelay;
    s_due[index] = now - s_due[index] > kStaleRepeat ? now + delay : s_due[index] + delay;
    return true;
}

void MenuInputRepeat::MarkPressSeen(const MenuInputs& inputs, int action)
{
    const int index = action - kFirstMenuAction;
    if (index >= 0 && index < kMenuActionCount)
        s_due[index] = inputs.GetSeconds() + kFirstDelay;
}

void MenuInputRepeat::Reset()
{
    for (double& due : s_due)
        due = 0.0;
}

MenuActionInputs::MenuActionInputs() : m_context(CreateObjectOfType<InputContext>(EObjectType_InputContext))
{
    if (m_context != nullptr)
        m_context->Init(0, EObjectType_MenuInputDescriber);
}

MenuActionInputs::~MenuActionInputs()
{
    if (m_context != nullptr)
        DeleteObject(m_context);
}

bool* MenuActionInputs::BlockedOf(int action)
{
    const int index = action - kFirstMenuAction;
    return index >= 0 && index < kMenuActionCount ? &m_blocked[index] : nullptr;
}

bool MenuActionInputs::IsActive(int action) const
{
    // The context's source bindings read the domain's states live: active is held and not blocked
    // by the domain.
    const int index = action - kFirstMenuAction;
    return index >= 0 && index < kMenuActionCount && m_context != nullptr && m_context->WasActionActive(action);
}

float MenuActionInputs::Value(int action) const
{
    // Keys and buttons are on or off: only a stick has a value that says how far it is pushed.
    if (!IsActive(action) || !m_context->IsActionAnalogue(action))
        return 0.0f;
    return std::min(std::fabs(m_context->GetActionValue(action)), 1.0f);
}

bool MenuActionInputs::IsBlocked(int action) const
{
    const int index = action - kFirstMenuAction;
    return index >= 0 && index < kMenuActionCount && m_blocked[index];
}

double MenuActionInputs::GetSeconds() const
{
    const InputService* const input = GetService<InputService>(EService_InputService);
    return input != nullptr && input->GetKeyboardSeconds() >= 0.0 ? input->GetKeyboardSeconds()
                                                                  : MenuInputs::GetSeconds();
}

void MenuActionInputs::SetBlocked(int action, bool blocked)
{
    if (bool* block = BlockedOf(action))
        *block = blocked;
}
