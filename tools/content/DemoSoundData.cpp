#include "tools/content/DemoSoundData.h"

#include "sound/BankImage.h"
#include "sound/GameSoundData.h"
#include "tools/content/StringTableWriter.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint16_t kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

enum EWave
{
    EWave_Tone,    ///< one sine
    EWave_Chord,   ///< three sines, one per octave step (stereo: the third on the right only)
    EWave_Noise,   ///< a decaying noise burst
};

/// One sound of the table.
struct DemoSound
{
    int m_bank;
    EWave m_wave;
    double m_hertz;
    double m_seconds;
    uint8_t m_flags;
    uint8_t m_priority;
    int32_t m_loop;   ///< 0: loops; -1: plays once
};

// clang-format off
constexpr DemoSound kSounds[] = {
    // Front end: move, select and back clicks, a stereo chord, blips on the left and on the right.
    {0, EWave_Tone,  1760.0, 0.03, 0,                                      50, -1},
    {0, EWave_Tone,  1320.0, 0.06, 0,                                      50, -1},
    {0, EWave_Tone,   880.0, 0.06, 0,                                      50, -1},
    {0, EWave_Chord,  440.0, 0.50, ESampleFlags_Stereo,                    40, -1},
    {0, EWave_Tone,  1000.0, 0.08, ESampleFlags_Left,                      50, -1},
    {0, EWave_Tone,  1000.0, 0.08, ESampleFlags_Right,                     50, -1},
    // Resident in play: an impact and an engine loop.
    {1, EWave_Noise,    0.0, 0.25, 0,                                      60, -1},
    {1, EWave_Chord,   55.0, 0.50, 0,                                      80,  0},
    // The past era and the present era.
    {2, EWave_Tone,   330.0, 0.40, 0,                                      30, -1},
    {2, EWave_Tone,   220.0, 1.00, 0,                                      20,  0},
    {3, EWave_Tone,   392.0, 0.40, 0,                                      30, -1},
    {3, EWave_Tone,   294.0, 1.00, 0,                                      20,  0},
    // The vehicle's streamed bank.
    {20, EWave_Chord, 110.0, 0.50, 0,                                      70,  0},
    // The streamed speech bank: one spoken line stands in as a rising tone.
    {21, EWave_Tone,  196.0, 1.20, 0,                                      90, -1},
};
// clang-format on

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &value, 4);
}

void PutSample(std::vector<uint8_t>& out, double value)
{
    const double clamped = value > 1.0 ? 1.0 : (value < -1.0 ? -1.0 : value);
    const auto sample = int16_t(std::lround(clamped * 32767.0));
    const size_t at = out.size();
    out.resize(at + 2);
    std::memcpy(out.data() + at, &sample, 2);
}

/// The sound's 16-bit samples, interleaved when stereo. Loops are whole periods, so they join
/// without a click; one-shots fade out.
void Render(const DemoSound& sound, std::vector<uint8_t>& out)
{
    const auto frames = uint32_t(sound.m_seconds * kRate);
    const bool stereo = (sound.m_flags & ESampleFlags_Stereo) != 0;
    uint32_t noise = 0x12345678u;
    for (uint32_t frame = 0; frame < frames; ++frame)
    {
        const double t = double(frame) / kRate;
        const double fade = sound.m_loop >= 0 ? 1.0 : 1.0 - double(frame) / frames;
        double left = 0.0;
        double right = 0.0;
        switch (sound.m_wave)
        {
        case EWave_Tone:
            left = right = 0.5 * std::sin(kTwoPi * sound.m_hertz * t);
            break;
        case EWave_Chord:
            left = 0.25 * (std::sin(kTwoPi * sound.m_hertz * t) + std::sin(kTwoPi * sound.m_hertz * 2.0 * t));
            right = left + 0.25 * std::sin(kTwoPi * sound.m_hertz * 3.0 * t);
            if (!stereo)
                left = right;
            break;
        case EWave_Noise:
            noise = noise * 1664525u + 1013904223u;
            left = right = 0.8 * (double(noise >> 16) / 32768.0 - 1.0) * fade;
            break;
        }
        PutSample(out, left * (sound.m_wave == EWave_Noise ? 1.0 : fade));
        if (stereo)
            PutSample(out, right * fade);
    }
}
} // namespace

