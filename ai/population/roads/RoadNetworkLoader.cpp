/*
 * Owns the one current road network and decides which block it reads: a file block allocated here,
 * or chunk data owned by someone else. Either way in begins with ClearNetwork, then MakeCurrent
 * has the block relocated, publishes the network and builds the routes from it. m_ownBlock tells
 * the two cases apart: it is null for an adopted block, which is therefore never deleted here.
 * GetRoadNetwork loads the file on demand whenever nothing is current.
 */
#include "ai/population/roads/RoadNetworkLoader.h"

#include "ai/population/roads/AiRouteSets.h"
#include "ai/population/roads/RoadNetwork.h"
#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/files/FourCC.h"

#include <new>
#include <string>

namespace
{
// The aligned new and the aligned delete must both be given this same value.
constexpr std::align_val_t kBlockAlignment{32};

struct LoaderState
{
    RoadNetwork m_network;
    bool m_current = false;
    /// The block the loader allocated, freed with the network.
    uint8_t* m_ownBlock = nullptr;
};

LoaderState s_loader;

void FreeOwnBlock()
{
    if (s_loader.m_ownBlock != nullptr)
        ::operator delete[](s_loader.m_ownBlock, kBlockAlignment);
    s_loader.m_ownBlock = nullptr;
}

// The network is withdrawn and the route sets dropped before the block is freed, because the
// records are used in place inside it.
void ClearNetwork()
{
    RoadNetwork::SetCurrent(nullptr);
    ClearAiRouteSets();
    s_loader.m_network.Clear();
    s_loader.m_current = false;
    FreeOwnBlock();
}

/// Makes the checked block current; false (and nothing current) when it is refused.
bool MakeCurrent(const uint8_t* block, uint64_t size, std::string& fault)
{
    if (!s_loader.m_network.Relocate(block, size, fault))
        return false;
    s_loader.m_current = true;
    RoadNetwork::SetCurrent(&s_loader.m_network);
    // Routes are built after SetCurrent, because the records' methods look up their tables through
    // RoadNetwork::Current().
    BuildTrackRoutes(s_loader.m_network);
    BuildAiRouteSets(s_loader.m_network);
    return true;
}
} // namespace

int32_t LoadAIExport()
{
    ClearNetwork();
    const int slot = FileSlotOpen(kAiExportPath, EFileSlotMode_Read);
    if (slot == kNoFileSlot)
        return -1;
    FileSlotWait(slot);
    const int32_t size = FileSlotFileSize(slot);
    const int32_t capacity = FileSlotSize(slot);
    FileSlotWait(slot);
    // The buffer is allocated by the slot's capacity, which must hold the whole file; only the
    // file's own size is passed on as the block size.
    if (size <= 0 || capacity < size)
    {
        FileSlotClose(slot);
        return -1;
    }
    auto* block = static_cast<uint8_t*>(::operator new[](size_t(capacity), kBlockAlignment, std::nothrow));
    if (block == nullptr)
    {
        FileSlotClose(slot);
        return -1;
    }
    // Recorded before the read, so FreeOwnBlock can release the block on each failure below.
    s_loader.m_ownBlock = block;
    if (!FileSlotRead(slot, block, uint32_t(size), uint32_t(capacity)) || !FileSlotWait(slot))
    {
        FileSlotClose(slot);
        ReportDataFile(kAiExportPath, "", "cannot be read whole");
        FreeOwnBlock();
        return -1;
    }
    std::string fault;
    if (!MakeCurrent(block, uint64_t(size), fault))
    {
        FileSlotClose(slot);
        ReportDataFile(kAiExportPath, "", ("is refused: " + fault).c_str());
        FreeOwnBlock();
        return -1;
    }
    FileSlotClose(slot);
    return 0;
}

bool AdoptRoadNetwork(const uint8_t* block, uint64_t size, uint32_t entryIndex)
{
    if (block == nullptr)
        return LoadAIExport() >= 0;
    ClearNetwork();
    std::string fault;
    if (MakeCurrent(block, size, fault))
        return true;
    ReportLoadedEntry(entryIndex, fourCC("AIEX"), ("is refused: " + fault).c_str());
    return false;
}

RoadNetwork* GetRoadNetwork()
{
    if (!s_loader.m_current)
        LoadAIExport();
    return s_loader.m_current ? &s_loader.m_network : nullptr;
}

void FreeRoadNetwork()
{
    // A block of the loader's own goes with its network; an adopted one stays current until its
    // chunk is detached.
    if (s_loader.m_ownBlock != nullptr)
        ClearNetwork();
}

void ReleaseAdoptedRoadNetwork(const uint8_t* block)
{
    // Only the exact adopted block counts: a chunk with another block, or a network read from the
    // file, leaves the current one alone.
    if (s_loader.m_current && s_loader.m_ownBlock == nullptr && s_loader.m_network.GetBlock() == block)
        ClearNetwork();
}

bool IsRoadNetworkLoaderOwned()
{
    return s_loader.m_current && s_loader.m_ownBlock != nullptr;
}

void RoadNetworkOnEnter()
{
}

void RoadNetworkOnUpdate()
{
}

void RoadNetworkOnDraw(RenderView& /*view*/)
{
}
