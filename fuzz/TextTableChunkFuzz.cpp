// Fuzz target: bytes as a "LOCT" entry (a 16-bit key, then a string table) attached to the text
// table manager's handler. A table opened is found by its key and read from the handler's own copy
// after the entry is gone; detaching unloads it and the key finds nothing.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/DataFileReport.h"
#include "core/files/FourCC.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzStringTables.h"
#include "world/Spooling/TextTableChunkManager.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
void Quiet(const char*)
{
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    SetDataReportHook(&Quiet);
    StringTableManager* const strings = FuzzStringTables();
    auto image = std::make_unique<std::vector<uint8_t>>();
    {
        ChunkArchiveWriter writer(EChunkLayout_Image);
        std::string error;
        if (!writer.AddEntry(fourCC("LOCT"), 1, data, uint32_t(size), "Text") || !writer.Write(*image, error))
            return 0;
    }
    TextTableChunkManager tables;
    ChunkInterface* const chunk = tables.GetChunkInterface();
    Check(chunk != nullptr);
    {
        ChunkArchive archive;
        Check(archive.AttachImage(image->data(), image->size()));
        chunk->AttachChunk(archive, 0);
    }
    image.reset();
    uint16_t key = 0;
    if (size >= 2)
        std::memcpy(&key, data, 2);
    const int32_t table = tables.FindTable(key);
    if (table != TextTableChunkManager::kNoTable)
    {
        const uint32_t count = strings->StringCount(table);
        for (uint32_t id = 0; id < count; ++id)
        {
            const char16_t* text = strings->GetString(table, id);
            while (*text != 0)
                ++text;
        }
    }
    chunk->DetachChunk();
    Check(tables.FindTable(key) == TextTableChunkManager::kNoTable);
    Check(table == TextTableChunkManager::kNoTable || strings->Table(table) == nullptr);
    return 0;
}
