/*
 * Builds an ordered list of display mode records from the first adapter that offers any, then
 * looks modes up, steps through them and hands one to the renderer. Entries are compared by width,
 * height, refresh and format, read out of the raw record bytes. Every lookup yields an index or
 * -1, which the stepping, validating and applying calls turn into a wrap, a fallback or a refusal.
 */
#include "game/profile/DisplayModeList.h"

#include <cstdio>
#include <cstring>

namespace
{
using namespace SettingsLayout;

struct ModeKey
{
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_refresh;
    uint32_t m_format;
};

ModeKey KeyOf(const uint8_t* record)
{
    return {LoadU32(record, kModeWidth), LoadU32(record, kModeHeight), LoadU32(record, kModeRefresh),
            LoadU32(record, kModeFormat)};
}

// The leading space is part of the text, as it follows "Hz" directly; a format not listed here
// adds nothing.
const char* DepthText(uint32_t format)
{
    switch (format)
    {
    case 22:
        return " 32bit";
    case 23:
    case 24:
        return " 16bit";
    case 35:
        return " 32bit HD";
    default:
        return "";
    }
}
} // namespace

namespace GameProfile
{
void DisplayModeList::Build(const std::vector<std::vector<AdapterMode>>& adapters)
{
    m_entries.clear();
    for (const std::vector<AdapterMode>& modes : adapters)
    {
        for (const AdapterMode& mode : modes)
            Insert(mode);
        // Tested after the whole adapter is inserted, so modes of two adapters are never mixed.
        if (!m_entries.empty())
            return;
    }
}

void DisplayModeList::Insert(const AdapterMode& mode)
{
    size_t position = 0;
    for (; position < m_entries.size(); ++position)
    {
        const ModeKey key = KeyOf(m_entries[position].data());
        // All three must be at least as large. With 800x600 and 1024x768 both at 60 Hz listed,
        // 1024x768 at 75 Hz finds no such entry and goes to the end; an equal mode goes before its
        // twin.
        if (key.m_width >= mode.m_width && key.m_height >= mode.m_height && key.m_refresh >= mode.m_refresh)
            break;
    }
    Record record{};
    StoreU32(record.data(), kModeIndex, mode.m_index);
    StoreU32(record.data(), kModeWidth, mode.m_width);
    StoreU32(record.data(), kModeHeight, mode.m_height);
    StoreU32(record.data(), kModeRefresh, mode.m_refresh);
    StoreU32(record.data(), kModeFormat, mode.m_format);
    FormatModeText(record.data());
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(position), record);
}

const uint8_t* DisplayModeList::GetMode(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[size_t(index)].data() : nullptr;
}

int DisplayModeList::FindMode(uint32_t width, uint32_t height, uint32_t refresh, uint32_t format) const
{
    for (int index = 0; index < GetCount(); ++index)
    {
        const ModeKey key = KeyOf(m_entries[size_t(index)].data());
        if (key.m_width == width && key.m_height == height && key.m_refresh == refresh &&
            (format == 0 || key.m_format == format))
            return index;
    }
    return -1;
}

int DisplayModeList::FindRecord(const uint8_t* record) const
{
    const ModeKey key = KeyOf(record);
    // Format 0 would match any entry: a record always names its format.
    return key.m_format == 0 ? -1 : FindMode(key.m_width, key.m_height, key.m_refresh, key.m_format);
}

int DisplayModeList::GetDefaultMode() const
{
    int index = FindMode(kDefaultWidth, kDefaultHeight, kDefaultRefresh, kDefaultFormat);
    if (index < 0)
        index = FindMode(kDefaultWidth, kDefaultHeight, kDefaultRefresh, 0);
    // A list without the default size still gives its first entry; only an empty list leaves -1.
    if (index < 0 && GetCount() > 0)
        index = 0;
    return index;
}

int DisplayModeList::NextMode(const uint8_t* record) const
{
    if (GetCount() == 0)
        return -1;
    const int index = FindRecord(record);
    // With three entries, 2 is followed by (2 + 1) % 3 = 0.
    return index < 0 ? 0 : (index + 1) % GetCount();
}

int DisplayModeList::PreviousMode(const uint8_t* record) const
{
    if (GetCount() == 0)
        return -1;
    const int index = FindRecord(record);
    // Both -1 (not listed) and 0 (the first entry) lead to the last entry.
    return index <= 0 ? GetCount() - 1 : index - 1;
}

void DisplayModeList::Validate(uint8_t* record) const
{
    if (FindRecord(record) < 0)
    {
        const uint8_t* const fallback = GetMode(GetDefaultMode());
        // With an empty list the record stays as it was, its text included.
        if (fallback == nullptr)
            return;
        std::memcpy(record, fallback, kDisplayModeSize);
    }
    FormatModeText(record);
}

bool DisplayModeList::Apply(const uint8_t* record) const
{
    if (FindRecord(record) < 0)
        return false;
    SetRendererDisplayMode(LoadU32(record, kModeWidth), LoadU32(record, kModeHeight), LoadU32(record, kModeIndex));
    return true;
}

void DisplayModeList::FormatModeText(uint8_t* record)
{
    const ModeKey key = KeyOf(record);
    char text[kModeTextUnits] = {};
    std::snprintf(text, sizeof(text), "%ux%u %uHz%s", key.m_width, key.m_height, key.m_refresh,
                  DepthText(key.m_format));
    // Every unit is written, the zeroed tail too, so nothing of a longer earlier text remains. A
    // 1024 by 768 mode at 60 Hz in format 22 gives "1024x768 60Hz 32bit".
    for (int unit = 0; unit < kModeTextUnits; ++unit)
        StoreU16(record, kModeText + 2 * size_t(unit), uint16_t(uint8_t(text[unit])));
}
} // namespace GameProfile
