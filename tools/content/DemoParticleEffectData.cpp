/*
 * Compiles a text table of particle effects into a binary archive, and separately packs the
 * effects placed in a level into entity records. BuildArchive reads the source text, BuildEntry
 * has ParseLine gather it into effects and emitters and writes those out as 32-bit words, and the
 * entry is stored with its pictures in an inner archive that is then wrapped as a whole file. For
 * placed effects, ParseEffectLine reads a line and EffectRecord makes the record, whose switch
 * SetSwitch can set again later.
 */
#include "tools/content/DemoParticleEffectData.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/maths/Matrix44.h"
#include "core/maths/PackedQuaternion.h"
#include "core/maths/Quaternion.h"
#include "effects/particles/ParticleEffectDefinition.h"
#include "tools/content/DemoFiles.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoParticlePictures.h"
#include "world/static/PackedEntityRecord.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

namespace DemoParticleEffectData
{
namespace
{
constexpr uint32_t kTag = 0x54445450; // "PTDT"
constexpr uint32_t kEffectClass = 7;
constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;

// An emitter is kept as the very words that will be written, with floats stored by their bit
// pattern, so a value the text leaves out is written as 0. The keys are held apart because their
// number isn't known until the emitter's last line.
struct Emitter
{
    uint32_t m_words[EEmitterWord_Count] = {};
    std::vector<ParticleEmitterKey> m_keys;
};

struct Effect
{
    uint32_t m_id = 0;
    uint32_t m_flags = 0;
    float m_cullRadius = 0.0f;
    std::vector<Emitter> m_emitters;
};

/// A named value: its first word, how many numbers it takes and which of them are angles.
struct Field
{
    uint32_t m_word;
    uint32_t m_count;
    uint32_t m_angleMask;
};

const std::map<std::string, Field>& Fields()
{
    // An angle mask of 3 marks both numbers as degrees. The start and end sizes share one run of
    // eight words, four each, hence the + 4.
    static const std::map<std::string, Field> fields = {
        {"rate", {EEmitterWord_Rate, 2, 0}},
        {"duration", {EEmitterWord_Duration, 1, 0}},
        {"life", {EEmitterWord_Life, 2, 0}},
        {"gravity", {EEmitterWord_Gravity, 3, 0}},
        {"heading", {EEmitterWord_Heading, 2, 3}},
        {"elevation", {EEmitterWord_Elevation, 2, 3}},
        {"startspeed", {EEmitterWord_StartSpeed, 2, 0}},
        {"endspeed", {EEmitterWord_EndSpeed, 2, 0}},
        {"startsize", {EEmitterWord_Sizes, 4, 0}},
        {"endsize", {EEmitterWord_Sizes + 4, 4, 0}},
        {"startcolour", {EEmitterWord_StartColour, 8, 0}},
        {"endcolour", {EEmitterWord_EndColour, 8, 0}},
        {"halfsize", {EEmitterWord_HalfSize, 1, 0}},
    };
    return fields;
}

// Returns an empty string on success, or else what is wrong with the line. Lines depend on their
// order: an emitter joins the latest effect, and a point, key or value goes to that effect's
// latest emitter, so the checks for a missing effect or emitter must come before the calls to
// back().
std::string ParseLine(std::vector<Effect>& effects, const std::string& key, std::istringstream& words)
{
    if (key == "Effect")
    {
        Effect effect;
        std::string id;
        if (!(words >> id >> effect.m_flags >> effect.m_cullRadius))
            return "an effect needs an id, flags and a cull radius";
        // Base 0 lets the id be written in decimal or, with 0x in front, in hexadecimal.
        effect.m_id = uint32_t(std::stoul(id, nullptr, 0));
        effects.push_back(effect);
        return {};
    }
    if (effects.empty())
        return "an emitter or value before the first effect";
    Effect& effect = effects.back();
    if (key == "Emitter")
    {
        Emitter emitter;
        if (!(words >> emitter.m_words[EEmitterWord_Texture] >> emitter.m_words[EEmitterWord_Shape] >>
              emitter.m_words[EEmitterWord_Flags]))
            return "an emitter needs a picture, shape and flags";
        if (effect.m_emitters.size() >= kMostEmitters)
            return "an effect holds 10 emitters";
        effect.m_emitters.push_back(emitter);
        return {};
    }
    if (effect.m_emitters.empty())
        return "a value before the effect's first emitter";
    Emitter& emitter = effect.m_emitters.back();
    if (key == "point")
    {
        uint32_t n = 0;
        float p[3];
        // The limit on n keeps the write below inside the four points' twelve words: point 2's y
        // goes to EEmitterWord_Points + 7.
        if (!(words >> n >> p[0] >> p[1] >> p[2]) || n > 3)
            return "a point needs its number (0-3) and x y z";
        for (uint32_t a = 0; a < 3; ++a)
            emitter.m_words[EEmitterWord_Points + 3 * n + a] = std::bit_cast<uint32_t>(p[a]);
        return {};
    }
    if (key == "key")
    {
        ParticleEmitterKey k{};
        if (!(words >> k.m_time >> k.m_track >> k.m_parameter >> k.m_value))
            return "a key needs a time, track, parameter and value";
        if (emitter.m_keys.size() >= kMostKeys)
            return "an emitter holds 10 keys";
        emitter.m_keys.push_back(k);
        return {};
    }
    const auto field = Fields().find(key);
    if (field == Fields().end())
        return "unknown key " + key;
    for (uint32_t i = 0; i < field->second.m_count; ++i)
    {
        float value = 0.0f;
        if (!(words >> value))
            return key + " needs " + std::to_string(field->second.m_count) + " numbers";
        // Bit i of the mask belongs to the i-th number, so a heading of 90 is stored as about
        // 1.5708.
        if ((field->second.m_angleMask >> i) & 1u)
            value *= kRadians;
        emitter.m_words[field->second.m_word + i] = std::bit_cast<uint32_t>(value);
    }
    return {};
}

// Writes the low byte first whatever the machine's own byte order: 0x11223344 becomes 44 33 22 11.
void Put(std::vector<uint8_t>& out, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(word >> shift));
}
} // namespace

