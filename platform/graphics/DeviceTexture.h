#pragma once

#include "platform/graphics/DeviceObject.h"
#include "platform/graphics/DeviceSurface.h"
#include "platform/graphics/GraphicsResult.h"
#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>

/// A texture with its mip levels: a 2-D texture (EResourceType_Texture) or a cube
/// (EResourceType_CubeTexture, made from a DDS image; its faces cannot be locked).
class DeviceTexture : public DeviceObject
{
public:
    /// EResourceType_Texture or EResourceType_CubeTexture.
    virtual EResourceType GetKind() const = 0;
    virtual uint32_t GetLevelCount() const = 0;
    /// The size, format, usage and pool of one level; InvalidCall for a level out of range.
    virtual DeviceResult GetLevelDesc(uint32_t level, SurfaceDesc& desc) const = 0;
    /// Locks a whole level of a 2-D texture: `locked` gets the first row and the row pitch (rows of
    /// 4x4 blocks for block-compressed formats). Flags are ELockFlags. InvalidCall for a level out
    /// of range, a level already locked, or a cube.
    virtual DeviceResult LockRect(uint32_t level, LockedRect& locked, uint32_t flags) = 0;
    /// Ends the lock of a level; its contents reach the device.
    virtual DeviceResult UnlockRect(uint32_t level) = 0;
    /// The surface of a level of a 2-D texture, with a reference (shared with the texture) for
    /// the caller. Render-target textures are drawn into through it.
    virtual DeviceResult GetSurfaceLevel(uint32_t level, DeviceSurface*& surface) = 0;
    /// True while a level is locked: its contents are being written or read by the caller and
    /// do not reach draws until the unlock.
    virtual bool IsBusy() const = 0;
};
