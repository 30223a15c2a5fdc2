/*
 * Answers questions about vehicle models and passes a few effects on to the installed host. Names,
 * classes and flags come from the model table, while sizes and paint colours come from the
 * definition cache, and only for models it holds. The two closest-match searches scan their
 * candidates in order and keep the lowest score. A model without a record counts as class 1 with
 * no flags.
 */
#include "vehicles/VehicleModelQueries.h"

#include "core/registry/ServiceTable.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/PackedColour.h"
#include "vehicles/VehicleDefinitionCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Not owned here. The functions below test it only for null, so a host must be replaced or cleared
// before it is destroyed.
VehicleQueryHost* s_host = nullptr;

constexpr char kUnknownName[] = "unknown";
constexpr float kRumbleThreshold = 0.01f;
constexpr float kShellSpeed = 20.0f;
constexpr int32_t kShellSound = 13;
constexpr int32_t kPaintColours = 8;
// Model a's colour may be any of the eight words 142 to 149, but only 142 to 148 of model b are
// offered as answers.
constexpr int32_t kChoosableColours = 7;
constexpr int32_t kFirstPaintValue = 142;
// The largest distance possible: three channels, each differing by at most 1 with a weight of at
// most 1.
constexpr float kFarColour = 3.0f;
constexpr uint32_t kVariantBits = 0xF000;

const VehicleModelRecord* RecordOf(uint32_t modelId)
{
    const VehicleModelTable* const table = GetService<VehicleModelTable>(EVehicleService_ModelTable);
    return table != nullptr ? table->FindModel(modelId) : nullptr;
}

/// The three colour channels of a packed colour (bits 24-31, 16-23, 8-15), each over 255.
void Channels(uint32_t colour, float (&out)[3])
{
    const Vector4 channels = DecodePackedColour(colour);
    out[0] = channels.x;
    out[1] = channels.y;
    out[2] = channels.z;
}
} // namespace

VehicleQueryHost* SetVehicleQueryHost(VehicleQueryHost* host)
{
    VehicleQueryHost* const previous = s_host;
    s_host = host;
    return previous;
}

float NextVehicleRandom()
{
    // 1 lies outside the generator's range, so a test of "random below strength" fails for every
    // strength up to 1.
    return s_host != nullptr ? s_host->NextRandom() : 1.0f;
}

VehicleClass GetModelClass(const VehicleDefinition& definition)
{
    const VehicleModelRecord* const record = RecordOf(definition.GetModelId());
    return record != nullptr ? VehicleClass(record->m_class) : 1;
}

int32_t GetVehicleModelName(uint32_t modelId, char* buffer, size_t length)
{
    if (buffer == nullptr || length == 0)
        return 0;
    const VehicleModelRecord* const record = RecordOf(modelId);
    const char* const name = record != nullptr ? record->m_name : kUnknownName;
    // A name may fill its whole field and have no terminator, so the search for its end is
    // bounded.
    const size_t stored = record != nullptr ? strnlen(name, VehicleModelRecord::kNameBytes) : sizeof kUnknownName - 1;
    // One byte is kept for the terminator: a length of 4 gives "unk" and answers 3.
    const size_t copied = std::min(stored, length - 1);
    std::memcpy(buffer, name, copied);
    buffer[copied] = '\0';
    return int32_t(copied);
}

