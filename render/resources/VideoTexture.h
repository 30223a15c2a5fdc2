#pragma once

#include "render/device/HandlePool.h"

#include <cstdint>
#include <memory>

struct TextureReference;

/// A texture a film's frames are copied into: 32 bits a pixel (A8R8G8B8, BGRA in memory), one
/// level, made from a description. Lock and unlock give the pixels and their pitch; the draw handle
/// is the key screen sprites and menu quads draw it by. Main thread only.
class VideoTexture
{
public:
    /// Made on the process's device; null when the pool or the registry is full or the device
    /// refuses the texture.
    static std::unique_ptr<VideoTexture> Create(uint32_t width, uint32_t height);
    /// Lets go of the key and the texture.
    ~VideoTexture();
    VideoTexture(const VideoTexture&) = delete;
    VideoTexture& operator=(const VideoTexture&) = delete;

    /// The pixels of level 0 and the bytes from one row to the next; false when the texture has no
    /// device object now (the device is lost) or is locked already.
    bool Lock(uint8_t*& pixels, uint32_t& pitch);
    void Unlock();
    /// The sprite material key the texture is registered under.
    uint32_t GetDrawHandle() const { return m_drawHandle; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    PoolHandle GetTextureHandle() const { return m_texture; }

private:
    VideoTexture() = default;

    PoolHandle m_texture = kNoHandle;
    TextureReference* m_reference = nullptr;
    uint32_t m_drawHandle = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_locked = false;
};
