#pragma once

#include "core/registry/ServiceTable.h"
#include "ui/GuiQueryChannel.h"

#include <cstdint>

/// The answers the game's menu pages write into the query channel, each a no-op without it.
namespace QueryAnswers
{
inline GuiQueryChannel* Channel()
{
    return GetService<GuiQueryChannel>(EService_GuiQueryChannel);
}
inline void Int(int32_t value)
{
    if (GuiQueryChannel* channel = Channel())
        channel->SetInt(value);
}
inline void State(int32_t value)
{
    if (GuiQueryChannel* channel = Channel())
        channel->SetState(value);
}
inline void Float(float value)
{
    if (GuiQueryChannel* channel = Channel())
        channel->SetFloat(value);
}
inline void Text(const char16_t* text)
{
    if (GuiQueryChannel* channel = Channel())
        channel->SetText(text);
}
} // namespace QueryAnswers
