#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/GroundBsp.h"

namespace
{
/// Above any ground or water of the city: the query finds the surfaces below it.
constexpr float kProbeHeight = 1000.0f;
} // namespace

bool WaterSurface::GetWaterSurfaceHeightAt(float x, float z, float& height)
{
    auto* const ground = GetService<GroundBsp>(EWorldService_GroundBsp);
    if (ground == nullptr)
        return false;
    const GroundQueryResult& result = ground->QueryGround(Vector4{x, kProbeHeight, z, 1.0f});
    if (!(result.m_type17Height > result.m_groundHeight))
        return false;
    height = result.m_type17Height;
    return true;
}
