#pragma once

#include "platform/audio/AudioTypes.h"

#include <cstdint>

/// Where a locked part of a buffer's data can be written: one region, or two when the part
/// wraps past the buffer's end.
struct SoundBufferRegion
{
    void* m_first = nullptr;
    uint32_t m_firstBytes = 0;
    void* m_second = nullptr;
    uint32_t m_secondBytes = 0;
};

/// One playable buffer of an audio device: a master made from sample data, or a channel that
/// plays a master's data. Destroying it releases it.
class SoundBuffer
{
public:
    virtual ~SoundBuffer() = default;

    virtual void Play(bool looping) = 0;
    virtual void Stop() = 0;
    /// ESoundStatus bits.
    virtual uint32_t GetStatus() = 0;
    /// Brings a lost buffer back; its data must then be written again.
    virtual bool Restore() = 0;
    virtual void SetVolume(int millibels) = 0;
    /// -10000 (left) to +10000 (right).
    virtual void SetPan(int pan) = 0;
    virtual void SetFrequency(uint32_t hertz) = 0;
    virtual void Set3DMode(ESound3DMode mode) = 0;
    /// Deferred until the device commits its settings. Positions in the game's left-handed space.
    virtual void Set3DPosition(float x, float y, float z) = 0;
    virtual void Set3DVelocity(float x, float y, float z) = 0;
    virtual void Set3DDistances(float minimum, float maximum) = 0;
    /// Gives the buffer the device resources it plays with.
    virtual bool AcquireResources() = 0;

    // Stream buffers only: sample buffers hold their data from the start and answer false.

    /// Moves the play position to a byte of the buffer.
    virtual bool SetCurrentPosition(uint32_t /*bytes*/) { return false; }
    /// Opens part of the data for writing until Unlock.
    virtual bool Lock(uint32_t /*offset*/, uint32_t /*bytes*/, SoundBufferRegion& /*out*/) { return false; }
    /// Hands the written part to the device.
    virtual void Unlock(const SoundBufferRegion& /*region*/) {}
};
