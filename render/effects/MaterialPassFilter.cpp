#include "render/effects/MaterialPassFilter.h"

#include "render/core/RenderHandleTables.h"
#include "render/queue/RenderPass.h"

namespace
{
constexpr int32_t kHighestFilteredBin = 100;

/// The bins the reduced-light pass re-draws.
bool DrawsInReducedLight(int32_t bin)
{
    switch (bin)
    {
    case kRenderBinDestAlphaMark:
    case 8:
    case 10:
    case 15:
    case 16:
    case 17:
    case kRenderBinStencilMarked:
    case 20:
    case kRenderBinWhereStencilMarked:
        return true;
    default:
        return bin >= 26 && bin <= 30;
    }
}

/// Every other pass skips bins 0, 1, 8 and 14 and kRenderBinDestAlphaMark: what bins 0, 1, 8 and 14
/// hold is not known beyond their state blocks.
bool DrawsInOtherPasses(int32_t bin)
{
    return bin != 0 && bin != 1 && bin != kRenderBinDestAlphaMark && bin != 8 && bin != 14;
}
} // namespace

bool MaterialPassFilter(const RenderMaterial* material, uint32_t pass)
{
    if (material == nullptr)
        return true;
    const int32_t bin = int8_t(material->m_renderBin);
    if (bin < 0 || bin > kHighestFilteredBin)
        return false;
    if (IsReducedLightPass(pass))
        return DrawsInReducedLight(bin);
    return DrawsInOtherPasses(bin);
}
