/*
 * Builds the line of text that describes a save from the raw bytes of its payload.
 * BuildSaveDescription picks a format, from the text table or the built-in one, has the six values
 * gathered from the progress and garage blocks, and fills them in. Values are matched to
 * conversions by position alone, so a format has to follow the order of AsArray. The payload's
 * length is not checked; it must be whole.
 */
#include "game/profile/SaveDescription.h"

#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileBlocks.h"
#include "game/codec/ProfileLayout.h"
#include "world/resident/TextTableSlots.h"

#include <algorithm>

namespace
{
constexpr int32_t kMostStoredVehicles = 76;
// Gives, for example, "2008 45.3% 12 5 1000".
constexpr char16_t kFallbackFormat[] = u"%d %d.%d%% %d %d %d";

// Width counts the sign. With width 4, -5 becomes "-005" when padded with zeros and "  -5" with
// blanks.
void AppendNumber(std::u16string& out, int32_t value, bool unsignedValue, bool zeroPad, int width)
{
    const bool negative = !unsignedValue && value < 0;
    // Widened to 64 bits before the sign is turned, since the lowest int32 has no positive
    // counterpart. Read as unsigned, -1 prints as 4294967295.
    uint64_t magnitude = unsignedValue ? uint64_t(uint32_t(value)) : uint64_t(negative ? -int64_t(value) : value);
    std::u16string digits;
    // Runs at least once, so that 0 prints a digit.
    do
    {
        digits.insert(digits.begin(), char16_t(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    const int length = int(digits.size()) + (negative ? 1 : 0);
    const int pad = std::max(0, width - length);
    if (!zeroPad)
        out.append(size_t(pad), u' ');
    if (negative)
        out.push_back(u'-');
    if (zeroPad)
        out.append(size_t(pad), u'0');
    out += digits;
}
} // namespace

int32_t CountStoredVehicles(const uint8_t* garage)
{
    int32_t count = 0;
    for (int slot = 1; slot < GarageLayout::kSlotCount; ++slot)
    {
        // Only the model word decides whether a slot is empty.
        const size_t at = GarageLayout::SlotOffset(slot) + GarageLayout::kModelWord;
        count += LoadU32(garage, at) != GarageLayout::kEmptyModelWord ? 1 : 0;
    }
    return std::clamp(count, int32_t(1), kMostStoredVehicles);
}

SaveDescriptionValues DescribeSavePayload(const uint8_t* payload)
{
    const uint8_t* const progress = payload + SavePayloadLayout::kProgress;
    SaveDescriptionValues values;
    values.m_year = LoadI32(progress, ProgressLayout::kLevelIndex) != 0 ? kThenYear : kNowYear;
    int64_t thousandths = 1000;
    // A set completion byte means 100.0% without counting missions.
    if (progress[ProgressLayout::kCompletion] == 0)
    {
        const int64_t done = ProgressBlock::CountCompletedStoryMissions(progress);
        // Counting in thousandths keeps the tenths digit in integers: 7 of 30 missions give 7000 /
        // 30 = 233, shown as 23 and 3. The mission count must not be zero.
        thousandths = std::min<int64_t>(1000, done * 1000 / ProgressBlock::GetStoryMissionCount());
    }
    values.m_percent = int32_t(thousandths / 10);
    values.m_tenths = int32_t(thousandths % 10);
    values.m_vehicles = CountStoredVehicles(payload + SavePayloadLayout::kGarage);
    values.m_weapons = ProgressBlock::CountUnlockedWeapons(progress);
    values.m_money = ProgressBlock::GetMoney(progress);
    return values;
}

std::u16string FormatSaveDescription(std::u16string_view format, const std::array<int32_t, 6>& values)
{
    std::u16string out;
    size_t used = 0;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != u'%')
        {
            out.push_back(format[i]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%')
        {
            out.push_back(u'%');
            ++i;
            continue;
        }
        // Looks ahead with its own index; i moves only once a conversion is accepted, so the
        // characters of a refused one are read again as plain text.
        size_t at = i + 1;
        const bool zeroPad = at < format.size() && format[at] == u'0';
        at += zeroPad ? 1 : 0;
        int width = 0;
        // Stops after two digits: "%123d" reads width 12, meets the 3 and is printed literally.
        for (int digits = 0; digits < 2 && at < format.size() && format[at] >= u'0' && format[at] <= u'9'; ++digits)
            width = width * 10 + int(format[at++] - u'0');
        const bool conversion = at < format.size() && (format[at] == u'd' || format[at] == u'i' || format[at] == u'u');
        // The count check keeps a seventh conversion from reading past the array.
        if (!conversion || used == values.size())
        {
            out.push_back(u'%'); // printed literally, and the rest follows as plain text
            continue;
        }
        AppendNumber(out, values[used++], format[at] == u'u', zeroPad, width);
        i = at;
    }
    return out;
}

std::u16string BuildSaveDescription(const uint8_t* payload)
{
    const TextTableSlots* const texts = GetService<TextTableSlots>(EService_TextTableSlots);
    const char16_t* format = texts != nullptr ? texts->GetText(0, kSaveDescriptionTextId) : nullptr;
    // A missing, empty or placeholder text would hide the values, so the built-in format steps in.
    if (format == nullptr || format[0] == u'\0' || std::u16string_view(format) == TextTableSlots::kFallbackText)
        format = kFallbackFormat;
    std::u16string text = FormatSaveDescription(format, DescribeSavePayload(payload).AsArray());
    if (text.size() > kSaveDescriptionUnits)
        text.resize(kSaveDescriptionUnits);
    return text;
}
