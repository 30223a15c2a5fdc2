#pragma once

#include "core/registry/ServiceTypes.h"
#include "vehicles/VehicleDataManager.h"
#include "vehicles/VehicleObjectTypes.h"

#include <cstddef>
#include <cstdint>

class VehicleDefinition;

/// Hears that a model's resource has gone, with the model's resource key.
class VehicleModelDetachListener
{
public:
    virtual ~VehicleModelDetachListener() = default;
    virtual void OnModelResourceDetached(uint32_t key) = 0;
};

/// The definitions of the loaded vehicle models ("UPVH", service 195): one definition per model
/// id, made from the vehicle pool set when the model's resource attaches and destroyed when that
/// very resource detaches. Creating the cache creates the pool set; destroying it destroys the set.
class VehicleDefinitionCache : public VehicleDataManager
{
public:
    static constexpr int32_t kCapacity = 17;
    static constexpr int32_t kMaxListeners = 8;
    static constexpr uint32_t kHandlerCapacity = 64;
    static constexpr int32_t kNoMode = -1;

    VehicleDefinitionCache();
    ~VehicleDefinitionCache() override;

    /// An entry exists for the model and its use count is below 1.
    virtual bool HasDefinition(uint32_t modelId) const;
    /// The model's definition when HasDefinition holds for it; otherwise the first held one in id
    /// order; null when nothing is held.
    virtual VehicleDefinition* GetDefinition(uint32_t modelId) const;
    /// The ids that pass HasDefinition, ascending, at most max; the count.
    virtual int32_t GetHeldModels(uint32_t* outIds, int32_t max) const;
    void AddUse(uint32_t modelId);
    /// Not below 0.
    void RemoveUse(uint32_t modelId);
    /// Makes the model's definition unless one exists for its id (or the map or pool is full).
    /// False, and no definition made, when the resource is damaged or its model has no collision
    /// shape.
    bool AddModel(const uint8_t* resource, size_t size, int32_t mode);
    bool AddModel(const uint8_t* resource, size_t size) { return AddModel(resource, size, kNoMode); }
    /// Destroys the model's definition when it was made from this very resource.
    void RemoveModel(const uint8_t* resource, size_t size);
    int32_t GetCount() const { return m_count; }

    /// The listeners told when a model's resource goes; false when full.
    bool AddDetachListener(VehicleModelDetachListener* listener);
    void RemoveDetachListener(VehicleModelDetachListener* listener);
    /// The key a model's resource is known by: (index × 124) + variant + 8193.
    static uint32_t ResourceKeyOf(uint32_t modelId);

private:
    struct Entry
    {
        uint32_t m_modelId;
        VehicleDefinition* m_definition;
        int32_t m_useCount;
        uint8_t m_hasMode;
        uint8_t m_valid;
    };

    Entry m_entries[kCapacity] = {};
    int32_t m_count = 0;
    VehicleModelDetachListener* m_listeners[kMaxListeners] = {};
    int32_t m_listenerCount = 0;
};

/// The handler of "UPVH" chunks: a stack of the model resources it attached (at most 17), each
/// handed to the definition cache; a detach takes back the most recent one (the loader detaches
/// in the reverse of the order it attached).
class VehicleDefinitionRefStack : public ChunkInterface
{
public:
    static constexpr int32_t kCapacity = 17;

    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;
    uint32_t GetTag() const override;
    int32_t GetCount() const { return m_count; }

private:
    void Push(const ChunkArchive& archive, uint32_t entryIndex, int32_t mode);

    struct Reference
    {
        const uint8_t* m_data;
        size_t m_size;
    };
    Reference m_stack[kCapacity] = {};
    int32_t m_count = 0;
    /// Attaches past the stack's room, which their detaches (the first to come) only count down.
    int32_t m_refused = 0;
};

TAMSOL_SERVICE_TYPE(EVehicleService_DefinitionCache, VehicleDefinitionCache);
