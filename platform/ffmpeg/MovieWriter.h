#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// One sound track of a film being written: interleaved 16-bit PCM.
struct MovieSoundTrack
{
    uint32_t m_rate = 44100;
    uint32_t m_channels = 2;
    std::vector<int16_t> m_samples;
};

/// Writes the game's film format: Matroska with one MPEG-4 Part 2 video stream at 25 frames a
/// second and MP2 sound tracks (track n for audio language n). Frames are given one by one as
/// 32-bit BGRA pixels and encoded at once; the sound is given whole at the start.
class MovieWriter
{
public:
    static constexpr uint32_t kFramesPerSecond = 25;

    MovieWriter();
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    /// Starts a film of that size (even numbers) with the given tracks; false with the reason.
    bool Begin(uint32_t width, uint32_t height, std::vector<MovieSoundTrack> tracks, std::string& error);
    /// Encodes the next frame (rows of `pitch` bytes).
    bool AddFrame(const uint8_t* pixels, uint32_t pitch, std::string& error);
    /// Ends the film and hands its bytes over.
    bool Finish(std::vector<uint8_t>& out, std::string& error);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
