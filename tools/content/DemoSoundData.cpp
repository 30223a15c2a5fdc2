#include "tools/content/DemoSoundData.h"
#include "tools/content/SubtitleFileWriter.h"

#include "sound/BankImage.h"
#include "sound/GameSoundData.h"
#include "sound/game/CharacterPhraseFile.h"
#include "sound/game/CharacterSoundBank.h"
#include "sound/game/EffectSounds.h"
#include "tools/content/DemoParticleEffectData.h"
#include "world/seams/VehicleAudioSeams.h"
#include "tools/content/StringTableWriter.h"
#include "vehicles/bodies/VehicleContactFilter.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace
{
constexpr uint16_t kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

enum EWave
{
    EWave_Tone,    ///< one sine
    EWave_Chord,   ///< three sines, one per octave step (stereo: the third on the right only)
    EWave_Noise,   ///< a decaying noise burst
    EWave_Rotor,   ///< a low chord chopped by the blades, twelve beats a second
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
    // Front end: move, select and back clicks, a stereo chord, blips on the left and on the right
    // (money given and taken in a mission).
    {0, EWave_Tone,  1760.0, 0.03, 0,                                      50, -1},
    {0, EWave_Tone,  1320.0, 0.06, 0,                                      50, -1},
    {0, EWave_Tone,   880.0, 0.06, 0,                                      50, -1},
    {0, EWave_Chord,  440.0, 0.50, ESampleFlags_Stereo,                    40, -1},
    {0, EWave_Tone,  1000.0, 0.08, ESampleFlags_Left,                      50, -1},
    {0, EWave_Tone,  1000.0, 0.08, ESampleFlags_Right,                     50, -1},
    // A mission's tutorial box comes up: a soft two-note chime.
    {0, EWave_Chord,  660.0, 0.30, 0,                                      50, -1},
    // Resident in play: an impact and an engine loop.
    {1, EWave_Noise,    0.0, 0.25, 0,                                      60, -1},
    {1, EWave_Chord,   55.0, 0.50, 0,                                      80,  0},
    // The past era and the present era.
    {2, EWave_Tone,   330.0, 0.40, 0,                                      30, -1},
    {2, EWave_Tone,   220.0, 1.00, 0,                                      20,  0},
    {3, EWave_Tone,   392.0, 0.40, 0,                                      30, -1},
    {3, EWave_Tone,   294.0, 1.00, 0,                                      20,  0},
    // The vehicles: engine loops whose base notes follow the layers' reference speeds, so that
    // neighbouring layers meet at one pitch; the boost whistle, the squeal and the rumble loop too.
    {4, EWave_Chord,  50.0, 0.50, 0,                                      80,  0},
    {4, EWave_Chord, 100.0, 0.50, 0,                                      80,  0},
    {4, EWave_Chord, 150.0, 0.50, 0,                                      80,  0},
    {4, EWave_Chord, 200.0, 0.50, 0,                                      80,  0},
    {4, EWave_Tone,  440.0, 0.50, 0,                                      60,  0},
    {4, EWave_Tone,  900.0, 0.50, 0,                                      70,  0},
    {4, EWave_Tone,   40.0, 0.50, 0,                                      50,  0},
    {4, EWave_Noise,   0.0, 0.15, 0,                                      60, -1},
    {4, EWave_Chord,  70.0, 0.60, 0,                                      70, -1},
    {4, EWave_Tone,  300.0, 0.12, 0,                                      60, -1},
    {4, EWave_Noise,   0.0, 0.60, 0,                                      90, -1},
    {4, EWave_Rotor,  60.0, 0.50, 0,                                      80,  0},
    {4, EWave_Noise,   0.0, 0.12, 0,                                      85, -1},
    {4, EWave_Noise,   0.0, 0.40, 0,                                      85, -1},
    // The races: the count's short beep and the start's longer, higher tone.
    {6, EWave_Tone,   880.0, 0.20, 0,                                      90, -1},
    {6, EWave_Tone,  1760.0, 0.60, 0,                                      90, -1},
    // The tutorial boxes' bank: the progress notice's ping, two places no one plays yet, a box
    // coming up (a rising chime) and the last box going (a falling one).
    {180, EWave_Tone, 1175.0, 0.15, 0,                                      60, -1},
    {180, EWave_Tone,  523.0, 0.05, 0,                                      10, -1},
    {180, EWave_Tone,  523.0, 0.05, 0,                                      10, -1},
    {180, EWave_Chord, 523.0, 0.40, 0,                                      70, -1},
    {180, EWave_Chord, 392.0, 0.30, 0,                                      70, -1},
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
        case EWave_Rotor:
        {
            constexpr double kBeats = 12.0;
            const double chop = std::fabs(std::sin(kTwoPi * 0.5 * kBeats * t));
            left = right = 0.3 * (std::sin(kTwoPi * sound.m_hertz * t) + std::sin(kTwoPi * sound.m_hertz * 1.5 * t)) * chop;
            break;
        }
        }
        PutSample(out, left * (sound.m_wave == EWave_Noise ? 1.0 : fade));
        if (stereo)
            PutSample(out, right * fade);
    }
}

