/*
 * Turns the words of the binding files into records of the binding table, and turns records back
 * into texts for display. Loading resets a domain and then parses its file, which matters because
 * parsing touches only the records the file names. Queries, setters and texts all reach a record
 * through FindRecord, by domain and action name, and do nothing or give a fallback when it finds
 * none. The setters write straight into the shared table, where InputActionDomain picks the change
 * up at its next copy.
 */
#include "control/input/InputActionMap.h"

#include "core/files/DataFileReport.h"
#include "core/input/InputActions.h"
#include "core/input/InputCodes.h"
#include "core/input/InputService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace
{
// Entries of the controls table: 0 stands in where a slot has no text, 8 and 9 go before an axis
// name for a slot flag of 1 and 0.
constexpr uint32_t kUnboundTextId = 0;
constexpr uint32_t kPositiveHalfTextId = 8;
constexpr uint32_t kNegativeHalfTextId = 9;

// Indexed by domain, so the order in these three lists must follow the domain ids.
const char* const kKeyboardFiles[EInputDomain_Count] = {"Input\\Frontend.txt", "Input\\Simulation.txt",
                                                         "Input\\Visuals.txt"};
const char* const kJoystickFiles[EInputDomain_Count] = {"Input\\Frontend_DI.txt", "Input\\Simulation_DI.txt",
                                                         "Input\\Visuals_DI.txt"};
const char* const kPadFiles[EInputDomain_Count] = {"Input\\Frontend_XI.txt", "Input\\Simulation_XI.txt",
                                                    "Input\\Visuals_XI.txt"};

bool IsWord(const char* word, const char* keyword)
{
    return strcasecmp(word, keyword) == 0;
}

bool HasPrefix(const char* word, const char* prefix)
{
    return strncasecmp(word, prefix, std::strlen(prefix)) == 0;
}

// The two fixed codes are placeholders for an empty slot. An axis slot counts as real whatever its
// code.
bool IsRealInput(const InputBinding& slot)
{
    return !(slot.m_isButton != 0 && (slot.m_code == kInputCodeNeverDown || slot.m_code == kInputCodeAlwaysDown));
}

// `capacity` includes the terminator: 128 leaves room for 127 characters, and longer text is cut.
// `length` carries over between calls, so texts join up; a null text adds nothing.
void AppendText(char16_t* out, size_t capacity, size_t& length, const char16_t* text)
{
    for (; text != nullptr && *text != 0 && length + 1 < capacity; ++text)
        out[length++] = *text;
    out[length] = 0;
}
}  // namespace

void KeyDisplayNames::Refresh()
{
    const InputService* const input = GetService<InputService>(EService_InputService);
    const std::span<const InputNameEntry> keys = KeyboardNameEntries();
    for (size_t index = 0; index < kKeyboardNameCount; ++index)
    {
        m_names[index][0] = 0;
        // A failed call may not leave text behind, so the entry is emptied again; the last element
        // is then forced to zero to end the name in every case.
        if (input == nullptr || !input->GetKeyName(keys[index].m_code, m_names[index], kNameChars + 1))
            m_names[index][0] = 0;
        m_names[index][kNameChars] = 0;
    }
}

const char* const* InputActionMap::BindingFiles(int deviceKind)
{
    switch (deviceKind)
    {
    case 1: return kJoystickFiles;
    case 2: return kPadFiles;
    default: return kKeyboardFiles;
    }
}

void InputActionMap::ResetDomain(int domain)
{
    // The null block also covers a domain out of range, so the index into kInputDomainRanges below
    // needs no check of its own.
    uint32_t* const block = m_table != nullptr ? m_table->DomainBlock(domain) : nullptr;
    if (block == nullptr)
        return;
    const InputDomainRange& range = kInputDomainRanges[domain];
    *block = range.RecordCount();
    InputBindingRecord* const records = m_table->DomainRecords(domain);
    for (uint32_t index = 0; index < range.RecordCount(); ++index)
        MakeUnbound(records[index]);
    // Every reset asks for the key names again, so loading a device kind refreshes them three
    // times, once per domain.
    m_keyNames.Refresh();
}

