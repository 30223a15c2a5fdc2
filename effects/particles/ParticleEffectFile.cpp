/*
 * Turns a run of 32-bit words into effect definitions that point back into the file's own copy of
 * those words. Load walks the definitions in order, checks each emitter's keys and times, works
 * out its budget while times are still in seconds, then converts the block to frames in place. A
 * definition is stored only once its whole walk has passed; a fault skips that one, while running
 * out of words ends the load. Since blocks and keys are not copied again, the definitions hold
 * only until the next Clear or Load.
 */
#include "effects/particles/ParticleEffectFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kBlockWords = kEmitterBlockBytes / 4;
constexpr uint32_t kKeyWords = kKeyBytes / 4;
constexpr uint32_t kHeaderWords = kEffectHeaderBytes / 4;

// The word's bits are reinterpreted, not converted: 0x3F800000 reads as 1.0.
float FloatAt(const uint32_t* words, uint32_t index)
{
    return std::bit_cast<float>(words[index]);
}

void SetFloat(uint32_t* words, uint32_t index, float value)
{
    words[index] = std::bit_cast<uint32_t>(value);
}

/// Budget and frame conversion of one emitter whose block and keys have been checked.
int64_t ComputeBudget(const uint32_t* block, const ParticleEmitterKey* keys, uint32_t keyCount)
{
    float rate = FloatAt(block, EEmitterWord_Rate);
    float extraRate = FloatAt(block, EEmitterWord_ExtraRate);
    float life = FloatAt(block, EEmitterWord_Life);
    float extraLife = FloatAt(block, EEmitterWord_ExtraLife);
    // The budget has to cover the peak, so a track 0 key can only raise a value: a rate of 10 with
    // keys of 25 and 5 counts as 25. Keys on other tracks are left out.
    for (uint32_t k = 0; k < keyCount; ++k)
    {
        if (keys[k].m_track != 0)
            continue;
        switch (keys[k].m_parameter)
        {
        case EEmitterWord_Rate:
            rate = std::max(rate, keys[k].m_value);
            break;
        case EEmitterWord_ExtraRate:
            extraRate = std::max(extraRate, keys[k].m_value);
            break;
        case EEmitterWord_Life:
            life = std::max(life, keys[k].m_value);
            break;
        case EEmitterWord_ExtraLife:
            extraLife = std::max(extraLife, keys[k].m_value);
            break;
        default:
            break;
        }
    }
    // For a life no longer than the emission, the particles alive together are births per second
    // times the longest life: 10 + 2 a second living 3 + 1 seconds give 48.
    const double r = double(rate) + double(extraRate);
    const double l = double(life) + double(extraLife);
    const double duration = FloatAt(block, EEmitterWord_Duration);
    double budget = l * r;
    if ((block[EEmitterWord_Flags] & kEmitterFlagEndless) == 0 && l > duration)
        budget = l > 0.0 ? r / l * duration : 0.0;
    budget = std::ceil(budget);
    // One past the pool's limit stands for anything larger, so the conversion to an integer cannot
    // overflow and Load's check on the sum still refuses the definition.
    if (!std::isfinite(budget) || budget > double(ParticleEffectFile::kMostBudget) + 1.0)
        return int64_t(ParticleEffectFile::kMostBudget) + 1;
    // Negative lives or rates ask nothing; tested before the conversion, which could not hold them.
    if (!(budget > 0.0))
        return 0;
    return int64_t(budget);
}

/// Whether a time in seconds (a life, extra life or duration) stays within the reader's limit, so
/// that it converts to a finite number of frames an instance's age can reach.
bool IsTimeWithinLimit(float seconds)
{
    // The sign is ignored: -3600 passes as well as 3600, which becomes 216000 frames.
    return std::isfinite(seconds) && std::fabs(seconds) <= ParticleEffectFile::kMostSeconds;
}

bool IsTimeWord(int32_t word)
{
    return word == int32_t(EEmitterWord_Duration) || word == int32_t(EEmitterWord_Life) ||
           word == int32_t(EEmitterWord_ExtraLife);
}

// Must run once per block and after ComputeBudget, because it overwrites the seconds that the
// budget is computed from. Of the keys only the times change; their values stay as read.
void ConvertToFrames(uint32_t* block, ParticleEmitterKey* keys, uint32_t keyCount)
{
    for (uint32_t word :
         {uint32_t(EEmitterWord_Duration), uint32_t(EEmitterWord_Life), uint32_t(EEmitterWord_ExtraLife)})
        SetFloat(block, word, FloatAt(block, word) * 60.0f);
    for (uint32_t k = 0; k < keyCount; ++k)
        keys[k].m_time *= 60.0f;
    // Speeds per second become speeds per frame: 6 turns into 0.1.
    for (uint32_t word = EEmitterWord_StartSpeed; word < EEmitterWord_StartSpeed + 4; ++word)
        SetFloat(block, word, FloatAt(block, word) * (1.0f / 60.0f));
    // Acceleration divides by time squared, hence 60 times 60: 36 becomes 0.01.
    for (uint32_t word = EEmitterWord_Gravity; word < EEmitterWord_Gravity + 3; ++word)
        SetFloat(block, word, FloatAt(block, word) * (1.0f / 3600.0f));
}
} // namespace

void ParticleEffectFile::Clear()
{
    // Definitions are reset before the words go, as their header, block and key pointers lead into
    // them.
    for (uint32_t i = 0; i < m_count; ++i)
        m_definitions[i] = ParticleEffectDefinition{};
    m_count = 0;
    m_words.clear();
}

