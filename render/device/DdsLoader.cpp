/*
 * Turns a DDS image in memory into a device texture. Both entry points null the output and check
 * the header through ReadImage before touching the factory. A flat image goes to LoadFlatTexture,
 * which creates the texture and fills it level by level with CopyLevel; a cube map is refused by
 * LoadDdsTexture and passed to the factory by CreateTextureFromDds.
 */
#include "render/device/DdsLoader.h"

#include "platform/graphics/DeviceTexture.h"
#include "platform/graphics/GraphicsResourceFactory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Used after ReadImage has already stored EDdsResult_Ok in the refusal, so it overwrites that
// success with the real reason.
DeviceResult Refuse(EDdsResult reason, EDdsResult* refusal)
{
    if (refusal != nullptr)
        *refusal = reason;
    return kDeviceFail;
}

/// Reads and checks the header; the result goes to `refusal` when given.
bool ReadImage(const DataBounds& image, DdsImageInfo& info, EDdsResult* refusal)
{
    const EDdsResult read = ReadDdsImage(image, info);
    if (refusal != nullptr)
        *refusal = read;
    return read == EDdsResult_Ok;
}

/// Copies one stored level into a locked level of the texture.
bool CopyLevel(DeviceTexture& texture, uint32_t targetLevel, const DdsLevelLayout& level, const uint8_t* source)
{
    SurfaceDesc desc;
    // The texture's level must have exactly the size of the stored one, since the row count and
    // row length used below come from the image alone.
    if (texture.GetLevelDesc(targetLevel, desc) < 0 || desc.m_width != level.m_width || desc.m_height != level.m_height)
        return false;
    LockedRect locked;
    if (texture.LockRect(targetLevel, locked, ELockFlags_None) < 0 || locked.m_bits == nullptr)
        return false;
    const uint32_t pitch = uint32_t(std::abs(locked.m_pitch));
    // The pitch may exceed the stored row, in which case the padding is left untouched; a 256-byte
    // row in a 512-byte pitch advances the source by 256 and the target by 512. A smaller pitch
    // would make rows overlap, so nothing is copied, but the level is still unlocked below.
    const bool fits = pitch >= level.m_rowBytes;
    if (fits)
    {
        uint8_t* const target = static_cast<uint8_t*>(locked.m_bits);
        for (uint32_t row = 0; row < level.m_rows; ++row)
            std::memcpy(target + uint64_t(row) * pitch, source + uint64_t(row) * level.m_rowBytes, level.m_rowBytes);
    }
    texture.UnlockRect(targetLevel);
    return fits;
}

/// Makes the 2-D texture of a checked flat image.
DeviceResult LoadFlatTexture(GraphicsResourceFactory& factory, const DataBounds& image, const DdsImageInfo& info,
                             uint32_t maxTextureSize, DeviceTexture*& texture)
{
    const uint32_t skip = ComputeDdsMipSkip(info.m_width, info.m_height, info.m_levelCount, maxTextureSize);
    const DdsLevelLayout top = info.GetLevel(skip);
    DeviceTexture* made = nullptr;
    // With 5 stored levels and a skip of 2, the texture gets 3 levels and takes its size from
    // image level 2, which is then copied to texture level 0.
    const DeviceResult created = factory.CreateTexture(top.m_width, top.m_height, info.m_levelCount - skip, EUsage_None,
                                                       EFormat(info.m_format), EPool_Managed, made);
    // A success code without a texture also counts as a failure, so the caller never sees success
    // with a null pointer from here.
    if (created < 0 || made == nullptr)
        return created < 0 ? created : kDeviceFail;

    // Levels above the skip are stepped over in the image; the rest fill the texture from its top.
    for (uint32_t level = skip; level < info.m_levelCount; ++level)
    {
        const uint8_t* const source = image.Data() + info.GetLevelOffset(0, level);
        if (!CopyLevel(*made, level - skip, info.GetLevel(level), source))
        {
            // A partly filled texture is released here, and the caller's pointer stays null
            // because it is assigned only after the last level.
            made->Release();
            return kDeviceFail;
        }
    }
    texture = made;
    return kDeviceOk;
}
}

DeviceResult LoadDdsTexture(GraphicsResourceFactory& factory, const DataBounds& image, uint32_t maxTextureSize,
                            DeviceTexture*& texture, EDdsResult* refusal)
{
    texture = nullptr;
    DdsImageInfo info;
    if (!ReadImage(image, info, refusal))
        return kDeviceFail;
    if (info.m_cubeMap)
        return Refuse(EDdsResult_UnsupportedFormat, refusal);
    return LoadFlatTexture(factory, image, info, maxTextureSize, texture);
}

DeviceResult CreateTextureFromDds(GraphicsResourceFactory& factory, const DataBounds& image, uint32_t maxTextureSize,
                                  DeviceTexture*& texture, EDdsResult* refusal)
{
    texture = nullptr;
    DdsImageInfo info;
    if (!ReadImage(image, info, refusal))
        return kDeviceFail;
    // maxTextureSize matters only on this flat path; a cube map keeps all its levels.
    if (!info.m_cubeMap)
        return LoadFlatTexture(factory, image, info, maxTextureSize, texture);
    // The cube loader is handed exactly the bytes the six checked chains take, never more than
    // the image holds.
    return factory.CreateCubeTextureFromDds(image.Data(), uint32_t(info.m_imageBytes), info.m_levelCount, texture);
}