template <typename T>
void PutAt(std::vector<uint8_t>& bytes, size_t at, T value)
{
    if (bytes.size() < at + sizeof(T))
        bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

/// One tyre table entry: the surfaces, bank 4's plain and flat-tyre sounds, priority and pitches.
struct SurfaceEntry
{
    uint64_t m_surfaces;
    uint8_t m_sound;
    uint8_t m_volume;
    uint8_t m_alternativeSound;
    uint8_t m_alternativeVolume;
    uint8_t m_priority;
    float m_pitch;
    float m_alternativePitch;
};

constexpr uint64_t Surfaces(std::initializer_list<uint32_t> types)
{
    uint64_t mask = 0;
    for (const uint32_t type : types)
        mask |= uint64_t(1) << type;
    return mask;
}

using DemoSoundData::EVehicleSound_Rumble;
using DemoSoundData::EVehicleSound_Squeal;

// clang-format off
/// The skid table: the road, the kerb, the gravel and the water, each with its squeal or hiss.
const SurfaceEntry kSkidTable[] = {
    {Surfaces({DemoSoundData::kRoadSurface, DemoSoundData::kPavementSurface}), EVehicleSound_Squeal, 100, EVehicleSound_Rumble, 80, 2, 1.0f, 1.3f},
    {Surfaces({DemoSoundData::kKerbSurface}),   EVehicleSound_Squeal, 90,  EVehicleSound_Rumble, 80, 2, 0.9f, 1.3f},
    {Surfaces({DemoSoundData::kGravelSurface}), EVehicleSound_Rumble, 100, EVehicleSound_Rumble, 100, 3, 1.6f, 1.8f},
    {Surfaces({DemoSoundData::kWaterSurface}),  EVehicleSound_Rumble, 70,  EVehicleSound_Rumble, 70, 4, 0.5f, 0.5f},
};
/// The rolling table: the tyres' rumble, rougher off the road.
const SurfaceEntry kRollTable[] = {
    {Surfaces({DemoSoundData::kRoadSurface, DemoSoundData::kPavementSurface}), EVehicleSound_Rumble, 60, EVehicleSound_Rumble, 100, 1, 1.0f, 0.7f},
    {Surfaces({DemoSoundData::kKerbSurface}),   EVehicleSound_Rumble, 70,  EVehicleSound_Rumble, 100, 2, 1.2f, 0.8f},
    {Surfaces({DemoSoundData::kGravelSurface}), EVehicleSound_Rumble, 100, EVehicleSound_Rumble, 100, 3, 1.6f, 1.6f},
    {Surfaces({DemoSoundData::kWaterSurface}),  EVehicleSound_Rumble, 100, EVehicleSound_Rumble, 100, 4, 0.6f, 0.6f},
};
// clang-format on

void AppendTable(std::vector<uint8_t>& out, uint32_t countField, uint32_t offsetField, const SurfaceEntry* entries,
                 size_t count, bool withTyres)
{
    PutWord(out, countField, uint32_t(count));
    PutWord(out, offsetField, uint32_t(out.size()));
    for (size_t n = 0; n < count; ++n)
    {
        const SurfaceEntry& entry = entries[n];
        const size_t at = out.size();
        out.resize(at + 32, 0);
        PutAt<uint64_t>(out, at, entry.m_surfaces);
        PutAt<int16_t>(out, at + 8, int16_t(DemoSoundData::kVehicleBank));
        out[at + 10] = entry.m_sound;
        out[at + 11] = entry.m_volume;
        out[at + 12] = entry.m_alternativeSound;
        out[at + 13] = entry.m_alternativeVolume;
        out[at + 15] = entry.m_priority;
        PutAt<uint32_t>(out, at + 16, withTyres ? 0xFFFFFFFFu : 0u);
        PutAt<float>(out, at + 20, entry.m_pitch);
        PutAt<float>(out, at + 24, entry.m_alternativePitch);
    }
}

/// Tables A (skid) and B (rolling) of the game data.
void AppendSurfaceTables(std::vector<uint8_t>& out)
{
    AppendTable(out, 20, 24, kSkidTable, std::size(kSkidTable), true);
    AppendTable(out, 28, 32, kRollTable, std::size(kRollTable), false);
}

/// One impact rule: the surfaces on either body, the speeds, and the sound.
struct ImpactEntry
{
    uint64_t m_surfacesA;
    uint64_t m_surfacesB;
    int32_t m_lowest;
    int32_t m_highest;
    uint16_t m_bank;
    uint8_t m_sound;
    uint8_t m_volume;
};

/// A car's body: its own surface (1, as a building's wall), or the panel code its contacts carry
/// above the car's contact height. Which edge of the body's box meets a wall first turns on a
/// fraction of a degree of pitch, so a hit high on the body sounds as one low on it.
constexpr uint64_t kCarBodySurfaces = Surfaces({1, uint32_t(EVehicleContactSurface_Panel)});

/// The impacts, first match wins: a car body striking a building's wall (or another car's body)
/// hard crashes; anything else knocks with the resident impact.
const ImpactEntry kImpactRules[] = {
    {kCarBodySurfaces, kCarBodySurfaces, 5000, 1'000'000'000, uint16_t(DemoSoundData::kVehicleBank),
     uint8_t(DemoSoundData::EVehicleSound_Crash), 100},
    {~uint64_t(0), ~uint64_t(0), 0, 1'000'000'000, uint16_t(DemoSoundData::kResidentBank),
     uint8_t(DemoSoundData::kImpactSound), 100},
};

void AppendImpactRules(std::vector<uint8_t>& out)
{
    PutWord(out, GameSoundData::EField_ImpactCount, uint32_t(std::size(kImpactRules)));
    PutWord(out, GameSoundData::EField_ImpactRules, uint32_t(out.size()));
    for (const ImpactEntry& entry : kImpactRules)
    {
        const size_t at = out.size();
        out.resize(at + GameSoundData::kImpactRuleBytes, 0);
        PutAt<uint64_t>(out, at, entry.m_surfacesA);
        PutAt<uint64_t>(out, at + 8, entry.m_surfacesB);
        PutAt<float>(out, at + 16, 1.0f);
        PutAt<int32_t>(out, at + 20, entry.m_highest);
        PutAt<uint16_t>(out, at + 24, entry.m_bank);
        out[at + 26] = entry.m_sound;
        out[at + 27] = entry.m_volume;
        PutAt<int32_t>(out, at + 28, entry.m_lowest);
    }
}

/// One sliding rule: a car body (high or low) scraping along a wall rumbles.
void AppendSlidingRules(std::vector<uint8_t>& out)
{
    PutWord(out, GameSoundData::EField_SlidingCount, 1);
    PutWord(out, GameSoundData::EField_SlidingRules, uint32_t(out.size()));
    const size_t at = out.size();
    out.resize(at + 32, 0);
    PutAt<uint64_t>(out, at, kCarBodySurfaces);
    PutAt<uint64_t>(out, at + 8, kCarBodySurfaces);
    PutAt<float>(out, at + 16, 1.0f);
    PutAt<float>(out, at + 20, 0.5f);
    PutAt<float>(out, at + 24, 1000.0f);
    PutAt<int16_t>(out, at + 28, int16_t(DemoSoundData::kVehicleBank));
    out[at + 30] = uint8_t(DemoSoundData::EVehicleSound_Rumble);
    out[at + 31] = 100;
}

/// The positional sounds: the vehicle cue record (no cues), then the motorbike rider's crash, heard
/// as a crash or a thump in turn.
void AppendPositionalSounds(std::vector<uint8_t>& out)
{
    constexpr uint32_t kPositionalCount = 36;
    constexpr uint32_t kPositionalBlock = 40;
    constexpr size_t kEntryBytes = 48;
    PutWord(out, kPositionalCount, uint32_t(1 + std::size(DemoSoundData::kPoliceWeaponTypes)));
    PutWord(out, kPositionalBlock, uint32_t(out.size()));
    size_t at = out.size();
    out.resize(at + 12, 0xFF);
    PutAt<int16_t>(out, at, int16_t(DemoSoundData::kVehicleBank));
    // One entry: its id, four variations (255 none), the vehicle-context cue, no delayed cue, the
    // alternative cue.
    struct Entry
    {
        int32_t m_id;
        uint8_t m_sounds[4];
        uint8_t m_volumes[4];
        float m_pitches[4];
        uint8_t m_vehicleCue;
        uint8_t m_altCue;
        float m_altPitch;
    };
    const auto append = [&out](const Entry& entry) {
        const size_t start = out.size();
        out.resize(start + kEntryBytes, 0);
        PutAt<int16_t>(out, start, int16_t(DemoSoundData::kVehicleBank));
        out[start + 2] = uint8_t(int8_t(entry.m_id));
        for (size_t n = 0; n < 4; ++n)
        {
            out[start + 3 + n] = entry.m_sounds[n];
            out[start + 7 + n] = entry.m_volumes[n];
            PutAt<float>(out, start + 16 + 4 * n, entry.m_pitches[n]);
        }
        out[start + 11] = entry.m_vehicleCue;
        out[start + 12] = entry.m_vehicleCue == 0xFF ? 0 : 90;
        PutAt<float>(out, start + 32, 1.0f);
        out[start + 13] = 0xFF;   // no delayed cue
        PutAt<float>(out, start + 36, 1.0f);
        out[start + 40] = entry.m_altCue;
        out[start + 41] = entry.m_altCue == 0xFF ? 0 : 90;
        PutAt<float>(out, start + 44, entry.m_altPitch);
    };
    const auto crash = uint8_t(DemoSoundData::EVehicleSound_Crash);
    const auto thump = uint8_t(DemoSoundData::EVehicleSound_Thump);
    append({kRiderCrashSoundId, {crash, thump, crash, 255}, {100, 90, 80, 0}, {1.0f, 1.2f, 0.9f, 1.0f}, 0xFF, 0xFF, 1.0f});
    // The police's weapons: each type its own crack, higher for the pistols, the heavy ones a boom.
    for (const int32_t type : DemoSoundData::kPoliceWeaponTypes)
    {
        const bool heavy = type == 5 || type == 12;
        const auto shot = uint8_t(heavy ? DemoSoundData::EVehicleSound_HeavyShot : DemoSoundData::EVehicleSound_Shot);
        const float pitch = heavy ? 0.8f : (type == 4 || type == 10 ? 1.0f : 1.3f);
        append({type, {shot, shot, shot, 255}, {100, 95, 90, 0}, {pitch, pitch * 1.05f, pitch * 0.95f, 1.0f}, shot, shot,
                pitch});
    }
}

/// The object sounds, chosen by the kind of surface a round strikes: a splash on water, and a short
/// crack of the impact noise, in four pitches, on every other surface.
void AppendObjectSounds(std::vector<uint8_t>& out)
{
    constexpr uint32_t kObjectCount = 44;
    constexpr uint32_t kObjectBlock = 48;
    constexpr size_t kObjectBytes = 40;
    struct Entry
    {
        uint64_t m_kinds;
        float m_pitches[4];
        uint8_t m_volumes[4];
    };
    const uint64_t water = uint64_t(1) << DemoSoundData::kWaterSurface;
    const Entry entries[] = {
        {water, {0.5f, 0.55f, 0.45f, 0.5f}, {80, 75, 70, 80}},
        {~water, {1.8f, 2.0f, 1.6f, 2.2f}, {70, 65, 60, 70}},
    };
    PutWord(out, kObjectCount, uint32_t(std::size(entries)));
    PutWord(out, kObjectBlock, uint32_t(out.size()));
    for (const Entry& entry : entries)
    {
        const size_t start = out.size();
        out.resize(start + kObjectBytes, 0);
        PutAt<uint64_t>(out, start, entry.m_kinds);
        for (size_t n = 0; n < 4; ++n)
        {
            PutAt<float>(out, start + 8 + 4 * n, entry.m_pitches[n]);
            out[start + 24 + n] = uint8_t(DemoSoundData::kImpactSound);
            out[start + 28 + n] = entry.m_volumes[n];
        }
        PutAt<int16_t>(out, start + 32, int16_t(DemoSoundData::kResidentBank));
    }
}

/// The speech table, past half then present: both eras' radio speaks from the six radio banks
/// (sound code c is bank c >> 4 of the half, sound c & 15), the past a little softer.
void AppendSpeechTable(std::vector<uint8_t>& out)
{
    constexpr uint32_t kSpeechTable = 72;
    constexpr size_t kHalf = 112;
    constexpr size_t kVolume = 108;
    PutWord(out, kSpeechTable, uint32_t(out.size()));
    for (const uint8_t volume : {DemoSoundData::kPastRadioVolume, DemoSoundData::kPresentRadioVolume})
    {
        const size_t at = out.size();
        out.resize(at + kHalf, 0xFF);
        for (int n = 0; n < DemoSoundData::kRadioBankCount; ++n)
            PutAt<int16_t>(out, at + 2 * size_t(n), int16_t(DemoSoundData::kFirstRadioBank + n));
        out[at + kVolume] = volume;
    }
}

/// The character block: record A (speech at 90 %, thumps and knocks of bank 4 for the cues),
/// record B (the landing thump, each era's own tone for the takedown) and one type cue for every
/// kind of character.
void AppendCharacterBlock(std::vector<uint8_t>& out)
{
    constexpr size_t kRecordA = 16;
    constexpr size_t kRecordB = 32;
    constexpr size_t kTable = 52;
    const auto bank = int16_t(DemoSoundData::kVehicleBank);
    const auto thump = uint8_t(DemoSoundData::EVehicleSound_Thump);
    const auto door = uint8_t(DemoSoundData::EVehicleSound_Door);
    const auto crash = uint8_t(DemoSoundData::EVehicleSound_Crash);
    PutWord(out, CharacterSoundBank::kBlockField, uint32_t(out.size()));
    const size_t at = out.size();
    out.resize(at + kTable + CharacterSoundBank::kTypeEntryBytes, 0);
    PutAt<uint32_t>(out, at, uint32_t(kRecordA));
    PutAt<uint32_t>(out, at + 4, uint32_t(kRecordB));
    PutAt<uint32_t>(out, at + 8, 1);
    PutAt<uint32_t>(out, at + 12, uint32_t(kTable));
    uint8_t* const a = out.data() + at + kRecordA;
    std::memcpy(a, &bank, 2);
    const uint8_t recordA[] = {thump, 80, crash, 90, thump, door, crash, 70, thump, 80};
    std::memcpy(a + 2, recordA, sizeof(recordA));
    a[14] = 90;
    uint8_t* const b = out.data() + at + kRecordB;
    std::memcpy(b, &bank, 2);
    const uint8_t fixed[] = {thump, 70, thump, 80};
    std::memcpy(b + 2, fixed, sizeof(fixed));
    for (const auto& [field, eraBank] : {std::pair<size_t, int16_t>{10, int16_t(DemoSoundData::kPastEraBank)},
                                         std::pair<size_t, int16_t>{14, int16_t(DemoSoundData::kPresentEraBank)}})
    {
        std::memcpy(b + field, &eraBank, 2);
        b[field + 2] = 0;
        b[field + 3] = 90;
    }
    uint8_t* const c = out.data() + at + kTable;
    const uint64_t everyKind = ~uint64_t(0);
    std::memcpy(c, &everyKind, 8);
    std::memcpy(c + 8, &bank, 2);
    const uint8_t variations[] = {thump, thump, door, thump, 60};
    std::memcpy(c + 10, variations, sizeof(variations));
}

/// The effect sounds: the roof smoke rumbles low, as loud as it smokes.
void AppendEffectSounds(std::vector<uint8_t>& out)
{
    PutWord(out, EffectSounds::kCountField, 1);
    PutWord(out, EffectSounds::kTableField, uint32_t(out.size()));
    const size_t at = out.size();
    out.resize(at + EffectSounds::kEntryBytes, 0);
    PutAt<uint32_t>(out, at, DemoParticleEffectData::kRoofSmokeId);
    PutAt<int16_t>(out, at + 4, int16_t(DemoSoundData::kVehicleBank));
    out[at + 6] = uint8_t(DemoSoundData::EVehicleSound_Rumble);
    out[at + 7] = DemoSoundData::kRoofSmokeVolume;
    PutAt<float>(out, at + 8, DemoSoundData::kRoofSmokePitch);
}

/// The police units' sound of each era: the rotor loop of the vehicles' bank.
void AppendAiRecord(std::vector<uint8_t>& out)
{
    constexpr uint32_t kAiRecord = 96;
    PutWord(out, kAiRecord, uint32_t(out.size()));
    for (int era = 0; era < 2; ++era)
    {
        const size_t at = out.size();
        out.resize(at + 4, 0);
        PutAt<int16_t>(out, at, int16_t(DemoSoundData::kVehicleBank));
        out[at + 2] = uint8_t(DemoSoundData::EVehicleSound_Rotor);
        out[at + 3] = 80;
    }
}
} // namespace

