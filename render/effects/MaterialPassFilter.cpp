#include "render/effects/MaterialPassFilter.h"

#include "render/core/RenderHandleTables.h"

namespace
{
constexpr int32_t kHighestFilteredBin = 100;
constexpr uint32_t kReducedLightPassA = 7;
constexpr uint32_t kReducedLightPassB = 8;

bool DrawsInReducedLight(int32_t bin)
{
    switch (bin)
    {
    case 7:
    case 8:
    case 10:
    case 15:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
        return true;
    default:
        return bin >= 26 && bin <= 30;
    }
}

bool DrawsInOtherPasses(int32_t bin)
{
    return bin != 0 && bin != 1 && bin != 7 && bin != 8 && bin != 14;
}
} // namespace

bool MaterialPassFilter(const RenderMaterial* material, uint32_t pass)
{
    if (material == nullptr)
        return true;
    const int32_t bin = int8_t(material->m_renderBin);
    if (bin < 0 || bin > kHighestFilteredBin)
        return false;
    if (pass == kReducedLightPassA || pass == kReducedLightPassB)
        return DrawsInReducedLight(bin);
    return DrawsInOtherPasses(bin);
}
