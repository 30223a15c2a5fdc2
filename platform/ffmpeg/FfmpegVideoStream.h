#pragma once

#include "platform/ffmpeg/FfmpegInput.h"
#include "platform/ffmpeg/FfmpegSoundFeed.h"
#include "platform/video/VideoFrameClock.h"
#include "platform/video/VideoSystem.h"

#include <deque>
#include <memory>

struct SwrContext;
struct SwsContext;

/// A film decoded by libavcodec: its frames in order into BGRA through libswscale, timed by the
/// host clock, and its chosen sound track through libswresample into the sound feed.
class FfmpegVideoStream final : public VideoStream
{
public:
    FfmpegVideoStream(std::unique_ptr<FfmpegInput> input, HostClock& clock);
    ~FfmpegVideoStream() override;

    /// Makes the decoders; the sound track's only with a device. False when the video cannot be
    /// decoded or the track does not exist.
    bool Start(int soundTrack, AudioDevice* device);

    void GetInfo(VideoInfo& out) const override { out = m_input->Info(); }
    uint32_t GetFrameNumber() const override { return m_decodedFrame; }
    bool IsWaiting() override;
    bool DecodeFrame() override;
    bool CopyToBuffer(void* destination, uint32_t pitch, uint32_t rows, bool copyAll) override;
    void NextFrame() override;
    bool IsLastFrame() const override { return m_frame + 1 >= m_input->Info().m_frameCount; }
    void SetTrackVolume(int volume) override;
    void Pause(bool paused) override;
    void Close() override;

private:
    /// Reads one packet: video packets wait in the queue, the sound track's are decoded into the
    /// feed. False at the end of the film or on an error.
    bool ReadPacket();
    void DecodeSound(const AVPacket* packet);
    /// Reads ahead until the feed holds a whole buffer of sound or the film ends.
    void FillSoundAhead();

    std::unique_ptr<FfmpegInput> m_input;
    VideoFrameClock m_clock;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_sound = nullptr;
    AVFrame* m_frameData = nullptr;
    AVFrame* m_soundFrame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    SwrContext* m_resampler = nullptr;
    std::deque<AVPacket*> m_videoPackets;
    std::unique_ptr<FfmpegSoundFeed> m_feed;
    int m_soundStream = -1;
    int m_soundChannels = 0;
    uint32_t m_frame = 0;        ///< the next to decode
    uint32_t m_decodedFrame = 0; ///< the last decoded
    bool m_decoded = false;
    bool m_endOfFile = false;
    bool m_drained = false; ///< the decoder was told the packets have ended
    bool m_closed = false;
};
