#pragma once

#include "platform/files/HostFileSystem.h"

#include <map>
#include <mutex>
#include <vector>

/// The open searches of a HostFileSystem: each holds the entries found by its FindFirst and
/// hands them out one by one under a numbered handle.
class HostSearchTable
{
public:
    /// Keeps the entries and answers a handle with the first one, or kNoSearch when there are none.
    int32_t Open(std::vector<HostFindData> entries, HostFindData& first);
    bool Next(int32_t search, HostFindData& out);
    void Close(int32_t search);

private:
    struct Search
    {
        std::vector<HostFindData> m_entries;
        size_t m_next = 0;
    };

    std::mutex m_mutex;
    std::map<int32_t, Search> m_searches;
    int32_t m_nextHandle = 0;
};
