/*
 * Creates, lists and destroys the handlers that receive vehicle data chunks. The manager owns each
 * handler from GetChunkInterface until OnLoaderDestroyed or its own destruction, while a listener
 * turns attach and detach into calls on its subclass.
 */
#include "vehicles/VehicleDataManager.h"

#include "core/files/ChunkArchive.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"

#include <algorithm>

VehicleDataManager::~VehicleDataManager()
{
    for (ChunkInterface* handler : m_handlers)
        DeleteObject(handler);
}

ChunkInterface* VehicleDataManager::GetChunkInterface()
{
    if (m_handlers.size() >= m_handlerCapacity)
        return nullptr;
    ChunkInterface* const handler = CreateObjectOfType<ChunkInterface>(m_handlerType);
    if (handler != nullptr)
        m_handlers.push_back(handler);
    return handler;
}

void VehicleDataManager::OnLoaderDestroyed(ChunkInterface*& chunk)
{
    const auto found = std::find(m_handlers.begin(), m_handlers.end(), chunk);
    // A handler that is not listed here is neither destroyed nor nulled.
    if (found == m_handlers.end())
        return;
    m_handlers.erase(found);
    DeleteObject(chunk);
    chunk = nullptr;
}

void VehicleDataListener::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    const DataBounds data = archive.EntryBounds(entryIndex);
    m_data = data.Data();
    OnAttach(data.Data(), size_t(data.Size()));
}

void VehicleDataListener::AttachChunkWithArgument(uint32_t, const ChunkArchive& archive, uint32_t entryIndex)
{
    AttachChunk(archive, entryIndex);
}

void VehicleDataListener::DetachChunk()
{
    // The pointer kept at attach tells the subclass which data goes, so it is cleared only
    // afterwards.
    OnDetach(m_data);
    m_data = nullptr;
}

