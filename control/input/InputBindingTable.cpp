/*
 * Gives access to the three domains' records by domain number, and holds the rules for what an
 * unbound and a valid record look like. InputActionMap fills records from these, and
 * InputActionDomain checks each one before it copies it.
 */
#include "control/input/InputBindingTable.h"

#include "core/input/InputCodes.h"

uint32_t* InputBindingTable::DomainBlock(int domain)
{
    return const_cast<uint32_t*>(static_cast<const InputBindingTable*>(this)->DomainBlock(domain));
}

const uint32_t* InputBindingTable::DomainBlock(int domain) const
{
    switch (domain)
    {
    // The address of the count word stands for the whole block. A new domain needs a case here and
    // in DomainRecords, as callers take null to mean no such domain.
    case EInputDomain_Frontend: return &m_frontend.m_count;
    case EInputDomain_Simulation: return &m_simulation.m_count;
    case EInputDomain_Visuals: return &m_visuals.m_count;
    default: return nullptr;
    }
}

InputBindingRecord* InputBindingTable::DomainRecords(int domain)
{
    return const_cast<InputBindingRecord*>(static_cast<const InputBindingTable*>(this)->DomainRecords(domain));
}

const InputBindingRecord* InputBindingTable::DomainRecords(int domain) const
{
    switch (domain)
    {
    case EInputDomain_Frontend: return m_frontend.m_records;
    case EInputDomain_Simulation: return m_simulation.m_records;
    case EInputDomain_Visuals: return m_visuals.m_records;
    default: return nullptr;
    }
}

// Unbound means a never-down first slot beside an always-down second one. The slot flags are not
// written and keep their values.
void MakeUnbound(InputBindingRecord& record)
{
    record.m_kind = EInputBindingKind_Button;
    record.m_slotCount = InputBindingRecord::kSlotCount;
    record.m_slots[0].m_code = uint16_t(kInputCodeNeverDown);
    record.m_slots[0].m_isButton = 1;
    record.m_slots[1].m_code = uint16_t(kInputCodeAlwaysDown);
    record.m_slots[1].m_isButton = 1;
}

// The class bits choose the device, and the limit for the index depends on it. The pad's limit is
// its last input, hence the <=, while the others are counts.
bool IsKnownButtonCode(uint32_t code)
{
    const uint32_t index = code & kInputIndexMask;
    switch (code & kInputClassMask)
    {
    case kInputClassKeyboard: return code < kKeyboardKeyCount;
    case kInputClassJoystick: return index < kJoystickInputCount;
    case kInputClassMouse: return index < kMouseButtonCount;
    case kInputClassPad: return index <= EPadInput_RightTrigger;
    case kInputClassFixed: return code == kInputCodeNeverDown || code == kInputCodeAlwaysDown;
    default: return false;
    }
}

bool IsValidBindingRecord(const InputBindingRecord& record)
{
    if (record.m_kind > EInputBindingKind_Axis || record.m_slotCount != InputBindingRecord::kSlotCount)
        return false;
    for (const InputBinding& slot : record.m_slots)
    {
        if (slot.m_flag > 1 || slot.m_isButton > 1)
            return false;
        // An axis code must lie below EInputAxis_None, so an axis slot without an axis makes the
        // whole record invalid.
        if (slot.m_isButton != 0 ? !IsKnownButtonCode(slot.m_code) : slot.m_code >= EInputAxis_None)
            return false;
    }
    return true;
}