// Searches the domain's ids in order, ignoring case. Records lie in id order from m_firstId, so
// the third id gives record 2. The result points into the table itself: writing through it changes
// the binding.
InputBindingRecord* InputActionMap::FindRecord(int domain, const char* name) const
{
    if (m_table == nullptr || name == nullptr || domain < 0 || domain >= EInputDomain_Count)
        return nullptr;
    const InputDomainRange& range = kInputDomainRanges[domain];
    for (int action = range.m_firstId; action < range.m_endId; ++action)
        if (strcasecmp(GetInputActionName(action), name) == 0)
            return &m_table->DomainRecords(domain)[action - range.m_firstId];
    return nullptr;
}

const uint32_t* InputActionMap::GetDomainList(int domain, int* firstId) const
{
    // `firstId` is left unwritten when there is no block, so callers should set it beforehand.
    const uint32_t* const block = m_table != nullptr ? m_table->DomainBlock(domain) : nullptr;
    if (block != nullptr && firstId != nullptr)
        *firstId = kInputDomainRanges[domain].m_firstId;
    return block;
}

// Reads one binding word; `slot` is written only on success. For a button the flag is 1 with a
// leading '!'. For an axis the sign is required, and the flag is 1 for '+' and 0 for '-'.
bool InputActionMap::ParseBinding(const char* word, InputBinding& slot) const
{
    const bool inverted = word[0] == '!';
    if (HasPrefix(word + (inverted ? 1 : 0), "BUTTON_"))
    {
        // Skips the prefix to reach the name: 7 characters for "BUTTON_", 8 when '!' stands before
        // it.
        const InputNameEntry* const button = FindButtonName(word + (inverted ? 1 : 0) + std::strlen("BUTTON_"));
        if (button == nullptr)
            return false;
        slot = {uint16_t(button->m_code), 1, uint8_t(inverted ? 1 : 0)};
        return true;
    }
    if ((word[0] == '+' || word[0] == '-') && HasPrefix(word + 1, "STICK_"))
    {
        const InputNameEntry* const axis = FindAxisName(word + 1 + std::strlen("STICK_"));
        if (axis == nullptr)
            return false;
        slot = {uint16_t(axis->m_code), 0, uint8_t(word[0] == '+' ? 1 : 0)};
        return true;
    }
    // Only the first four letters are compared, so longer words that start with NULL are accepted
    // too.
    if (HasPrefix(word, "NULL"))
    {
        slot = {uint16_t(kInputCodeNeverDown), 1, 0};
        return true;
    }
    return false;
}

