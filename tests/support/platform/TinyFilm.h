#pragma once

// Small films in the game's film format, made by the MovieWriter: plain frames of known colours
// and sound tracks of known tones, for the tests of the film decoder and of what plays films.
#include "platform/ffmpeg/MovieWriter.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct TinyFilmSpec
{
    uint32_t m_width = 64;
    uint32_t m_height = 32;
    uint32_t m_frames = 10;
    uint32_t m_tracks = 0;
    uint32_t m_rate = 22050;
    uint32_t m_channels = 2;
};

/// Frame n's colour as blue, green, red bytes: far apart from frame to frame.
inline void TinyFilmColour(uint32_t frame, uint8_t (&bgr)[3])
{
    bgr[0] = uint8_t(40 + (frame * 37) % 180);
    bgr[1] = uint8_t(200 - (frame * 23) % 150);
    bgr[2] = uint8_t(90 + (frame * 53) % 140);
}

/// The film's bytes; empty (with the reason in `error`) when the writer refused.
inline std::vector<uint8_t> MakeTinyFilm(const TinyFilmSpec& spec, std::string* error = nullptr)
{
    std::vector<MovieSoundTrack> tracks;
    for (uint32_t track = 0; track < spec.m_tracks; ++track)
    {
        MovieSoundTrack sound;
        sound.m_rate = spec.m_rate;
        sound.m_channels = spec.m_channels;
        const uint32_t samples = spec.m_rate * spec.m_frames / MovieWriter::kFramesPerSecond;
        const double pitch = 220.0 * double(track + 1);
        for (uint32_t sample = 0; sample < samples; ++sample)
            for (uint32_t channel = 0; channel < spec.m_channels; ++channel)
                sound.m_samples.push_back(
                    int16_t(8000.0 * std::sin(2.0 * M_PI * pitch * double(sample) / double(spec.m_rate))));
        tracks.push_back(std::move(sound));
    }
    std::string reason;
    MovieWriter writer;
    std::vector<uint8_t> out;
    bool good = writer.Begin(spec.m_width, spec.m_height, std::move(tracks), reason);
    std::vector<uint8_t> pixels(size_t(spec.m_width) * spec.m_height * 4);
    for (uint32_t frame = 0; good && frame < spec.m_frames; ++frame)
    {
        uint8_t bgr[3];
        TinyFilmColour(frame, bgr);
        for (size_t pixel = 0; pixel < pixels.size(); pixel += 4)
        {
            pixels[pixel] = bgr[0];
            pixels[pixel + 1] = bgr[1];
            pixels[pixel + 2] = bgr[2];
            pixels[pixel + 3] = 0xFF;
        }
        good = writer.AddFrame(pixels.data(), spec.m_width * 4, reason);
    }
    good = good && writer.Finish(out, reason);
    if (!good && error != nullptr)
        *error = reason;
    return good ? out : std::vector<uint8_t>{};
}
