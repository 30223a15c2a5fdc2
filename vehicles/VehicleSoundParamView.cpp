/*
 * Looks up a model's sound parameter block through a registered finder and reads from it,
 * answering null or 0 while unbound.
 */
#include "vehicles/VehicleSoundParamView.h"

#include <cstring>

namespace
{
VehicleSoundParamView::BlockFinder s_finder = nullptr;
constexpr uint32_t kTyreTypeOffset = 312;
} // namespace

void VehicleSoundParamView::SetBlockFinder(BlockFinder finder)
{
    s_finder = finder;
}

bool VehicleSoundParamView::Bind(uint32_t modelId)
{
    m_modelId = modelId;
    // A failed bind drops the previous block too.
    m_block = s_finder != nullptr ? s_finder(modelId) : nullptr;
    return m_block != nullptr;
}

const uint8_t* VehicleSoundParamView::GetRecord(int index) const
{
    return m_block != nullptr && index >= 0 && index < kRecordCount ? m_block + kRecordOffsets[index] : nullptr;
}

uint32_t VehicleSoundParamView::GetTyreTypeMask() const
{
    uint32_t mask = 0;
    if (m_block != nullptr)
        std::memcpy(&mask, m_block + kTyreTypeOffset, 4);
    return mask;
}