// Scans for ACTION, a name, BUTTON or AXIS, then up to two bindings and END. Once the file is
// loaded, the loops leave only by break or continue, so the FreeBuffer at the end is reached on
// every path.
bool InputActionMap::ParseBindingFile(int domain, const char* path)
{
    if (domain < 0 || domain >= EInputDomain_Count || m_table == nullptr || path == nullptr)
        return false;
    FreeBuffer();
    const char* cursor = LoadFile(path);
    if (cursor == nullptr)
    {
        ReportUnopenedDataFile(path);
        return false;
    }
    bool success = false;
    char word[kWordBytes];
    while (ReadWord(cursor, word, sizeof word))
    {
        // Skipping everything up to the next ACTION is also how parsing picks up again after an
        // unknown action or a bad word.
        if (!IsWord(word, "ACTION"))
            continue;
        if (!ReadWord(cursor, word, sizeof word))
            break;
        InputBindingRecord* const record = FindRecord(domain, word);
        if (record == nullptr || !ReadWord(cursor, word, sizeof word))
            continue;
        if (IsWord(word, "BUTTON"))
        {
            record->m_kind = EInputBindingKind_Button;
            // With a single binding this second slot stays as set here: always down for a button,
            // as in MakeUnbound, but never down for an axis.
            record->m_slots[1].m_code = uint16_t(kInputCodeAlwaysDown);
        }
        else if (IsWord(word, "AXIS"))
        {
            record->m_kind = EInputBindingKind_Axis;
            record->m_slots[1].m_code = uint16_t(kInputCodeNeverDown);
        }
        else
            continue;
        record->m_slotCount = InputBindingRecord::kSlotCount;
        // Both slots start over, so when a file names an action twice, the later entry replaces
        // the earlier one.
        record->m_slots[0] = {uint16_t(kInputCodeNeverDown), 1, 0};
        record->m_slots[1].m_isButton = 1;
        record->m_slots[1].m_flag = 0;
        uint32_t bound = 0;
        while (ReadWord(cursor, word, sizeof word))
        {
            if (IsWord(word, "END"))
            {
                // One closed action with a binding is enough for the whole file, and later empty
                // actions do not undo it.
                success = success || bound > 0;
                break;
            }
            // The word that ends the loop here is not given back, so each action needs its own
            // END. Bindings already stored remain in the record, but without END they do not count
            // towards success.
            InputBinding slot;
            if (bound == InputBindingRecord::kSlotCount || !ParseBinding(word, slot))
                break;
            record->m_slots[bound++] = slot;
        }
    }
    FreeBuffer();
    if (!success)
        ReportDataFile(path, std::string(), "no action took a binding: the actions stay unbound");
    return success;
}

bool InputActionMap::LoadForDeviceKind(int deviceKind)
{
    // A failed file does not stop the others: each domain is still reset and parsed, and only the
    // result turns false.
    return LoadBindingFilesOfKind(*this, deviceKind);
}

bool InputActionMap::IsSecondSlotBound(int domain, const char* name) const
{
    const InputBindingRecord* const record = FindRecord(domain, name);
    return record != nullptr && IsRealInput(record->m_slots[1]);
}

bool InputActionMap::IsButtonAction(int domain, const char* name) const
{
    const InputBindingRecord* const record = FindRecord(domain, name);
    return record == nullptr || record->m_kind == EInputBindingKind_Button;
}

bool InputActionMap::IsAxisOnButtons(int domain, const char* name) const
{
    const InputBindingRecord* const record = FindRecord(domain, name);
    // Only slot 1 of the pair is examined. An axis without bindings also answers true, because its
    // never-down placeholder is a button.
    return record != nullptr && record->m_kind == EInputBindingKind_Axis && record->m_slots[0].m_isButton != 0;
}

// The setters leave m_slotCount alone and rely on ResetDomain having set it; with another count
// IsValidBindingRecord would refuse the record and the action would read as unbound.
void InputActionMap::SetButtonBinding(int domain, const char* name, uint32_t code, uint32_t second)
{
    if (InputBindingRecord* record = FindRecord(domain, name))
    {
        record->m_kind = EInputBindingKind_Button;
        record->m_slots[0] = {uint16_t(code), 1, 0};
        record->m_slots[1] = {uint16_t(second), 1, 0};
    }
}

void InputActionMap::SetButtonOnAxis(int domain, const char* name, uint32_t axis, bool positive)
{
    if (InputBindingRecord* record = FindRecord(domain, name))
    {
        record->m_kind = EInputBindingKind_Button;
        // The second slot keeps its earlier contents, unlike in the other setters.
        record->m_slots[0] = {uint16_t(axis), 0, uint8_t(positive ? 1 : 0)};
    }
}

void InputActionMap::SetAxisBinding(int domain, const char* name, uint32_t axis, bool positive)
{
    if (InputBindingRecord* record = FindRecord(domain, name))
    {
        record->m_kind = EInputBindingKind_Axis;
        // Both slots take the same axis with opposite flags: `positive` true gives 1 and 0, false
        // gives 0 and 1.
        record->m_slots[0] = {uint16_t(axis), 0, uint8_t(positive ? 1 : 0)};
        record->m_slots[1] = {uint16_t(axis), 0, uint8_t(positive ? 0 : 1)};
    }
}

