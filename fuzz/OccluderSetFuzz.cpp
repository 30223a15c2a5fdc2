// Fuzz target: the "OCGD" entry reader, then the occluder set and the occlusion culler over what
// it accepts. The first input byte is the entry version, the rest the entry's bytes.
#include "fuzz/FuzzCheck.h"
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/maths/Matrix44.h"
#include "render/services/OccluderData.h"
#include "render/services/OccluderSet.h"
#include "render/services/OcclusionCuller.h"
#include "render/core/RenderView.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    const uint8_t version = data[0];
    const uint32_t entrySize = uint32_t(size - 1);
    // The entry at a float boundary, as in a loader's buffer (and once past it, which must be refused).
    std::vector<uint32_t> aligned(entrySize / 4 + 2);
    std::memcpy(aligned.data(), data + 1, entrySize);
    const auto* const bytes = reinterpret_cast<const uint8_t*>(aligned.data());

    OccluderEntry entry;
    const EOccluderData result = OccluderData::Read(bytes, entrySize, version, entry);
    if (result != EOccluderData_Ok)
    {
        Check(entry.m_count == 0 && entry.m_occluders == nullptr && entry.m_bounds == nullptr);
        return 0;
    }
    Check(OccluderData::IsKnownVersion(version));
    Check(uint64_t(OccluderData::kHeaderBytes) + uint64_t(entry.m_count) * OccluderData::kRecordBytes <= entrySize);
    for (uint32_t i = 0; i < entry.m_count; ++i)
        for (const auto& point : entry.m_occluders[i].m_points)
            for (float value : point)
                Check(std::isfinite(value));

    // The same bytes as the only entry of a package, attached to a culler's set and fed to a view.
    ChunkArchiveWriter writer(EChunkLayout_Image);
    std::vector<uint8_t> image;
    std::string error;
    Check(writer.AddEntry(ChunkKind::kOccluders, version, bytes, entrySize));
    Check(writer.Write(image, error));
    std::vector<uint64_t> imageWords((image.size() + 7) / 8);
    std::memcpy(imageWords.data(), image.data(), image.size());
    ChunkArchive archive;
    Check(archive.AttachImage(imageWords.data(), image.size()));

    OcclusionCuller culler;
    auto* set = static_cast<OccluderSet*>(culler.GetChunkInterface());
    Check(set != nullptr);
    set->AttachChunk(archive, 0);
    uint32_t count = 0;
    const OccluderRecord* occluders = nullptr;
    set->GetOccluders(count, occluders);
    Check(count == entry.m_count);

    static RenderView s_view(RenderView::kTypeScreen);
    s_view.SetCamera(Matrix44::Identity());
    culler.BeginView(s_view);
    Check(culler.GetVisibilityCuller().GetVolumeCount() <= VisibilityCuller::kMaxVolumes);
    culler.EndView(s_view);
    set->DetachChunk();
    return 0;
}
