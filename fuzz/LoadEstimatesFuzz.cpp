// Fuzz target: bytes as a mission's "MRRD" load-estimate table attached to the spooler. Every
// entry, inside the table or past it, gives a finite estimate, and without open packages each is
// the base time; nothing is read outside the table.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/FourCC.h"
#include "fuzz/FuzzCheck.h"
#include "world/Spooling/SpoolableResourceManager.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    ChunkArchiveWriter writer(EChunkLayout_Image);
    std::vector<uint8_t> image;
    std::string error;
    if (!writer.AddEntry(fourCC("MRRD"), 1, data, uint32_t(size), "Estimates") || !writer.Write(image, error))
        return 0;
    ChunkArchive archive;
    Check(archive.AttachImage(image.data(), image.size()));
    SpoolableResourceManager spooler;
    spooler.AttachChunk(archive, 0);
    uint16_t count = 0;
    if (size >= 2)
        std::memcpy(&count, data, 2);
    for (uint32_t entry = 0; entry <= uint32_t(count) + 1; ++entry)
    {
        const float seconds = spooler.EstimateLoadTime(entry);
        Check(std::isfinite(seconds) && seconds == 210.0f);
    }
    spooler.DetachChunk();
    Check(spooler.EstimateLoadTime(0) == 210.0f);
    return 0;
}
