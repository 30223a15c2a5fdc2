/*
 * Keeps the player pointers, the population channels and the traffic model lists for a stretch of
 * play. A step runs the player's update first and then moves the step phase on. The density and
 * multiplier setters store their half and push the product to the traffic or pedestrian service at
 * once. The weighted traffic lists are built from the held vehicle models, and the raw weights of
 * one build feed the next through m_weightMemory.
 */
#include "world/GameWorld.h"

#include "world/StreamingFocus.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/seams/CharacterRosterService.h"
#include "vehicles/VehicleSystemService.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelTable.h"

#include <algorithm>

namespace
{
/// Traffic spawns once per 1 / (value x this) seconds.
constexpr float kSpawnIntervalFactor = 0.5f;

void FollowPlayer(const PlayerObject* player)
{
    if (auto* focus = GetService<StreamingFocus>(EService_StreamingFocus))
        focus->Follow(player);
}
} // namespace

GameWorld* GameWorld::Get()
{
    return GetService<GameWorld>(EWorldService_GameWorld);
}

// Channel values, withheld models, remembered weights and the halt word are not reset here, so
// they carry over into the new start.
void GameWorld::Start()
{
    m_stepPhase = 0;
    m_playerInstance = nullptr;
    m_player = nullptr;
    m_policeTold = false;
    m_areaRadii[0] = kAreaRadius;
    m_areaRadii[1] = kAreaOuterRadius;
    m_startHealthPending = true;
}

void GameWorld::Update()
{
    UpdatePlayer();
    AdvanceStepPhase();
}

void GameWorld::EndSession()
{
    // m_player is left as it is; ClearPlayer or the next Start drops it.
    m_playerInstance = nullptr;
}

void GameWorld::UpdatePlayer()
{
    if (m_player == nullptr)
        return;
    CharacterInterface* const character = m_player->GetCharacter();
    // The flag stays set through steps without a character, so the health goes in on the first
    // step that has one, before the player's own update runs.
    if (m_startHealthPending && character != nullptr)
    {
        character->SetHealth(m_player->GetStartingHealth());
        m_startHealthPending = false;
    }
    m_player->Update();
    // The update may have changed the player's character.
    CharacterInterface* const current = m_player->GetCharacter();
    if (current == nullptr || m_policeTold)
        return;
    const bool dead = current->IsDead();
    if (!dead && !current->IsUncontrolled())
        return;
    // Only Start clears this latch, so the police get at most one report between two starts. A
    // step in which the service is absent uses it up too.
    m_policeTold = true;
    if (auto* police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
    {
        // Death takes precedence when the character is both dead and uncontrolled.
        if (dead)
            police->OnPlayerDead();
        else
            police->OnPlayerOutOfPlay();
    }
}

bool GameWorld::GetPlayerPosition(Vector4& out) const
{
    if (m_player == nullptr)
        return false;
    m_player->GetPosition(out);
    return true;
}

CharacterInterface* GameWorld::GetPlayerCharacter() const
{
    return m_player != nullptr ? m_player->GetCharacter() : nullptr;
}

void GameWorld::SetPlayer(PlayerObject* player)
{
    m_player = player;
    FollowPlayer(player);
}

// The focus is released only if it still follows this player; a different target stays. The
// comparison needs the old m_player, so the pointer is cleared last.
void GameWorld::ClearPlayer()
{
    // The streaming focus must not go on following a player that is going away.
    if (auto* focus = GetService<StreamingFocus>(EService_StreamingFocus))
        if (m_player != nullptr && focus->GetFollowed() == m_player)
            focus->Follow(nullptr);
    m_player = nullptr;
    m_playerInstance = nullptr;
}

void GameWorld::PlacePlayer(const Matrix44& matrix)
{
    if (m_player == nullptr)
        return;
    // The matrix goes in first, so that the focus is handed a player already at the new place.
    m_player->SetMatrix(matrix);
    FollowPlayer(m_player);
}

void GameWorld::GetAreaRadii(float (&out)[2]) const
{
    out[0] = m_areaRadii[0];
    out[1] = m_areaRadii[1];
}

void GameWorld::SetPopulationDensity(int32_t channel, float density)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    m_channels[channel].m_density = density;
    ApplyChannel(channel);
}

void GameWorld::SetPopulationMultiplier(int32_t channel, float multiplier)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    m_channels[channel].m_multiplier = multiplier;
    ApplyChannel(channel);
}

float GameWorld::GetPopulationDensity(int32_t channel) const
{
    return channel >= 0 && channel < kChannelCount ? m_channels[channel].m_density : 0.0f;
}

float GameWorld::GetPopulationMultiplier(int32_t channel) const
{
    return channel >= 0 && channel < kChannelCount ? m_channels[channel].m_multiplier : 0.0f;
}

// The stored values survive an absent service, but nothing retries: the next setter call for the
// channel applies them.
void GameWorld::ApplyChannel(int32_t channel)
{
    constexpr int32_t kPedestrianChannel = 2;
    const float value = m_channels[channel].m_density * m_channels[channel].m_multiplier;
    if (channel == kPedestrianChannel)
    {
        if (auto* pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager))
            pedestrians->SetDensity(value);
        return;
    }
    auto* const traffic = GetService<TrafficPopulationService>(EWorldService_TrafficPopulation);
    if (traffic == nullptr)
        return;
    // Zero has to be caught before the division below, which would give an infinite interval.
    if (value == 0.0f)
    {
        traffic->SetChannelEnabled(channel, false);
        return;
    }
    // A value of 1 gives 1 / (1 x 0.5) = 2 seconds between spawns, a value of 4 gives 0.5. The
    // interval is set before the channel is enabled, so the channel does not come on with an older
    // one.
    traffic->SetSpawnInterval(channel, 1.0f / (value * kSpawnIntervalFactor));
    traffic->SetChannelEnabled(channel, true);
}

