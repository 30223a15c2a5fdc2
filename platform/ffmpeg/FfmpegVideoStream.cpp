/*
 * Plays one film by turning the packets of a single container into pictures and sound. ReadPacket
 * is the one place that reads: it queues video packets in m_videoPackets and decodes sound
 * straight into the feed, so a read made for one also supplies the other. After Start, each
 * picture goes through DecodeFrame, CopyToBuffer and NextFrame, with IsWaiting telling from
 * m_clock whether it is still too early. A null m_feed means the film plays silent.
 */
#include "platform/ffmpeg/FfmpegVideoStream.h"

extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <vector>

namespace
{
AVCodecContext* OpenDecoder(const AVStream* stream)
{
    const AVCodec* const codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr)
        return nullptr;
    // Freeing the context also nulls the pointer, so a failure here returns null.
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}
} // namespace

FfmpegVideoStream::FfmpegVideoStream(std::unique_ptr<FfmpegInput> input, HostClock& clock)
    : m_input(std::move(input)), m_clock(clock, kFramesPerSecond)
{
}

FfmpegVideoStream::~FfmpegVideoStream()
{
    Close();
}

bool FfmpegVideoStream::Start(int soundTrack, AudioDevice* device)
{
    AVFormatContext* const context = m_input->Context();
    m_video = OpenDecoder(context->streams[m_input->VideoIndex()]);
    m_frameData = av_frame_alloc();
    m_soundFrame = av_frame_alloc();
    m_packet = av_packet_alloc();
    // What was allocated stays in the members on failure, for Close to free.
    if (m_video == nullptr || m_frameData == nullptr || m_soundFrame == nullptr || m_packet == nullptr)
        return false;
    if (soundTrack < 0)
        return true;
    m_soundStream = m_input->TrackStream(soundTrack);
    if (m_soundStream < 0)
        return false;
    if (device == nullptr)
        return true;
    // A track that cannot be decoded or played leaves the film silent rather than refused.
    m_sound = OpenDecoder(context->streams[m_soundStream]);
    if (m_sound == nullptr)
        return true;
    // The feed takes one or two channels, so wider sound is mixed down to stereo. The sample rate
    // stays as it is.
    m_soundChannels = m_sound->ch_layout.nb_channels >= 2 ? 2 : 1;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, m_soundChannels);
    if (swr_alloc_set_opts2(&m_resampler, &layout, AV_SAMPLE_FMT_S16, m_sound->sample_rate, &m_sound->ch_layout,
                            m_sound->sample_fmt, m_sound->sample_rate, 0, nullptr) < 0 ||
        swr_init(m_resampler) < 0)
    {
        swr_free(&m_resampler);
        avcodec_free_context(&m_sound);
        return true;
    }
    m_feed = std::make_unique<FfmpegSoundFeed>(*device, uint32_t(m_sound->sample_rate), m_soundChannels);
    // Dropping a feed without a buffer lets the other methods test m_feed alone.
    if (!m_feed->IsReady())
        m_feed.reset();
    return true;
}

bool FfmpegVideoStream::ReadPacket()
{
    if (m_endOfFile)
        return false;
    // Any read failure counts as the end, and stays so until NextFrame rewinds.
    if (av_read_frame(m_input->Context(), m_packet) < 0)
    {
        m_endOfFile = true;
        return false;
    }
    if (m_packet->stream_index == m_input->VideoIndex())
    {
        // m_packet is reused for the next read, so the queue needs a reference of its own.
        AVPacket* const kept = av_packet_clone(m_packet);
        if (kept != nullptr)
            m_videoPackets.push_back(kept);
    }
    else if (m_packet->stream_index == m_soundStream && m_feed != nullptr)
        DecodeSound(m_packet);
    av_packet_unref(m_packet);
    // True means that a packet was used up, whichever stream it came from, so callers loop until
    // they have what they need.
    return true;
}

void FfmpegVideoStream::DecodeSound(const AVPacket* packet)
{
    if (avcodec_send_packet(m_sound, packet) < 0)
        return;
    std::vector<int16_t> samples;
    while (avcodec_receive_frame(m_sound, m_soundFrame) >= 0)
    {
        // An upper bound per channel that includes samples the resampler still holds. The real
        // count is in made: 1024 per channel in stereo append 2048 values.
        const int room = swr_get_out_samples(m_resampler, m_soundFrame->nb_samples);
        if (room > 0)
        {
            samples.resize(size_t(room) * size_t(m_soundChannels));
            auto* output = reinterpret_cast<uint8_t*>(samples.data());
            const int made =
                swr_convert(m_resampler, &output, room, const_cast<const uint8_t**>(m_soundFrame->extended_data),
                            m_soundFrame->nb_samples);
            if (made > 0)
                m_feed->Append(samples.data(), size_t(made) * size_t(m_soundChannels));
        }
        av_frame_unref(m_soundFrame);
    }
}

void FfmpegVideoStream::FillSoundAhead()
{
    if (m_feed == nullptr)
        return;
    // Video packets met on the way wait in m_videoPackets. The loop ends once a whole buffer of
    // sound is pending or the file is at its end.
    while (m_feed->PendingBytes() < m_feed->BufferBytes() && ReadPacket())
    {
    }
}

