#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The demo's music: short generated chord loops written as music files ("XA30", IMA ADPCM, 22050 Hz
// stereo, blocks of 1232 bytes, 18 blocks to a one-second read).
namespace DemoMusicData
{
inline constexpr uint32_t kRate = 22050;
inline constexpr uint32_t kBlockBytes = 1232;
inline constexpr uint32_t kBlocksPerRead = 18;
inline constexpr uint32_t kSecondsPerQuarter = 1;
/// The files, each with the root note of its chord ("G" and "H" the garage's, "Then" and "Now").
struct Track
{
    const char* m_path;
    double m_root;
    uint32_t m_seconds;
};
inline constexpr Track kTracks[] = {{"MUSIC\\01.XA", 220.0, 4},
                                    {"MUSIC\\02.XA", 196.0, 4},
                                    {"MUSIC\\49.XA", 261.63, 4},
                                    {"MUSIC\\50.XA", 174.61, 4},
                                    {"MUSIC\\C.XA", 146.83, 2},
                                    {"MUSIC\\G.XA", 164.81, 4},
                                    {"MUSIC\\H.XA", 123.47, 4}};

/// The chord loop of a track as 16-bit stereo samples, interleaved.
std::vector<int16_t> RenderChord(double root, uint32_t seconds);
/// Interleaved stereo samples as IMA ADPCM blocks of `blockBytes`; the last block is padded with
/// the last frame.
std::vector<uint8_t> EncodeStereo(const std::vector<int16_t>& samples, uint32_t blockBytes);
/// Track `index`'s music file.
bool BuildTrack(size_t index, std::vector<uint8_t>& out, std::string& error);
} // namespace DemoMusicData
