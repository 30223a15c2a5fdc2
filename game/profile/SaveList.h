#pragma once

#include "core/files/SaveStorageInfo.h"

#include <string>
#include <string_view>
#include <vector>

class SaveStorage;

/// Whether every character of a save name is one the name entry can type (digits, letters,
/// "-", "_", "=", "+"); an empty name is not.
bool IsSaveNameInAlphabet(std::u16string_view name);

/// One listed save.
struct SaveListEntry
{
    std::u16string m_fileName;    ///< at most 32 characters, or the full name (pause screen)
    std::u16string m_saveName;    ///< shown in the list; at most 32 characters
    std::u16string m_description; ///< empty until the save was read and described
    SaveFileTime m_lastWrite;
};

/// The saves both profile screens list: at most 100, newest first. Process-wide; main thread only.
class SaveList
{
public:
    static constexpr int kMaxEntries = 100;
    static constexpr size_t kNameUnits = 32;

    static SaveList& Get();

    void Clear() { m_entries.clear(); }
    int GetCount() const { return int(m_entries.size()); }
    /// The entry at `index`, or null outside the list.
    const SaveListEntry* At(int index) const;
    SaveListEntry* At(int index);
    /// Lists the storage's saves whose names are in the alphabet, up to kMaxEntries, and sorts
    /// them newest first. With `fullFileNames` an entry keeps the save's whole file name.
    void ListSaves(SaveStorage& storage, bool fullFileNames);
    /// Newest first: each position takes, in turn, every later entry that is newer.
    void SortNewestFirst();
    /// Whether a listed save has exactly this name, or this name ignoring letter case.
    bool HasSaveName(std::u16string_view name, bool ignoreCase) const;

    /// Compares year, month, day, hour, minute and second in this order.
    static bool IsNewer(const SaveFileTime& a, const SaveFileTime& b);

private:
    std::vector<SaveListEntry> m_entries;
};
