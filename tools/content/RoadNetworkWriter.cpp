/*
 * Lays road tables out as one byte block whose links are byte offsets from the block's start.
 * Write appends the tables behind a zeroed header, collecting their offsets as it goes, then
 * patches the signal controllers and copies the finished header over the reserved space.
 * PackPosition and FlatStep stand apart from the block and only encode single values.
 */
#include "tools/content/RoadNetworkWriter.h"

#include "core/maths/Quaternion.h"

#include <cmath>
#include <cstring>

namespace
{
class BlockBytes
{
public:
    // The header's space is reserved up front, so the offsets Append returns already count from
    // the start of the block.
    BlockBytes() : m_bytes(sizeof(RoadNetworkHeader), 0) {}

    template <typename Record>
    uint32_t Append(const std::vector<Record>& records)
    {
        // Padding goes in before the records, so an empty table also gets an aligned offset. Three
        // 16-bit records placed at 140 end at 146, and the next table starts at 148.
        while (m_bytes.size() % 4 != 0)
            m_bytes.push_back(0);
        const auto offset = uint32_t(m_bytes.size());
        const size_t bytes = records.size() * sizeof(Record);
        m_bytes.resize(m_bytes.size() + bytes);
        if (bytes != 0)
            std::memcpy(m_bytes.data() + offset, records.data(), bytes);
        return offset;
    }

    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

int32_t Centimetres(float metres)
{
    return int32_t(std::trunc(metres * 100.0f));
}
} // namespace

namespace RoadNetworkWriter
{
// The bias turns signed centimetres into unsigned fields: 24 bits each for x and z, 16 for y,
// whose high byte tops the first word and low byte the second. With x = 1.5 and y = 2, x becomes
// 0x800096 and y 0x80C8, so the first word is 0x80800096. Heights must stay within -327.68 to
// 327.67 m, because the mask drops higher bits.
void PackPosition(const Vector4& position, uint32_t words[2])
{
    const auto x = uint32_t(Centimetres(position.x) + 0x800000) & 0xFFFFFF;
    const auto z = uint32_t(Centimetres(position.z) + 0x800000) & 0xFFFFFF;
    const auto y = uint32_t(Centimetres(position.y) + 0x8000) & 0xFFFF;
    words[0] = x | ((y >> 8) << 24);
    words[1] = z | ((y & 0xFF) << 24);
}

PathStep FlatStep(float dx, float dz, float length)
{
    // The angle is measured from +z towards +x, hence dx as the first argument: (0, 1) gives no
    // turn and (1, 0) a quarter turn. The magnitude of (dx, dz) has no effect.
    const Quaternion q = Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, std::atan2(dx, dz));
    return PathStep{{q.x, q.y, q.z, q.w}, length};
}

std::vector<uint8_t> Write(const RoadNetworkTables& tables)
{
    BlockBytes block;
    RoadNetworkHeader header{};
    uint32_t* at = header.m_tables;
    std::vector<SignalController> controllers;
    // The state offset stays 0 for now, because the state words are appended after this table and
    // their position is not known yet.
    for (size_t c = 0; c < tables.m_controllers.size(); ++c)
        controllers.push_back(SignalController{tables.m_controllers[c].m_phaseCount, 0, {}});
    at[ERoadTable_Controllers] = block.Append(controllers);
    at[ERoadTable_Sections] = block.Append(tables.m_sections);
    at[ERoadTable_Segments] = block.Append(tables.m_segments);
    at[ERoadTable_PathSteps] = block.Append(tables.m_steps);
    at[ERoadTable_OffsetSteps] = block.Append(tables.m_offsetSteps);
    at[ERoadTable_Lanes] = block.Append(tables.m_lanes);
    at[ERoadTable_LaneRefs] = block.Append(tables.m_laneRefs);
    at[ERoadTable_Connections] = block.Append(tables.m_connections);
    at[ERoadTable_RelatedConnections] = block.Append(tables.m_related);
    at[ERoadTable_PedestrianPaths] = block.Append(tables.m_paths);
    at[ERoadTable_PathRefs] = block.Append(tables.m_pathRefs);
    at[ERoadTable_Crossings] = block.Append(tables.m_crossings);
    at[ERoadTable_ExtraShapes] = block.Append(tables.m_extraShapes);
    at[ERoadTable_AdjacencyA] = block.Append(tables.m_adjacencyA);
    at[ERoadTable_AdjacencyB] = block.Append(tables.m_adjacencyB);
    at[ERoadTable_Unused] = block.Append(std::vector<uint32_t>{});
    at[ERoadTable_CellSections] = block.Append(tables.m_cellSections);
    at[ERoadTable_SignalStates] = block.Append(tables.m_signalStates);
    for (uint32_t g = 0; g < 2; ++g)
    {
        const RoadNetworkTables::Graph& graph = tables.m_graphs[g];
        RoadGraph& out = header.m_graphs[g];
        out.m_sectionCount = graph.m_sectionCount;
        out.m_firstSection = at[ERoadTable_Sections] + graph.m_firstSection * uint32_t(sizeof(RoadSection));
        out.m_minCellX = graph.m_minCellX;
        out.m_minCellZ = graph.m_minCellZ;
        out.m_width = graph.m_width;
        out.m_height = graph.m_height;
        out.m_cellCount = uint32_t(graph.m_cells.size());
        // The cell tables have no entry in the header's table list; their offsets are kept in the
        // graph records.
        out.m_cellTable = block.Append(graph.m_cells);
    }
    header.m_controllerCount = uint32_t(controllers.size());
    std::vector<uint8_t>& bytes = block.Bytes();
    for (size_t c = 0; c < tables.m_controllers.size(); ++c)
    {
        // Turns a state-word index into a byte offset: with the states at 1000, first state 3
        // gives 1012. The 4 added in the copy below steps over the phase count.
        const uint32_t first = at[ERoadTable_SignalStates] + tables.m_controllers[c].m_firstState * 4;
        std::memcpy(bytes.data() + at[ERoadTable_Controllers] + c * sizeof(SignalController) + 4, &first, 4);
    }
    std::memcpy(bytes.data(), &header, sizeof(header));
    return bytes;
}
} // namespace RoadNetworkWriter