namespace
{
/// A bank image ("VS11") of the sounds, in order.
void WriteBankImage(const std::vector<const DemoSound*>& sounds, std::vector<uint8_t>& out)
{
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
}
} // namespace

bool DemoSoundData::BuildBankImage(int bank, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<const DemoSound*> sounds;
    for (const DemoSound& sound : kSounds)
        if (sound.m_bank == bank)
            sounds.push_back(&sound);
    // A radio bank: sixteen short blips rising sample by sample.
    std::vector<DemoSound> blips;
    if (bank >= kFirstRadioBank && bank < kFirstRadioBank + kRadioBankCount)
        for (int sound = 0; sound < kRadioSoundsPerBank; ++sound)
        {
            const int sample = (bank - kFirstRadioBank) * kRadioSoundsPerBank + sound;
            blips.push_back(DemoSound{bank, EWave_Tone, RadioBlipHertz(sample), 0.1, 0, 90, -1});
        }
    for (const DemoSound& blip : blips)
        sounds.push_back(&blip);
    if ((sounds.empty() && bank != kFreeBank) || sounds.size() > size_t(BankImage::kMaxSounds))
    {
        error = "sound bank " + std::to_string(bank) + " has no sounds or more than 16";
        return false;
    }
    WriteBankImage(sounds, out);
    return true;
}

