/*
 * Opens films for playback and counts their sound tracks, each request reading the film through a
 * new FfmpegInput of its own. Both requests first settle which file system to use, and opening
 * needs a clock as well. An opened stream takes over the input, while a count drops it on return.
 */
#include "platform/ffmpeg/FfmpegVideoSystem.h"

#include "platform/BackendMakers.h"
#include "platform/PlatformBackends.h"
#include "platform/ffmpeg/FfmpegInput.h"
#include "platform/ffmpeg/FfmpegVideoStream.h"
#include "platform/files/HostFileSystem.h"

extern "C"
{
#include <libavutil/log.h>
}

FfmpegVideoSystem::FfmpegVideoSystem(HostFileSystem* files, HostClock* clock) : m_files(files), m_clock(clock)
{
    // Damaged films are refused with a reason of our own; the library's own lines say nothing more.
    av_log_set_level(AV_LOG_QUIET);
}

FfmpegVideoSystem::~FfmpegVideoSystem() = default;

HostFileSystem* FfmpegVideoSystem::Files() const
{
    // The platform is looked up at each call, so one installed after construction is still found.
    if (m_files != nullptr)
        return m_files;
    return GetPlatform() != nullptr ? &GetPlatform()->GetFileSystem() : nullptr;
}

HostClock* FfmpegVideoSystem::Clock() const
{
    if (m_clock != nullptr)
        return m_clock;
    return GetPlatform() != nullptr ? &GetPlatform()->GetClock() : nullptr;
}

int FfmpegVideoSystem::CountSoundTracks(const char* path)
{
    HostFileSystem* const files = Files();
    auto input = std::make_unique<FfmpegInput>();
    // The null checks come first because the rest of the condition calls through files.
    if (files == nullptr || path == nullptr || !input->Open(files->OpenFile(path, EOpenMode_Read), m_refusal))
        return -1;
    return int(input->Info().m_trackCount);
}

std::unique_ptr<VideoStream> FfmpegVideoSystem::Open(const char* path, int soundTrack)
{
    HostFileSystem* const files = Files();
    HostClock* const clock = Clock();
    auto input = std::make_unique<FfmpegInput>();
    if (files == nullptr || clock == nullptr || path == nullptr ||
        !input->Open(files->OpenFile(path, EOpenMode_Read), m_refusal))
        return nullptr;
    auto stream = std::make_unique<FfmpegVideoStream>(std::move(input), *clock);
    // The device is the one set by the time of this call. On failure the local stream is
    // destroyed, and the input it owns goes with it.
    if (!stream->Start(soundTrack, m_device))
    {
        m_refusal = "its video or its sound track cannot be decoded";
        return nullptr;
    }
    return stream;
}

std::unique_ptr<VideoSystem> MakeFfmpegVideoSystem()
{
    return std::make_unique<FfmpegVideoSystem>();
}