uint32_t FindClosestLoadedVehicleModel(uint32_t modelId)
{
    const VehicleDefinitionCache* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    const VehicleModelRecord* const record = RecordOf(modelId);
    // GetDefinition falls back to another model's definition when this one is not held, so without
    // this test the search could compare against the wrong size. A model whose use count is 1 or
    // more is refused here as well.
    if (cache == nullptr || !cache->HasDefinition(modelId))
        return VehicleDefinition::kNoModel;
    const VehicleClass modelClass = record != nullptr ? record->m_class : 1;
    const uint32_t flags = record != nullptr ? record->m_flags : 0;
    const Vector4& size = cache->GetDefinition(modelId)->GetBoxSize();
    uint32_t held[VehicleDefinitionCache::kCapacity];
    const int32_t count = cache->GetHeldModels(held, VehicleDefinitionCache::kCapacity);
    uint32_t best = VehicleDefinition::kNoModel;
    float bestScore = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t candidate = held[i];
        const VehicleModelRecord* const other = RecordOf(candidate);
        const VehicleClass otherClass = other != nullptr ? other->m_class : 1;
        const uint32_t otherFlags = other != nullptr ? other->m_flags : 0;
        // This may also be the cache's fallback, which is why the model id of the definition is
        // compared with the candidate below.
        const VehicleDefinition* const definition = cache->GetDefinition(candidate);
        // Flag 0x40 on the wanted model demands it of the candidate, while 0x10 and 0x20 are
        // refused on a candidate unless the wanted model has them too. Both must agree on being a
        // motorbike and on being class 6. Candidates with variant bits, reserved ones and those
        // without the ambient flag are passed over.
        if (candidate == modelId || ((flags & 0x40) != 0 && (otherFlags & 0x40) == 0) ||
            ((flags & 0x10) == 0 && (otherFlags & 0x10) != 0) || (candidate & kVariantBits) != 0 ||
            IsMotorbikeClass(otherClass) != IsMotorbikeClass(modelClass) || (otherClass == 6) != (modelClass == 6) ||
            definition == nullptr || definition->GetModelId() != candidate ||
            (s_host != nullptr && s_host->IsModelReserved(candidate)) ||
            (otherFlags & VehicleModelTable::kFlagAmbient) == 0 || ((flags & 0x20) == 0 && (otherFlags & 0x20) != 0))
            continue;
        const Vector4& otherSize = definition->GetBoxSize();
        // Differences in z weigh half as much again: 0.2 in z with 0.1 in both y and x scores 0.3
        // + 0.1 + 0.1 = 0.5.
        const float score =
            std::fabs(otherSize.z - size.z) * 1.5f + std::fabs(otherSize.y - size.y) + std::fabs(otherSize.x - size.x);
        // The first candidate is taken whatever its score. On a tie the earlier one stays, which
        // is the lower id because the held ids ascend.
        if (best == VehicleDefinition::kNoModel || score < bestScore)
        {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

int32_t FindClosestPaintColour(uint32_t modelA, int32_t colourIndex, uint32_t modelB)
{
    const VehicleDefinitionCache* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    if (cache == nullptr || !cache->HasDefinition(modelA) || !cache->HasDefinition(modelB))
        return 0;
    const HandlingBlock& a = cache->GetDefinition(modelA)->GetHandling();
    const HandlingBlock& b = cache->GetDefinition(modelB)->GetHandling();
    float wanted[3];
    // The mask wraps the index instead of refusing it: 9 reads colour 1, and -1 reads colour 7.
    Channels(a.GetWord(kFirstPaintValue + (colourIndex & (kPaintColours - 1))), wanted);
    const float largest = std::max({wanted[0], wanted[1], wanted[2]});
    float weights[3] = {1.0f, 1.0f, 1.0f};
    // Each channel is weighted by its share of the strongest one, so 0.8, 0.4, 0 gives weights 1,
    // 0.5, 0 and a channel absent from the wanted colour does not count. Black keeps equal
    // weights, which avoids dividing by zero.
    if (largest > 0.0f)
    {
        for (int32_t c = 0; c < 3; ++c)
            weights[c] = wanted[c] / largest;
    }
    int32_t best = 0;
    float bestDistance = kFarColour;
    for (int32_t i = 0; i < kChoosableColours; ++i)
    {
        float channels[3];
        Channels(b.GetWord(kFirstPaintValue + i), channels);
        float distance = 0.0f;
        for (int32_t c = 0; c < 3; ++c)
            distance += std::fabs(channels[c] - wanted[c]) * weights[c];
        // Equal distances keep the lower index, and if nothing is nearer than the starting
        // distance the answer stays 0.
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void PlayDrivingRumble(float strength)
{
    // The random value is drawn last, so a strength at or below the threshold does not advance the
    // generator. A strength of 0.25 rumbles on about one call in four.
    if (strength > kRumbleThreshold && s_host != nullptr && s_host->NextRandom() < strength)
        s_host->PlayRumbleImpulse(0, strength);
}

void FireTankShell(const Vector4& muzzle, const Vector4& direction, const PhysicsBody* gunBody)
{
    if (s_host == nullptr)
        return;
    // The direction's length scales the speed, so it should be a unit vector for the shell to
    // leave at 20.
    Vector4 velocity = direction.Scale(kShellSpeed);
    if (gunBody != nullptr)
        velocity = velocity.Add(gunBody->GetLinearVelocity());
    s_host->FireShell(muzzle, velocity);
    s_host->PlaySoundAt(muzzle, kShellSound);
}

bool VehicleColourSet::HasCustomColour(int32_t slot) const
{
    // The range is tested first, so that a slot of -1 never indexes the flags.
    return slot >= 0 && slot < kSlots && (m_flags[slot] & kCustomFlag) != 0;
}

void VehiclePartCommand::SetPartMotion(int32_t partIndex, float startValue, int32_t target, float firstRate,
                                       float secondRate, bool switch0, bool switch1, bool switch2, bool switch3)
{
    m_kind = kMovePart;
    m_partIndex = partIndex;
    m_startValue = startValue;
    m_target = target;
    m_firstRate = firstRate;
    m_secondRate = secondRate;
    // Bits 0-4 are cleared before the switches are set, so old switches do not linger: 0x3F with
    // switch0 and switch2 becomes 0x25.
    m_flags =
        (m_flags & ~0x1Fu) | (switch0 ? 1u : 0u) | (switch1 ? 2u : 0u) | (switch2 ? 4u : 0u) | (switch3 ? 8u : 0u);
}