bool DemoSoundData::BuildPhraseFile(std::vector<uint8_t>& out, std::string& error)
{
    // The header, the index block (one voice: voice type 0 on page 0, every other type on page 0
    // too), the page, then the 48 phrases: blips rising by category and by phrase, all one length.
    constexpr uint32_t kIndexOffset = CharacterPhraseTable::kHeaderBytes;
    constexpr uint32_t kIndexBytes = 8;
    constexpr uint32_t kPageOffset = kIndexOffset + CharacterPhraseTable::kPageBytes;
    constexpr uint32_t kFirstPhrase = kPageOffset + CharacterPhraseTable::kPageBytes;
    out.assign(kFirstPhrase, 0);
    PutWord(out, 0, CharacterPhraseTable::kMagic);
    PutWord(out, 4, kIndexBytes);
    PutWord(out, 8, kIndexOffset);
    PutWord(out, CharacterPhraseTable::kFirstPageField, kPageOffset);
    PutWord(out, kIndexOffset, 1);
    PutWord(out, kIndexOffset + 4, 0);
    uint32_t phraseBytes = 0;
    for (int category = 0; category < CharacterPhraseTable::kCategories; ++category)
        for (int phrase = 0; phrase < CharacterPhraseTable::kPhrases; ++phrase)
        {
            const DemoSound blip{-1, EWave_Tone, 300.0 + 60.0 * category + 20.0 * phrase, 0.12, 0, 70, -1};
            std::vector<uint8_t> image;
            WriteBankImage({&blip}, image);
            if (phraseBytes != 0 && image.size() != phraseBytes)
            {
                error = "the phrases are not all one length";
                return false;
            }
            phraseBytes = uint32_t(image.size());
            const uint32_t word = CharacterPhraseTable::kWordsPerCategory * uint32_t(category) + uint32_t(phrase);
            PutWord(out, kPageOffset + 4 * word, uint32_t(out.size()));
            out.insert(out.end(), image.begin(), image.end());
        }
    PutWord(out, 12, phraseBytes);
    return true;
}

