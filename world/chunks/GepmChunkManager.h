#pragma once

#include "world/chunks/ChunkManager.h"

#include <cstdint>

/// Service 52: the manager of "GEPM" chunks ({blob slot, offset of a physics data blob}). Each
/// attached chunk's blob is checked and registered in the physics world's blob slot under its slot
/// word, so that static items and prop bodies find their shapes; at detach the listeners hear of it
/// first, then the slot is freed and the world's matrix cache forgotten. A blob that fails its check,
/// or a chunk that comes while there is no physics world, registers nothing (and is reported).
class GepmChunkManager final : public ChunkManager
{
public:
    static constexpr uint32_t kHandlerCapacity = 5;
    static constexpr uint32_t kListenerCapacity = 1;

    GepmChunkManager();

protected:
    std::unique_ptr<ChunkHandler> MakeHandler() override;
};
