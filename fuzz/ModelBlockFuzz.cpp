// Fuzz target: the model data block reader, then the model container's whole staged load and
// unload over what it accepts (GPU objects pooled without a device).
#include "fuzz/FuzzCheck.h"
#include "render/device/HandlePools.h"
#include "render/resources/ModelContainer.h"
#include "render/resources/ModelData.h"
#include "render/core/RendererState.h"

#include <cstddef>
#include <cstdint>

namespace
{
/// Touches every byte the reader vouched for, so the sanitizers see any read outside the block.
uint32_t Walk(const ModelData& data, const uint8_t* begin, size_t size)
{
    const uint8_t* const end = begin + size;
    auto inside = [&](const void* at, size_t bytes) {
        const uint8_t* p = static_cast<const uint8_t*>(at);
        Check(p >= begin && bytes <= size_t(end - p));
    };
    uint32_t sum = 0;
    for (uint32_t s = 0; s < data.GetSubmodelCount(); ++s)
    {
        inside(&data.GetSubmodel(s), sizeof(ModelSubmodelRecord));
        for (uint32_t list = 0; list < ModelFormat::kDrawListCount; ++list)
        {
            uint32_t count = 0;
            const ModelDrawEntryInfo* entries = data.GetDrawEntries(s, list, count);
            for (uint32_t e = 0; e < count; ++e)
            {
                // The sum is made in 64 bits so that it can't wrap. In 32 bits a first group of
                // 0xFFFFFFFF with a count of 2 would come out as 1 and pass. The 32-bit loop below
                // relies on this check having gone first.
                Check(entries[e].m_firstGroup + uint64_t(entries[e].m_groupCount) <= data.GetGroupCount());
                const uint16_t slot = data.GetSubmodel(s).m_vertexBufferSlot;
                // A group's largest index stands for all its indices. The slot is tested first
                // because GetVertexCount may only be asked about a buffer that exists.
                for (uint32_t g = entries[e].m_firstGroup; g < entries[e].m_firstGroup + entries[e].m_groupCount; ++g)
                    Check(slot < data.GetVertexBufferCount() && data.GetGroup(g).m_maxIndex < data.GetVertexCount(slot));
            }
        }
    }
    for (uint32_t g = 0; g < data.GetGroupCount(); ++g)
    {
        const ModelGroupInfo& group = data.GetGroup(g);
        // The smallest group is one triangle, three indices, and its range has to end within the
        // index data.
        Check(group.m_indexCount >= 3 && uint64_t(group.m_indexStart) + group.m_indexCount <= data.GetIndexCount());
        // Start and count are in 16-bit indices, so a group of 3 covers 6 bytes.
        inside(data.GetIndices() + group.m_indexStart, group.m_indexCount * sizeof(uint16_t));
    }
    for (uint32_t b = 0; b < data.GetVertexBufferCount(); ++b)
    {
        const ModelVertexBufferRecord& buffer = data.GetVertexBuffer(b);
        // An empty buffer has no last byte: with m_bytes at 0, the "- 1" below would point before
        // the buffer's data.
        if (buffer.m_bytes != 0)
        {
            inside(begin + buffer.m_dataOffset, buffer.m_bytes);
            sum += begin[buffer.m_dataOffset] + begin[buffer.m_dataOffset + buffer.m_bytes - 1];
        }
    }
    for (uint32_t l = 0; l < data.GetMaterialListCount(); ++l)
    {
        const ModelMaterialListInfo& list = data.GetMaterialList(l);
        Check(list.m_materialCount != 0 && uint64_t(list.m_firstMaterial) + list.m_materialCount <= data.GetMaterialCount());
    }
    for (uint32_t m = 0; m < data.GetMaterialCount(); ++m)
    {
        inside(&data.GetMaterial(m), sizeof(ModelMaterialRecord));
        const ModelMaterialTextures& textures = data.GetMaterialTextures(m);
        for (uint32_t r = textures.m_firstReference; r < textures.m_firstReference + textures.m_referenceCount; ++r)
            Check(data.GetReferencedDescriptor(r) < data.GetTextureCount());
    }
    for (uint32_t d = 0; d < data.GetTextureCount(); ++d)
    {
        inside(&data.GetDescriptor(d), sizeof(ModelTextureDescriptor));
        const DataBounds image = data.GetDescriptorImage(d);
        inside(image.Data(), image.Size());
        // A texture's owner is itself or an earlier one: descriptor 3 may name 0 to 3, never 4.
        Check(data.GetTextureOwner(d) <= d);
    }
    return sum;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The state and the pools outlive a single input, so each container has to take its
    // registration back out before the next run.
    static RendererState s_state;
    static const bool s_reserved = GpuHandlePools::Instance().Reserve();
    Check(s_reserved);

    ModelData model;
    // A refused block must leave the model unattached, and nothing more is asked of it.
    if (model.Attach(DataBounds(data, size)) != EModelDataResult_Ok)
    {
        Check(!model.IsAttached());
        return 0;
    }
    (void)Walk(model, data, size);

    // The container copies the block (the owner does not keep it), then loads and unloads it whole.
    ModelContainer container(s_state, nullptr);
    container.CreateTextureSet(1);
    container.RequestId(0x300, 0x301);
    bool ready = false;
    // Load does its work in stages and returns false until the model is ready, so it is called
    // again with the same block, up to 64 times.
    for (int call = 0; call < 64 && !ready; ++call)
        ready = container.Load(data, uint32_t(size), false, 0, 5, 5);
    // If those calls were not enough, one more with -1 for both last arguments has to finish the
    // load.
    if (!ready)
        ready = container.Load(data, uint32_t(size), false, 0, -1, -1);
    Check(ready && container.IsReady());
    for (uint32_t s = 0; s < container.GetSubmodelCount(); ++s)
        Check(container.GetSubmodel(s) != nullptr);
    int calls = 0;
    // Unload is staged too. The cap turns an unload that never ends into a failed check at the
    // 1000th unfinished call.
    while (!container.Unload(false))
        Check(++calls < 1000);
    // The key is the requested id 0x300 shifted up by 16 bits. Finding nothing there shows that
    // the unload removed the container from the shared state.
    Check(s_state.GetContainer(0x03000000u) == nullptr);
    return 0;
}