bool FfmpegVideoStream::IsWaiting()
{
    if (m_feed != nullptr)
    {
        // The feed is refilled nowhere else, so the sound depends on the caller asking regularly.
        FillSoundAhead();
        m_feed->Refill();
    }
    return m_clock.IsEarly(m_frame);
}

bool FfmpegVideoStream::DecodeFrame()
{
    if (m_closed)
        return false;
    // Clock and sound start with the first picture asked for, not in Start, and the sound queue is
    // filled before it plays.
    if (!m_clock.IsRunning())
    {
        m_clock.StartIfStopped();
        if (m_feed != nullptr)
        {
            FillSoundAhead();
            m_feed->Start();
        }
    }
    for (;;)
    {
        const int received = avcodec_receive_frame(m_video, m_frameData);
        if (received >= 0)
            break;
        // EAGAIN means the decoder wants another packet; any other result, the end of its frames
        // included, stops here.
        if (received != AVERROR(EAGAIN))
            return false;
        while (m_videoPackets.empty() && ReadPacket())
        {
        }
        if (m_videoPackets.empty())
        {
            // The end of the file: the decoder gives up the frames it still holds, once.
            if (m_drained)
                return false;
            // A null packet sets the decoder draining, and it then takes no more packets until
            // NextFrame flushes it.
            m_drained = true;
            (void)avcodec_send_packet(m_video, nullptr);
            continue;
        }
        AVPacket* packet = m_videoPackets.front();
        m_videoPackets.pop_front();
        const int sent = avcodec_send_packet(m_video, packet);
        av_packet_free(&packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return false;
    }
    // A frame whose size differs from the film's would not fit where the film's frames go.
    const VideoInfo& info = m_input->Info();
    if (uint32_t(m_frameData->width) != info.m_width || uint32_t(m_frameData->height) != info.m_height)
        return false;
    m_decoded = true;
    m_decodedFrame = m_frame;
    return true;
}

bool FfmpegVideoStream::CopyToBuffer(void* destination, uint32_t pitch, uint32_t rows, bool /*copyAll*/)
{
    const VideoInfo& info = m_input->Info();
    // A BGRA pixel takes four bytes: a 640 x 480 film needs a pitch of at least 2560 and 480 rows.
    if (!m_decoded || destination == nullptr || pitch < info.m_width * 4 || rows < info.m_height)
        return false;
    // DecodeFrame let through only frames of the film's size, so this converts the pixel format
    // without scaling. The context is reused while its arguments stay the same.
    m_scaler = sws_getCachedContext(m_scaler, m_frameData->width, m_frameData->height,
                                    AVPixelFormat(m_frameData->format), int(info.m_width), int(info.m_height),
                                    AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (m_scaler == nullptr)
        return false;
    uint8_t* const planes[4] = {static_cast<uint8_t*>(destination), nullptr, nullptr, nullptr};
    const int strides[4] = {int(pitch), 0, 0, 0};
    return sws_scale(m_scaler, m_frameData->data, m_frameData->linesize, 0, m_frameData->height, planes, strides) ==
           int(info.m_height);
}

void FfmpegVideoStream::NextFrame()
{
    if (!IsLastFrame())
    {
        ++m_frame;
        return;
    }
    // Round again from the first frame: the container goes back to its start, the decoders
    // forget what they hold.
    m_frame = 0;
    m_clock.StartNextRound(m_input->Info().m_frameCount);
    for (AVPacket* packet : m_videoPackets)
        av_packet_free(&packet);
    m_videoPackets.clear();
    // Flushing also ends the draining state, so m_drained can be cleared. Sound already in the
    // feed is kept and plays on into the new round.
    avcodec_flush_buffers(m_video);
    m_drained = false;
    if (m_sound != nullptr)
        avcodec_flush_buffers(m_sound);
    // If the rewind fails, ReadPacket yields nothing and DecodeFrame returns false.
    m_endOfFile = !m_input->Rewind();
}

void FfmpegVideoStream::SetTrackVolume(int volume)
{
    if (m_feed != nullptr)
        m_feed->SetVolume(volume);
}

void FfmpegVideoStream::Pause(bool paused)
{
    // Clock and sound must halt together, or picture and sound would drift apart.
    m_clock.Pause(paused);
    if (m_feed != nullptr)
        m_feed->Pause(paused);
}

void FfmpegVideoStream::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    // Destroying the feed stops playback. The free functions here accept null, so this also works
    // after a Start that failed halfway.
    m_feed.reset();
    for (AVPacket* packet : m_videoPackets)
        av_packet_free(&packet);
    m_videoPackets.clear();
    sws_freeContext(m_scaler);
    // sws_freeContext gets the pointer by value and cannot clear it, unlike the calls below.
    m_scaler = nullptr;
    swr_free(&m_resampler);
    av_packet_free(&m_packet);
    av_frame_free(&m_soundFrame);
    av_frame_free(&m_frameData);
    avcodec_free_context(&m_sound);
    avcodec_free_context(&m_video);
    m_input.reset();
}
