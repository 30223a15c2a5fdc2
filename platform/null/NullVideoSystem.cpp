/*
 * Plays made-up films whose frames are computed rather than read from a file. Open finds a film by
 * the end of its path, chooses a clock and returns a stream with its own copy of the film. The
 * stream then decodes, copies out and steps through frames, wrapping at the end. Streams and
 * system share one log, so what a stream did can still be read after it is gone.
 */
#include "platform/null/NullVideoSystem.h"

#include "platform/PlatformBackends.h"
#include "platform/video/VideoFrameClock.h"

#include <cstring>
#include <strings.h>

namespace
{
class NullVideoStream final : public VideoStream
{
public:
    NullVideoStream(HostClock& clock, const NullFilm& film, std::shared_ptr<NullVideoLog> log)
        : m_film(film), m_log(std::move(log)), m_clock(clock, kFramesPerSecond)
    {
    }
    ~NullVideoStream() override { Close(); }

    void GetInfo(VideoInfo& out) const override
    {
        out = VideoInfo{};
        out.m_width = m_film.m_width;
        out.m_height = m_film.m_height;
        out.m_frameCount = m_film.m_frames;
        out.m_frameRate = float(kFramesPerSecond);
        // Keeps the loop below inside m_tracks: a film with more tracks than kMaxTracks reports
        // just kMaxTracks.
        out.m_trackCount = m_film.m_tracks < VideoInfo::kMaxTracks ? m_film.m_tracks : VideoInfo::kMaxTracks;
        for (uint32_t track = 0; track < out.m_trackCount; ++track)
            out.m_tracks[track] = VideoTrackFormat{22050, 2};
    }
    uint32_t GetFrameNumber() const override { return m_decodedFrame; }
    bool IsWaiting() override { return m_clock.IsEarly(m_frame); }
    bool DecodeFrame() override
    {
        // With m_resizedFrom at 5, frames 0 to 4 decode and frame 5 is refused. A refused call
        // neither starts the clock nor counts in the log.
        if (m_closed || m_frame >= m_film.m_resizedFrom)
            return false;
        m_clock.StartIfStopped();
        m_decoded = true;
        // Kept apart from m_frame, so that after NextFrame the buffer copy still gives the picture
        // decoded last.
        m_decodedFrame = m_frame;
        ++m_log->m_decodes;
        return true;
    }
    bool CopyToBuffer(void* destination, uint32_t pitch, uint32_t rows, bool /*copyAll*/) override
    {
        // A pixel takes 4 bytes, so a film 64 wide needs a pitch of at least 256. A larger pitch
        // is fine: the bytes after each row's pixels stay untouched.
        if (!m_decoded || destination == nullptr || pitch < m_film.m_width * 4 || rows < m_film.m_height)
            return false;
        const uint32_t colour = NullVideoSystem::FrameColour(m_decodedFrame);
        auto* const bytes = static_cast<uint8_t*>(destination);
        for (uint32_t row = 0; row < m_film.m_height; ++row)
            for (uint32_t column = 0; column < m_film.m_width; ++column)
                std::memcpy(bytes + size_t(row) * pitch + column * 4u, &colour, 4);
        return true;
    }
    void NextFrame() override
    {
        if (IsLastFrame())
        {
            // The clock must hear of the wrap together with the frame number, since IsWaiting asks
            // it about m_frame, which starts at 0 again.
            m_frame = 0;
            m_clock.StartNextRound(m_film.m_frames);
        }
        else
            ++m_frame;
    }
    // Adding 1 on the left avoids subtracting from a frame count of 0. A film without frames is at
    // its last frame at once, so NextFrame keeps it at 0.
    bool IsLastFrame() const override { return m_film.m_frames == 0 || m_frame + 1 >= m_film.m_frames; }
    void SetTrackVolume(int volume) override { m_log->m_trackVolume = volume; }
    void Pause(bool paused) override
    {
        m_clock.Pause(paused);
        m_log->m_paused = paused;
    }
    void Close() override
    {
        // The destructor calls Close too; this check makes each stream count as closed once.
        if (m_closed)
            return;
        m_closed = true;
        ++m_log->m_closes;
    }

private:
    NullFilm m_film;
    std::shared_ptr<NullVideoLog> m_log;
    VideoFrameClock m_clock;
    uint32_t m_frame = 0;
    uint32_t m_decodedFrame = 0;
    bool m_decoded = false;
    bool m_closed = false;
};
} // namespace

NullVideoSystem::NullVideoSystem(HostClock* clock) : m_clock(clock), m_log(std::make_shared<NullVideoLog>())
{
}

NullVideoSystem::~NullVideoSystem() = default;

void NullVideoSystem::AddFilm(const std::string& name, const NullFilm& film)
{
    m_films.emplace_back(name, film);
}

uint32_t NullVideoSystem::FrameColour(uint32_t frame)
{
    // Blue, green and red change with the frame in steps far apart, alpha is opaque.
    const uint32_t blue = (frame * 40u + 20u) & 0xFFu;
    const uint32_t green = (frame * 24u + 100u) & 0xFFu;
    // Unsigned arithmetic wraps below zero and the mask keeps the low byte, so red repeats every
    // 16 frames: 250 at frame 0, 234 at frame 1, 250 again at frame 16. Frame 0 as a whole is
    // 0xFFFA6414.
    const uint32_t red = (250u - frame * 16u) & 0xFFu;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

const NullFilm* NullVideoSystem::Find(const char* path) const
{
    if (path == nullptr)
        return nullptr;
    const size_t length = std::strlen(path);
    // The length test comes first, so the pointer never lands before the start of the path. When
    // several names fit, the film added first wins. The result points into m_films, which a later
    // AddFilm may move, so callers must not keep it.
    for (const auto& [name, film] : m_films)
        if (name.size() <= length && strcasecmp(path + length - name.size(), name.c_str()) == 0)
            return &film;
    return nullptr;
}

void NullVideoSystem::SetSoundOutput(AudioDevice* device)
{
    m_log->m_soundOutput = device != nullptr;
}

int NullVideoSystem::CountSoundTracks(const char* path)
{
    const NullFilm* const film = Find(path);
    if (film == nullptr)
    {
        m_refusal = "no such film";
        return -1;
    }
    return int(film->m_tracks);
}

std::unique_ptr<VideoStream> NullVideoSystem::Open(const char* path, int soundTrack)
{
    const NullFilm* const film = Find(path);
    if (film == nullptr)
    {
        m_refusal = "no such film";
        return nullptr;
    }
    // Comparing as int lets a negative track through, while track 1 of a film with one track is
    // refused.
    if (soundTrack >= int(film->m_tracks))
    {
        m_refusal = "no such sound track";
        return nullptr;
    }
    // Chosen at each Open, so the platform may be installed after this system was made.
    HostClock* const clock = m_clock != nullptr         ? m_clock
                             : GetPlatform() != nullptr ? &GetPlatform()->GetClock()
                                                        : nullptr;
    if (clock == nullptr)
    {
        m_refusal = "no clock";
        return nullptr;
    }
    ++m_log->m_opens;
    m_log->m_openTrack = soundTrack;
    return std::make_unique<NullVideoStream>(*clock, *film, m_log);
}
