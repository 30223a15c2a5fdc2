#pragma once

#include "platform/audio/AudioSystem.h"

#include <memory>

/// The host's audio outputs through OpenAL Soft. OpenAL's and ALSA's own logging is kept off the
/// terminal (a log level the user set for OpenAL stays); instead, when no output can be opened
/// (none listed, every one listed refused, or the chosen one refused), one line says once that
/// the game plays without sound.
class AlAudioSystem final : public AudioSystem
{
public:
    AlAudioSystem();

    int EnumerateDevices(AudioDeviceInfo* out, int capacity) override;
    bool ProbeDevice(const char* id, AudioDeviceCaps& out) override;
    std::unique_ptr<AudioDevice> CreateDevice(const char* id, uint32_t rate, int channels) override;

private:
    void TellNoDevice();

    int m_listed = 0;
    int m_probed = 0;
    bool m_anyOpened = false;
    bool m_toldNoDevice = false;
};

/// An OpenAL device that renders into memory on request instead of to an output (loopback), for
/// tests that listen to what the game plays: stereo float frames at the given rate.
class AlLoopbackOutput
{
public:
    /// Null when OpenAL offers no loopback device.
    static std::unique_ptr<AlLoopbackOutput> Open(uint32_t rate);
    ~AlLoopbackOutput();
    AlLoopbackOutput(const AlLoopbackOutput&) = delete;
    AlLoopbackOutput& operator=(const AlLoopbackOutput&) = delete;

    AudioDevice& Device() { return *m_device; }
    /// Mixes the next `frames` frames into `out` (2 floats per frame: left, right).
    void Render(float* out, int frames);

private:
    AlLoopbackOutput() = default;

    void* m_alcDevice = nullptr;
    std::unique_ptr<AudioDevice> m_device;
};
