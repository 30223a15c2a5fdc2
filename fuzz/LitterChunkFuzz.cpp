// Fuzz target: bytes as an "LTDT" entry attached to the litter. An accepted entry gives at most
// nine kinds, each a model of table 0x40; litter scattered, blown about, tidied and drawn with those
// kinds keeps every table within its bounds; detaching leaves no kinds.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/FourCC.h"
#include "core/maths/RandomGenerator.h"
#include "fuzz/FuzzCheck.h"
#include "world/static/Litter.h"
#include "world/static/StaticBatchList.h"
#include "world/static/StaticDrawOutput.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// Counts what is drawn and checks each request's model.
class LitterFuzzOutput final : public StaticDrawOutput
{
public:
    explicit LitterFuzzOutput(uint32_t kinds) : m_kinds(kinds) {}
    void DrawLit(const DrawRequest&, const DrawLightInstance&) override {}
    void DrawBatch(StaticBatchRecord* records, uint32_t count) override
    {
        Check(count <= StaticBatchList::kCapacity);
        for (uint32_t i = 0; i < count; ++i)
            Check(records[i].m_request.m_handle >> 16 == Litter::kModelTable &&
                  (records[i].m_request.m_handle & 0xFFFF) < m_kinds);
        m_drawn += count;
    }
    bool IsBoxVisible(const Vector4 (&)[8]) override { return true; }

    uint32_t m_kinds;
    uint32_t m_drawn = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    auto image = std::make_unique<std::vector<uint8_t>>();
    {
        ChunkArchiveWriter writer(EChunkLayout_Image);
        std::string error;
        if (!writer.AddEntry(fourCC("LTDT"), 1, data, uint32_t(size), "LitterKinds") || !writer.Write(*image, error))
            return 0;
    }
    auto litter = std::make_unique<Litter>();
    RandomGenerator random(size);
    litter->SetRandom(&random);
    {
        ChunkArchive archive;
        Check(archive.AttachImage(image->data(), image->size()));
        litter->AttachChunk(archive, 0);
    }
    image.reset();
    const uint32_t kinds = litter->GetKindCount();
    const bool accepted = size != 0 && data[0] <= Litter::kMaxKinds && size >= size_t(data[0]) + 1;
    Check(kinds == (accepted ? data[0] : 0u));
    for (uint32_t i = 0; i < kinds; ++i)
        Check(litter->GetKind(i).m_model == (Litter::kModelTable << 16 | i) && litter->GetKind(i).m_kind != nullptr);

    // Two patches of pieces of those kinds, a car through the first, a while of flight.
    LitterPatch patches[2];
    for (uint32_t p = 0; p < 2; ++p)
    {
        patches[p].m_origin = {float(p) * 30.0f, 0.0f, 0.0f, 1.0f};
        patches[p].m_startSide = {0.0f, 0.0f, 8.0f, 0.0f};
        patches[p].m_endSide = patches[p].m_startSide;
        patches[p].m_edge = {8.0f, float(size % 3), 0.0f, 0.0f};
        patches[p].m_type = uint32_t(size + p) % 4;
        patches[p].m_count = 250;
    }
    litter->PlacePatches(patches, 2);
    Check(litter->GetPieceCount() <= Litter::kMaxPieces);
    LitterDisturber car;
    car.m_position = {4.0f, 0.0f, 4.0f, 1.0f};
    car.m_velocity = {float(size % 60), 0.0f, 0.0f, 0.0f};
    for (int step = 0; step < 40; ++step)
    {
        if (step % 16 == 0)
            litter->Disturb(&car, 1);
        litter->MoveFlying();
    }
    litter->Tidy({0.0f, 0.0f, 0.0f, 1.0f});
    Check(litter->GetFlyingCount() <= Litter::kMaxFlying);
    Check(litter->GetPieceCount() <= Litter::kMaxPieces);
    for (uint32_t i = 0; i < litter->GetFlyingCount(); ++i)
        Check(std::isfinite(litter->GetFlying(i).m_position.y));

    Matrix44 camera = Matrix44::Identity();
    camera.m_rows[3] = {0.0f, 1.0f, -20.0f, 1.0f};
    LitterFuzzOutput output(kinds);
    litter->DrawInto(output, camera);
    Check(output.m_drawn <= Litter::kMaxPieces + Litter::kMaxFlying);

    litter->DetachChunk();
    Check(litter->GetKindCount() == 0);
    return 0;
}
