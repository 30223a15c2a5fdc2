#pragma once

#include "platform/graphics/GraphicsResult.h"
#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>

class AdapterList;

/// The display modes of one adapter that the game can run in: 32-bit formats, within a size
/// range, usable as render targets. The display options and device creation choose from it.
class DisplayModeList
{
public:
    static constexpr uint32_t kMaxEntries = 100;

    /// One accepted mode: the adapter and the mode's index in that adapter's list.
    struct Entry
    {
        uint32_t m_adapter = 0;
        uint32_t m_modeIndex = 0;
    };

    explicit DisplayModeList(const AdapterList& adapters) : m_adapters(adapters) {}

    /// Collects the adapter's modes of size minWidth x minHeight to maxWidth x maxHeight (bounds
    /// included), in enumeration order, keeping the first kMaxEntries. Fail when none is found.
    [[nodiscard]] DeviceResult Build(uint32_t adapter, uint32_t minWidth, uint32_t minHeight, uint32_t maxWidth,
                       uint32_t maxHeight);
    void Clear();
    bool IsBuilt() const { return m_built; }

    /// The number of entries; Fail when the list is empty.
    int32_t GetCount() const;
    /// The mode of entry `index`; Fail out of range.
    DeviceResult GetMode(uint32_t index, DisplayMode& mode) const;
    /// Index of the entry of the adapter whose mode equals `mode` in size, refresh and format;
    /// Fail when there is none.
    int32_t FindMode(uint32_t adapter, const DisplayMode& mode) const;
    /// Entry `index`, or null out of range.
    const Entry* GetEntry(uint32_t index) const;

private:
    const AdapterList& m_adapters;
    Entry m_entries[kMaxEntries] = {};
    uint32_t m_count = 0;
    bool m_built = false;
};