const ParticleEffectDefinition* ParticleEffectFile::Find(uint32_t id) const
{
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_definitions[i].GetId() == id)
            return &m_definitions[i];
    return nullptr;
}

uint32_t ParticleEffectFile::Load(const uint8_t* data, uint32_t size, const Refusal& refuse)
{
    // Clearing first means that an entry refused below leaves nothing of the previous load behind.
    Clear();
    // A tail of one to three bytes is ignored.
    const uint32_t total = size / 4;
    if (data == nullptr || total == 0)
    {
        refuse("holds no definition count");
        return 0;
    }
    // The copy gives aligned words that can be rewritten in place. It must not be resized after
    // this, since the definitions keep pointers into it.
    m_words.assign(total, 0u);
    std::memcpy(m_words.data(), data, size_t(total) * 4);
    uint32_t* const words = m_words.data();
    const uint32_t definitions = words[0];

    uint32_t at = 1;
    for (uint32_t d = 0; d < definitions; ++d)
    {
        const std::string name = "definition " + std::to_string(d);
        // The cursor never passes total, so this unsigned subtraction cannot wrap.
        if (total - at < kHeaderWords)
        {
            refuse(name + " reaches past the entry");
            break;
        }
        uint32_t* const header = words + at;
        const uint32_t emitters = header[0];
        at += kHeaderWords;
        std::string fault;
        // A fault found here does not end the walk: the emitters still have to be stepped over to
        // find the next definition. It also keeps the loop from indexing m_emitters past its end.
        if (d >= kMostDefinitions)
            fault = "is beyond the 50 a file may hold";
        if (emitters > kMostEmitters && fault.empty())
            fault = "has more than 10 emitters";

        ParticleEffectDefinition definition;
        definition.m_header = header;
        bool walked = true;
        int64_t budget = 0;
        for (uint32_t e = 0; e < emitters; ++e)
        {
            if (total - at < kBlockWords)
            {
                walked = false;
                break;
            }
            uint32_t* const block = words + at;
            const uint32_t keyCount = block[EEmitterWord_KeyCount];
            // Dividing the space left, instead of multiplying keyCount, keeps a huge count from
            // wrapping round and passing.
            if (keyCount > (total - at - kBlockWords) / kKeyWords)
            {
                walked = false;
                break;
            }
            // Moved on before the checks, so that a faulty emitter is still skipped at its full
            // length.
            at += kBlockWords + keyCount * kKeyWords;
            if (!fault.empty())
                continue;
            if (keyCount > kMostKeys)
            {
                fault = "has an emitter with more than 10 keys";
                continue;
            }
            auto* const keys = reinterpret_cast<ParticleEmitterKey*>(block + kBlockWords);
            for (uint32_t k = 0; k < keyCount && fault.empty(); ++k)
                if (keys[k].m_parameter < 0 || keys[k].m_parameter >= int32_t(EEmitterWord_Count) ||
                    !std::isfinite(keys[k].m_time) || !std::isfinite(keys[k].m_value))
                    fault = "has a key outside its emitter's block";
            for (uint32_t word :
                 {uint32_t(EEmitterWord_Rate), uint32_t(EEmitterWord_ExtraRate), uint32_t(EEmitterWord_Duration),
                  uint32_t(EEmitterWord_Life), uint32_t(EEmitterWord_ExtraLife)})
                if (fault.empty() && !std::isfinite(FloatAt(block, word)))
                    fault = "has a rate, life or duration that is not a finite number";
            for (uint32_t word :
                 {uint32_t(EEmitterWord_Duration), uint32_t(EEmitterWord_Life), uint32_t(EEmitterWord_ExtraLife)})
                if (fault.empty() && !IsTimeWithinLimit(FloatAt(block, word)))
                    fault = "has a life or duration longer than 3600 seconds";
            for (uint32_t k = 0; k < keyCount && fault.empty(); ++k)
                if (keys[k].m_track == 0 && IsTimeWord(keys[k].m_parameter) && !IsTimeWithinLimit(keys[k].m_value))
                    fault = "has a key giving a life or duration longer than 3600 seconds";
            if (!fault.empty())
                continue;
            ParticleEmitterDefinition& emitter = definition.m_emitters[e];
            emitter.m_block = block;
            emitter.m_keyCount = keyCount;
            for (uint32_t k = 0; k < keyCount; ++k)
                emitter.m_keys[k] = &keys[k];
            const int64_t own = ComputeBudget(block, keys, keyCount);
            budget += own;
            emitter.m_budget = int32_t(std::min<int64_t>(own, kMostBudget + 1));
            ConvertToFrames(block, keys, keyCount);
        }
        // Without this definition's full length the start of the next is unknown, so loading ends;
        // those already stored remain.
        if (!walked)
        {
            refuse(name + " reaches past the entry");
            break;
        }
        // Emitters share the limit: two of 3000 each pass alone but add up to 6000 and are
        // refused.
        if (fault.empty() && budget > kMostBudget)
            fault = "asks more than the 4450 particles of the pool";
        if (!fault.empty())
        {
            refuse(name + " (id " + std::to_string(header[1]) + ") " + fault);
            continue;
        }
        definition.m_emitterCount = emitters;
        m_definitions[m_count++] = definition;
    }
    return m_count;
}
