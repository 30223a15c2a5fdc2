/*
 * Parses a text file of actions into fixed arrays, one per section, and passes binding calls on to
 * the global action map and table. LoadFrom walks the file with one cursor through nested loops
 * for sections, actions and fields, and GetSection then hands out the result. The binding methods
 * work on global state only, so they need no load beforehand.
 */
#include "control/input/UiActionDefinitions.h"

#include "control/input/InputActionMap.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kUiWordBytes = 32;

int FindSectionIndex(const char* name)
{
    // Section names are matched exactly, case included.
    if (std::strcmp(name, "Visual") == 0)
        return UiActionDefinitions::ESection_Visual;
    if (std::strcmp(name, "Frontend") == 0)
        return UiActionDefinitions::ESection_Frontend;
    if (std::strcmp(name, "Vehicle") == 0)
        return UiActionDefinitions::ESection_Vehicle;
    if (std::strcmp(name, "Character") == 0)
        return UiActionDefinitions::ESection_Character;
    return -1;
}
}  // namespace

void UiActionDefinitions::LoadUiDefinitions()
{
    (void)LoadFrom(kFileName);
}

bool UiActionDefinitions::LoadFrom(const char* path)
{
    // Resetting the count is enough to empty a section: old records stay in the array, so readers
    // must stop at m_count.
    for (Section& section : m_sections)
        section.m_count = 0;
    FreeBuffer();
    const char* cursor = path != nullptr ? LoadFile(path) : nullptr;
    if (cursor == nullptr)
    {
        if (path != nullptr)
            ReportUnopenedDataFile(path);
        return false;
    }
    bool sectionRead = false;
    char word[kUiWordBytes];
    while (ReadWord(cursor, word, sizeof word))
    {
        // The word before the name is read and dropped without a comparison; the name then
        // overwrites it in the same buffer.
        if (!ReadWord(cursor, word, sizeof word))
            break;
        const int index = FindSectionIndex(word);
        // Null for an unknown name: its actions are still parsed up to the closing END, which
        // keeps the cursor in step for the next section.
        Section* const section = index >= 0 ? &m_sections[index] : nullptr;
        // A section named twice in the file keeps only the records of its last appearance.
        if (section != nullptr)
            section->m_count = 0;
        sectionRead = sectionRead || section != nullptr;
        while (ReadWord(cursor, word, sizeof word) && std::strcmp(word, "END") != 0)
        {
            if (std::strcmp(word, "ACTION") != 0)
                continue;
            // Starts fresh for each action, so a field left out stays at id 0 or an empty name
            // instead of taking the previous action's.
            Record record;
            while (ReadWord(cursor, word, sizeof word) && std::strcmp(word, "END") != 0)
            {
                if (std::strcmp(word, "ACTION_STRING") == 0)
                    (void)ReadQuotedString(cursor, record.m_actionName, kActionNameBytes);
                else if (std::strcmp(word, "DISPLAY_ID") == 0)
                {
                    int id = 0;
                    if (ReadInt(cursor, id))
                        record.m_displayTextId = id;
                }
            }
            if (section != nullptr && section->m_count < kRecordsPerSection)
                section->m_records[section->m_count++] = record;
        }
    }
    FreeBuffer();
    // Still counts as success: false is returned only when no file was loaded.
    if (!sectionRead)
        ReportDataFile(path, std::string(), "holds no section of actions: the key-mapping pages list none");
    return true;
}

const UiActionDefinitions::Section& UiActionDefinitions::GetSection(int section) const
{
    static const Section s_empty;
    return section >= 0 && section < ESection_Count ? m_sections[section] : s_empty;
}

void UiActionDefinitions::ResetDomain(int domain)
{
    GetGlobalActionMap().ResetDomain(domain);
}

bool UiActionDefinitions::ParseBindingFile(int domain, const char* path)
{
    return GetGlobalActionMap().ParseBindingFile(domain, path);
}

const uint8_t* UiActionDefinitions::GetBindingTable() const
{
    // This is the live table, not a copy, so later binding changes show through the pointer.
    return reinterpret_cast<const uint8_t*>(&GetGlobalBindingTable());
}

void UiActionDefinitions::SetBindingTable(const uint8_t* table)
{
    // The source must hold at least kBindingTableSize bytes; null leaves the current bindings as
    // they are.
    if (table != nullptr)
        std::memcpy(&GetGlobalBindingTable(), table, kBindingTableSize);
}

static const StaticRegistration s_uiActionDefinitionsRegistration{
    [] { RegisterService(&CreateOnHeap<UiActionDefinitions>, EService_InputActionMap); }};
