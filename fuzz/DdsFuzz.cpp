// Fuzz target: the DDS header reader and the texture loader behind it, on the null graphics
// device, with maximum texture sizes that make the loader drop levels.
#include "fuzz/FuzzCheck.h"
#include "fuzz/NullFuzzDevice.h"
#include "platform/graphics/DeviceTexture.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/device/DdsData.h"
#include "render/device/DdsLoader.h"

#include <cstddef>
#include <cstdint>

// Reads the input as a DDS image and, if it is accepted, checks that each level of each face lies
// within the described bytes and that dropping levels leaves at least one. The loader then gets
// the same bytes whether or not the reader took them, so its own refusals run as well. A texture
// must come back when creation succeeds and stay null when it fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DataBounds image(data, size);
    DdsImageInfo info;
    if (ReadDdsImage(image, info) == EDdsResult_Ok)
    {
        // Everything the header describes lies inside the bytes.
        Check(info.m_imageBytes <= size && info.m_levelCount >= 1);
        uint32_t sum = 0;
        for (uint32_t face = 0; face < info.GetFaceCount(); ++face)
        {
            for (uint32_t level = 0; level < info.m_levelCount; ++level)
            {
                // Held in 64 bits so that the sum checked below does not wrap at 32.
                const uint64_t offset = info.GetLevelOffset(face, level);
                const uint64_t bytes = info.GetLevel(level).GetBytes();
                Check(offset + bytes <= info.m_imageBytes);
                // Reads the first and last byte of the level. An empty level is skipped, because
                // offset + bytes - 1 would name the byte before it.
                if (bytes != 0)
                    sum += data[offset] + data[offset + bytes - 1];
            }
        }
        for (uint32_t maximum : {1u, 4u, 64u, 2048u})
        {
            const uint32_t skip = ComputeDdsMipSkip(info.m_width, info.m_height, info.m_levelCount, maximum);
            Check(skip < info.m_levelCount);
        }
        (void)sum;
    }

    GraphicsDevice* const device = NullFuzzDevice();
    if (device == nullptr)
        return 0;
    for (uint32_t maximum : {16u, 2048u})
    {
        DeviceTexture* texture = nullptr;
        if (CreateTextureFromDds(device->GetResourceFactory(), image, maximum, texture) >= 0)
        {
            Check(texture != nullptr && texture->GetLevelCount() >= 1);
            texture->Release();
        }
        else
        {
            Check(texture == nullptr);
        }
    }
    return 0;
}