void InputActionMap::SetAxisOnButtons(int domain, const char* name, uint32_t firstButton, uint32_t secondButton)
{
    if (InputBindingRecord* record = FindRecord(domain, name))
    {
        record->m_kind = EInputBindingKind_Axis;
        record->m_slots[0] = {uint16_t(firstButton), 1, 0};
        record->m_slots[1] = {uint16_t(secondButton), 1, 0};
    }
}

const char16_t* InputActionMap::ControlsText(uint32_t id) const
{
    const char16_t* const text = m_texts != nullptr ? m_texts->GetControlsText(id) : nullptr;
    return text != nullptr ? text : u"";
}

InputBindingText InputActionMap::GetBindingText(int domain, const char* name, int slotNumber)
{
    const InputBindingRecord* const record = FindRecord(domain, name);
    // Slots are numbered from 1 here but stored from 0.
    if (record == nullptr || slotNumber < 1 || slotNumber > InputBindingRecord::kSlotCount)
        return {ControlsText(kUnboundTextId), false};
    const InputBinding& slot = record->m_slots[slotNumber - 1];
    if (slot.m_isButton == 0)
    {
        const InputNameEntry* const axis = FindAxisEntry(slot.m_code);
        if (axis == nullptr)
            return {ControlsText(kUnboundTextId), false};
        size_t length = 0;
        m_axisText[0] = 0;
        AppendText(m_axisText, kTextChars, length,
                   ControlsText(slot.m_flag != 0 ? kPositiveHalfTextId : kNegativeHalfTextId));
        AppendText(m_axisText, kTextChars, length, ControlsText(axis->m_textId));
        return {m_axisText, true};
    }
    // Keyboard keys take the name the device gave at the last refresh, which may be empty and
    // still counts as found. Other buttons take their text from the controls table.
    if (slot.m_code < kKeyboardKeyCount)
    {
        const int index = FindKeyboardEntryIndex(slot.m_code);
        if (index >= 0)
            return {m_keyNames.Get(size_t(index)), true};
    }
    else if (const InputNameEntry* button = FindNonKeyboardButton(slot.m_code))
        return {ControlsText(button->m_textId), true};
    return {ControlsText(kUnboundTextId), false};
}

// The first domain that has the action decides, even if it is unbound there and bound in a later
// one.
const char16_t* InputActionMap::GetActionText(const char* name)
{
    for (int domain = 0; domain < EInputDomain_Count; ++domain)
        if (FindRecord(domain, name) != nullptr)
            return GetBindingText(domain, name, 1).m_text;
    return nullptr;
}

bool InputActionMap::HasActionText(const char* name)
{
    for (int domain = 0; domain < EInputDomain_Count; ++domain)
        if (FindRecord(domain, name) != nullptr)
            return GetBindingText(domain, name, 1).m_found;
    return false;
}

const char16_t* InputActionMap::GetActionButtonText(const char* actionName, const char16_t** second)
{
    if (second != nullptr)
        *second = nullptr;
    for (int domain = 0; domain < EInputDomain_Count; ++domain)
    {
        if (FindRecord(domain, actionName) == nullptr)
            continue;
        const char16_t* const first = GetBindingText(domain, actionName, 1).m_text;
        if (second != nullptr && IsAxisOnButtons(domain, actionName))
        {
            // Slot 1 is a button here, so `first` does not point into m_axisText and fetching the
            // second text cannot overwrite it.
            const InputBindingText secondText = GetBindingText(domain, actionName, 2);
            *second = secondText.m_found ? secondText.m_text : nullptr;
        }
        return first;
    }
    return nullptr;
}

InputBindingTable& GetGlobalBindingTable()
{
    static InputBindingTable s_table;
    return s_table;
}

InputActionMap& GetGlobalActionMap()
{
    // Asking for the table here builds it before the map, so it is also destroyed after the map
    // that points to it.
    static InputActionMap s_map(&GetGlobalBindingTable());
    return s_map;
}
