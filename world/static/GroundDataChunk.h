#pragma once

#include "world/chunks/ChunkManager.h"
#include "world/static/GroundGrid.h"

/// The handler of one GRTD chunk: keeps the ground grid over the chunk's data while attached. Data
/// the grid does not accept is refused by the kind's check, so an attached handler with data always
/// has a usable grid.
class GroundDataChunk : public ChunkHandler
{
public:
    using ChunkHandler::ChunkHandler;

    const GroundGrid& Grid() const { return m_grid; }

protected:
    void OnDataKept() override;
    void OnDataReleasing() override;

private:
    GroundGrid m_grid;
};

/// Service 55: the manager of the GRTD handlers, whose list order is the order ground is asked in.
class GroundDataManager : public ChunkManager
{
public:
    GroundDataManager();

protected:
    std::unique_ptr<ChunkHandler> MakeHandler() override;
};
