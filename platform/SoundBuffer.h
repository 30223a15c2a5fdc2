#pragma once

#include "platform/AudioTypes.h"

#include <cstdint>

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
};
