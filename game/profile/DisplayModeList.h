#pragma once

#include "game/codec/ProfileLayout.h"
#include "game/profile/ProfileRenderer.h"

#include <array>
#include <cstdint>
#include <vector>

// The renderer has a list of its own by this name: the profile's lives in its own namespace.
namespace GameProfile
{
/// The display modes the display page offers: the modes of the first adapter that has any, as
/// 84-byte display mode records, each placed before the first entry at least as large in width,
/// height and refresh rate (so a faster mode of a size lands after the others of that size).
class DisplayModeList
{
public:
    using Record = std::array<uint8_t, SettingsLayout::kDisplayModeSize>;
    static constexpr uint32_t kDefaultWidth = 1024;
    static constexpr uint32_t kDefaultHeight = 768;
    static constexpr uint32_t kDefaultRefresh = 60;
    static constexpr uint32_t kDefaultFormat = 22;

    /// Empty: Build fills it.
    DisplayModeList() = default;

    /// Takes the modes of the first adapter in `adapters` that has at least one.
    void Build(const std::vector<std::vector<AdapterMode>>& adapters);
    /// Inserts a mode by the list's rule.
    void Insert(const AdapterMode& mode);

    int GetCount() const { return int(m_entries.size()); }
    /// Entry `index`'s record; null out of range.
    const uint8_t* GetMode(int index) const;
    /// The first entry of equal width, height and refresh whose format is equal (any format when
    /// `format` is 0); -1 when none.
    int FindMode(uint32_t width, uint32_t height, uint32_t refresh, uint32_t format) const;
    /// The index of the mode a record names (exact format); -1 when the list does not hold it.
    int FindRecord(const uint8_t* record) const;
    /// 1024 by 768 at 60 Hz in format 22, else in any format, else entry 0; -1 when empty.
    int GetDefaultMode() const;
    /// The entry after / before the record's mode, wrapping; from a mode not listed the first /
    /// the last entry. -1 when empty.
    int NextMode(const uint8_t* record) const;
    int PreviousMode(const uint8_t* record) const;
    /// A record whose mode is not listed becomes the default entry; its text is formatted again.
    void Validate(uint8_t* record) const;
    /// Sets the renderer to the record's mode; false when the list does not hold it.
    bool Apply(const uint8_t* record) const;
    /// Writes "<w>x<h> <r>Hz" and the format's depth into the record's text.
    static void FormatModeText(uint8_t* record);

private:
    std::vector<Record> m_entries;
};
} // namespace GameProfile
