#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "world/chunks/RendererChunkReceiver.h"

#include <cstdint>
#include <vector>

class ChunkLoader;
class ChunkResource;

/// Service 51: makes the chunk managers and the other receivers of streamed data when the spooler
/// starts, and builds each new chunk loader's receiver list by the kind of data it loads. Receivers
/// whose services do not exist are left out of the lists (a loader skips a null receiver).
class CityServiceCache
{
public:
    /// Kinds of streamed data (the spooler's resource kinds).
    static constexpr int kVehicleKind = 0;
    static constexpr int kMissionKind = 1;
    static constexpr int kCharacterKind = 2;
    static constexpr int kAnimationKind = 3;
    static constexpr int kAudioKind = 4;
    static constexpr int kLocalisationKind = 5;
    /// The city loader types with lists: 0, 1 and 3.
    static constexpr int kCityLoaderTypes = 4;

    virtual ~CityServiceCache();

    /// Makes, in order, the managers and receivers the lists name (a slot already filled is kept)
    /// and fills the lists.
    virtual void Fetch();
    /// A loader for the resource kind, initialised with the kind's receivers (and `extra`, last);
    /// a kind without a list gives a loader that is not initialised. Null when no loader can be made.
    virtual ChunkLoader* CreateChunkLoader(ChunkLoader*& out, int kind, ChunkResource* extra, uint32_t bufferSize);
    /// A loader for the city streamer's loader type 0, 1 or 3; any other type gives one not initialised.
    virtual ChunkLoader* CreateCityChunkLoader(ChunkLoader*& out, int type, uint32_t bufferSize);
    virtual void DestroyLoader(ChunkLoader* loader);
    /// Destroys what Fetch made, in the reverse of the order the spooler's shut-down needs.
    virtual void Release();

    /// The receivers a city loader of the type gets (empty for a type without a list).
    const std::vector<ChunkResource*>& CityList(int type) const;

private:
    ChunkLoader* MakeLoader(ChunkLoader*& out, const std::vector<ChunkResource*>* receivers, uint32_t bufferSize);
    ChunkResource* Receiver(int number) const;

    std::vector<ChunkResource*> m_cityLists[kCityLoaderTypes];
    std::vector<int> m_made;   ///< services Fetch made, in the order it made them
    RendererChunkReceiver m_renderer;
};

TAMSOL_SERVICE_TYPE(EService_CityServiceCache, CityServiceCache);
