#pragma once

#include "platform/video/VideoSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HostClock;

/// A synthetic film the null video system plays: its size, frames and sound tracks.
struct NullFilm
{
    uint32_t m_width = 64;
    uint32_t m_height = 32;
    uint32_t m_frames = 10;
    uint32_t m_tracks = 1;
    /// Frames from this one on come at another size, which the stream refuses to decode.
    uint32_t m_resizedFrom = UINT32_MAX;
};

/// What the null films were asked, for tests to read.
struct NullVideoLog
{
    int m_opens = 0;            ///< streams opened
    int m_openTrack = -2;       ///< the sound track the last stream was opened with
    int m_trackVolume = -1;     ///< the last volume set on a stream
    int m_decodes = 0;          ///< frames decoded by every stream
    int m_closes = 0;           ///< streams closed (or let go unclosed)
    bool m_paused = false;      ///< the last stream's pause state
    bool m_soundOutput = false; ///< a sound output is set
};

/// Films made up in memory: each film added under a name is found by any path that ends with that
/// name (letter case ignored). Frame n of a film is one plain colour, FrameColour(n), timed at 25
/// frames a second by the given clock, or without one by the installed platform's clock.
class NullVideoSystem final : public VideoSystem
{
public:
    explicit NullVideoSystem(HostClock* clock = nullptr);
    ~NullVideoSystem() override;

    void AddFilm(const std::string& name, const NullFilm& film);
    /// Frame n's colour as a 32-bit BGRA pixel read as a little-endian word (0xAARRGGBB).
    static uint32_t FrameColour(uint32_t frame);
    const NullVideoLog& GetLog() const { return *m_log; }

    void SetSoundOutput(AudioDevice* device) override;
    int CountSoundTracks(const char* path) override;
    std::unique_ptr<VideoStream> Open(const char* path, int soundTrack) override;
    const char* GetRefusal() const override { return m_refusal; }

private:
    const NullFilm* Find(const char* path) const;

    HostClock* m_clock;
    std::vector<std::pair<std::string, NullFilm>> m_films;
    std::shared_ptr<NullVideoLog> m_log;
    const char* m_refusal = "";
};