bool DemoSoundData::BuildBankImage(int bank, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<const DemoSound*> sounds;
    for (const DemoSound& sound : kSounds)
        if (sound.m_bank == bank)
            sounds.push_back(&sound);
    if (sounds.empty() || sounds.size() > size_t(BankImage::kMaxSounds))
    {
        error = "sound bank " + std::to_string(bank) + " has no sounds or more than 16";
        return false;
    }
    const uint32_t dataStart = BankImage::kHeaderBytes + BankImage::kSoundHeaderBytes * uint32_t(sounds.size());
    out.assign(dataStart, 0);
    std::memcpy(out.data(), "VS11", 4);
    PutWord(out, 4, uint32_t(sounds.size()));
    PutWord(out, 8, dataStart);
    for (size_t n = 0; n < sounds.size(); ++n)
    {
        const DemoSound& sound = *sounds[n];
        const uint32_t offset = uint32_t(out.size()) - dataStart;
        Render(sound, out);
        uint8_t* header = out.data() + BankImage::kHeaderBytes + BankImage::kSoundHeaderBytes * n;
        const uint32_t bytes = uint32_t(out.size()) - dataStart - offset;
        std::memcpy(header, &offset, 4);
        std::memcpy(header + 4, &bytes, 4);
        std::memcpy(header + 8, &kRate, 2);
        header[10] = sound.m_flags;
        header[11] = sound.m_priority;
        std::memcpy(header + 12, &sound.m_loop, 4);
    }
    return true;
}

bool DemoSoundData::BuildBankFile(std::vector<uint8_t>& out, std::string& error)
{
    constexpr uint32_t kBanks = 4;
    out.assign(BankImage::kFileHeaderBytes, 0);
    std::memcpy(out.data(), "BK31", 4);
    PutWord(out, 4, kBanks);
    for (uint32_t bank = 0; bank < kBanks; ++bank)
    {
        std::vector<uint8_t> image;
        if (!BuildBankImage(int(bank), image, error))
            return false;
        PutWord(out, 8 + 4 * bank, uint32_t(out.size()));
        out.insert(out.end(), image.begin(), image.end());
    }
    PutWord(out, 8 + 4 * kBanks, uint32_t(out.size()));
    return true;
}

bool DemoSoundData::BuildGameData(std::vector<uint8_t>& out, std::string&)
{
    // The header, then the lists: resident bank 1, past era bank 2, present era bank 3, and one
    // impact rule: any surfaces at any speed make bank 1's impact at full volume.
    out.assign(GameSoundData::kHeaderBytes, 0);
    std::memcpy(out.data(), "GS33", 4);
    const auto bankList = [&out](GameSoundData::EField countField, GameSoundData::EField offsetField, uint16_t slot) {
        PutWord(out, countField, 1);
        PutWord(out, offsetField, uint32_t(out.size()));
        out.resize(out.size() + 4, 0);   // one slot, kept word-aligned
        std::memcpy(out.data() + out.size() - 4, &slot, 2);
    };
    bankList(GameSoundData::EField_ResidentCount, GameSoundData::EField_ResidentBanks, kResidentBank);
    bankList(GameSoundData::EField_PastCount, GameSoundData::EField_PastBanks, kPastEraBank);
    bankList(GameSoundData::EField_PresentCount, GameSoundData::EField_PresentBanks, kPresentEraBank);
    PutWord(out, GameSoundData::EField_ImpactCount, 1);
    PutWord(out, GameSoundData::EField_ImpactRules, uint32_t(out.size()));
    std::vector<uint8_t> rule(GameSoundData::kImpactRuleBytes, 0);
    const uint64_t anySurface = ~uint64_t(0);
    const float pitch = 1.0f;
    const int32_t highest = 1'000'000;
    const uint16_t bank = kResidentBank;
    const int32_t lowest = 0;
    std::memcpy(rule.data(), &anySurface, 8);
    std::memcpy(rule.data() + 8, &anySurface, 8);
    std::memcpy(rule.data() + 16, &pitch, 4);
    std::memcpy(rule.data() + 20, &highest, 4);
    std::memcpy(rule.data() + 24, &bank, 2);
    rule[26] = uint8_t(kImpactSound);
    rule[27] = 100;
    std::memcpy(rule.data() + 28, &lowest, 4);
    out.insert(out.end(), rule.begin(), rule.end());
    return true;
}

