#pragma once

// Open-file slots over files held in memory, for the tokenizer's tests and fuzz target: sizes
// are padded to 2048-byte blocks with zero bytes past the end, as the file system reports them,
// and reads can be made to stay busy for a number of polls.
#include "core/files/ConfigTokenizerFiles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class MemoryConfigFiles final : public ConfigFileSlots
{
public:
    static constexpr uint32_t kBlockBytes = 2048;

    void Add(const std::string& path, std::string text) { m_files[path] = std::move(text); }
    /// Each read stays busy for this many IsBusy calls.
    void SetBusyPolls(uint32_t polls) { m_busyPolls = polls; }
    void RefuseReads(bool refuse) { m_refuseReads = refuse; }
    int OpenCount() const
    {
        int count = 0;
        for (const Slot& slot : m_slots)
            count += slot.m_open ? 1 : 0;
        return count;
    }

    int Open(const char* path) override
    {
        const auto found = m_files.find(path);
        if (found == m_files.end())
            return -1;
        m_slots.push_back({&found->second, true, 0});
        return int(m_slots.size() - 1);
    }

    uint32_t Size(int slot) override
    {
        const size_t size = m_slots[slot].m_text->size();
        return uint32_t((size + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
    }

    [[nodiscard]] bool Read(int slot, void* destination, uint32_t length) override
    {
        if (m_refuseReads || length > Size(slot))
            return false;
        const std::string& text = *m_slots[slot].m_text;
        std::memset(destination, 0, length);
        std::memcpy(destination, text.data(), std::min<size_t>(length, text.size()));
        m_slots[slot].m_busyLeft = m_busyPolls;
        return true;
    }

    bool IsBusy(int slot) override
    {
        if (m_slots[slot].m_busyLeft == 0)
            return false;
        --m_slots[slot].m_busyLeft;
        return true;
    }

    bool HasFailed(int) override { return false; }

    void Close(int slot) override { m_slots[slot].m_open = false; }

private:
    struct Slot
    {
        const std::string* m_text;
        bool m_open;
        uint32_t m_busyLeft;
    };

    std::map<std::string, std::string> m_files;
    std::vector<Slot> m_slots;
    uint32_t m_busyPolls = 0;
    bool m_refuseReads = false;
};

/// Installs slots for the life of the scope.
class ConfigFilesScope
{
public:
    explicit ConfigFilesScope(ConfigFileSlots* slots) : m_previous(InstallConfigFileSlots(slots)) {}
    ~ConfigFilesScope() { InstallConfigFileSlots(m_previous); }
    ConfigFilesScope(const ConfigFilesScope&) = delete;
    ConfigFilesScope& operator=(const ConfigFilesScope&) = delete;

private:
    ConfigFileSlots* m_previous;
};
