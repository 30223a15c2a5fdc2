/*
 * Filters an adapter's modes down to those the game can use and answers queries about them. Build
 * walks the AdapterList and records adapter and index pairs; GetMode and FindMode read the mode
 * itself back from that list each time. The entries therefore depend on the adapter list keeping
 * its order after Build.
 */
#include "render/device/DisplayModeList.h"

#include "core/app/application/ApplicationGlobals.h"
#include "platform/graphics/GraphicsSystem.h"
#include "render/device/AdapterList.h"

namespace
{
/// Whether the game can show a back buffer in this display format. Ten-bit colour is offered
/// only full screen.
bool IsAcceptedFormat(EFormat format)
{
    // WindowedMode is read while the list is built, so a later switch between windowed and full
    // screen does not change the entries until Build runs again.
    return format == EFormat_A8R8G8B8 || format == EFormat_X8R8G8B8 ||
           (format == EFormat_A2R10G10B10 && !WindowedMode);
}
}

DeviceResult DisplayModeList::Build(uint32_t adapter, uint32_t minWidth, uint32_t minHeight, uint32_t maxWidth,
                                    uint32_t maxHeight)
{
    // An unbuilt list already has a count of 0, because a Build that fails leaves no entries
    // behind.
    if (m_built)
        Clear();
    GraphicsSystem* graphics = m_adapters.GetGraphics();
    if (graphics == nullptr)
        return kDeviceFail;

    const uint32_t modeCount = m_adapters.GetModeCount(adapter);
    for (uint32_t index = 0; index < modeCount && m_count < kMaxEntries; ++index)
    {
        DisplayMode mode;
        // A mode that cannot be read ends the walk, but the entries gathered so far are kept and
        // can still make Build succeed.
        if (DeviceFailed(m_adapters.GetMode(adapter, index, mode)))
            break;
        if (!IsAcceptedFormat(mode.m_format))
            continue;
        if (mode.m_width < minWidth || mode.m_width > maxWidth || mode.m_height < minHeight ||
            mode.m_height > maxHeight)
            continue;
        // Asks whether an A8R8G8B8 render target surface works while the display is in this mode's
        // format.
        if (DeviceFailed(graphics->CheckDeviceFormat(adapter, mode.m_format, EUsage_RenderTarget,
                                                     EResourceType_Surface, EFormat_A8R8G8B8)))
            continue;
        m_entries[m_count++] = Entry{adapter, index};
    }
    if (m_count == 0)
        return kDeviceFail;
    m_built = true;
    return kDeviceOk;
}

void DisplayModeList::Clear()
{
    m_count = 0;
    m_built = false;
}

int32_t DisplayModeList::GetCount() const
{
    // An empty list gives kDeviceFail instead of 0, so check for failure before using the result
    // as a count.
    return m_count == 0 ? kDeviceFail : int32_t(m_count);
}

const DisplayModeList::Entry* DisplayModeList::GetEntry(uint32_t index) const
{
    return index < m_count ? &m_entries[index] : nullptr;
}

DeviceResult DisplayModeList::GetMode(uint32_t index, DisplayMode& mode) const
{
    const Entry* entry = GetEntry(index);
    if (entry == nullptr)
        return kDeviceFail;
    return m_adapters.GetMode(entry->m_adapter, entry->m_modeIndex, mode);
}

int32_t DisplayModeList::FindMode(uint32_t adapter, const DisplayMode& mode) const
{
    for (uint32_t index = 0; index < m_count; ++index)
    {
        DisplayMode stored;
        // The adapter test comes first to spare the lookup, and the comparison runs only once
        // GetMode has filled `stored`.
        if (m_entries[index].m_adapter == adapter && DeviceSucceeded(GetMode(index, stored)) && stored == mode)
            return int32_t(index);
    }
    return kDeviceFail;
}