bool BuildEntry(const std::string& text, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<Effect> effects;
    size_t lines = 0;
    if (!DemoFiles::ParseTableLines(
            text, kSourcePath, error, lines,
            [&](const std::string& key, std::istringstream& words) { return ParseLine(effects, key, words); }))
        return false;
    if (effects.size() > kMostDefinitions)
    {
        error = std::string(kSourcePath) + ": a file holds 50 effects";
        return false;
    }
    out.clear();
    Put(out, uint32_t(effects.size()));
    for (const Effect& effect : effects)
    {
        // Each effect opens with five words, the last of them 0, and its emitters follow directly.
        Put(out, uint32_t(effect.m_emitters.size()));
        Put(out, effect.m_id);
        Put(out, effect.m_flags);
        Put(out, std::bit_cast<uint32_t>(effect.m_cullRadius));
        Put(out, 0);
        for (const Emitter& emitter : effect.m_emitters)
        {
            // The key count comes from the list itself, since parsing never fills that word in.
            // The keys follow their emitter at four words each, so an emitter with two keys takes
            // EEmitterWord_Count + 8 words.
            for (uint32_t w = 0; w < EEmitterWord_Count; ++w)
                Put(out, w == EEmitterWord_KeyCount ? uint32_t(emitter.m_keys.size()) : emitter.m_words[w]);
            for (const ParticleEmitterKey& k : emitter.m_keys)
            {
                Put(out, std::bit_cast<uint32_t>(k.m_time));
                Put(out, uint32_t(k.m_track));
                Put(out, uint32_t(k.m_parameter));
                Put(out, std::bit_cast<uint32_t>(k.m_value));
            }
        }
    }
    return true;
}

