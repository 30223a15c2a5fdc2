/*
 * Answers what ground lies under a point of a city layout. It attaches a grid to each ground chunk
 * found in the layout's inner archives, keeps the grids whose cells hold the point, and hands
 * those to one query from high above. The grids rest on the blocks, and the blocks on the file's
 * bytes, so all of them stay alive until the answer is printed.
 */
#include "tools/GroundCommand.h"

#include "core/files/ChunkArchive.h"
#include "tools/CommandFiles.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/GroundBsp.h"
#include "world/static/GroundGrid.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

const char* const kGroundUsage = "  ground FILE X Z       the ground under (X, Z) over a city layout's GRTD chunks\n";

namespace
{
constexpr uint64_t kMaxLayoutBytes = uint64_t(1) << 30;
/// The height the point is asked from: above any ground, so that the highest surface answers.
constexpr float kAskFrom = 5000.0f;

int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data ground: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

// Takes the whole text as one finite number and leaves out untouched on failure. Empty text stops
// at end == text, "12x" at the leftover x, "1e999" at errno, and "nan" or "inf" at isfinite.
bool ParseCoordinate(const char* text, float& out)
{
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // refuse a good number.
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value))
        return false;
    out = float(value);
    return true;
}
} // namespace

int RunGroundCommand(int argc, char** argv)
{
    float x = 0.0f;
    float z = 0.0f;
    // The count is tested first, so argv[3] and argv[4] are read only when they exist.
    if (argc != 5 || !ParseCoordinate(argv[3], x) || !ParseCoordinate(argv[4], z))
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    ChunkArchive archive;
    if (!ReadChunkImageFile(file, kMaxLayoutBytes, bytes, archive, error))
        return Refuse(file, error);

    // Every ground chunk of every block, in the file's order.
    std::vector<std::unique_ptr<ChunkArchive>> blocks;
    // Held by pointer so that a grid's address stays the same while the vector grows; the list of
    // raw pointers below relies on it.
    std::vector<std::unique_ptr<GroundGrid>> grids;
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        const DataBounds data = archive.EntryBounds(i);
        auto block = std::make_unique<ChunkArchive>();
        // An empty entry, or one that is not an archive, is passed over without an error; a ground
        // chunk that fails to attach ends the command.
        if (data.IsEmpty() || !block->AttachImage(data.Data(), data.Size()))
            continue;
        for (uint32_t j = 0; j < block->EntryCount(); ++j)
        {
            if (block->EntryTag(j) != LevelChunkKinds::kGrtd)
                continue;
            auto grid = std::make_unique<GroundGrid>();
            const EGroundAttach result = grid->Attach(block->EntryBounds(j));
            if (result != EGroundAttach_Usable)
                return Refuse(file, "the ground of entry " + std::to_string(i) + " is damaged (attach answers " +
                                        std::to_string(int(result)) + ")");
            grids.push_back(std::move(grid));
        }
        // Keeps the archive alive past this iteration, because grids attached to its entries are
        // used after the loop. Blocks without ground are kept as well.
        blocks.push_back(std::move(block));
    }
    if (grids.empty())
        return Refuse(file, "holds no ground chunk");

    // The chunks whose grid holds the point, as the game would have them loaded.
    std::vector<const GroundGrid*> under;
    int32_t kind = -1;
    for (const auto& grid : grids)
    {
        // A negative kind means this grid has no cell for the point, so it stays out of the query.
        const GroundCellHit hit = grid->FindCell(x, z, false);
        if (hit.m_kind < 0)
            continue;
        // When several grids hold the point, the first in file order gives the kind that is
        // printed.
        if (under.empty())
            kind = hit.m_kind;
        under.push_back(grid.get());
    }
    GroundBsp ground;
    // With no grid under the point the count is 0 and kind is still -1.
    ground.SetGrids(under.data(), uint32_t(under.size()));
    const GroundQueryResult& result = ground.QueryGround(Vector4(x, kAskFrom, z, 1.0f));
    if (result.m_groundHeight == GroundBsp::kNoGround)
        std::printf("height none\n");
    else
        std::printf("height %.4f\nnormal %.4f %.4f %.4f\nsurface %u\n", double(result.m_groundHeight),
                    double(result.m_normal.x), double(result.m_normal.y), double(result.m_normal.z),
                    unsigned(result.m_surfaceType));
    // Tested apart from the height above, so this line can also follow "height none".
    if (result.m_type17Height != GroundBsp::kNoGround)
        std::printf("type-17 height %.4f\n", double(result.m_type17Height));
    std::printf("cell %s\n", GroundCellKindName(kind));
    return 0;
}
