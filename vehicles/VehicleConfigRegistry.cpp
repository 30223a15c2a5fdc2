/*
 * Keeps streamed handling blobs in a small array sorted by model id, so that a model's image can
 * be found by its key. A HandlingBlobListener adds its chunk's blob on attach and removes it on
 * detach, finding the registry through the service table. Only pointers are stored, so a blob's
 * memory must stay valid until it is removed.
 */
#include "vehicles/VehicleConfigRegistry.h"

#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kBlobTag = fourCC("VO3K");
constexpr size_t kKeyBytes = 4;
} // namespace

VehicleConfigRegistry::VehicleConfigRegistry()
    : VehicleDataManager(kBlobTag, EVehicleObjectType_HandlingBlobListener, kHandlerCapacity)
{
}

VehicleConfigRegistry::~VehicleConfigRegistry() = default;

bool VehicleConfigRegistry::AddBlob(const uint8_t* blob, size_t size)
{
    if (blob == nullptr || size < kSmallestBlob)
        return false;
    uint32_t key = 0;
    // Copied bytewise, since the blob need not be aligned for a 32-bit read.
    std::memcpy(&key, blob, sizeof key);
    Entry* const end = m_entries + m_count;
    Entry* const at =
        std::lower_bound(m_entries, end, key, [](const Entry& e, uint32_t id) { return e.m_modelId < id; });
    // Replacing comes before the capacity test, so a known key is accepted even when the array is
    // full.
    if (at != end && at->m_modelId == key)
    {
        *at = Entry{key, blob, size};
        return true;
    }
    if (m_count >= kCapacity)
        return false;
    // Opens a gap that keeps the order: adding 7 to 5, 9 moves 9 up one slot.
    std::move_backward(at, end, end + 1);
    *at = Entry{key, blob, size};
    ++m_count;
    return true;
}

void VehicleConfigRegistry::RemoveBlob(const uint8_t* blob)
{
    Entry* const end = m_entries + m_count;
    // Matched by address, not key, so the late detach of a replaced blob leaves its successor in
    // place.
    Entry* const at = std::find_if(m_entries, end, [blob](const Entry& e) { return e.m_blob == blob; });
    if (blob == nullptr || at == end)
        return;
    std::move(at + 1, end, at);
    --m_count;
}

const uint8_t* VehicleConfigRegistry::FindImage(uint32_t modelId, size_t& outSize) const
{
    outSize = 0;
    const Entry* const end = m_entries + m_count;
    const Entry* const at = std::find_if(m_entries, end, [modelId](const Entry& e) { return e.m_modelId == modelId; });
    if (at == end)
        return nullptr;
    // Cannot wrap below zero, as AddBlob takes no blob under 16 bytes.
    outSize = at->m_size - kKeyBytes;
    return at->m_blob + kKeyBytes;
}

HandlingBlobListener::HandlingBlobListener() : VehicleDataListener(kBlobTag)
{
}

void HandlingBlobListener::OnAttach(const uint8_t* data, size_t size)
{
    if (VehicleConfigRegistry* registry = GetService<VehicleConfigRegistry>(EVehicleService_ConfigRegistry))
        registry->AddBlob(data, size);
}

void HandlingBlobListener::OnDetach(const uint8_t* data)
{
    if (VehicleConfigRegistry* registry = GetService<VehicleConfigRegistry>(EVehicleService_ConfigRegistry))
        registry->RemoveBlob(data);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<VehicleConfigRegistry>, EVehicleService_ConfigRegistry);
    RegisterObjectType(&CreateOnHeap<HandlingBlobListener, ChunkInterface>, EVehicleObjectType_HandlingBlobListener);
}};
