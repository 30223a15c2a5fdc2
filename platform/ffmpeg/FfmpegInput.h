#pragma once

// Inside the FFmpeg backend only: a film's container opened over a host file.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/video/VideoSystem.h"

#include <memory>

class HostFile;

/// The largest frame a film may have: the video texture's size.
inline constexpr int kLargestFilmWidth = 1024;
inline constexpr int kLargestFilmHeight = 512;

/// A film's container read through a host file by an AVIO callback, never by path, with its
/// video stream and its sound tracks (the audio streams, in order) found and checked: one video
/// stream of at most 1024 x 512 whose frames are all there.
class FfmpegInput
{
public:
    FfmpegInput() = default;
    ~FfmpegInput();
    FfmpegInput(const FfmpegInput&) = delete;
    FfmpegInput& operator=(const FfmpegInput&) = delete;

    /// Opens and checks the film; false with the reason when it is refused.
    bool Open(std::unique_ptr<HostFile> file, const char*& refusal);
    /// Back to the first packet; false when the container cannot go there.
    bool Rewind();

    AVFormatContext* Context() const { return m_context; }
    int VideoIndex() const { return m_videoIndex; }
    /// The stream index of sound track n, or -1.
    int TrackStream(int track) const;
    const VideoInfo& Info() const { return m_info; }

private:
    static int ReadPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    /// Counts the video packets to the end; false when the file ends before its stated length.
    bool CountFrames();

    std::unique_ptr<HostFile> m_file;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_context = nullptr;
    int m_videoIndex = -1;
    int m_trackStreams[VideoInfo::kMaxTracks] = {};
    VideoInfo m_info;
};
