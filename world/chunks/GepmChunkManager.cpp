/*
 * Ties each GEPM chunk's physics blob to a slot of the physics world for as long as the chunk's
 * data is kept. The handler resolves and registers the blob when the data is kept, and remembers
 * the world and slot only on success. Release and destruction both end in Unregister, which does
 * nothing without such a registration.
 */
#include "world/chunks/GepmChunkManager.h"

#include "core/app/application/DevReport.h"
#include "core/registry/ServiceTable.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldService.h"
#include "world/chunks/ChunkWords.h"
#include "world/chunks/LevelChunkKinds.h"

namespace
{
constexpr uint32_t kSlotWord = 0;
constexpr uint32_t kOffsetWord = 4;

PhysicsWorld* CurrentPhysicsWorld()
{
    // Looked up on each call and not stored, so that a changed or vanished world is noticed.
    auto* const physics = GetService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
    return physics != nullptr ? physics->GetWorld() : nullptr;
}

/// Registers its chunk's blob in the physics world while attached.
class GepmHandler final : public ChunkHandler
{
public:
    GepmHandler(ChunkManager& manager, const ChunkKindRule& rule) : ChunkHandler(manager, rule) {}
    // Covers a handler destroyed while still registered; after a normal release m_world is already
    // null and this does nothing.
    ~GepmHandler() override { Unregister(); }

protected:
    void OnDataKept() override
    {
        const DataBounds& data = Data();
        const uint32_t slot = ChunkWord(data, kSlotWord);
        const uint32_t offset = ChunkWord(data, kOffsetWord);
        PhysicsWorld* const world = CurrentPhysicsWorld();
        // The tests below depend on their order: the offset is compared with the size before the
        // subtraction, which could otherwise wrap, and the blob is registered only once Resolve
        // has accepted it.
        PhysicsDataBlob* blob = nullptr;
        // The blob is read in place: Resolve only checks it.
        if (world == nullptr || offset > data.Size() ||
            !PhysicsDataBlob::Resolve(const_cast<uint8_t*>(data.Data()) + offset, data.Size() - offset, blob) ||
            RegisterDataBlob(*world, blob, slot) != EPhysicsResult_Success)
        {
            TAMSOL_DEV_REPORT("physics data for blob slot %u not registered\n", slot);
            return;
        }
        // Set only after success, so a failed chunk never frees a slot that it did not fill.
        m_world = world;
        m_slot = slot;
    }
    void OnDataReleasing() override { Unregister(); }

private:
    void Unregister()
    {
        if (m_world == nullptr)
            return;
        // Only while the world it went to is still the current one.
        if (m_world == CurrentPhysicsWorld())
            UnregisterDataBlob(*m_world, m_slot);
        m_world = nullptr;
    }

    // The world that took the blob, null when there is nothing to undo. It is compared with the
    // current world before it is used.
    PhysicsWorld* m_world = nullptr;
    uint32_t m_slot = 0;
};
} // namespace

GepmChunkManager::GepmChunkManager() : ChunkManager(LevelChunkKinds::kGepmRule, kHandlerCapacity, kListenerCapacity)
{
}

std::unique_ptr<ChunkHandler> GepmChunkManager::MakeHandler()
{
    return std::make_unique<GepmHandler>(*this, Rule());
}
