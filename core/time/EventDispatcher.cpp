/*
 * Splits an event text into a name and an argument and hands both to the subscribed listeners
 * before the post returns. Each running post keeps its position in a record on its own stack
 * frame, linked to the post it interrupted. Unsubscribing walks that chain and corrects the
 * positions, so a listener may unsubscribe or post during a delivery.
 */
#include "core/time/EventDispatcher.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <cctype>
#include <cstring>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
}  // namespace

void EventDispatcher::Init()
{
}

bool EventDispatcher::Subscribe(EventListener* listener)
{
    return m_listeners.PushBack(listener);
}

void EventDispatcher::Unsubscribe(EventListener* listener)
{
    EventListener** const position = m_listeners.Find(listener);
    if (position == m_listeners.end())
        return;
    // Deliveries under way keep pointing at the same listeners after the later ones move down.
    const uint32_t index = static_cast<uint32_t>(position - m_listeners.begin());
    // With next 2 and end 5, removing index 1 gives 1 and 4; removing index 2 leaves next at 2,
    // where the following listener now stands.
    for (Delivery* delivery = m_deliveries; delivery != nullptr; delivery = delivery->m_outer)
    {
        if (index < delivery->m_next)
            --delivery->m_next;
        if (index < delivery->m_end)
            --delivery->m_end;
    }
    m_listeners.Erase(position);
}

void EventDispatcher::Post(const char* text)
{
    // A buffer of its own per post, so a listener that posts does not overwrite the texts
    // its caller is still delivering.
    char buffer[kMaxEventTextLength + 1];
    const size_t length = strnlen(text, kMaxEventTextLength);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';

    char* cursor = buffer;
    for (; *cursor != '\0' && !IsBlank(*cursor); ++cursor)
        *cursor = static_cast<char>(std::tolower(static_cast<unsigned char>(*cursor)));
    // Without a blank the cursor stays on the terminator, so the argument is an empty string, not
    // null.
    if (*cursor != '\0')
    {
        *cursor++ = '\0';
        while (IsBlank(*cursor))
            ++cursor;
    }
    const char* const name = buffer;
    const char* const argument = cursor;

    // The end is fixed here, so this post does not reach a listener added while it runs.
    Delivery delivery{0, m_listeners.Count(), m_deliveries};
    m_deliveries = &delivery;
    while (delivery.m_next < delivery.m_end)
    {
        EventListener* const listener = m_listeners[delivery.m_next];
        // Advanced before the call: a listener that unsubscribes itself lowers the index again,
        // and its successor is not skipped.
        ++delivery.m_next;
        listener->OnEvent(name, argument);
    }
    m_deliveries = delivery.m_outer;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<EventDispatcher>, EService_EventDispatcher);
}};
