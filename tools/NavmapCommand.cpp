/*
 * Reports on the navigation map of one region of a city layout. It finds the region's block in the
 * layout archive, copies out its "GEBR" entry, reads the origin from the entry's header and lets
 * NavMapWriter decode the rest. It then prints how many cells carry each code and, with --at, the
 * cell under a world point. The point is resolved before anything is printed, so a refused point
 * gives no partial listing.
 */
#include "tools/NavmapCommand.h"

#include "ai/pursuit/navigation/NavMapFormat.h"
#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "tools/CommandFiles.h"
#include "tools/content/NavMapWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const char* const kNavmapUsage =
    "  navmap FILE REGION [--at X Z]  a city layout region's navigation map: origin, cells by code\n";

namespace
{
constexpr uint64_t kMaxLayoutBytes = uint64_t(1) << 30;

int Refuse(const std::string& file, const std::string& region, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data navmap: %s region %s: %s\n", file.c_str(), region.c_str(), what.c_str());
    return 1;
}

// The whole text has to be one finite number: "12x", an empty text, "inf" and "nan" are refused.
// value is written even then, so use it only after true.
bool ParseNumber(const char* text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

/// The "GEBR" entry of the n-th region block of the layout; false when there is none.
bool FindRegionMap(const ChunkArchive& layout, uint32_t region, std::vector<uint8_t>& out)
{
    uint32_t seen = 0;
    for (uint32_t i = 0; i < layout.EntryCount(); ++i)
    {
        if (layout.EntryTag(i) != fourCC("GEIR"))
            continue;
        // Counts the "GEIR" entries alone, from 0: region 2 is the third such block, whatever
        // other entries lie between.
        if (seen++ != region)
            continue;
        const DataBounds data = layout.EntryBounds(i);
        ChunkArchive block;
        // The block asked for is the only candidate; if it cannot be opened the search ends
        // instead of going on to the next.
        if (data.IsEmpty() || !block.AttachImage(data.Data(), data.Size()))
            return false;
        for (uint32_t j = 0; j < block.EntryCount(); ++j)
        {
            if (block.EntryTag(j) != fourCC("GEBR"))
                continue;
            const DataBounds entry = block.EntryBounds(j);
            out.assign(entry.Data(), entry.Data() + entry.Size());
            return true;
        }
        return false;
    }
    return false;
}
} // namespace

int RunNavmapCommand(int argc, char** argv)
{
    // Four arguments without a point, seven with one: the program, the command, FILE, REGION,
    // --at, X and Z.
    if (argc != 4 && !(argc == 7 && std::strcmp(argv[4], "--at") == 0))
        return 2;
    const std::string file = argv[2];
    const std::string regionText = argv[3];
    char* end = nullptr;
    const unsigned long region = std::strtoul(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0' || region > 0xFFFF)
        return Refuse(file, regionText, "a region is a number");
    float atX = 0.0f;
    float atZ = 0.0f;
    if (argc == 7 && (!ParseNumber(argv[5], atX) || !ParseNumber(argv[6], atZ)))
        return Refuse(file, regionText, "--at takes two numbers");

    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(file, kMaxLayoutBytes, bytes, error))
        return Refuse(file, regionText, error);
    ChunkArchive layout;
    if (!layout.AttachImage(bytes.data(), bytes.size()))
        return Refuse(file, regionText, "not a city layout");
    std::vector<uint8_t> entry;
    if (!FindRegionMap(layout, uint32_t(region), entry))
        return Refuse(file, regionText, "no navigation map (\"GEBR\")");
    // Has to come before the header is read and before its size is taken off below, where a
    // shorter entry would make the unsigned difference wrap.
    if (entry.size() < NavMapFormat::kHeaderBytes + NavMapFormat::kOffsetTableBytes)
        return Refuse(file, regionText, "the navigation map is cut short");
    int32_t id = 0;
    float x0 = 0.0f;
    float z0 = 0.0f;
    // The header starts with the id, then the origin's x and z, four bytes each. They are copied
    // out because the buffer promises no alignment for them.
    std::memcpy(&id, entry.data(), 4);
    std::memcpy(&x0, entry.data() + 4, 4);
    std::memcpy(&z0, entry.data() + 8, 4);
    if (!std::isfinite(x0) || !std::isfinite(z0))
        return Refuse(file, regionText, "the navigation map's origin is not a number");
    NavMapWriter map;
    if (!map.DecodePayload(entry.data() + NavMapFormat::kHeaderBytes,
                           uint32_t(entry.size() - NavMapFormat::kHeaderBytes)))
        return Refuse(file, regionText, "a row of the navigation map starts beyond its data");

    int32_t column = 0;
    int32_t row = 0;
    if (argc == 7)
    {
        column = int32_t(std::floor((atX - x0) * NavMapFormat::kInverseCellSize));
        // Odd columns lie 1.2 further along z than even ones, so the range allowed for the point's
        // z depends on its column.
        const float shift = (column & 1) != 0 ? 1.2f : 0.0f;
        if (!(atX >= x0 && atX < x0 + NavMapFormat::kRegionSize && atZ >= z0 + shift &&
              atZ < z0 + shift + NavMapFormat::kRegionSize))
            return Refuse(file, regionText, "the point lies outside the region");
        // The range test excludes the far edge, but rounding can still carry a point just short of
        // it to 320; 319 is the last index.
        column = column > 319 ? 319 : column;
        // Odd columns take off half a cell: if the scaled z is 10.3, an even column gives row 10,
        // and an odd one floor(9.8), row 9. The clamp below catches rounding at either edge.
        row = int32_t(std::floor((atZ - z0) * NavMapFormat::kInverseCellSize - 0.5f * float(column & 1)));
        row = row < 0 ? 0 : (row > 319 ? 319 : row);
    }

    // One counter per code, 0 to 7; GetCode's answer is used directly as the index.
    uint32_t counts[8] = {};
    for (int32_t r = 0; r < NavMapFormat::kCells; ++r)
        for (int32_t c = 0; c < NavMapFormat::kCells; ++c)
            ++counts[map.GetCode(c, r)];
    // The id is the one stored in the map's header. It may differ from REGION, which is only the
    // block's position in the layout.
    std::printf("region %d origin %.2f %.2f\n", id, double(x0), double(z0));
    for (uint32_t code = 0; code < 8; ++code)
        std::printf("class %u %u\n", code, counts[code]);
    if (argc == 7)
        std::printf("cell %d %d code %u\n", column, row, map.GetCode(column, row));
    return 0;
}
