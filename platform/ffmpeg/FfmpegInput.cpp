/*
 * Lets libavformat read a film through a HostFile and decides whether the film is accepted. Open
 * hands ReadPacket and Seek to an AVIOContext, picks the streams, checks the picture and has
 * CountFrames read the file to its end, after which Rewind goes back to the start for decoding.
 * The callbacks reach the file through this object's address, so the object must outlive the open
 * container.
 */
#include "platform/ffmpeg/FfmpegInput.h"

#include "platform/files/HostFile.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr int kIoBufferBytes = 32 * 1024;
}

FfmpegInput::~FfmpegInput()
{
    // The container goes first because it may still use m_io, which it does not free when the I/O
    // is custom. The buffer is taken from m_io since libavformat may have replaced the one Open
    // allocated.
    if (m_context != nullptr)
        avformat_close_input(&m_context);
    if (m_io != nullptr)
    {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

int FfmpegInput::ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    HostFile& file = *static_cast<FfmpegInput*>(opaque)->m_file;
    uint32_t transferred = 0;
    if (size <= 0 || !file.Read(buffer, uint32_t(size), transferred))
        return AVERROR(EIO);
    // FFmpeg expects AVERROR_EOF at the end of the file, not a count of 0.
    return transferred == 0 ? AVERROR_EOF : int(transferred);
}

int64_t FfmpegInput::Seek(void* opaque, int64_t offset, int whence)
{
    HostFile& file = *static_cast<FfmpegInput*>(opaque)->m_file;
    const int64_t size = int64_t(file.GetSize());
    // AVSEEK_FORCE is only a hint and is masked off. AVSEEK_SIZE asks for the length and moves
    // nothing. The other cases become an offset from the start: SEEK_END with -100 in a file of
    // 1000 bytes goes to 900.
    switch (whence & ~AVSEEK_FORCE)
    {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += int64_t(file.GetPosition());
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return -1;
    }
    if (offset < 0 || !file.SetPosition(uint64_t(offset)))
        return -1;
    return offset;
}

bool FfmpegInput::Open(std::unique_ptr<HostFile> file, const char*& refusal)
{
    // Stands for the failures below that set no reason of their own.
    refusal = "no film";
    m_file = std::move(file);
    if (m_file == nullptr)
    {
        refusal = "cannot be opened";
        return false;
    }
    auto* const buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr)
        return false;
    m_io = avio_alloc_context(buffer, kIoBufferBytes, 0, this, &ReadPacket, nullptr, &Seek);
    if (m_io == nullptr)
    {
        // No context has taken the buffer over, so the destructor would not find it.
        av_free(buffer);
        return false;
    }
    m_context = avformat_alloc_context();
    if (m_context == nullptr)
        return false;
    m_context->pb = m_io;
    m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&m_context, nullptr, nullptr, nullptr) < 0)
        return false; // the context is freed on failure
    if (avformat_find_stream_info(m_context, nullptr) < 0)
        return false;
    for (unsigned index = 0; index < m_context->nb_streams; ++index)
    {
        const AVCodecParameters* const parameters = m_context->streams[index]->codecpar;
        // The first video stream is used and later ones are passed over, as are audio streams
        // beyond kMaxTracks.
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && m_videoIndex < 0)
            m_videoIndex = int(index);
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && m_info.m_trackCount < VideoInfo::kMaxTracks)
        {
            m_trackStreams[m_info.m_trackCount] = int(index);
            m_info.m_tracks[m_info.m_trackCount] =
                VideoTrackFormat{uint32_t(parameters->sample_rate), uint32_t(parameters->ch_layout.nb_channels)};
            ++m_info.m_trackCount;
        }
    }
    if (m_videoIndex < 0)
    {
        refusal = "no video stream";
        return false;
    }
    const AVCodecParameters* const video = m_context->streams[m_videoIndex]->codecpar;
    if (video->width <= 0 || video->height <= 0)
    {
        refusal = "no frame size";
        return false;
    }
    if (video->width > kLargestFilmWidth || video->height > kLargestFilmHeight)
    {
        refusal = "a frame larger than 1024 x 512";
        return false;
    }
    if (avcodec_find_decoder(video->codec_id) == nullptr)
    {
        refusal = "a video codec this game does not decode";
        return false;
    }
    m_info.m_width = uint32_t(video->width);
    m_info.m_height = uint32_t(video->height);
    m_info.m_frameRate = float(VideoStream::kFramesPerSecond);
    // This comes after the cheaper checks because it reads the whole file. It leaves the container
    // at its end, hence the Rewind that follows.
    if (!CountFrames())
    {
        refusal = "cut short";
        return false;
    }
    if (!Rewind())
    {
        refusal = "cannot go back to its start";
        return false;
    }
    refusal = "";
    return true;
}

bool FfmpegInput::CountFrames()
{
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr)
        return false;
    uint32_t frames = 0;
    int result = 0;
    while ((result = av_read_frame(m_context, packet)) >= 0)
    {
        if (packet->stream_index == m_videoIndex)
            ++frames;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    m_info.m_frameCount = frames;
    // A read error ends the loop as well, so only a proper end of file is accepted.
    if (result != AVERROR_EOF || frames == 0)
        return false;
    // The container states its length; a file that holds fewer frames than that was cut.
    if (m_context->duration > 0)
    {
        const double seconds = double(m_context->duration) / AV_TIME_BASE;
        // AV_TIME_BASE units make one second. One missing frame is tolerated: with 300 stated, 299
        // pass and 298 are refused.
        const auto stated = uint32_t(std::llround(seconds * VideoStream::kFramesPerSecond));
        if (frames + 1 < stated)
            return false;
    }
    return true;
}

bool FfmpegInput::Rewind()
{
    // Looks for a key frame at or before timestamp 0 of the video stream; failing that, any point
    // of the container up to 0 will do. Decoders keep their old state, so the caller has to flush
    // them.
    if (av_seek_frame(m_context, m_videoIndex, 0, AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    return avformat_seek_file(m_context, -1, INT64_MIN, 0, 0, 0) >= 0;
}

int FfmpegInput::TrackStream(int track) const
{
    return track >= 0 && uint32_t(track) < m_info.m_trackCount ? m_trackStreams[track] : -1;
}
