#pragma once

// Sound-bank images and bank files built in memory for tests: the same layouts the content
// builder writes, with simple tones as samples.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

/// One sound of a test bank.
struct TestSound
{
    uint32_t m_frames = 2205;   ///< sample frames
    uint16_t m_rate = 22050;
    uint8_t m_flags = 0;        ///< 0x80 stereo, 0x02 left, 0x04 right, 0x10 ignores pause
    uint8_t m_priority = 5;
    int32_t m_loop = -1;        ///< 0 or more loops
    float m_amplitude = 0.5f;
    float m_hertz = 440.0f;
};

inline void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &value, 4);
}

/// A bank image: "VS11", the count, the sample data offset, 16-byte sound headers, then 16-bit PCM.
inline std::vector<uint8_t> MakeBankImage(const std::vector<TestSound>& sounds)
{
    const uint32_t dataStart = 16 + 16 * uint32_t(sounds.size());
    std::vector<uint8_t> image(dataStart, 0);
    std::memcpy(image.data(), "VS11", 4);
    PutWord(image, 4, uint32_t(sounds.size()));
    PutWord(image, 8, dataStart);
    uint32_t offset = 0;
    for (size_t n = 0; n < sounds.size(); ++n)
    {
        const TestSound& sound = sounds[n];
        const int channels = (sound.m_flags & 0x80) != 0 ? 2 : 1;
        const uint32_t bytes = sound.m_frames * 2u * uint32_t(channels);
        uint8_t* header = image.data() + 16 + 16 * n;
        std::memcpy(header, &offset, 4);
        std::memcpy(header + 4, &bytes, 4);
        std::memcpy(header + 8, &sound.m_rate, 2);
        header[10] = sound.m_flags;
        header[11] = sound.m_priority;
        std::memcpy(header + 12, &sound.m_loop, 4);
        for (uint32_t frame = 0; frame < sound.m_frames; ++frame)
            for (int channel = 0; channel < channels; ++channel)
            {
                const double t = double(frame) / sound.m_rate;
                const auto value = int16_t(std::lround(32767.0 * sound.m_amplitude *
                                                       std::sin(2.0 * 3.14159265358979 * sound.m_hertz * t)));
                const size_t at = image.size();
                image.resize(at + 2);
                std::memcpy(image.data() + at, &value, 2);
            }
        offset += bytes;
    }
    return image;
}

/// A "BK31" bank file with the images as banks 0, 1, ...; the header is 2048 bytes.
inline std::vector<uint8_t> MakeBankFile(const std::vector<std::vector<uint8_t>>& banks)
{
    std::vector<uint8_t> file(2048, 0);
    std::memcpy(file.data(), "BK31", 4);
    PutWord(file, 4, uint32_t(banks.size()));
    for (size_t n = 0; n < banks.size(); ++n)
    {
        PutWord(file, 8 + 4 * n, uint32_t(file.size()));
        file.insert(file.end(), banks[n].begin(), banks[n].end());
    }
    PutWord(file, 8 + 4 * banks.size(), uint32_t(file.size()));
    return file;
}
