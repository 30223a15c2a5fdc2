/*
 * Turns the vehicle rows and the per-car handling values into the byte images of the model table,
 * the handling data and the upgrade text. Handling values travel as pairs of an index and a 32-bit
 * word: CarHandling collects them and BuildHandlingImage serialises them. The blob puts the model
 * id ahead of that image, while the file holds the image alone. The functions keep no state
 * between calls, and the two that return bool always return true.
 */
#include "tools/content/DemoVehicleData.h"

#include "tools/content/DemoGarageData.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace DemoVehicleData
{
namespace
{
constexpr size_t kTableHeaderBytes = 8;
// One class byte, one category byte, two bytes of flags and the 18-byte name.
constexpr size_t kRecordBytes = 22;
constexpr size_t kNameBytes = 18;
constexpr uint32_t kMagic = 0x334F564B; // "KVO3"
// Fills the upper half of a tag and leaves the lower 16 bits for the index. An index must
// therefore stay below 0xFFFF, which would produce kEndTag.
constexpr uint32_t kTagMarker = 0xAAAA0000u;
constexpr uint32_t kEndTag = 0xAAAAFFFFu;
/// The eight paint words of a handling block.
constexpr uint32_t kFirstPaintValue = 142;
constexpr uint32_t kPaintCount = 8;

// Appends the low byte first whatever the host's byte order: 0xAAAA0026 becomes 26 00 AA AA.
void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Keeps the bit pattern; a plain conversion to an integer would turn 0.4 into 0.
uint32_t Float(float value)
{
    return std::bit_cast<uint32_t>(value);
}

} // namespace

// Returns the first match, as a pointer into the static table, so it stays valid and the caller
// must not free it.
const VehicleRow* FindRow(uint16_t id)
{
    for (const VehicleRow& row : kVehicles)
    {
        if (row.m_id == id)
            return &row;
    }
    return nullptr;
}

std::vector<uint8_t> BuildModelTable()
{
    return BuildModelTable(kVehicles, std::size(kVehicles));
}

std::vector<uint8_t> BuildModelTable(const VehicleRow* rows, size_t rowCount)
{
    // Records are addressed by the low 12 bits of the id, so the count is the highest such index
    // plus one. The demo's highest is 89, giving 90 records and 8 + 22 * 90 = 1988 bytes. Indices
    // without a row stay zero, and no rows at all give just the header.
    uint16_t count = 0;
    for (size_t i = 0; i < rowCount; ++i)
        count = std::max<uint16_t>(count, uint16_t((rows[i].m_id & 0xFFF) + 1));
    std::vector<uint8_t> out(kTableHeaderBytes + kRecordBytes * count, 0);
    std::memcpy(out.data() + 6, &count, sizeof count);
    for (size_t i = 0; i < rowCount; ++i)
    {
        const VehicleRow& row = rows[i];
        // Id 11 lands at 8 + 22 * 11 = 250. Ids that differ only above the low 12 bits share a
        // record, and the later row replaces the earlier one.
        uint8_t* const record = out.data() + kTableHeaderBytes + kRecordBytes * (row.m_id & 0xFFF);
        record[0] = row.m_class;
        record[1] = row.m_occupantGroup;
        std::memcpy(record + 2, &row.m_flags, sizeof row.m_flags);
        // Copies at most 17 characters, so the last byte keeps its zero and ends the name. strncpy
        // also pads a shorter name with zeros, clearing what an earlier row left there.
        std::strncpy(reinterpret_cast<char*>(record + 4), row.m_name, kNameBytes - 1);
    }
    return out;
}

// The image takes 12 bytes of header, 8 per entry and 4 for the end tag, so an empty list gives
// 16. Entries keep their order, and repeated indices are written as they come.
std::vector<uint8_t> BuildHandlingImage(const std::vector<std::pair<uint32_t, uint32_t>>& entries)
{
    std::vector<uint8_t> out;
    PutWord(out, kMagic);
    PutWord(out, 1);
    PutWord(out, uint32_t(entries.size()));
    for (const auto& [index, value] : entries)
    {
        PutWord(out, index | kTagMarker);
        PutWord(out, value);
    }
    PutWord(out, kEndTag);
    return out;
}

bool CarHandlingCarriesPaint(uint16_t id)
{
    return id == kBlobHandlingCar || id == kFileHandlingCar;
}

// An id other than kBlobHandlingCar gets the second set of values, not an error.
std::vector<std::pair<uint32_t, uint32_t>> CarHandling(uint16_t id)
{
    // Mass and the top speed differ between the cars. A crushed front or rear shortens the
    // collision box by up to 0.4 m. Both reverse no faster than a car does (mph): the default
    // block's reverse top speed is beyond any speed the car reaches. Every paint index gives the
    // car's own paint (packed red, green, blue, alpha from the top byte), which its painted
    // pieces are drawn in. The garage's values (upgrades, paint, preview camera, stats bars) follow.
    std::vector<std::pair<uint32_t, uint32_t>> entries =
        id == kBlobHandlingCar ? std::vector<std::pair<uint32_t, uint32_t>>{{0, Float(1350.0f)},
                                                                            {38, Float(0.4f)},
                                                                            {39, Float(0.4f)},
                                                                            {160, Float(95.0f)},
                                                                            {187, Float(kReverseTopSpeedMph)}}
                               : std::vector<std::pair<uint32_t, uint32_t>>{{0, Float(1180.0f)},
                                                                            {38, Float(0.4f)},
                                                                            {39, Float(0.4f)},
                                                                            {160, Float(80.0f)},
                                                                            {187, Float(kReverseTopSpeedMph)}};
    // Rotates ARGB to RGBA by moving alpha from the top byte to the bottom: 0xFF3070C0 becomes
    // 0x3070C0FF. The same word goes to indices 142 to 149.
    const uint32_t argb = CarPaint(id);
    for (uint32_t paint = kFirstPaintValue; paint < kFirstPaintValue + kPaintCount; ++paint)
        entries.emplace_back(paint, argb << 8 | argb >> 24);
    const std::vector<std::pair<uint32_t, uint32_t>> garage = DemoGarageData::GarageHandling(id);
    entries.insert(entries.end(), garage.begin(), garage.end());
    return entries;
}

std::vector<uint8_t> BuildHandlingBlob(uint16_t id)
{
    std::vector<uint8_t> out;
    // The 16-bit id is widened to a full word, so the image starts at offset 4.
    PutWord(out, id);
    const std::vector<uint8_t> image = BuildHandlingImage(CarHandling(id));
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

std::string HandlingFilePath(uint16_t id)
{
    // Id 45 gives "Vehicles\Configs\DemoThen.VO3"; an id without a row gives the name "unknown"
    // instead of failing.
    const VehicleRow* const row = FindRow(id);
    return std::string("Vehicles\\Configs\\") + (row != nullptr ? row->m_name : "unknown") + ".VO3";
}

bool BuildHandlingFile(std::vector<uint8_t>& out, std::string&)
{
    out = BuildHandlingImage(CarHandling(kFileHandlingCar));
    return true;
}

bool BuildUpgradeFile(std::vector<uint8_t>& out, std::string&)
{
    // By the rule in its first line, 0.12 stands for a factor of 1.12 and -0.2 for 0.8.
    const std::string text = "# Upgrade factors: each key's number is added to 1.\n"
                             "Skirts\n    FTraction 0.12\n    RTraction 0.12\n"
                             "Engine_stage_1\n    fthrust 0.1\n    CoGh -0.1\n"
                             "Engine_stage_2\n    fthrust 0.12\n    CoGh -0.1\n"
                             "Engine_stage_3\n    fthrust 0.05\n    CoGh -0.05\n"
                             "Bull_bar\n    Softness -0.2\n";
    // Replaces whatever out held and adds no terminating zero.
    out.assign(text.begin(), text.end());
    return true;
}
} // namespace DemoVehicleData
