#pragma once

#include "platform/graphics/GraphicsResult.h"
#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>
#include <vector>

class GraphicsSystem;

/// Every adapter of the host with its identity, display modes and display formats, read once so
/// that the display options and device creation can choose from them.
class AdapterList
{
public:
    static constexpr uint32_t kMaxModesPerAdapter = 500;
    static constexpr uint32_t kMaxFormatsPerAdapter = 20;

    /// Reads every adapter of the graphics system. Answers the first enumeration error, which
    /// ends the list at that adapter (the adapters before it stay usable).
    [[nodiscard]] DeviceResult Build(GraphicsSystem& graphics);
    void Clear();
    bool IsBuilt() const { return m_built; }
    /// The graphics system the list was built from; null before Build.
    GraphicsSystem* GetGraphics() const { return m_graphics; }

    uint32_t GetAdapterCount() const { return uint32_t(m_adapters.size()); }
    /// From the list once the adapter is read, else asked of the graphics system.
    DeviceResult GetIdentifier(uint32_t adapter, AdapterIdentifier& identifier) const;
    /// The adapter's description text; empty for an adapter not in the list.
    const char* GetDescription(uint32_t adapter) const;
    /// The mode the adapter's display is in now.
    DeviceResult GetCurrentDisplayMode(uint32_t adapter, DisplayMode& mode) const;
    /// Modes stored for the adapter (0 for an adapter not in the list).
    uint32_t GetModeCount(uint32_t adapter) const;
    /// Mode `index` of the adapter, in enumeration order; Fail out of range.
    DeviceResult GetMode(uint32_t adapter, uint32_t index, DisplayMode& mode) const;
    /// Whether the adapter has modes in the format (among the formats stored).
    bool HasFormat(uint32_t adapter, EFormat format) const;
    /// Index of the adapter's mode equal to `mode` in size, refresh and format; -1 when none.
    int32_t FindMode(uint32_t adapter, const DisplayMode& mode) const;

private:
    /// One adapter as read from the graphics system.
    struct AdapterRecord
    {
        uint32_t m_ordinal = 0;
        bool m_built = false;
        AdapterIdentifier m_identifier;
        std::vector<DisplayMode> m_modes;   ///< at most kMaxModesPerAdapter, in enumeration order
        std::vector<EFormat> m_formats;     ///< at most kMaxFormatsPerAdapter display formats that have modes
    };

    [[nodiscard]] DeviceResult BuildAdapter(AdapterRecord& record);
    const AdapterRecord* FindRecord(uint32_t adapter) const;

    GraphicsSystem* m_graphics = nullptr;
    bool m_built = false;
    std::vector<AdapterRecord> m_adapters;
};
