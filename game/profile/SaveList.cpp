/*
 * Builds the list of saves that can be shown. A storage search fills one reused record, whose
 * names are checked, cut to length and copied into entries; the finished list is then sorted by
 * write time. Lookups by index or name work on that stored list, so they reflect the storage as it
 * was at the last listing.
 */
#include "game/profile/SaveList.h"

#include "core/files/SaveStorage.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace
{
bool IsNameCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' || c == u'_' ||
           c == u'=' || c == u'+';
}

char16_t FoldCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

std::u16string_view Terminated(const char16_t* text, size_t capacity)
{
    // Without a terminator the view spans the whole field, so the search never reads past it.
    return {text, size_t(std::find(text, text + capacity, u'\0') - text)};
}
} // namespace

bool IsSaveNameInAlphabet(std::u16string_view name)
{
    // all_of accepts an empty range, so the empty name is refused separately.
    return !name.empty() && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

SaveList& SaveList::Get()
{
    static SaveList s_list;
    return s_list;
}

const SaveListEntry* SaveList::At(int index) const
{
    return index >= 0 && index < GetCount() ? &m_entries[size_t(index)] : nullptr;
}

SaveListEntry* SaveList::At(int index)
{
    return index >= 0 && index < GetCount() ? &m_entries[size_t(index)] : nullptr;
}

void SaveList::ListSaves(SaveStorage& storage, bool fullFileNames)
{
    m_entries.clear();
    SaveInfo info;
    int32_t search = storage.FindFirstSave(info);
    // The limit counts accepted saves in storage order, before any sorting; refused names take no
    // place.
    for (bool found = search != SaveStorage::kNoSearch; found && GetCount() < kMaxEntries;
         found = storage.FindNextSave(search, info))
    {
        // These views look into info, which the next FindNextSave fills again, so the entry takes
        // copies.
        const std::u16string_view name = Terminated(info.m_saveName, SaveInfo::kSaveNameUnits);
        if (!IsSaveNameInAlphabet(name))
            continue;
        SaveListEntry entry;
        const std::u16string_view file = Terminated(info.m_fileName, SaveInfo::kFileNameUnits);
        entry.m_fileName = fullFileNames ? file : file.substr(0, kNameUnits);
        entry.m_saveName = name.substr(0, kNameUnits);
        entry.m_lastWrite = info.m_lastWrite;
        m_entries.push_back(std::move(entry));
    }
    storage.CloseSearch(search);
    SortNewestFirst();
}

bool SaveList::IsNewer(const SaveFileTime& a, const SaveFileTime& b)
{
    // The first differing field decides: year 5, month 1 beats year 4, month 12, and equal times
    // are not newer.
    return std::tie(a.m_year, a.m_month, a.m_day, a.m_hour, a.m_minute, a.m_second) >
           std::tie(b.m_year, b.m_month, b.m_day, b.m_hour, b.m_minute, b.m_second);
}

void SaveList::SortNewestFirst()
{
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        for (size_t j = i + 1; j < m_entries.size(); ++j)
        {
            if (IsNewer(m_entries[j].m_lastWrite, m_entries[i].m_lastWrite))
                std::swap(m_entries[i], m_entries[j]);
        }
    }
}

bool SaveList::HasSaveName(std::u16string_view name, bool ignoreCase) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const SaveListEntry& entry) {
        if (!ignoreCase)
            return entry.m_saveName == name;
        // Equal sizes must be known first, as std::equal is given only the start of the stored
        // name.
        return entry.m_saveName.size() == name.size() &&
               std::equal(name.begin(), name.end(), entry.m_saveName.begin(),
                          [](char16_t a, char16_t b) { return FoldCase(a) == FoldCase(b); });
    });
}
