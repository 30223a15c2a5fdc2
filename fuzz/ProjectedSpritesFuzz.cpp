// Fuzz target: bytes as a PRJT chunk (its length in the first four bytes, little-endian) followed by
// placed records of 18 bytes each (trees, street lights and signals by the class in their flags).
// The chunk is handed on only when the level's check accepts it, as the chunk manager does. Both
// sprite passes and the signal rebuild keep every count within its buffer, and every vertex written
// is finite.
#include "effects/world/PlacedEntityWorld.h"
#include "effects/world/ProjectedSprites.h"
#include "effects/world/SignalLampSquares.h"
#include "fuzz/FuzzCheck.h"
#include "render/core/RenderView.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/PackedEntityRecord.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kRecordBytes = 18;

class FuzzWorld final : public PlacedEntityWorld
{
public:
    void VisitInCircle(const EntityCircleQuery& query, EntityRecordVisitor& visitor) override
    {
        for (const std::vector<uint8_t>& record : m_records)
            if (reinterpret_cast<const PackedEntityRecord*>(record.data())->GetEntityClass() == query.m_entityClass)
                visitor.Visit(record.data(), 0.0f);
    }
    bool IsVisibilityBitSet(uint32_t regionKey, uint32_t bit) override { return ((regionKey ^ bit) & 7u) == 0; }
    const DataBounds* FindPrjt(uint32_t key) override
    {
        uint32_t word = 0;
        return m_chunkValid && m_chunk.ReadU32(0, word) && word == key ? &m_chunk : nullptr;
    }
    uint32_t GetSignalState(uint32_t reference) override { return reference % 4; }
    Vector4 GetCameraPosition() override { return m_camera; }

    std::vector<std::vector<uint8_t>> m_records;
    DataBounds m_chunk;
    bool m_chunkValid = false;
    Vector4 m_camera{0.0f, 0.0f, 0.0f, 1.0f};
};

bool Finite(const DynamicVertex& v)
{
    return std::isfinite(v.m_position.x) && std::isfinite(v.m_position.y) && std::isfinite(v.m_position.z) &&
           std::isfinite(v.m_u) && std::isfinite(v.m_v) && std::isfinite(v.m_colour.w);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t length = 0;
    std::memcpy(&length, data, 4);
    const size_t chunkBytes = std::min<size_t>(length, size - 4);
    const std::vector<uint8_t> chunk(data + 4, data + 4 + chunkBytes);
    FuzzWorld world;
    world.m_chunk = DataBounds(chunk.data(), chunk.size());
    world.m_chunkValid = LevelChunkKinds::CheckPrjt(world.m_chunk);
    for (size_t at = 4 + chunkBytes; at + kRecordBytes <= size; at += kRecordBytes)
        world.m_records.emplace_back(data + at, data + at + kRecordBytes);
    if (!world.m_records.empty())
        world.m_camera = reinterpret_cast<const PackedEntityRecord*>(world.m_records[0].data())->GetPosition();

    ProjectedSprites sprites(world);
    RenderView view(RenderView::kTypeMain);
    sprites.Draw(view);
    for (const ProjectedSprites::EBuffer buffer :
         {ProjectedSprites::EBuffer_Trees, ProjectedSprites::EBuffer_Pools, ProjectedSprites::EBuffer_Glows})
    {
        const uint32_t count = sprites.GetCount(buffer);
        Check(count <= ProjectedSprites::kVertices);
        for (uint32_t i = 0; i < count; ++i)
            Check(Finite(sprites.GetVertex(buffer, i)));
    }
    SignalLampSquares lamps(world);
    lamps.Update();
    Check(lamps.GetCount() <= 4 * SignalLampSquares::kCapacity);
    for (uint32_t i = 0; i < lamps.GetCount(); ++i)
        Check(Finite(lamps.GetVertex(i)));
    return 0;
}
