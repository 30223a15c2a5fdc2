#pragma once

#include "core/files/ChunkResource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// The manager of one kind of vehicle data chunk: a receiver of chunk loaders that hands each
/// loader a fresh handler of its handler object type, keeps the handlers listed, and forgets one
/// when its loader goes. The handlers reach their manager's service by number.
class VehicleDataManager : public ChunkResource
{
public:
    VehicleDataManager(uint32_t tag, int handlerType, uint32_t handlerCapacity)
        : ChunkResource(tag), m_handlerType(handlerType), m_handlerCapacity(handlerCapacity)
    {
    }
    ~VehicleDataManager() override;
    VehicleDataManager(const VehicleDataManager&) = delete;
    VehicleDataManager& operator=(const VehicleDataManager&) = delete;

    /// A new handler, listed; null (the loader then skips this kind) when the list is full or the
    /// handler cannot be made.
    ChunkInterface* GetChunkInterface() override;
    /// Forgets and destroys the loader's handler.
    void OnLoaderDestroyed(ChunkInterface*& chunk) override;

    // The manager itself takes no chunks: its handlers do.
    void AttachChunk(const ChunkArchive&, uint32_t) override {}
    void DetachChunk() override {}

    uint32_t HandlerCount() const { return uint32_t(m_handlers.size()); }

private:
    int m_handlerType;
    uint32_t m_handlerCapacity;
    std::vector<ChunkInterface*> m_handlers;
};

/// The handler of one attached chunk of vehicle data: keeps the entry's data and hands it to its
/// registry on attach and detach.
class VehicleDataListener : public ChunkInterface
{
public:
    explicit VehicleDataListener(uint32_t tag) : m_tag(tag) {}

    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    /// The same as an attach without the argument.
    void AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;
    uint32_t GetTag() const override { return m_tag; }

protected:
    virtual void OnAttach(const uint8_t* data, size_t size) = 0;
    virtual void OnDetach(const uint8_t* data) = 0;

private:
    uint32_t m_tag;
    const uint8_t* m_data = nullptr;
};