namespace
{
/// A bank image as a streamed record: the slot in its first word, the sample data length in its fourth.
bool BuildBankRecord(int slot, std::vector<uint8_t>& record, std::string& error)
{
    if (!DemoSoundData::BuildBankImage(slot, record, error))
        return false;
    uint32_t dataStart = 0;
    std::memcpy(&dataStart, record.data() + 8, 4);
    PutWord(record, 0, uint32_t(slot));
    PutWord(record, 12, uint32_t(record.size()) - dataStart);
    return true;
}

void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value)
{
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    PutWord(bytes, at, word);
}

/// A subtitle block of one track holding one line: the string id shown from `start` to `end`
/// seconds, centred, white, in every text language even with subtitles switched off.
std::vector<uint8_t> SubtitleBlock(uint32_t stringId, float start, float end)
{
    constexpr uint32_t kMagic = 0xB308CF10u;
    constexpr uint32_t kTrackOffset = 8 + 4 * 12;
    constexpr uint32_t kAllLanguages = 0x3FFFu;
    constexpr uint32_t kCentred = 2u << 14;
    constexpr uint32_t kAlwaysShown = 1u << 21;
    std::vector<uint8_t> block(kTrackOffset + 8 + 24, 0);
    PutWord(block, 0, kMagic);
    PutWord(block, 4, 1);
    PutWord(block, 8, kTrackOffset);
    PutWord(block, kTrackOffset, 1);
    const uint32_t entry = kTrackOffset + 8;
    PutFloat(block, entry, start);
    PutFloat(block, entry + 4, end);
    PutWord(block, entry + 8, kAllLanguages | kCentred | kAlwaysShown | (stringId << 22));
    PutWord(block, entry + 12, 0xFFFFFFFFu);
    PutFloat(block, entry + 16, 1.0f);
    PutFloat(block, entry + 20, 1.0f);
    return block;
}
} // namespace


bool DemoSoundData::BuildVehicleBank(std::vector<uint8_t>& out, std::string& error)
{
    // The entry: "VS11", no vehicle sound block, the bank record at 16. The record is the bank's
    // image with its slot in the first word and its sample data length in the fourth.
    constexpr uint32_t kRecordOffset = 16;
    std::vector<uint8_t> record;
    if (!BuildBankRecord(kVehicleBankSlot, record, error))
        return false;
    out.assign(kRecordOffset, 0);
    std::memcpy(out.data(), "VS11", 4);
    PutWord(out, 8, kRecordOffset);
    out.insert(out.end(), record.begin(), record.end());
    return true;
}

bool DemoSoundData::BuildSpeechBank(std::vector<uint8_t>& out, std::string& error)
{
    // The entry: "SS12", a word, the bank record at 32, a word, the sample table after the record.
    constexpr uint32_t kRecordOffset = 32;
    constexpr uint32_t kTableBytes = 4096;
    constexpr uint32_t kSubtitleOffset = 256;   // past the entries of samples 0-15
    std::vector<uint8_t> record;
    if (!BuildBankRecord(kSpeechBankSlot, record, error))
        return false;
    std::vector<uint8_t> text;
    if (!StringTableWriter::Write({{kSpeechLineId, u"Control: the car is yours. Drive safely."}}, text, error))
        return false;
    const std::vector<uint8_t> subtitles = SubtitleBlock(kSpeechLineId, 0.0f, 1.2f);
    const auto textOffset = uint32_t(kSubtitleOffset + subtitles.size());
    if (textOffset + text.size() > kTableBytes)
    {
        error = "the speech bank's subtitles do not fit its sample table";
        return false;
    }
    std::vector<uint8_t> table(kTableBytes, 0);
    PutWord(table, uint32_t(kSpeechSample) * 16 + 4, kSubtitleOffset);
    PutWord(table, uint32_t(kSpeechSample) * 16 + 12, textOffset);
    std::memcpy(table.data() + kSubtitleOffset, subtitles.data(), subtitles.size());
    std::memcpy(table.data() + textOffset, text.data(), text.size());

    const auto tableOffset = uint32_t((kRecordOffset + record.size() + 3) & ~size_t(3));
    out.assign(kRecordOffset, 0);
    std::memcpy(out.data(), "SS12", 4);
    PutWord(out, 8, kRecordOffset);
    PutWord(out, 16, tableOffset);
    out.insert(out.end(), record.begin(), record.end());
    out.resize(tableOffset, 0);
    out.insert(out.end(), table.begin(), table.end());
    return true;
}