bool DemoSoundData::BuildBankFile(std::vector<uint8_t>& out, std::string& error)
{
    constexpr uint32_t kBanks = kFileBankCount;
    static_assert(kBanks <= BankImage::kMaxFileBanks);
    out.assign(BankImage::kFileHeaderBytes, 0);
    std::memcpy(out.data(), "BK31", 4);
    PutWord(out, 4, kBanks);
    for (uint32_t bank = 0; bank < kBanks; ++bank)
    {
        // A free place spans nothing: its offset is the next bank's.
        PutWord(out, 8 + 4 * bank, uint32_t(out.size()));
        if (bank >= uint32_t(kBankCount) && bank != uint32_t(kTutorialBank))
            continue;
        std::vector<uint8_t> image;
        if (!BuildBankImage(int(bank), image, error))
            return false;
        out.insert(out.end(), image.begin(), image.end());
    }
    PutWord(out, 8 + 4 * kBanks, uint32_t(out.size()));
    return true;
}

bool DemoSoundData::BuildGameData(std::vector<uint8_t>& out, std::string&)
{
    // The header, then the lists: resident banks 1, 4 and 180, past era bank 2, present era bank 3; the
    // tyre tables, the impact rules and the sliding rule.
    out.assign(GameSoundData::kHeaderBytes, 0);
    std::memcpy(out.data(), "GS33", 4);
    const auto bankList = [&out](GameSoundData::EField countField, GameSoundData::EField offsetField,
                                 std::initializer_list<uint16_t> slots) {
        PutWord(out, countField, uint32_t(slots.size()));
        PutWord(out, offsetField, uint32_t(out.size()));
        for (const uint16_t slot : slots)
        {
            out.resize(out.size() + 2, 0);
            std::memcpy(out.data() + out.size() - 2, &slot, 2);
        }
        out.resize((out.size() + 3) & ~size_t(3), 0);   // kept word-aligned
    };
    bankList(GameSoundData::EField_ResidentCount, GameSoundData::EField_ResidentBanks,
             {uint16_t(kResidentBank), uint16_t(kVehicleBank), uint16_t(kTutorialBank)});
    bankList(GameSoundData::EField_PastCount, GameSoundData::EField_PastBanks, {uint16_t(kPastEraBank)});
    bankList(GameSoundData::EField_PresentCount, GameSoundData::EField_PresentBanks, {uint16_t(kPresentEraBank)});
    AppendSurfaceTables(out);
    AppendImpactRules(out);
    AppendSlidingRules(out);
    AppendPositionalSounds(out);
    AppendObjectSounds(out);
    AppendSpeechTable(out);
    AppendAiRecord(out);
    AppendCharacterBlock(out);
    AppendEffectSounds(out);
    // The streets' default reverb: the alley preset at three tenths of its level.
    constexpr uint32_t kDefaultEnvironmentField = 68;
    constexpr int32_t kAlleyPreset = 3;
    const float defaultLevel = 0.3f;
    PutWord(out, kDefaultEnvironmentField, uint32_t(out.size()));
    out.resize(out.size() + 16, 0);
    std::memcpy(out.data() + out.size() - 16, &kAlleyPreset, 4);
    std::memcpy(out.data() + out.size() - 12, &defaultLevel, 4);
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

/// A subtitle block of one track holding one line: the string id shown from `start` to `end`
/// seconds, centred, white, in every text language even with subtitles switched off.
std::vector<uint8_t> SubtitleBlock(uint32_t stringId, float start, float end)
{
    using namespace SubtitleFileWriter;
    return Write({{{start, end, stringId, kAllLanguages | kCentred | kAlwaysShown}}});
}
} // namespace


