/*
 * Each query resets the answer field of its form, posts its text and returns the field as the
 * listeners left it, so the reset must come before the post and the read after it.
 */
#include "ui/GuiQueryChannel.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "ui/MenuText.h"

#include <cstring>

void GuiQueryChannel::PostQuery(const char* text)
{
    // The array is one byte longer than the longest text and starts zeroed, so a text that fills
    // all kMenuActionBytes still ends in a zero.
    char terminated[kMenuActionBytes + 1] = {};
    std::memcpy(terminated, text, strnlen(text, kMenuActionBytes));
    // With no dispatcher nothing is posted, and the query returns its default.
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post(terminated);
}

GuiQueryChannel::TextPair GuiQueryChannel::QueryPair(const char* text)
{
    m_pair = {};
    PostQuery(text);
    return m_pair;
}

int32_t GuiQueryChannel::QueryInt(int32_t defaultAnswer, const char* text)
{
    m_int = defaultAnswer;
    PostQuery(text);
    return m_int;
}

GuiQueryChannel::Quad GuiQueryChannel::QueryQuad(const char* text)
{
    // Clearing all four values matters to listeners that answer with fewer: after SetDouble(3, 4)
    // the query returns 3, 4, 0, 0.
    m_quad = {};
    PostQuery(text);
    return m_quad;
}

GuiQueryChannel::FloatPair GuiQueryChannel::QueryFloatPair(const char* text)
{
    m_floats = {};
    PostQuery(text);
    return m_floats;
}

void GuiQueryChannel::SetTriple(int32_t a, int32_t b, int32_t c)
{
    m_quad.m_values[0] = a;
    m_quad.m_values[1] = b;
    m_quad.m_values[2] = c;
}

void GuiQueryChannel::SetDouble(int32_t a, int32_t b)
{
    m_quad.m_values[0] = a;
    m_quad.m_values[1] = b;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<GuiQueryChannel>, EService_GuiQueryChannel);
}};
