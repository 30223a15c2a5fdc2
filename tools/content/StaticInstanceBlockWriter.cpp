/*
 * Checks the placement count and the range bounds, then writes the head and the packed placements
 * into one byte image, assigning the output only on success.
 */
#include "tools/content/StaticInstanceBlockWriter.h"

#include "tools/content/EntryBytes.h"

namespace StaticInstanceBlockWriter
{
bool Write(const StaticInstanceBlockSpec& spec, std::vector<uint8_t>& out, std::string& error)
{
    const size_t count = spec.m_placements.size();
    if (count > kMaxPlacements)
    {
        error = "instance block: " + std::to_string(count) + " placements (at most 4128)";
        return false;
    }
    uint32_t previous = 0;
    // Equal neighbours are allowed and give an empty range: for 10 placements, bounds 2, 2, 5, 5,
    // 10 pass, while 2, 1 fails at the second.
    for (const uint16_t bound : spec.m_bounds)
    {
        if (bound < previous || bound > count)
        {
            error = "instance block: the bounds are out of order or past the placements";
            return false;
        }
        previous = bound;
    }
    EntryBytes bytes(kPlacementsAt);
    bytes.PutU32(0, kPlacementsAt);
    bytes.PutU32(4, spec.m_setId);
    // The limit checked above keeps the count within 16 bits.
    bytes.PutU16(8, uint16_t(count));
    for (size_t b = 0; b < spec.m_bounds.size(); ++b)
        bytes.PutU16(12 + b * 2, spec.m_bounds[b]);
    for (size_t i = 0; i < count; ++i)
    {
        const PackedPlacement placement = PackedPlacement::Encode(spec.m_placements[i]);
        bytes.Put(kPlacementsAt + i * PackedPlacement::kBytes, &placement, PackedPlacement::kBytes);
    }
    out = bytes.Take();
    return true;
}
}
