/*
 * Keeps finished folder listings under numbers: Open stores a list and hands out its first entry,
 * Next steps through the rest and Close frees it, with one mutex guarding the map and the counter.
 */
#include "platform/files/HostSearchTable.h"

#include <cstdint>

int32_t HostSearchTable::Open(std::vector<HostFindData> entries, HostFindData& first)
{
    if (entries.empty())
        return HostFileSystem::kNoSearch;
    first = entries.front();
    std::lock_guard<std::mutex> hold(m_mutex);
    // Handles are never negative, so none is mistaken for kNoSearch.
    const int32_t handle = m_nextHandle;
    m_nextHandle = m_nextHandle == INT32_MAX ? 0 : m_nextHandle + 1;
    // Entry 0 went out through `first`, so Next starts at 1; a one-entry search ends at once.
    m_searches[handle] = Search{std::move(entries), 1};
    return handle;
}

bool HostSearchTable::Next(int32_t search, HostFindData& out)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto found = m_searches.find(search);
    if (found == m_searches.end() || found->second.m_next >= found->second.m_entries.size())
        return false;
    out = found->second.m_entries[found->second.m_next++];
    return true;
}

void HostSearchTable::Close(int32_t search)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_searches.erase(search);
}
