/*
 * Keeps a single heap-held list of vehicle names, filled from the quoted strings of a text file
 * and searched by name. The static functions reach it through one function-local pointer, so
 * Allocate has to run before a read can store names or a lookup can find them. Without the table,
 * ReadAllocated reports success and FindIndex gives 0.
 */
#include "world/levels/VehicleNameTable.h"

#include "core/files/ConfigTokenizer.h"
#include "core/files/DataFileReport.h"
#include "world/levels/QuotedText.h"

#include <new>
#include <string>

namespace
{
/// A misspelt end marker that lists carry as a quoted string; it is no name.
constexpr const char* kQuotedEndMarker = "ENDVEHCILES";
/// Bytes a passed-over word is read into.
constexpr uint32_t kWordBytes = 64;

std::unique_ptr<VehicleNameTable>& Table()
{
    static std::unique_ptr<VehicleNameTable> s_table;
    return s_table;
}
} // namespace

void VehicleNameTable::Allocate()
{
    // A second call keeps the existing table and its names; a failed allocation leaves the pointer
    // null, the same state as before Allocate.
    if (Table() == nullptr)
        Table().reset(new (std::nothrow) VehicleNameTable());
}

void VehicleNameTable::Free()
{
    Table().reset();
}

bool VehicleNameTable::IsAllocated()
{
    return Table() != nullptr;
}

VehicleNameTable* VehicleNameTable::Get()
{
    return Table().get();
}

bool VehicleNameTable::Read(const char* path)
{
    ConfigTokenizer tokenizer;
    if (tokenizer.LoadFile(path) == nullptr || !tokenizer.IsLoaded())
    {
        ReportUnopenedDataFile(path);
        return false;
    }
    // Cleared only once the file has loaded, so a failed reload keeps the previous names.
    m_count = 0;
    const char* cursor = tokenizer.Buffer();
    bool refused = false;
    for (;;)
    {
        const ECharClass next = tokenizer.SkipBlanks(cursor);
        if (next == ECharClass_End)
            break;
        if (next != ECharClass_Quote)
        {
            char word[kWordBytes];
            // Not the end (checked above), so a word is there: passed over.
            (void)tokenizer.ReadWord(cursor, word, sizeof(word));
            continue;
        }
        Entry entry;
        if (!ReadQuotedTextCut(tokenizer, cursor, entry.m_name, sizeof(entry.m_name)))
        {
            ReportDataFile(path, std::string(), "the text ends inside a vehicle name");
            // The names read so far stay in the table, and the function still returns true.
            break;
        }
        // The marker does not stop the reading and takes no index: "A", "ENDVEHCILES", "B" give A
        // index 0 and B index 1.
        if (EqualsIgnoringCase(entry.m_name, kQuotedEndMarker))
            continue;
        if (m_count >= int32_t(kMaxNames))
        {
            // Scanning goes on to the end, so the excess is reported once after the loop, not once
            // per name.
            refused = true;
            continue;
        }
        entry.m_index = m_count;
        m_entries[m_count++] = entry;
    }
    if (refused)
        ReportDataFile(path, std::string(),
                       ("names more than the " + std::to_string(kMaxNames) + " vehicles the list holds: the rest are refused")
                           .c_str());
    if (m_count == 0)
        ReportDataFile(path, std::string(), "holds no vehicle name");
    return true;
}

bool VehicleNameTable::ReadAllocated(const char* path)
{
    VehicleNameTable* const table = Get();
    return table == nullptr || table->Read(path);
}

int32_t VehicleNameTable::FindIndex(const char* name)
{
    const VehicleNameTable* const table = Get();
    return table != nullptr ? table->FindIndexIn(name) : 0;
}

int32_t VehicleNameTable::FindIndexIn(const char* name) const
{
    // A null name skips the search and gets the same answer as an unknown one. With duplicates the
    // first entry wins. A result of 0 can mean a match on the first entry or no match.
    for (int32_t i = 0; i < m_count && name != nullptr; ++i)
    {
        if (EqualsIgnoringCase(m_entries[i].m_name, name))
            return m_entries[i].m_index;
    }
    // No match names the first entry, as an empty list names 0.
    return m_count > 0 ? m_entries[0].m_index : 0;
}

const VehicleNameTable::Entry* VehicleNameTable::GetEntry(int32_t n) const
{
    if (n < 0 || n >= m_count)
        return nullptr;
    return &m_entries[n];
}
