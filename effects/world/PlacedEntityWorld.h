#pragma once

#include "core/maths/Vector4.h"
#include "core/memory/OffsetPointer.h"
#include "world/chunks/EntityRecordVisit.h"

#include <cstdint>

class RenderView;

/// What the lamp and tree sprites and the signal lamps read of the city: the placed entities near a
/// point, the portal-visibility masks, the PRJT ground meshes and the signal states. The game's
/// services answer it; tests hand one of their own.
class PlacedEntityWorld
{
public:
    virtual ~PlacedEntityWorld() = default;
    /// The records of one entity class within a ground circle, in visit order.
    virtual void VisitInCircle(const EntityCircleQuery& query, EntityRecordVisitor& visitor) = 0;
    /// Whether the bit is set in the mask of the region's portal-visibility entry. A region without
    /// an entry hides nothing.
    virtual bool IsVisibilityBitSet(uint32_t regionKey, uint32_t bit) = 0;
    /// The data of the PRJT chunk whose key word is the key; null when none is loaded.
    virtual const DataBounds* FindPrjt(uint32_t key) = 0;
    /// 0 red, 1 green, 2 amber (also for a reference the road network does not hold).
    virtual uint32_t GetSignalState(uint32_t reference) = 0;
    /// The position of the current camera (row 3 of its matrix).
    virtual Vector4 GetCameraPosition() = 0;

    /// The world of the running game (its services, looked up at each call).
    static PlacedEntityWorld& Game();
};

/// The class-specific bytes of the placed trees, lights and signals.
namespace PlacedEntityBytes
{
inline constexpr uint32_t kTreeClass = 3;
inline constexpr uint32_t kLightClass = 4;
inline constexpr uint32_t kSignalClass = 5;
/// A mesh index naming no projected mesh.
inline constexpr uint32_t kNoMesh = 0xFFFF;

uint32_t ReadWord(const uint8_t* record, uint32_t at);
/// Two signed bytes widened to 16 bits each, the first in the low half of the key.
uint32_t RegionKey(const uint8_t* record, uint32_t at);
} // namespace PlacedEntityBytes
