/*
 * Builds the three files of one spoken mission line in memory: a generated audio track, a subtitle
 * file with a single entry and the text table that entry draws its words from. They agree through
 * shared values alone: the track's length and the subtitle's end both come from
 * kOnFootLineSeconds, and the subtitle's string id 0 is the id the text table gives kOnFootLine.
 * The builders don't call one another, so they can run in any order.
 */
#include "tools/content/DemoMissionSpeech.h"

#include "sound/music/MusicFile.h"
#include "tools/content/DemoMusicData.h"
#include "tools/content/StringTableWriter.h"
#include "tools/content/SubtitleFileWriter.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double kTwoPi = 6.283185307179586;

void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    std::memcpy(out.data() + at, &value, 4);
}

/// A voice-like tone: a low fundamental with two overtones whose pitch wavers, broken into
/// syllables four times a second.
std::vector<int16_t> RenderVoice(uint32_t seconds)
{
    const uint32_t frames = DemoMusicData::kRate * seconds;
    std::vector<int16_t> samples(size_t(frames) * 2);
    double phase = 0.0;
    for (uint32_t frame = 0; frame < frames; ++frame)
    {
        const double t = double(frame) / DemoMusicData::kRate;
        const double pitch = 140.0 + 25.0 * std::sin(kTwoPi * 1.5 * t);
        // The phase is summed frame by frame because the pitch moves between 115 and 165 Hz; sin(2
        // pi * pitch * t) would swing further and further off that range as t grows.
        phase += kTwoPi * pitch / DemoMusicData::kRate;
        const double syllable = std::fabs(std::sin(kTwoPi * 2.0 * t));
        const double value =
            syllable * (0.35 * std::sin(phase) + 0.15 * std::sin(2.0 * phase) + 0.08 * std::sin(3.0 * phase));
        // The three amplitudes add up to 0.58 at most, so the cast to 16 bits can't overflow.
        const auto sample = int16_t(std::lround(32767.0 * value));
        samples[2 * size_t(frame)] = sample;
        samples[2 * size_t(frame) + 1] = sample;
    }
    return samples;
}
} // namespace

bool DemoMissionSpeech::BuildOnFootTrack(std::vector<uint8_t>& out, std::string&)
{
    const std::vector<uint8_t> data =
        DemoMusicData::EncodeStereo(RenderVoice(kOnFootLineSeconds), DemoMusicData::kBlockBytes);
    // Words not set below, such as those at 20 and 28, stay 0 from this fill.
    out.assign(MusicFileHeader::kBytes, 0);
    std::memcpy(out.data(), "XA30", 4);
    PutWord(out, 4, DemoMusicData::kSecondsPerQuarter);
    PutWord(out, 8, DemoMusicData::kRate);
    PutWord(out, 12, MusicFileHeader::kAdpcm);
    PutWord(out, 16, MusicFileHeader::kBytes);
    PutWord(out, 24, uint32_t(data.size()));
    PutWord(out, 32, DemoMusicData::kBlockBytes * DemoMusicData::kBlocksPerRead);
    PutWord(out, 36, DemoMusicData::kBlockBytes);
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

bool DemoMissionSpeech::BuildOnFootSubtitles(std::vector<uint8_t>& out, std::string&)
{
    SubtitleFileWriter::Entry line;
    line.m_start = 0.0f;
    line.m_end = float(kOnFootLineSeconds);
    line.m_stringId = 0;
    line.m_flags = SubtitleFileWriter::kAllLanguages | SubtitleFileWriter::kCentred | SubtitleFileWriter::kAlwaysShown;
    out = SubtitleFileWriter::Write({{line}});
    return true;
}

bool DemoMissionSpeech::BuildOnFootTexts(std::vector<uint8_t>& out, std::string& error)
{
    return StringTableWriter::Write({{0, kOnFootLine}}, out, error);
}
