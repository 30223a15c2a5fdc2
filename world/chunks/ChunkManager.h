#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/files/ChunkResource.h"
#include "world/chunks/ChunkHandler.h"
#include "world/chunks/ResourceListener.h"

#include <cstdint>
#include <memory>
#include <vector>

/// The manager of one kind of chunk: a receiver of chunk loaders that hands each loader a fresh
/// handler of its kind (GetChunkInterface), keeps the handlers in a list of fixed capacity, takes a
/// handler back when its loader goes (OnLoaderDestroyed), and tells its registered listeners of
/// every attach and detach. Handlers past the list's capacity and listeners past the map's are
/// refused with a report. Main thread only.
class ChunkManager : public ChunkResource
{
public:
    ChunkManager(const ChunkKindRule& rule, uint32_t handlerCapacity, uint32_t listenerCapacity)
        : ChunkResource(rule.m_tag), m_rule(rule), m_handlerCapacity(handlerCapacity),
          m_listenerCapacity(listenerCapacity)
    {
    }
    ~ChunkManager() override;
    ChunkManager(const ChunkManager&) = delete;
    ChunkManager& operator=(const ChunkManager&) = delete;

    /// A fresh handler appended to the list; null (the loader then skips this kind) when the list is full.
    ChunkInterface* GetChunkInterface() override;
    /// Removes the handler from the list (the later ones move down) and deletes it.
    void OnLoaderDestroyed(ChunkInterface*& chunk) override;

    // The manager itself takes no chunks: its handlers do.
    void AttachChunk(const ChunkArchive&, uint32_t) override {}
    void DetachChunk() override {}

    /// Registers a listener under a key, or gives one already registered the new key; false (with a
    /// report) when the map is full.
    bool SetListener(ResourceListener* listener, uint32_t key);
    void RemoveListener(ResourceListener* listener);
    /// Calls every registered listener with the event and its key, in registration order.
    virtual void NotifyListeners(const ResourceEvent& event);

    uint32_t HandlerCount() const { return uint32_t(m_handlers.size()); }
    ChunkHandler* Handler(uint32_t index) const { return index < m_handlers.size() ? m_handlers[index].get() : nullptr; }
    uint32_t ListenerCount() const { return uint32_t(m_listeners.size()); }
    uint32_t ListenerCapacity() const { return m_listenerCapacity; }
    const ChunkKindRule& Rule() const { return m_rule; }

protected:
    /// Makes a handler of the kind; overridden by kinds whose handlers do more.
    virtual std::unique_ptr<ChunkHandler> MakeHandler();

private:
    struct Registration
    {
        ResourceListener* m_listener;
        uint32_t m_key;
    };

    const ChunkKindRule& m_rule;
    uint32_t m_handlerCapacity;
    uint32_t m_listenerCapacity;
    std::vector<std::unique_ptr<ChunkHandler>> m_handlers;
    std::vector<Registration> m_listeners;
};

TAMSOL_SERVICE_TYPE_OF_SLOTS(ChunkManager, EService_GepmChunkManager, EService_JnrChunkManager,
                             EService_GebiChunkManager, EService_GroundDataManager, EService_GebrChunkManager,
                             EService_AnodChunkManager, EService_PropChunkManager, EService_ActiveEntityFacadeA,
                             EService_ActiveEntityFacadeB, EService_SceneChunkFacadeA, EService_SceneChunkFacadeB,
                             EService_PrjtChunkManager);
