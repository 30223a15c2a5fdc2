/*
 * Computes a radial alpha mask and writes it into a texture's top level. WriteRadialFalloff checks
 * the texture's kind, size and format, locks it and asks RadialFalloffAlpha for each texel's
 * value, which depends only on the texel's position and the strength.
 */
#include "render/resources/GeneratedTextures.h"

#include "render/device/Texture.h"

#include "platform/graphics/DeviceTexture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
/// Texel distances are measured from this texel, in units of half the mask's size.
constexpr int32_t kCentre = int32_t(GeneratedTextures::kFalloffSize / 2);
constexpr float kTexelToUnit = 1.0f / float(kCentre);
/// Distance (in those units) where the mask starts to rise, and the scale that makes it reach
/// 1 at distance 1.
constexpr float kInnerRadius = 0.5f;
constexpr float kRiseScale = 2.0f;
constexpr float kAlphaScale = 255.0f;
constexpr uint32_t kAlphaShift = 24;
constexpr uint32_t kTexelBytes = 4;
}

uint8_t GeneratedTextures::RadialFalloffAlpha(uint32_t row, uint32_t column, float strength)
{
    // The cast to signed comes before the subtraction because texels before the centre give
    // negative offsets; row 0 gives -1.
    const float dy = float(int32_t(row) - kCentre) * kTexelToUnit;
    const float dx = float(int32_t(column) - kCentre) * kTexelToUnit;
    // Strength weighs only the vertical part: 4 makes rows count as twice as far away. At strength
    // 1 a distance of 0.75 gives (0.75 - 0.5) * 2 = 0.5, which becomes alpha 127 after truncation.
    const float d = (std::sqrt(dx * dx + dy * dy * strength) - kInnerRadius) * kRiseScale;
    float value = d;
    if (d > 1.0f)
        value = 1.0f;
    else if (!(d >= 0.0f))
        value = 0.0f;   // below the inner radius (and NaN from a negative strength)
    return uint8_t(value * kAlphaScale);
}

bool GeneratedTextures::WriteRadialFalloff(GpuTexture& texture, float strength)
{
    DeviceTexture* const device = texture.GetTexture();
    if (device == nullptr || device->GetKind() != EResourceType_Texture)
        return false;
    SurfaceDesc desc;
    // The loops below write a fixed number of rows and 4-byte texels, so another size or format
    // has to be turned away before locking.
    if (device->GetLevelDesc(0, desc) < 0 || desc.m_width != kFalloffSize || desc.m_height != kFalloffSize ||
        desc.m_format != EFormat_A8R8G8B8)
        return false;
    LockedRect locked;
    if (device->LockRect(0, locked, ELockFlags_None) < 0 || locked.m_bits == nullptr)
        return false;
    const uint32_t pitch = uint32_t(std::abs(locked.m_pitch));
    // A row must have room for all its texels. The lock is already held here, so this exit has to
    // release it.
    if (pitch < kFalloffSize * kTexelBytes)
    {
        device->UnlockRect(0);
        return false;
    }
    uint8_t* const bits = static_cast<uint8_t*>(locked.m_bits);
    for (uint32_t row = 0; row < kFalloffSize; ++row)
    {
        uint8_t* const line = bits + size_t(row) * pitch;
        for (uint32_t column = 0; column < kFalloffSize; ++column)
        {
            // Alpha fills the top byte and the colour bytes stay 0: alpha 127 is stored as
            // 0x7F000000.
            const uint32_t texel = uint32_t(RadialFalloffAlpha(row, column, strength)) << kAlphaShift;
            std::memcpy(line + size_t(column) * kTexelBytes, &texel, sizeof(texel));
        }
    }
    device->UnlockRect(0);
    return true;
}
