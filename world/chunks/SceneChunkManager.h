#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/maths/Matrix44.h"
#include "world/chunks/ChunkManager.h"

#include <cstdint>
#include <vector>

/// The handler of an interior's room table ("IRDT"): besides the data, the rooms' box matrices
/// prepared for the point-in-box test (each axis column scaled to unit length, the first row then
/// holding the three scales and 1). Room 0, the outside, keeps its matrices as stored.
class IrdtHandler final : public ChunkHandler
{
public:
    using ChunkHandler::ChunkHandler;

    /// The prepared box matrix at `index` of the chunk's matrix table; null when no room holds it.
    const Matrix44* PreparedMatrix(uint32_t index) const;

    /// Prepares one box matrix: a column of length 0 gets the scale 0.
    static Matrix44 Prepare(const Matrix44& stored);

protected:
    void OnDataKept() override;
    void OnDataReleasing() override { m_prepared.clear(); }

private:
    std::vector<Matrix44> m_prepared;   ///< by matrix index; rows of matrices not prepared stay as stored
    std::vector<bool> m_isPrepared;
};

/// Service 63, a plain object: the one listener of the scene chunks, told of both the exterior
/// quadtrees ("SCND", through service 61) and the interior room table ("IRDT", through service 62).
class SceneChunkManager
{
public:
    /// Registers the listener (one at a time: a later one replaces it).
    void SetListener(ResourceListener* listener, uint32_t key)
    {
        m_listener = listener;
        m_key = key;
    }
    /// Unregisters the listener when it is the one registered.
    void RemoveListener(const ResourceListener* listener)
    {
        if (m_listener == listener)
        {
            m_listener = nullptr;
            m_key = 0;
        }
    }
    void Notify(const ResourceEvent& event)
    {
        if (m_listener != nullptr)
            m_listener->OnResourceEvent(event, m_key);
    }

private:
    ResourceListener* m_listener = nullptr;
    uint32_t m_key = 0;
};

/// Service 61: hands out and takes back the SCND handlers (at most 13), whose events go to the
/// scene chunk manager's listener.
class SceneChunkFacadeA final : public ChunkManager
{
public:
    static constexpr uint32_t kMaxScenes = 13;
    SceneChunkFacadeA();
    void NotifyListeners(const ResourceEvent& event) override;
};

/// Service 62: hands out the IRDT handler; the newest replaces the one held as the room table.
class SceneChunkFacadeB final : public ChunkManager
{
public:
    /// Room table handlers alive at once (one per live loader that maps the kind).
    static constexpr uint32_t kMaxLiveHandlers = 4;
    SceneChunkFacadeB();
    ChunkInterface* GetChunkInterface() override;
    void OnLoaderDestroyed(ChunkInterface*& chunk) override;
    void NotifyListeners(const ResourceEvent& event) override;
    /// The room table held, or null.
    IrdtHandler* GetRoomTable() const { return m_roomTable; }

protected:
    std::unique_ptr<ChunkHandler> MakeHandler() override;

private:
    IrdtHandler* m_roomTable = nullptr;
};

TAMSOL_SERVICE_TYPE(EService_SceneChunkManager, SceneChunkManager);
