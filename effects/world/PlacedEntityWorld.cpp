/*
 * Answers questions about the running city by passing each to the service that knows, and reads
 * packed fields out of placed-entity records. Services are looked up anew at each call and none is
 * kept, so a query made while one is absent gets a neutral answer instead of failing.
 */
#include "effects/world/PlacedEntityWorld.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "world/RoadNetworkAccess.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkLookups.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/PackedEntityRecord.h"
#include "world/static/PortalVisibility.h"
#include "world/static/VisibilitySet.h"

#include <cstring>

namespace
{
/// An amber lamp: what the road network answers for a signal it does not hold.
constexpr uint32_t kAmber = 2;

class GameEntityWorld final : public PlacedEntityWorld
{
public:
    void VisitInCircle(const EntityCircleQuery& query, EntityRecordVisitor& visitor) override
    {
        if (auto* set = GetService<ActiveEntitySet>(EWorldService_ActiveEntitySet))
            set->VisitInCircle(ActiveEntityQuery{query, true, true}, visitor);
    }
    bool IsVisibilityBitSet(uint32_t regionKey, uint32_t bit) override
    {
        const auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
        const VisibilitySet* const entry = portals != nullptr ? portals->FindEntry(regionKey) : nullptr;
        // The bit is checked against the entry's count before it is read; a bit beyond it, or a
        // missing entry, answers false.
        return entry != nullptr && bit < entry->GetInstanceCount() && entry->IsActivated(bit);
    }
    const DataBounds* FindPrjt(uint32_t key) override
    {
        const auto* const manager = GetService<ChunkManager>(EService_PrjtChunkManager);
        const ChunkHandler* const handler =
            manager != nullptr ? LevelChunkLookups::FindPrjtByKey(*manager, key) : nullptr;
        // Points at the handler's own data, so the caller must not free it.
        return handler != nullptr ? &handler->Data() : nullptr;
    }
    uint32_t GetSignalState(uint32_t reference) override
    {
        const auto* const roads = GetService<RoadQueryService>(EWorldService_RoadNetworkQuery);
        return roads != nullptr ? roads->GetSignalState(reference) : kAmber;
    }
    Vector4 GetCameraPosition() override
    {
        const Camera* const camera = GetCurrentCamera();
        // Without a camera the answer is the origin, with w 1 as for a point.
        return camera != nullptr ? camera->GetMatrix().m_rows[3] : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    }
};
} // namespace

PlacedEntityWorld& PlacedEntityWorld::Game()
{
    static GameEntityWorld s_world;
    return s_world;
}

namespace PlacedEntityBytes
{
uint32_t ReadWord(const uint8_t* record, uint32_t at)
{
    // Copied bytewise because the offset need not be aligned; the caller ensures that two bytes
    // are there.
    uint16_t word = 0;
    std::memcpy(&word, record + at, sizeof(word));
    return word;
}

uint32_t RegionKey(const uint8_t* record, uint32_t at)
{
    int16_t first = 0;
    int16_t second = 0;
    PackedEntityPayload::UnpackSignedBytePair(uint16_t(ReadWord(record, at)), first, second);
    // The casts to 16 bits stop a negative first value from filling the upper half: -1 and 2 give
    // 0x0002FFFF.
    return uint32_t(uint16_t(first)) | uint32_t(uint16_t(second)) << 16;
}
} // namespace PlacedEntityBytes
