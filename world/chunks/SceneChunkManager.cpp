/*
 * Connects the exterior and interior scene chunks to one listener and prepares the interior's box
 * matrices. Both facades override NotifyListeners to send their events to the SceneChunkManager
 * service, so their own listener capacity is 0. SceneChunkFacadeB also makes the IrdtHandler
 * objects and remembers the newest as the room table.
 */
#include "world/chunks/SceneChunkManager.h"

#include "world/chunks/ChunkWords.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "world/chunks/LevelChunkKinds.h"

#include <cmath>
#include <cstring>

namespace
{
void NotifySceneListener(const ResourceEvent& event)
{
    // Looked up for each event; without the service the event is dropped.
    if (SceneChunkManager* scenes = GetService<SceneChunkManager>(EService_SceneChunkManager))
        scenes->Notify(event);
}

} // namespace

Matrix44 IrdtHandler::Prepare(const Matrix44& stored)
{
    float m[4][4];
    std::memcpy(m, &stored, sizeof(m));
    float scale[3];
    for (int k = 0; k < 3; ++k)
    {
        // The length covers all four rows. A column of 0, 3, 0, 4 has length 5 and scale 0.2, and
        // becomes 0, 0.6, 0, 0.8 before its first element is replaced by 0.2.
        const float length = std::sqrt(m[0][k] * m[0][k] + m[1][k] * m[1][k] + m[2][k] * m[2][k] + m[3][k] * m[3][k]);
        // A column of length 0 has no scale to divide by: it stays 0.
        scale[k] = length > 0.0f ? 1.0f / length : 0.0f;
        for (int row = 0; row < 4; ++row)
            m[row][k] *= scale[k];
    }
    m[0][0] = scale[0];
    m[0][1] = scale[1];
    m[0][2] = scale[2];
    m[0][3] = 1.0f;
    Matrix44 prepared;
    std::memcpy(&prepared, m, sizeof(m));
    return prepared;
}

void IrdtHandler::OnDataKept()
{
    const DataBounds& data = Data();
    const uint32_t rooms = ChunkWord(data, 16);
    const uint32_t roomTable = ChunkWord(data, 20);
    const uint32_t boxes = ChunkWord(data, 44);
    // The matrices run from their offset to the end of the data, so their number follows from the
    // size.
    const uint64_t matrices = (data.Size() - boxes) / LevelChunkKinds::kRoomMatrixBytes;
    m_prepared.assign(matrices, Matrix44());
    m_isPrepared.assign(matrices, false);
    for (uint32_t room = 1; room < rooms; ++room)
    {
        const uint64_t record = roomTable + uint64_t(room) * LevelChunkKinds::kRoomRecordBytes;
        const uint32_t count = ChunkWord(data, record + 16);
        const uint32_t first = ChunkWord(data, record + 20);
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint64_t index = uint64_t(first) + i;
            Matrix44 stored;
            std::memcpy(&stored, data.Data() + boxes + index * LevelChunkKinds::kRoomMatrixBytes, sizeof(stored));
            // Prepared from the stored bytes, so a matrix listed by two rooms is not scaled twice.
            m_prepared[index] = Prepare(stored);
            m_isPrepared[index] = true;
        }
    }
}

const Matrix44* IrdtHandler::PreparedMatrix(uint32_t index) const
{
    // The size test must come first: releasing the data empties m_prepared but leaves the flags.
    // The pointer holds only until the data is released or replaced.
    return index < m_prepared.size() && m_isPrepared[index] ? &m_prepared[index] : nullptr;
}

SceneChunkFacadeA::SceneChunkFacadeA() : ChunkManager(LevelChunkKinds::kScndRule, kMaxScenes, 0)
{
}

void SceneChunkFacadeA::NotifyListeners(const ResourceEvent& event)
{
    NotifySceneListener(event);
}

SceneChunkFacadeB::SceneChunkFacadeB() : ChunkManager(LevelChunkKinds::kIrdtRule, kMaxLiveHandlers, 0)
{
}

std::unique_ptr<ChunkHandler> SceneChunkFacadeB::MakeHandler()
{
    return std::make_unique<IrdtHandler>(*this, Rule());
}

ChunkInterface* SceneChunkFacadeB::GetChunkInterface()
{
    ChunkInterface* const chunk = ChunkManager::GetChunkInterface();
    // The cast relies on MakeHandler making nothing but IrdtHandler objects. When no handler is
    // given, the room table held so far stays.
    if (chunk != nullptr)
        m_roomTable = static_cast<IrdtHandler*>(chunk);
    return chunk;
}

void SceneChunkFacadeB::OnLoaderDestroyed(ChunkInterface*& chunk)
{
    // Forgotten before the base class takes the handler back, so GetRoomTable cannot return a
    // destroyed one. An older handler still alive is not put back in its place.
    if (chunk == m_roomTable)
        m_roomTable = nullptr;
    ChunkManager::OnLoaderDestroyed(chunk);
}

void SceneChunkFacadeB::NotifyListeners(const ResourceEvent& event)
{
    NotifySceneListener(event);
}