bool DemoSoundData::BuildVehicleBank(std::vector<uint8_t>& out, std::string& error)
{
    // The entry: "VS11", the player car's vehicle sound block at 16, then the bank record. The
    // record is the bank's image with its slot in the first word and its sample data length in the
    // fourth.
    constexpr uint32_t kBlockOffset = 16;
    std::vector<uint8_t> record;
    if (!BuildBankRecord(kVehicleBankSlot, record, error))
        return false;
    const std::vector<uint8_t> block = BuildVehicleSoundBlock(kPlayerCarModel);
    out.assign(kBlockOffset, 0);
    std::memcpy(out.data(), "VS11", 4);
    PutWord(out, 4, kBlockOffset);
    out.insert(out.end(), block.begin(), block.end());
    PutWord(out, 8, uint32_t(out.size()));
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

std::vector<uint8_t> DemoSoundData::BuildVehicleSoundBlock(uint32_t modelId)
{
    constexpr size_t kBlockBytes = 316;
    constexpr int16_t kNone = -1;
    const auto bank = int16_t(kVehicleBank);
    std::vector<uint8_t> block(kBlockBytes, 0);
    const auto cue = [&block](size_t at, int16_t cueBank, int sound, int volume) {
        PutAt<int16_t>(block, at, cueBank);
        block[at + 2] = uint8_t(int8_t(sound));
        block[at + 3] = uint8_t(volume);
    };
    const auto curve = [&block](size_t at, float reference, float x0, float x1, float x2, float x3) {
        for (const float value : {reference, x0, x1, x2, x3})
        {
            PutAt<float>(block, at, value);
            at += 4;
        }
    };
    PutAt<uint32_t>(block, 0, modelId);
    // Layer sets A (under load) and B (off load): the four loops, crossing over between their
    // reference speeds; off load they sound softer.
    const float corners[4][4] = {{0.0f, 0.0f, 3500.0f, 5500.0f},
                                 {3500.0f, 5500.0f, 6500.0f, 8500.0f},
                                 {6500.0f, 8500.0f, 9500.0f, 11500.0f},
                                 {9500.0f, 11500.0f, 14000.0f, 16000.0f}};
    for (const auto& [set, volume] : {std::pair<size_t, int>{4, 100}, std::pair<size_t, int>{92, 55}})
    {
        PutAt<int16_t>(block, set, bank);
        for (size_t layer = 0; layer < 4; ++layer)
        {
            block[set + 2 + layer] = uint8_t(EVehicleSound_EngineFirst + int(layer));
            curve(set + 8 + 20 * layer, kLayerReference[layer], corners[layer][0], corners[layer][1],
                  corners[layer][2], corners[layer][3]);
        }
        block[set + 6] = uint8_t(volume);
    }
    cue(180, kNone, -1, 0);                       // no special voice
    cue(188, bank, EVehicleSound_Extra, 50);      // the boost whistle
    PutAt<float>(block, 196, 1.0f);
    curve(200, 9600.0f, 4000.0f, 8000.0f, 14000.0f, 16000.0f);
    cue(220, bank, EVehicleSound_Thump, 40);      // lift-off
    cue(224, bank, EVehicleSound_Start, 100);     // engine start
    cue(228, bank, EVehicleSound_Door, 90);       // occupant cues: a door
    cue(232, bank, EVehicleSound_Door, 90);
    cue(236, kNone, -1, 0);
    cue(240, bank, EVehicleSound_Crash, 100);     // the level cue: a hit, as loud as it was hard
    cue(244, bank, EVehicleSound_Rumble, 80);     // voice P: scraping along
    cue(252, bank, EVehicleSound_Thump, 70);      // a tyre goes flat
    cue(260, kNone, -1, 0);
    cue(268, bank, EVehicleSound_Crash, 50);      // glass cracks
    cue(272, bank, EVehicleSound_Crash, 90);      // glass breaks
    PutAt<int16_t>(block, 284, bank);             // paired cues: hitch and unhitch
    block[286] = uint8_t(EVehicleSound_Door);
    block[287] = uint8_t(EVehicleSound_Thump);
    block[288] = 80;
    PutAt<int16_t>(block, 292, bank);             // jolts: a thump at every level
    for (size_t level = 0; level < 3; ++level)
        block[294 + level] = uint8_t(EVehicleSound_Thump);
    block[297] = 70;
    PutAt<float>(block, 300, 0.05f);
    PutAt<float>(block, 304, 0.1f);
    PutAt<float>(block, 308, 0.2f);
    PutAt<uint32_t>(block, 312, 1u);
    PutAt<uint32_t>(block, 276, modelId == kPlayerCarModel ? kPlayerCarRadioFlag : 0u);   // the radio's name
    return block;
}

bool DemoSoundData::BuildVehicleSoundFile(std::vector<uint8_t>& out, std::string&)
{
    // The header, the bank list (bank 4), then the default block.
    constexpr uint32_t kListOffset = 12;
    constexpr uint32_t kBlockOffset = 16;
    out.assign(kBlockOffset, 0);
    std::memcpy(out.data(), "VB10", 4);
    PutWord(out, 4, kListOffset);
    PutWord(out, 8, kBlockOffset);
    PutAt<uint16_t>(out, kListOffset, 1);
    PutAt<uint16_t>(out, kListOffset + 2, uint16_t(kVehicleBank));
    const std::vector<uint8_t> block = BuildVehicleSoundBlock(0);
    out.insert(out.end(), block.begin(), block.end());
    return true;
}
