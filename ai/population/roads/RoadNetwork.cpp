/*
 * Binds a network object to a checked block by pointing its table members into the block's bytes,
 * copying out just the signal state words. Relocate must succeed before records are read, since
 * the getters index without testing. The file also keeps the process-wide current network, which
 * falls back to an empty one.
 */
#include "ai/population/roads/RoadNetwork.h"

#include "ai/population/roads/RoadNetworkCheck.h"

#include <cstring>

namespace
{
const RoadNetwork s_empty;
} // namespace

const RoadNetwork* RoadNetwork::s_current = &s_empty;

// The pointer is stored without ownership, so a network has to stay alive while it is current.
void RoadNetwork::SetCurrent(const RoadNetwork* network)
{
    s_current = network != nullptr ? network : &s_empty;
}

void RoadNetwork::Clear()
{
    *this = RoadNetwork{};
}

uint32_t RoadNetwork::GetControllerFirstState(uint32_t index) const
{
    // Turns a byte offset from the block's start into a word index: a table at 1000 and a first
    // state at 1012 give 3.
    return (m_controllers[index].m_firstState - m_header->m_tables[ERoadTable_SignalStates]) / 4;
}

uint32_t RoadNetwork::GetGraphFirstSection(uint32_t graph) const
{
    const RoadGraph& g = GetGraph(graph);
    // The offset of a graph without sections is not validated by the block check, so it must not
    // be used in the subtraction.
    if (IsEmpty() || g.m_sectionCount == 0)
        return 0;
    return (g.m_firstSection - m_header->m_tables[ERoadTable_Sections]) / uint32_t(sizeof(RoadSection));
}

bool RoadNetwork::Relocate(const uint8_t* block, uint64_t size, std::string& fault)
{
    // Clearing first means a failed check leaves the network empty instead of still bound to its
    // previous block.
    Clear();
    RoadTableExtents extents;
    if (!CheckRoadNetworkBlock(block, size, extents, fault))
        return false;
    // The block is referenced, not copied, so it must outlive this network or the next Clear.
    m_block = block;
    m_header = reinterpret_cast<const RoadNetworkHeader*>(block);
    for (uint32_t t = 0; t < ERoadTable_Count; ++t)
        m_counts[t] = extents.m_counts[t];
    const uint32_t* offsets = m_header->m_tables;
    auto at = [&](ERoadTable table) { return block + offsets[table]; };
    m_controllers = reinterpret_cast<const SignalController*>(at(ERoadTable_Controllers));
    m_sections = reinterpret_cast<const RoadSection*>(at(ERoadTable_Sections));
    m_segments = reinterpret_cast<const RoadSegment*>(at(ERoadTable_Segments));
    m_pathSteps = reinterpret_cast<const PathStep*>(at(ERoadTable_PathSteps));
    m_offsetSteps = reinterpret_cast<const LaneOffsetStep*>(at(ERoadTable_OffsetSteps));
    m_lanes = reinterpret_cast<const RoadLane*>(at(ERoadTable_Lanes));
    m_laneRefs = reinterpret_cast<const uint16_t*>(at(ERoadTable_LaneRefs));
    m_connections = reinterpret_cast<const LaneConnection*>(at(ERoadTable_Connections));
    m_related = reinterpret_cast<const uint16_t*>(at(ERoadTable_RelatedConnections));
    m_paths = reinterpret_cast<const RoadLinkRecord*>(at(ERoadTable_PedestrianPaths));
    m_pathRefs = reinterpret_cast<const uint16_t*>(at(ERoadTable_PathRefs));
    m_crossings = reinterpret_cast<const PedestrianCrossing*>(at(ERoadTable_Crossings));
    m_extraShapes = reinterpret_cast<const ExtraLaneShape*>(at(ERoadTable_ExtraShapes));
    m_adjacencyA = reinterpret_cast<const uint16_t*>(at(ERoadTable_AdjacencyA));
    m_adjacencyB = reinterpret_cast<const uint16_t*>(at(ERoadTable_AdjacencyB));
    m_cellSections = reinterpret_cast<const uint16_t*>(at(ERoadTable_CellSections));
    for (uint32_t g = 0; g < 2; ++g)
        m_cells[g] = reinterpret_cast<const RoadGridCell*>(block + m_header->m_graphs[g].m_cellTable);
    // The state words are the network's own: a streamed block stays read-only.
    m_signalStates.resize(m_counts[ERoadTable_SignalStates]);
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!m_signalStates.empty())
        std::memcpy(m_signalStates.data(), at(ERoadTable_SignalStates), m_signalStates.size() * 4);
    return true;
}
