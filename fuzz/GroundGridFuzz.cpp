// Fuzz target: one GRTD chunk's data attached as a ground grid and asked for the ground across its
// grid and around it: attach answers one of its four results; a refused grid answers no ground; a
// kept one answers, for every point, no ground or a finite height with a unit normal, and every
// query ends (damaged trees and split chains are bounded).
#include "core/maths/Vector4.h"
#include "fuzz/FuzzCheck.h"
#include "world/static/GroundBsp.h"
#include "world/static/GroundGrid.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int kSamplesPerSide = 24;
constexpr float kHeights[] = {-1000.0f, 0.0f, 3.0f, 1000.0f};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Loaded chunk data starts aligned, as a loader's buffer does.
    std::vector<uint64_t> storage(size / 8 + 1);
    if (size > 0)
        std::memcpy(storage.data(), data, size);
    GroundGrid grid;
    const EGroundAttach result = grid.Attach(DataBounds(storage.data(), size));
    Check(result == EGroundAttach_Usable || result == EGroundAttach_WrongVersion ||
          result == EGroundAttach_BadTreeTable || result == EGroundAttach_Damaged);
    Check(grid.IsAttached() == (result == EGroundAttach_Usable));
    GroundBsp ground;
    const GroundGrid* grids[] = {&grid};
    ground.SetGrids(grids, 1);
    const float width = grid.IsAttached() && std::isfinite(grid.ExtentX()) ? grid.ExtentX() : 100.0f;
    const float depth = grid.IsAttached() && std::isfinite(grid.ExtentZ()) ? grid.ExtentZ() : 100.0f;
    for (int i = -1; i <= kSamplesPerSide; ++i)
        for (int j = -1; j <= kSamplesPerSide; ++j)
        {
            const float x = grid.OriginX() + width * (float(i) + 0.37f) / float(kSamplesPerSide);
            const float z = grid.OriginZ() + depth * (float(j) + 0.61f) / float(kSamplesPerSide);
            for (const float y : kHeights)
            {
                const GroundQueryResult& answer = ground.QueryGround(Vector4(x, y, z, 1.0f));
                if (!grid.IsAttached())
                    Check(answer.m_groundHeight == GroundBsp::kNoGround);
                if (answer.m_groundHeight == GroundBsp::kNoGround)
                    continue;
                Check(!std::isnan(answer.m_groundHeight));
                const float length = answer.m_normal.x * answer.m_normal.x + answer.m_normal.y * answer.m_normal.y +
                                     answer.m_normal.z * answer.m_normal.z;
                Check(std::fabs(length - 1.0f) < 1e-3f);
                Check(answer.m_normal.y > 0.0f);
                Check(answer.m_surfaceType <= GroundGrid::kSurfaceTypeMask);
            }
        }
    return 0;
}
