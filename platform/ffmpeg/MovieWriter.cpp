/*
 * Encodes BGRA pictures and 16-bit PCM tracks into a Matroska film held in memory. Begin builds
 * the muxer, the encoders and the reusable frames, AddFrame then takes one picture per call, and
 * Finish empties the encoders and moves the bytes out. Encoded packets pass through State::Drain
 * to the muxer, whose output reaches a ByteSink through the callbacks of a custom AVIOContext. One
 * State carries all of this between the calls, and a successful Finish destroys it, so another
 * film needs a new Begin.
 */
#include "platform/ffmpeg/MovieWriter.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kIoBufferBytes = 32 * 1024;
constexpr int64_t kVideoBitRate = 400'000;
constexpr int64_t kSoundBitRate = 96'000;

/// The bytes written so far, with a position that seeking moves (the muxer goes back to fill in
/// lengths).
struct ByteSink
{
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;

    static int Write(void* opaque, uint8_t* buffer, int size)
    {
        auto& sink = *static_cast<ByteSink*>(opaque);
        if (size < 0)
            return AVERROR(EINVAL);
        // Writing overwrites first and grows only past the end: with 100 bytes held and the
        // position at 10, 8 bytes end at 18 and the size stays 100. After a seek beyond the end,
        // the resize fills the gap with zeros.
        const size_t end = sink.m_position + size_t(size);
        if (end > sink.m_bytes.size())
            sink.m_bytes.resize(end);
        std::memcpy(sink.m_bytes.data() + sink.m_position, buffer, size_t(size));
        sink.m_position = end;
        return size;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto& sink = *static_cast<ByteSink*>(opaque);
        // AVSEEK_FORCE is only a hint that may be combined with the mode, so it is masked off
        // before the modes are compared.
        switch (whence & ~AVSEEK_FORCE)
        {
        // A question about the size, not a move: the position must stay where it is.
        case AVSEEK_SIZE:
            return int64_t(sink.m_bytes.size());
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += int64_t(sink.m_position);
            break;
        case SEEK_END:
            offset += int64_t(sink.m_bytes.size());
            break;
        default:
            return -1;
        }
        if (offset < 0)
            return -1;
        sink.m_position = size_t(offset);
        return offset;
    }
};

// The encoder pointer is freed by ~State and not here, so copies of this struct may share it while
// only the one in m_tracks counts as the owner.
struct SoundTrackState
{
    MovieSoundTrack m_source;
    AVCodecContext* m_encoder = nullptr;
    AVStream* m_stream = nullptr;
    size_t m_written = 0; ///< samples per channel handed to the encoder
    // Time stamp of the next sound frame, in samples per channel. It advances by whole encoder
    // frames, whereas m_written counts only real samples.
    int64_t m_pts = 0;
};
} // namespace

struct MovieWriter::State
{
    ByteSink m_sink;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_context = nullptr;
    AVCodecContext* m_video = nullptr;
    AVStream* m_videoStream = nullptr;
    SwsContext* m_scaler = nullptr;
    AVFrame* m_frame = nullptr;
    AVFrame* m_soundFrame = nullptr;
    AVPacket* m_packet = nullptr;
    std::vector<SoundTrackState> m_tracks;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int64_t m_frames = 0;

