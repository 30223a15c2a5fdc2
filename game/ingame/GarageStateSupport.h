#pragma once

#include "game/garage/GaragePages.h"

#include <cstdint>

class GuiQueryChannel;
class VehicleBody;

// What the garage state's pieces share: the event name tests, the menu's query answers and the
// vehicle's model id.
namespace GarageStateSupport
{
inline constexpr int32_t kEnabled = GaragePageReply::kEnabled;
inline constexpr int32_t kDisabled = GaragePageReply::kDisabled;

bool Is(const char* name, const char* text);
/// The rest of the name after the prefix; null when the name does not start with it.
const char* After(const char* name, const char* prefix);

/// The menu's query channel, or null when there is none.
GuiQueryChannel* Channel();
void AnswerState(int32_t state);
void AnswerInt(int32_t value);
void AnswerFloat(float value);

/// The vehicle's model id (its model word without the custom body bits).
uint32_t ModelIdOf(const VehicleBody* vehicle);
} // namespace GarageStateSupport
