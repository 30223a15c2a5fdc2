/*
 * Pulls single values out of a material record for the binders: the device texture behind its
 * texture handle, and bytes copied from fixed positions, which ties this code to the record's
 * layout.
 */
#include "render/effects/binders/BinderMaterial.h"

#include "render/device/HandlePools.h"
#include "render/core/RenderHandleTables.h"
#include "render/device/Texture.h"

#include <cstring>

namespace
{
/// Byte offset of the word that forms the upper bits of the render flag word.
constexpr size_t kFlagWordOffset = 26;
} // namespace

DeviceTexture* BinderMaterial::FirstTexture(const RenderMaterial* material)
{
    if (material == nullptr)
        return nullptr;
    const GpuTexture* const texture = GpuHandlePools::Instance().GetTexture(PoolHandle(material->m_texture));
    return texture != nullptr ? texture->GetTexture() : nullptr;
}

uint8_t BinderMaterial::FirstByte(const RenderMaterial& material)
{
    uint8_t byte = 0;
    std::memcpy(&byte, &material, sizeof(byte));
    return byte;
}

uint32_t BinderMaterial::SpriteFlagWord(const RenderMaterial& material)
{
    uint8_t high = 0;
    std::memcpy(&high, reinterpret_cast<const uint8_t*>(&material) + kFlagWordOffset, sizeof(high));
    // The flags byte fills bits 0 to 7 and the other byte bits 8 to 15: 0x12 with 0x03 above it
    // gives 0x0312.
    return uint32_t(material.m_renderFlags) | (uint32_t(high) << 8);
}