bool BuildArchive(const std::filesystem::path& sourceDir, std::vector<uint8_t>& out, std::string& error)
{
    std::string text;
    std::vector<uint8_t> entry;
    if (!DemoFiles::ReadSourceText(sourceDir / kSourcePath, text, error) || !BuildEntry(text, entry, error))
        return false;
    ChunkArchiveWriter inner(EChunkLayout_Image);
    if (!inner.AddEntry(kTag, 0, entry.data(), uint32_t(entry.size()), "ParticleEffects"))
    {
        error = "cannot add the particle effects";
        return false;
    }
    // The pictures the definitions name come with them.
    if (!DemoParticlePictures::AddPictureEntry(inner, DemoParticlePictures::kEffectFileGroup, error))
        return false;
    // The inner archive is finished into its own buffer first, because the outer one stores it
    // whole as a single file's contents.
    std::vector<uint8_t> image;
    return inner.Write(image, error) &&
           DemoLevelData::WholeFileArchive(image, DemoLevelData::kParticleEffectEntries, "ParticleEffects", out, error);
}

// The result says whether the line was an effect line, not whether it was good: a malformed one
// also returns true, with the reason in problem. The caller passes problem in empty, since any
// text already there keeps the effect from being added.
bool ParseEffectLine(std::vector<PlacedEffect>& effects, const std::string& key, std::istringstream& words,
                     std::string& problem)
{
    if (key != "Effect")
        return false;
    PlacedEffect effect;
    std::string id;
    if (!(words >> id >> effect.m_x >> effect.m_y >> effect.m_z >> effect.m_yawDegrees))
        problem = "an effect needs an id, position and turn";
    else
        effect.m_effectId = uint32_t(std::stoul(id, nullptr, 0));
    // The switch prop is optional; a line that ends after the turn gives an effect without a
    // switch.
    if (problem.empty() && !(words >> effect.m_switchProp))
        effect.m_switchProp.clear();
    if (problem.empty())
        effects.push_back(effect);
    return true;
}

std::vector<uint8_t> EffectRecord(const PlacedEffect& effect)
{
    std::vector<uint8_t> bytes(PackedEntityRecord::GetSize(kEffectClass), 0);
    auto* const record = reinterpret_cast<PackedEntityRecord*>(bytes.data());
    record->SetEntityClass(kEffectClass);
    record->SetPosition({effect.m_x, effect.m_y, effect.m_z, 1.0f}, false);
    // A turn about the y axis as a quaternion takes the sine and cosine of half the angle: 90
    // degrees gives y and w of about 0.7071 each.
    const float half = effect.m_yawDegrees * kRadians * 0.5f;
    const Quaternion turn{0.0f, std::sin(half), 0.0f, std::cos(half)};
    PackedRotation rotation{};
    rotation.SetPacked(PackQuaternion32(turn));
    // The id is stored as two 16-bit words, high half first: 0x00012345 becomes 0x0001 and 0x2345.
    // The packed rotation follows in the same order.
    const uint16_t words[4] = {uint16_t(effect.m_effectId >> 16), uint16_t(effect.m_effectId & 0xFFFF), rotation.m_high,
                               rotation.m_low};
    std::memcpy(bytes.data() + PackedEntityRecord::kHeaderBytes, words, sizeof(words));
    if (!effect.m_switchProp.empty())
    {
        record->m_flags = uint16_t(record->m_flags | kSwitchableFlag);
        // The record starts out with region key 0 and bit 0xFFFF; a later SetSwitch call
        // overwrites both.
        SetSwitch(bytes, 0, 0xFFFF);
    }
    return bytes;
}

void SetSwitch(std::vector<uint8_t>& record, uint16_t regionKey, uint16_t bit)
{
    // A record too short to hold the bit is left unchanged, and the caller isn't told.
    if (record.size() < kSwitchBitAt + sizeof(bit))
        return;
    std::memcpy(record.data() + kSwitchRegionAt, &regionKey, sizeof(regionKey));
    std::memcpy(record.data() + kSwitchBitAt, &bit, sizeof(bit));
}
}