    // Copes with a State that Begin left half built: the FFmpeg free functions used here accept
    // null, and the two members that are dereferenced or passed on by value are checked. The sink
    // is a member, so it outlives this body.
    ~State()
    {
        for (SoundTrackState& track : m_tracks)
            avcodec_free_context(&track.m_encoder);
        avcodec_free_context(&m_video);
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        av_frame_free(&m_soundFrame);
        av_packet_free(&m_packet);
        if (m_context != nullptr)
            avformat_free_context(m_context);
        if (m_io != nullptr)
        {
            // The buffer is freed through the context because FFmpeg may have replaced the one
            // allocated in Begin; avio_context_free does not free it.
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
    }

    /// Hands every packet the encoder has ready to the muxer.
    bool Drain(AVCodecContext* encoder, AVStream* stream)
    {
        for (;;)
        {
            const int result = avcodec_receive_packet(encoder, m_packet);
            // EAGAIN means the encoder wants more input and EOF that it has been flushed empty.
            // Both are the normal end of this loop.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return false;
            // The encoder counts in its own time base, but the muxer may change the stream's when
            // the header is written. With a stream in milliseconds, picture 3 at 1/25 s becomes
            // 120.
            av_packet_rescale_ts(m_packet, encoder->time_base, stream->time_base);
            m_packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves m_packet blank, ready for the next
            // round. It also orders the packets of the different streams by time.
            if (av_interleaved_write_frame(m_context, m_packet) < 0)
                return false;
        }
    }

    /// Encodes the track's sound up to the given time in samples per channel (all of it at the end).
    bool WriteSound(SoundTrackState& track, size_t until, bool last)
    {
        const size_t channels = track.m_source.m_channels;
        const size_t total = track.m_source.m_samples.size() / channels;
        const auto frameSize = size_t(track.m_encoder->frame_size);
        until = std::min(until, total);
        // Before the end only full encoder frames are sent. With 1152 samples a frame at 44100 Hz,
        // the first picture allows 1764, so one frame goes out and 612 samples wait; the second
        // allows 3528, and two more bring m_written to 3456. With last set, the remainder goes out
        // too.
        while (track.m_written + frameSize <= until || (last && track.m_written < total))
        {
            // The unref below clears these fields along with the buffer, so they are set again for
            // each frame.
            m_soundFrame->nb_samples = int(frameSize);
            m_soundFrame->format = track.m_encoder->sample_fmt;
            m_soundFrame->sample_rate = track.m_encoder->sample_rate;
            if (av_channel_layout_copy(&m_soundFrame->ch_layout, &track.m_encoder->ch_layout) < 0 ||
                av_frame_get_buffer(m_soundFrame, 0) < 0)
                return false;
            const size_t count = std::min(frameSize, total - track.m_written);
            // The encoder is opened with AV_SAMPLE_FMT_S16, which is interleaved, so the first
            // plane holds all channels.
            auto* const destination = reinterpret_cast<int16_t*>(m_soundFrame->data[0]);
            std::memcpy(destination, track.m_source.m_samples.data() + track.m_written * channels,
                        count * channels * sizeof(int16_t));
            // Pads a short final frame with silence: 612 samples left of a 1152-sample frame are
            // followed by 540 zeros per channel. For a full frame the range is empty.
            std::fill(destination + count * channels, destination + frameSize * channels, int16_t(0));
            m_soundFrame->pts = track.m_pts;
            track.m_pts += int64_t(frameSize);
            track.m_written += count;
            const int sent = avcodec_send_frame(track.m_encoder, m_soundFrame);
            av_frame_unref(m_soundFrame);
            if (sent < 0 || !Drain(track.m_encoder, track.m_stream))
                return false;
        }
        return true;
    }
};

MovieWriter::MovieWriter() = default;
MovieWriter::~MovieWriter() = default;

bool MovieWriter::Begin(uint32_t width, uint32_t height, std::vector<MovieSoundTrack> tracks, std::string& error)
{
    av_log_set_level(AV_LOG_QUIET);
    // Any film still in progress is dropped here. The State lives on the heap, so the address of
    // m_sink given to the AVIOContext stays valid.
    m_state = std::make_unique<State>();
    State& state = *m_state;
    // YUV 4:2:0 stores one colour sample for each 2 x 2 block of pixels, hence the even sizes.
    if (width == 0 || height == 0 || width % 2 != 0 || height % 2 != 0)
    {
        error = "a film's width and height must be even and not 0";
        return false;
    }
    state.m_width = width;
    state.m_height = height;
    auto* const buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    state.m_io = buffer != nullptr ? avio_alloc_context(buffer, kIoBufferBytes, 1, &state.m_sink, nullptr,
                                                        &ByteSink::Write, &ByteSink::Seek)
                                   : nullptr;
    if (state.m_io == nullptr)
    {
        // Without a context nothing else owns the buffer yet; av_free accepts null when the first
        // allocation was the one that failed.
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    if (avformat_alloc_output_context2(&state.m_context, nullptr, "matroska", nullptr) < 0)
    {
        error = "no Matroska writer in this FFmpeg";
        return false;
    }
    state.m_context->pb = state.m_io;
    state.m_context->flags |= AVFMT_FLAG_CUSTOM_IO;

    const AVCodec* const videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    state.m_video = videoCodec != nullptr ? avcodec_alloc_context3(videoCodec) : nullptr;
    if (state.m_video == nullptr)
    {
        error = "no MPEG-4 Part 2 encoder in this FFmpeg";
        return false;
    }
    state.m_video->width = int(width);
    state.m_video->height = int(height);
    state.m_video->time_base = AVRational{1, int(kFramesPerSecond)};
    state.m_video->framerate = AVRational{int(kFramesPerSecond), 1};
    state.m_video->pix_fmt = AV_PIX_FMT_YUV420P;
    state.m_video->bit_rate = kVideoBitRate;
    state.m_video->gop_size = int(kFramesPerSecond);
    // Without B-frames, packets leave the encoder in the order the pictures are shown.
    state.m_video->max_b_frames = 0;
    // Must be set before avcodec_open2: the encoder then puts its headers in the extradata, which
    // avcodec_parameters_from_context copies for the container.
    if (state.m_context->oformat->flags & AVFMT_GLOBALHEADER)
        state.m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    state.m_videoStream = avformat_new_stream(state.m_context, nullptr);
    if (state.m_videoStream == nullptr || avcodec_open2(state.m_video, videoCodec, nullptr) < 0 ||
        avcodec_parameters_from_context(state.m_videoStream->codecpar, state.m_video) < 0)
    {
        error = "the video encoder refused the film's size";
        return false;
    }
    state.m_videoStream->time_base = state.m_video->time_base;

    const AVCodec* const soundCodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    for (MovieSoundTrack& source : tracks)
    {
        SoundTrackState track;
        track.m_source = std::move(source);
        track.m_encoder = soundCodec != nullptr ? avcodec_alloc_context3(soundCodec) : nullptr;
        // The track is stored before it is checked, so that ~State frees its encoder even when it
        // is refused.
        state.m_tracks.push_back(track);
        SoundTrackState& kept = state.m_tracks.back();
        if (kept.m_encoder == nullptr || kept.m_source.m_channels < 1 || kept.m_source.m_channels > 2)
        {
            error = "no MP2 encoder, or a track of neither one nor two channels";
            return false;
        }
        kept.m_encoder->sample_rate = int(kept.m_source.m_rate);
        kept.m_encoder->sample_fmt = AV_SAMPLE_FMT_S16;
        kept.m_encoder->bit_rate = kSoundBitRate;
        kept.m_encoder->time_base = AVRational{1, int(kept.m_source.m_rate)};
        av_channel_layout_default(&kept.m_encoder->ch_layout, int(kept.m_source.m_channels));
        kept.m_stream = avformat_new_stream(state.m_context, nullptr);
        if (kept.m_stream == nullptr || avcodec_open2(kept.m_encoder, soundCodec, nullptr) < 0 ||
            avcodec_parameters_from_context(kept.m_stream->codecpar, kept.m_encoder) < 0)
        {
            error = "the MP2 encoder refused a track's rate";
            return false;
        }
        kept.m_stream->time_base = kept.m_encoder->time_base;
    }
    state.m_frame = av_frame_alloc();
    state.m_soundFrame = av_frame_alloc();
    state.m_packet = av_packet_alloc();
    if (state.m_frame == nullptr || state.m_soundFrame == nullptr || state.m_packet == nullptr)
    {
        error = "out of memory";
        return false;
    }
    state.m_frame->format = AV_PIX_FMT_YUV420P;
    state.m_frame->width = int(width);
    state.m_frame->height = int(height);
    // The header comes last because it describes the streams, all of which must exist with their
    // parameters filled in by then.
    if (av_frame_get_buffer(state.m_frame, 0) < 0 || avformat_write_header(state.m_context, nullptr) < 0)
    {
        error = "the film's header could not be written";
        return false;
    }
    return true;
}

bool MovieWriter::AddFrame(const uint8_t* pixels, uint32_t pitch, std::string& error)
{
    if (m_state == nullptr || m_state->m_video == nullptr || pixels == nullptr)
    {
        error = "no film begun";
        return false;
    }
    State& state = *m_state;
    // Source and destination have the same size, so only the pixel format is converted. The scaler
    // is made on the first picture and reused afterwards.
    state.m_scaler = sws_getCachedContext(state.m_scaler, int(state.m_width), int(state.m_height), AV_PIX_FMT_BGRA,
                                          int(state.m_width), int(state.m_height), AV_PIX_FMT_YUV420P, SWS_POINT,
                                          nullptr, nullptr, nullptr);
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame a buffer of its own before it is overwritten.
    if (state.m_scaler == nullptr || av_frame_make_writable(state.m_frame) < 0)
    {
        error = "the frame could not be converted";
        return false;
    }
    const uint8_t* const planes[1] = {pixels};
    const int strides[1] = {int(pitch)};
    sws_scale(state.m_scaler, planes, strides, 0, int(state.m_height), state.m_frame->data, state.m_frame->linesize);
    // The frame gets the old count and m_frames then includes it, so the sound limit below is this
    // picture's end: 1 * 44100 / 25 = 1764 samples per channel after the first.
    state.m_frame->pts = state.m_frames++;
    if (avcodec_send_frame(state.m_video, state.m_frame) < 0 || !state.Drain(state.m_video, state.m_videoStream))
    {
        error = "the frame could not be encoded";
        return false;
    }
    // The sound goes in beside the pictures, up to the end of this frame.
    for (SoundTrackState& track : state.m_tracks)
        if (!state.WriteSound(track, size_t(state.m_frames * track.m_source.m_rate / kFramesPerSecond), false))
        {
            error = "the sound could not be encoded";
            return false;
        }
    return true;
}

bool MovieWriter::Finish(std::vector<uint8_t>& out, std::string& error)
{
    if (m_state == nullptr || m_state->m_video == nullptr || m_state->m_frames == 0)
    {
        error = "a film needs at least one frame";
        return false;
    }
    State& state = *m_state;
    // A null frame tells the encoder that the input has ended, so Drain now also gets the packets
    // it was holding back.
    bool good = avcodec_send_frame(state.m_video, nullptr) >= 0 && state.Drain(state.m_video, state.m_videoStream);
    // Sound beyond the last picture is cut: the film ends with its pictures.
    for (SoundTrackState& track : state.m_tracks)
    {
        // Trimming must precede WriteSound, which with last set goes on to the end of m_samples.
        // 50 pictures at 44100 Hz keep at most 88200 samples per channel; a shorter track is not
        // lengthened.
        const size_t end = size_t(state.m_frames * track.m_source.m_rate / kFramesPerSecond);
        if (track.m_source.m_samples.size() > end * track.m_source.m_channels)
            track.m_source.m_samples.resize(end * track.m_source.m_channels);
        good = good && state.WriteSound(track, end, true) && avcodec_send_frame(track.m_encoder, nullptr) >= 0 &&
               state.Drain(track.m_encoder, track.m_stream);
    }
    good = good && av_write_trailer(state.m_context) >= 0;
    if (!good)
    {
        error = "the film could not be finished";
        return false;
    }
    // Bytes still in the I/O buffer must reach the sink before its vector is moved out.
    avio_flush(state.m_io);
    out = std::move(state.m_sink.m_bytes);
    m_state.reset();
    return true;
}
