/*
 * Lists the skinned models of a character package with their vertex and bone counts.
 * RunCharactersCommand reads the package, opens the archive nested in its index entry and walks
 * the asset list found there. Each record leads back to an entry of the outer package, which
 * InspectModel opens as an archive of its own to measure the model inside. Result lines are
 * collected and printed after the last asset has passed, so one bad asset means no listing at all.
 */
#include "tools/CharactersCommand.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "core/files/FourCC.h"
#include "render/resources/ModelData.h"
#include "render/resources/ModelFormat.h"
#include "tools/CommandFiles.h"
#include "world/Spooling/SpoolIndex.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

const char* const kCharactersUsage =
    "  characters FILE        print each character model of a character package: vertices and bones\n";

namespace
{
constexpr uint64_t kMaxPackageBytes = uint64_t(1) << 30;
// The one vertex layout accepted here: 64 bytes per vertex, with the byte read as a bone index at
// offset 56.
constexpr uint32_t kSkinnedStride = 64;
constexpr uint32_t kBlendIndicesOffset = 56;

int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data characters: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

/// One asset's model: its vertices and bones; false with the reason.
bool InspectModel(const DataBounds& asset, uint32_t& vertices, uint32_t& bones, std::string& why)
{
    ChunkArchive image;
    uint32_t entry = 0;
    if (asset.IsEmpty() || !image.AttachImage(asset.Data(), asset.Size()))
    {
        why = "is not a chunk archive";
        return false;
    }
    if (!FindEntryWithTag(image, ChunkKind::kModelDataN, entry))
    {
        why = "holds no model";
        return false;
    }
    ModelData model;
    const EModelDataResult result = model.Attach(image.EntryBounds(entry));
    if (result != EModelDataResult_Ok)
    {
        why = std::string("its model is refused: ") + DescribeModelDataResult(result);
        return false;
    }
    // The submodel count is tested before submodel 0 is read, and the buffer count before
    // GetVertexBuffer(0) below. Only the first submodel and the first vertex buffer are looked at.
    if (model.GetSubmodelCount() == 0 || model.GetSubmodel(0).m_type != ModelFormat::kSubmodelTypeSkinned ||
        model.GetVertexBufferCount() == 0)
    {
        why = "its model is not skinned";
        return false;
    }
    const ModelVertexBufferRecord& buffer = model.GetVertexBuffer(0);
    // The stride sits in the low 16 bits of its word. The size must be a whole number of vertices,
    // so that the division below loses nothing: 640 bytes make 10 vertices, 650 are refused.
    if ((buffer.m_strideWord & 0xFFFFu) != kSkinnedStride || buffer.m_bytes % kSkinnedStride != 0)
    {
        why = "its vertices are not 64 bytes";
        return false;
    }
    // Cut out of the model's own bounds, so the loop below stays inside the slice: its last read
    // is at (vertices - 1) * 64 + 56, short of m_bytes.
    const DataBounds data = model.GetBounds().Slice(buffer.m_dataOffset, buffer.m_bytes);
    if (data.IsEmpty())
    {
        why = "its vertices lie outside the model";
        return false;
    }
    vertices = buffer.m_bytes / kSkinnedStride;
    bones = 0;
    for (uint32_t v = 0; v < vertices; ++v)
    {
        const uint32_t bone = data.Data()[v * kSkinnedStride + kBlendIndicesOffset];
        // Keeps the highest index plus one: index bytes 0, 4 and 2 raise the count to 1, then 5,
        // and leave it at 5.
        bones = bone + 1 > bones ? bone + 1 : bones;
    }
    return true;
}
} // namespace

int RunCharactersCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    // Must follow `bytes` in the declarations, since the archive is attached to that vector's
    // storage.
    ChunkArchive package;
    std::string error;
    if (!ReadChunkImageFile(file, kMaxPackageBytes, bytes, package, error))
        return Refuse(file, error);
    uint32_t indexEntry = 0;
    if (!FindEntryWithTag(package, fourCC("SSIC"), indexEntry))
        return Refuse(file, "it has no index entry");
    ChunkArchive inner;
    const DataBounds indexData = package.EntryBounds(indexEntry);
    uint32_t listEntry = 0;
    if (indexData.IsEmpty() || !inner.AttachImage(indexData.Data(), indexData.Size()) ||
        !FindEntryWithTag(inner, fourCC("SSLP"), listEntry))
        return Refuse(file, "its index entry holds no \"SSLP\" index");
    const DataBounds list = inner.EntryBounds(listEntry);
    SpoolIndex::Header header;
    const SpoolIndex::EFault fault = SpoolIndex::ReadHeader(list, header);
    if (fault != SpoolIndex::EFault_None)
        return Refuse(file, SpoolIndex::FaultText(fault));
    std::vector<SpoolIndex::Record> records;
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < header.m_count; ++i)
    {
        const SpoolIndex::Record record = SpoolIndex::ReadRecord(list, i);
        // Compares against the records already accepted, so the new one is added after the check
        // and not before.
        if (SpoolIndex::CheckRecord(header, record, package, records) != SpoolIndex::EAssetFault_None)
            return Refuse(file, "its index lists an asset it does not hold");
        records.push_back(record);
        uint32_t vertices = 0;
        uint32_t bones = 0;
        std::string why;
        if (!InspectModel(package.EntryBounds(record.m_entryIndex), vertices, bones, why))
            return Refuse(file, "the asset " + std::to_string(record.m_id) + " " + why);
        lines.push_back("type " + std::to_string(record.m_id) + ": " + std::to_string(vertices) + " vertices, bones " +
                        std::to_string(bones));
    }
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
