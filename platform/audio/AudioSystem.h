#pragma once

#include "platform/audio/AudioTypes.h"

#include <memory>

class AudioDevice;

/// The host's audio outputs: lists them and opens one.
class AudioSystem
{
public:
    static constexpr int kMaxDevices = 8;

    virtual ~AudioSystem() = default;
    /// Fills at most kMaxDevices records; answers how many.
    virtual int EnumerateDevices(AudioDeviceInfo* out, int capacity) = 0;
    virtual bool ProbeDevice(const char* id, AudioDeviceCaps& out) = 0;
    /// Opens the device at the output rate with room for the given number of channels; null on failure.
    virtual std::unique_ptr<AudioDevice> CreateDevice(const char* id, uint32_t rate, int channels) = 0;
};
