/*
 * Turns each pointer entry point into an event kind and funnels it through one dispatch loop,
 * which calls the handlers for the stored views. The listener doubles as the on switch:
 * SetListener must come before views or handlers are added, since without one those calls return
 * silently. The same listener hears the show counter's edges. The router deletes none of the
 * objects it points to.
 */
#include "core/app/pointer/UiPointerRouter.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

namespace
{
// Find answers end() for a missing value, so the test keeps Erase off a position that holds no
// entry. Only one duplicate goes: a view added twice needs two removals.
template <typename T, uint32_t N>
void RemoveFirst(FixedVector<T, N>& list, const T& value)
{
    T* const position = list.Find(value);
    if (position != list.end())
        list.Erase(position);
}
}  // namespace

void UiPointerRouter::Init()
{
    // After this the router stays inert until SetListener is called again. A count of 0 stands for
    // a shown pointer, so the first hide is reported at once but a first show is not.
    m_listener = nullptr;
    m_showCounter = 0;
}

void UiPointerRouter::AddView(RenderView* view)
{
    if (m_listener != nullptr)
        m_views.PushBack(view);
}

void UiPointerRouter::RemoveView(RenderView* view)
{
    if (m_listener != nullptr)
        RemoveFirst(m_views, view);
}

void UiPointerRouter::AddHandler(UiPointerHandler* handler)
{
    if (m_listener != nullptr)
        m_handlers.PushBack(handler);
}

void UiPointerRouter::RemoveHandler(UiPointerHandler* handler)
{
    if (m_listener != nullptr)
        RemoveFirst(m_handlers, handler);
}

void UiPointerRouter::ShowPointer(int argument, bool show)
{
    if (m_listener == nullptr)
        return;
    m_showCounter += show ? 1 : -1;
    // Only the step that crosses between 0 and -1 is reported, so nested requests must balance.
    // From 0, two hides give -1 (reported) and -2 (silent); two shows then give -1 (silent) and 0
    // (reported).
    const int edge = show ? 0 : -1;
    if (m_showCounter == edge)
        m_listener->OnShowPointer(argument, show);
}

void UiPointerRouter::SetListener(UiPointerListener* listener)
{
    m_listener = listener;
}

void UiPointerRouter::Dispatch(int kind, bool first, bool second, float x, float y)
{
    if (m_listener == nullptr)
        return;
    // Both booleans true give 1 | 2 = 3; neither gives 0.
    const uint32_t flags = (first ? EPointerModifier_First : 0u) | (second ? EPointerModifier_Second : 0u);
    for (RenderView* view : m_views)
    {
        for (UiPointerHandler* handler : m_handlers)
            handler->OnPointerEvent(kind, flags, view, x, y);
    }
}

void UiPointerRouter::OnButton0Pressed(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_Button0Pressed, first, second, x, y);
}

void UiPointerRouter::OnButton0Released(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_Button0Released, first, second, x, y);
}

void UiPointerRouter::OnButton0Other(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_Button0Other, first, second, x, y);
}

void UiPointerRouter::OnButton2Pressed(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_Button2Pressed, first, second, x, y);
}

void UiPointerRouter::OnButton2Released(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_Button2Released, first, second, x, y);
}

void UiPointerRouter::OnButton2Other(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_Button2Other, first, second, x, y);
}

void UiPointerRouter::OnButton1Pressed(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_Button1Pressed, first, second, x, y);
}

void UiPointerRouter::OnButton1Released(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_Button1Released, first, second, x, y);
}

void UiPointerRouter::OnButton1Other(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_Button1Other, first, second, x, y);
}

void UiPointerRouter::OnPointerMoved(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_Moved, first, second, x, y);
}

void UiPointerRouter::OnWheelUp(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_WheelUp, first, second, x, y);
}

void UiPointerRouter::OnWheelDown(bool first, bool second, float x, float y)
{
    Dispatch(EPointerEvent_WheelDown, first, second, x, y);
}

// Registers a creator function, not a finished router, under the service id.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<UiPointerRouter>, EService_UiPointerRouter);
}};
