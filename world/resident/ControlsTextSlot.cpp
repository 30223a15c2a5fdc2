/*
 * Looks the text up through the slots service at each call and keeps no pointer; testing the table
 * handle first turns GetText's fallback text into null.
 */
#include "world/resident/ControlsTextSlot.h"

#include "core/registry/ServiceTable.h"
#include "world/resident/TextTableSlots.h"

const char16_t* ControlsTextSlot::GetControlsText(uint32_t id) const
{
    const TextTableSlots* const slots = GetService<TextTableSlots>(EService_TextTableSlots);
    if (slots == nullptr || slots->GetTableHandle(kSlot) == TextTableSlots::kNoTable)
        return nullptr;
    return slots->GetText(kSlot, id);
}

ControlsTextSlot& ControlsTextSlot::Shared()
{
    static ControlsTextSlot s_slot;
    return s_slot;
}
