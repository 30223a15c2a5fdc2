/*
 * Reads the adapters once through the graphics system and then answers queries from the stored
 * records. Build fills one record at a time and marks the list built only after the last one
 * succeeds; a failure keeps the complete records before it. Lookups go through FindRecord, whose
 * null result covers an ordinal outside the list. The current display mode is not stored but asked
 * for on each call, since it can change after the list is built.
 */
#include "render/device/AdapterList.h"

#include "platform/graphics/GraphicsSystem.h"

DeviceResult AdapterList::Build(GraphicsSystem& graphics)
{
    Clear();
    // The pointer is kept without ownership, so the graphics system must outlive the later
    // queries. Clear leaves it set.
    m_graphics = &graphics;
    const uint32_t count = graphics.GetAdapterCount();
    m_adapters.reserve(count);
    for (uint32_t ordinal = 0; ordinal < count; ++ordinal)
    {
        AdapterRecord& record = m_adapters.emplace_back();
        record.m_ordinal = ordinal;
        const DeviceResult result = BuildAdapter(record);
        if (DeviceFailed(result))
        {
            // The failed record may hold part of its modes, so it is removed before the error is
            // returned.
            m_adapters.pop_back();
            return result;
        }
    }
    m_built = true;
    return kDeviceOk;
}

DeviceResult AdapterList::BuildAdapter(AdapterRecord& record)
{
    // The identity is only shown to the player; an adapter that cannot name itself is still usable.
    if (DeviceFailed(m_graphics->GetAdapterIdentifier(record.m_ordinal, record.m_identifier)))
        record.m_identifier = AdapterIdentifier{};

    for (uint32_t format = kFirstDisplayFormat; format <= kLastDisplayFormat; ++format)
    {
        const EFormat displayFormat = EFormat(format);
        const uint32_t modeCount = m_graphics->GetAdapterModeCount(record.m_ordinal, displayFormat);
        // Skipping formats without modes is what lets HasFormat treat a stored format as one the
        // adapter can display.
        if (modeCount == 0)
            continue;
        if (record.m_formats.size() < kMaxFormatsPerAdapter)
            record.m_formats.push_back(displayFormat);
        for (uint32_t index = 0; index < modeCount; ++index)
        {
            DisplayMode mode;
            const DeviceResult result = m_graphics->EnumAdapterModes(record.m_ordinal, displayFormat, index, mode);
            if (DeviceFailed(result))
                return result;
            // The limit is shared by all formats in enumeration order: with 300 modes in the first
            // format and 320 in the second, 300 and 200 are stored. Modes past the limit are still
            // enumerated, so an error there still fails the adapter.
            if (record.m_modes.size() < kMaxModesPerAdapter)
                record.m_modes.push_back(mode);
        }
    }
    record.m_built = true;
    return kDeviceOk;
}

void AdapterList::Clear()
{
    m_adapters.clear();
    m_built = false;
}

const AdapterList::AdapterRecord* AdapterList::FindRecord(uint32_t adapter) const
{
    return adapter < m_adapters.size() ? &m_adapters[adapter] : nullptr;
}

DeviceResult AdapterList::GetIdentifier(uint32_t adapter, AdapterIdentifier& identifier) const
{
    if (const AdapterRecord* record = FindRecord(adapter); record != nullptr && record->m_built)
    {
        identifier = record->m_identifier;
        return kDeviceOk;
    }
    // Reached for an adapter that is not in the list, including before Build. The graphics system
    // then judges the ordinal itself.
    if (m_graphics == nullptr)
        return kDeviceFail;
    return m_graphics->GetAdapterIdentifier(adapter, identifier);
}

const char* AdapterList::GetDescription(uint32_t adapter) const
{
    const AdapterRecord* record = FindRecord(adapter);
    // The text belongs to the record, so the pointer is valid only until the next Clear or Build.
    return record != nullptr ? record->m_identifier.m_description.data() : "";
}

DeviceResult AdapterList::GetCurrentDisplayMode(uint32_t adapter, DisplayMode& mode) const
{
    if (m_graphics == nullptr)
        return kDeviceFail;
    return m_graphics->GetAdapterDisplayMode(adapter, mode);
}

uint32_t AdapterList::GetModeCount(uint32_t adapter) const
{
    const AdapterRecord* record = FindRecord(adapter);
    return record != nullptr ? uint32_t(record->m_modes.size()) : 0;
}

DeviceResult AdapterList::GetMode(uint32_t adapter, uint32_t index, DisplayMode& mode) const
{
    const AdapterRecord* record = FindRecord(adapter);
    if (record == nullptr || index >= record->m_modes.size())
        return kDeviceFail;
    mode = record->m_modes[index];
    return kDeviceOk;
}

bool AdapterList::HasFormat(uint32_t adapter, EFormat format) const
{
    // A format can be listed although its modes fell past the mode limit, so a true answer does
    // not promise that FindMode finds one.
    const AdapterRecord* record = FindRecord(adapter);
    if (record == nullptr)
        return false;
    for (const EFormat stored : record->m_formats)
    {
        if (stored == format)
            return true;
    }
    return false;
}

int32_t AdapterList::FindMode(uint32_t adapter, const DisplayMode& mode) const
{
    const AdapterRecord* record = FindRecord(adapter);
    if (record == nullptr)
        return -1;
    // The first match wins when modes repeat, and its index can be passed to GetMode until the
    // list is rebuilt.
    for (size_t index = 0; index < record->m_modes.size(); ++index)
    {
        if (record->m_modes[index] == mode)
            return int32_t(index);
    }
    return -1;
}
