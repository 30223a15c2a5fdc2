#pragma once

/// What a device's objects share with it. Objects may outlive their device when a caller breaks
/// the release order; they then find the context gone and leave the OpenGL names alone.
struct GlDeviceLink
{
    bool m_alive = true;          ///< the device's context exists
    bool m_nativeS3tc = true;     ///< DXT textures are uploaded compressed
    const void* m_activeQuery = nullptr;   ///< the occlusion query between Begin and End, if any
    /// Buffers deleted so far: a new buffer may take a deleted one's name, so what was bound by
    /// name before a deletion is not known to be bound after it.
    unsigned long long m_buffersDeleted = 0;
};