void GameWorld::WithholdTrafficModel(uint32_t modelId)
{
    const uint32_t* const begin = m_withheld;
    const uint32_t* const end = begin + m_withheldCount;
    // Withholding is not counted: one ReleaseTrafficModel call frees the model however often it
    // was withheld.
    if (m_withheldCount >= kMaxWithheldModels || std::find(begin, end, modelId) != end)
        return;
    m_withheld[m_withheldCount++] = modelId;
}

void GameWorld::ReleaseTrafficModel(uint32_t modelId)
{
    uint32_t* const end = m_withheld + m_withheldCount;
    uint32_t* const found = std::find(m_withheld, end, modelId);
    if (found == end)
        return;
    // Closes the gap so that the used entries stay packed and in order: releasing 5 from {5, 7, 9}
    // leaves {7, 9}.
    std::copy(found + 1, end, found);
    --m_withheldCount;
}

// Asks three sources in turn: the ambient table, the weights of the previous build, then the model
// record's flags. A result of 0 with use true keeps the model in the list without weight; use
// false leaves it out.
float GameWorld::FindModelWeight(uint32_t modelId, uint32_t recordFlags, bool hasRecord, const uint16_t* ambientIds,
                                 const uint8_t* ambientFlags, int32_t ambientCount, bool& use) const
{
    use = true;
    for (int32_t i = 0; i < ambientCount; ++i)
    {
        // The byte itself is the weight: 3 gives 3.0, while 2 and below give 0.
        if (ambientIds[i] == modelId)
            return ambientFlags[i] > kLowestAmbientWeight ? float(ambientFlags[i]) : 0.0f;
    }
    // A model that has left the ambient table keeps its last weight, even 0, as long as it appears
    // in every build in between.
    for (int32_t i = 0; i < m_weightMemory.m_count; ++i)
    {
        if (m_weightMemory.m_entries[i].m_modelId == modelId)
            return m_weightMemory.m_entries[i].m_weight;
    }
    if (!hasRecord || (recordFlags & VehicleModelTable::kFlagAmbient) == 0)
    {
        use = false;
        return 0.0f;
    }
    return (recordFlags & VehicleModelTable::kFlagRare) != 0 ? 0.0f : kDefaultModelWeight;
}

void GameWorld::BuildTrafficModelWeights(TrafficModelList& all, TrafficModelList& plain)
{
    all.Clear();
    plain.Clear();
    const uint16_t* ambientIds = nullptr;
    const uint8_t* ambientFlags = nullptr;
    int32_t ambientCount = 0;
    if (const auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
        ambientCount = spooler->GetAmbientIds(EResourceKind_Vehicle, ambientIds, ambientFlags);
    // With a count of 0 FindModelWeight does not read through either pointer.
    if (ambientIds == nullptr || ambientFlags == nullptr)
        ambientCount = 0;

    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    if (cache == nullptr)
    {
        m_weightMemory = all;
        return;
    }
    uint32_t models[TrafficModelList::kCapacity];
    const int32_t count = std::clamp(cache->GetHeldModels(models, TrafficModelList::kCapacity), 0,
                                     int32_t(TrafficModelList::kCapacity));
    const auto* const vehicles = GetService<VehicleSystemService>(EService_VehicleSystem);
    const auto* const table = GetService<VehicleModelTable>(EVehicleService_ModelTable);
    const uint32_t* const withheldBegin = m_withheld;
    const uint32_t* const withheldEnd = withheldBegin + m_withheldCount;

    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t id = models[i];
        // The variant test drops id 0x1034, since 0x1034 & 0xF000 is not 0, and lets 0x0034
        // through.
        if ((vehicles != nullptr && vehicles->IsModelReserved(id)) ||
            std::find(withheldBegin, withheldEnd, id) != withheldEnd || (id & kVariantBits) != 0)
            continue;
        const VehicleModelRecord* const record = table != nullptr ? table->FindModel(id) : nullptr;
        const bool hasRecord = record != nullptr;
        const uint32_t flags = hasRecord ? record->m_flags : 0u;
        // A model without a record can still enter the full list through an ambient or remembered
        // weight, but not the plain one.
        const bool isPlain = hasRecord && (flags & VehicleModelTable::kFlagSpecial) == 0;
        bool use = false;
        const float weight = FindModelWeight(id, flags, hasRecord, ambientIds, ambientFlags, ambientCount, use);
        if (!use)
            continue;
        const TrafficModelList::Entry entry{id, cache->GetDefinition(id), weight};
        all.m_entries[all.m_count++] = entry;
        all.m_total += weight;
        if (isPlain)
        {
            plain.m_entries[plain.m_count++] = entry;
            plain.m_total += weight;
        }
    }
    // Saved before the scaling: the next build mixes these weights with raw ambient bytes and the
    // default of 3, so normalised ones would count for far too little.
    m_weightMemory = all;
    // A list whose total is 0 keeps its weights of 0: it has nothing to draw from.
    for (TrafficModelList* list : {&all, &plain})
    {
        if (list->m_total <= 0.0f)
            continue;
        // Weights 3 and 9 total 12 and become 0.25 and 0.75. If only the first is plain, it
        // becomes 1 in the plain list. m_total keeps the sum from before the scaling.
        const float scale = 1.0f / list->m_total;
        for (int32_t i = 0; i < list->m_count; ++i)
            list->m_entries[i].m_weight *= scale;
    }
}
