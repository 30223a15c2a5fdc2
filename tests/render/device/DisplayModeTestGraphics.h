/*
 * Answers adapter, display mode and format queries from public fields that a test fills in before
 * it runs the code that asks. Counting and enumerating filter one shared mode list by format in
 * the same way, so an index below the count finds a mode unless the adapter is set to fail. Format
 * checks are logged as well as answered. Device creation and multisampling are refused, while the
 * identifier and caps queries succeed with simple contents.
 */
#pragma once

#include "platform/graphics/GraphicsSystem.h"

#include <algorithm>
#include <cstdio>
#include <vector>

/// A graphics system that offers a given list of display modes on each of its adapters (grouped
/// by format as the host enumerates them), can fail one mode enumeration, refuses render targets
/// over chosen display formats, and records the format checks it is asked.
class DisplayModeTestGraphics final : public GraphicsSystem
{
public:
    /// One CheckDeviceFormat question.
    struct FormatCheck
    {
        uint32_t m_adapter;
        EFormat m_adapterFormat;
        uint32_t m_usage;
        EResourceType m_type;
        EFormat m_checkFormat;
    };

    std::vector<DisplayMode> m_modes;
    uint32_t m_adapterCount = 1;
    /// The adapter whose enumeration fails at its first mode; none when out of range.
    uint32_t m_failingAdapter = ~0u;
    std::vector<EFormat> m_refusedDisplayFormats;
    std::vector<FormatCheck> m_formatChecks;

    DeviceResult ProbeDevice(WindowHandle) override { return kDeviceOk; }
    uint32_t GetAdapterCount() override { return m_adapterCount; }
    DeviceResult GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& identifier) override
    {
        identifier = AdapterIdentifier{};
        std::snprintf(identifier.m_description.data(), identifier.m_description.size(), "Adapter %u", adapter);
        return kDeviceOk;
    }
    uint32_t GetAdapterModeCount(uint32_t adapter, EFormat format) override
    {
        if (adapter >= m_adapterCount)
            return 0;
        return uint32_t(std::count_if(m_modes.begin(), m_modes.end(),
                                      [format](const DisplayMode& mode) { return mode.m_format == format; }));
    }
    DeviceResult EnumAdapterModes(uint32_t adapter, EFormat format, uint32_t index, DisplayMode& mode) override
    {
        // GetAdapterModeCount does not look at this field, so a caller can be told of three modes
        // and still fail at index 0.
        if (adapter == m_failingAdapter)
            return kDeviceNotAvailable;
        for (const DisplayMode& candidate : m_modes)
        {
            // The format is compared first, so the index counts down on modes of the wanted format
            // alone. With formats X, Y, X and index 1, the first X lowers it to 0, Y leaves it,
            // and the third mode is the answer.
            if (candidate.m_format == format && index-- == 0)
            {
                mode = candidate;
                return kDeviceOk;
            }
        }
        return kDeviceInvalidCall;
    }
    DeviceResult CheckDeviceFormat(uint32_t adapter, EFormat adapterFormat, uint32_t usage, EResourceType type,
                                   EFormat checkFormat) override
    {
        // Logged before the answer is chosen, so refused checks are in the list too. The refusal
        // depends on the adapter format, not on the format being checked.
        m_formatChecks.push_back(FormatCheck{adapter, adapterFormat, usage, type, checkFormat});
        const bool refused = std::find(m_refusedDisplayFormats.begin(), m_refusedDisplayFormats.end(),
                                       adapterFormat) != m_refusedDisplayFormats.end();
        return refused ? kDeviceNotAvailable : kDeviceOk;
    }
    DeviceResult GetAdapterDisplayMode(uint32_t, DisplayMode& mode) override
    {
        mode = m_modes.empty() ? DisplayMode{} : m_modes.front();
        return kDeviceOk;
    }
    DeviceResult CheckDeviceMultiSampleType(uint32_t, EFormat, bool, EMultisampleType, uint32_t* qualityLevels) override
    {
        if (qualityLevels != nullptr)
            *qualityLevels = 0;
        return kDeviceNotAvailable;
    }
    DeviceResult GetDeviceCaps(uint32_t, DeviceCaps& caps) override
    {
        caps = DeviceCaps{};
        return kDeviceOk;
    }
    DeviceResult CreateDevice(uint32_t, WindowHandle, uint32_t, const PresentParameters&, GraphicsDevice*& device) override
    {
        device = nullptr;
        return kDeviceNotAvailable;
    }
};
