#pragma once

#include "platform/video/VideoSystem.h"

class HostClock;
class HostFileSystem;

/// Films through FFmpeg (libavformat, libavcodec, libswscale, libswresample): any container and
/// codecs FFmpeg reads, with one video stream of at most 1024 x 512. Files are read through the
/// host file system and frames timed by the host clock, those given or else the installed
/// platform's.
class FfmpegVideoSystem final : public VideoSystem
{
public:
    explicit FfmpegVideoSystem(HostFileSystem* files = nullptr, HostClock* clock = nullptr);
    ~FfmpegVideoSystem() override;

    void SetSoundOutput(AudioDevice* device) override { m_device = device; }
    int CountSoundTracks(const char* path) override;
    std::unique_ptr<VideoStream> Open(const char* path, int soundTrack) override;
    const char* GetRefusal() const override { return m_refusal; }

private:
    HostFileSystem* Files() const;
    HostClock* Clock() const;

    HostFileSystem* m_files;
    HostClock* m_clock;
    AudioDevice* m_device = nullptr;
    const char* m_refusal = "";
};
