#pragma once

#include "core/registry/ServiceTypes.h"
#include "vehicles/VehicleDataManager.h"
#include "vehicles/VehicleObjectTypes.h"

#include <cstddef>
#include <cstdint>

/// The handling blobs that stream in with the level ("VO3K", service 196): each blob is a model id
/// followed by a handling image, kept under its model id (a later blob of the same id replaces it).
class VehicleConfigRegistry : public VehicleDataManager
{
public:
    static constexpr int32_t kCapacity = 17;
    /// A blob is its key word and at least the image's magic, version and count.
    static constexpr size_t kSmallestBlob = 16;
    static constexpr uint32_t kHandlerCapacity = 64;

    VehicleConfigRegistry();
    ~VehicleConfigRegistry() override;

    /// Stores the blob under its key; false for a blob under 16 bytes or a full map with a new key.
    bool AddBlob(const uint8_t* blob, size_t size);
    /// Forgets the blob when its key still names this very blob.
    void RemoveBlob(const uint8_t* blob);
    /// The handling image of the model's blob and its size, or null.
    const uint8_t* FindImage(uint32_t modelId, size_t& outSize) const;
    int32_t GetCount() const { return m_count; }

private:
    struct Entry
    {
        uint32_t m_modelId;
        const uint8_t* m_blob;
        size_t m_size;
    };

    Entry m_entries[kCapacity] = {};
    int32_t m_count = 0;
};

/// The handler of a "VO3K" chunk: adds the entry's blob to the registry and takes it back.
class HandlingBlobListener : public VehicleDataListener
{
public:
    HandlingBlobListener();

protected:
    void OnAttach(const uint8_t* data, size_t size) override;
    void OnDetach(const uint8_t* data) override;
};

TAMSOL_SERVICE_TYPE(EVehicleService_ConfigRegistry, VehicleConfigRegistry);
