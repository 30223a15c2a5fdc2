/*
 * Generates chord loops and packs them into ADPCM music files. BuildTrack looks up a track's root
 * and length, RenderChord turns them into interleaved stereo samples, EncodeStereo compresses
 * those block by block, and the header is put in front. The encoder keeps a decoder's state for
 * each channel and moves it only as a player would, so its choices follow the sound that will
 * really be heard.
 */
#include "tools/content/DemoMusicData.h"

#include "sound/music/ImaAdpcm.h"
#include "sound/music/MusicFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kTwoPi = 6.283185307179586;

/// The encoder's side of one channel: the decoder's state, stepped with the nibble chosen.
struct EncoderChannel
{
    ImaAdpcm::Channel m_state;

    uint8_t Encode(int16_t sample)
    {
        // The nibble holds a sign bit (8) and three bits worth a whole, a half and a quarter step.
        // With a step of 16 and a difference of -21: the sign gives 8, 21 >= 16 adds 4 and leaves
        // 5, 5 < 8 adds nothing, 5 >= 4 adds 1, so the nibble is 13.
        const int32_t step = ImaAdpcm::kStepTable[m_state.m_index];
        int32_t difference = int32_t(sample) - m_state.m_predictor;
        uint8_t nibble = 0;
        if (difference < 0)
        {
            nibble = 8;
            difference = -difference;
        }
        int32_t part = step;
        for (const uint8_t bit : {uint8_t(4), uint8_t(2), uint8_t(1)})
        {
            if (difference >= part)
            {
                nibble |= bit;
                difference -= part;
            }
            part >>= 1;
        }
        // The state moves to the decoded value, not to the true sample, so the next difference
        // also corrects this one's rounding error instead of letting errors pile up.
        m_state.Decode(nibble);
        return nibble;
    }
};

void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    std::memcpy(out.data() + at, &value, 4);
}
} // namespace

std::vector<int16_t> DemoMusicData::RenderChord(double root, uint32_t seconds)
{
    // A major chord whose notes each fit a whole number of cycles in the loop, the fifth on the
    // right: the loop joins without a click.
    const uint32_t frames = kRate * seconds;
    // Rounding the cycles per loop moves the pitch slightly: a root of 146.83 Hz over 2 seconds
    // makes 293.66 cycles, rounded to 294, so 147 Hz is played.
    const double notes[3] = {std::round(root * seconds) / seconds, std::round(root * 1.25 * seconds) / seconds,
                             std::round(root * 1.5 * seconds) / seconds};
    std::vector<int16_t> samples(size_t(frames) * 2);
    for (uint32_t frame = 0; frame < frames; ++frame)
    {
        const double t = double(frame) / kRate;
        const double swell = 0.75 + 0.25 * std::sin(kTwoPi * t / seconds);
        // Each side peaks at 0.5 and the swell at 1, so the samples stay within about half the
        // 16-bit range.
        const double left = 0.3 * std::sin(kTwoPi * notes[0] * t) + 0.2 * std::sin(kTwoPi * notes[1] * t);
        const double right = 0.3 * std::sin(kTwoPi * notes[0] * t) + 0.2 * std::sin(kTwoPi * notes[2] * t);
        samples[2 * frame] = int16_t(std::lround(32767.0 * swell * left));
        samples[2 * frame + 1] = int16_t(std::lround(32767.0 * swell * right));
    }
    return samples;
}

std::vector<uint8_t> DemoMusicData::EncodeStereo(const std::vector<int16_t>& samples, uint32_t blockBytes)
{
    const uint32_t framesPerBlock = ImaAdpcm::FramesPerBlock(blockBytes);
    const size_t frames = samples.size() / 2;
    // After the header a block holds all of the left channel's nibbles and then all of the
    // right's, in two halves of this many bytes.
    const uint32_t half = (blockBytes - ImaAdpcm::kBlockHeaderBytes) / 2;
    std::vector<uint8_t> out;
    EncoderChannel channels[2];
    // Frames past the end repeat the last one, which fills up the final block. The frames - 1
    // needs at least one frame; with none, the loop below doesn't run.
    const auto sampleAt = [&samples, frames](size_t frame, int channel) {
        return samples[2 * std::min(frame, frames - 1) + size_t(channel)];
    };
    for (size_t first = 0; first < frames; first += framesPerBlock)
    {
        const size_t at = out.size();
        out.resize(at + blockBytes, 0);
        for (int channel = 0; channel < 2; ++channel)
        {
            const int16_t initial = sampleAt(first, channel);
            // Each block starts from an exact sample, stored in its header, but the step index
            // carries over from the block before, so the encoder needn't adapt to the loudness
            // afresh.
            channels[channel].m_state.Start(initial, channels[channel].m_state.m_index);
            std::memcpy(out.data() + at + 4 * size_t(channel), &initial, 2);
            out[at + 4 * size_t(channel) + 2] = uint8_t(channels[channel].m_state.m_index);
            uint8_t* const nibbles = out.data() + at + ImaAdpcm::kBlockHeaderBytes + size_t(channel) * half;
            for (uint32_t n = 0; n < 2 * half; ++n)
            {
                const uint8_t nibble = channels[channel].Encode(sampleAt(first + 1 + n, channel));
                // The earlier sample goes into the low four bits and the later one into the high
                // four. The OR relies on the resize above having zeroed the block.
                nibbles[n / 2] |= uint8_t(nibble << ((n & 1) != 0 ? 4 : 0));
            }
        }
    }
    return out;
}

bool DemoMusicData::BuildTrack(size_t index, std::vector<uint8_t>& out, std::string& error)
{
    if (index >= std::size(kTracks))
    {
        error = "no music track " + std::to_string(index);
        return false;
    }
    const Track& track = kTracks[index];
    const std::vector<uint8_t> data = EncodeStereo(RenderChord(track.m_root, track.m_seconds), kBlockBytes);
    out.assign(MusicFileHeader::kBytes, 0);
    std::memcpy(out.data(), "XA30", 4);
    PutWord(out, 4, kSecondsPerQuarter);
    PutWord(out, 8, kRate);
    PutWord(out, 12, MusicFileHeader::kAdpcm);
    PutWord(out, 16, MusicFileHeader::kBytes);
    PutWord(out, 24, uint32_t(data.size()));
    PutWord(out, 32, kBlockBytes * kBlocksPerRead);
    PutWord(out, 36, kBlockBytes);
    out.insert(out.end(), data.begin(), data.end());
    return true;
}
