// Fuzz target: one file read as a spool package's index, as the package and "tamsol-data spool"
// read it. An index is refused whole or kept; every record kept names an entry of the archive, a
// group of the two, a buffer its group's loaders hold, and an id no other kept record has.
#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "core/files/FourCC.h"
#include "fuzz/FuzzCheck.h"
#include "world/Spooling/SpoolIndex.h"

#include <vector>

namespace
{
void Quiet(const char*)
{
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetDataReportHook(&Quiet);
    ChunkArchive package;
    if (package.AttachImage(data, size))
    {
        uint32_t indexEntry = 0;
        for (uint32_t i = 0; i < package.EntryCount(); ++i)
            if (package.EntryTag(i) == fourCC("SSIC"))
            {
                indexEntry = i;
                break;
            }
        const DataBounds indexData = package.EntryBounds(indexEntry);
        ChunkArchive inner;
        if (!indexData.IsEmpty() && inner.AttachImage(indexData.Data(), indexData.Size()))
        {
            for (uint32_t i = 0; i < inner.EntryCount(); ++i)
            {
                if (inner.EntryTag(i) != fourCC("SSLP"))
                    continue;
                const DataBounds list = inner.EntryBounds(i);
                SpoolIndex::Header header;
                if (SpoolIndex::ReadHeader(list, header) != SpoolIndex::EFault_None)
                    continue;
                Check(uint32_t(header.m_loaderCount[0]) + header.m_loaderCount[1] <= SpoolIndex::kMaxLoaders);
                std::vector<SpoolIndex::Record> kept;
                for (uint32_t r = 0; r < header.m_count; ++r)
                {
                    const SpoolIndex::Record record = SpoolIndex::ReadRecord(list, r);
                    if (SpoolIndex::CheckRecord(header, record, package, kept) == SpoolIndex::EAssetFault_None)
                        kept.push_back(record);
                }
                for (size_t r = 0; r < kept.size(); ++r)
                {
                    Check(kept[r].m_entryIndex < package.EntryCount());
                    Check(kept[r].m_group < SpoolIndex::kGroups);
                    Check(package.EntryBufferSize(kept[r].m_entryIndex) <= header.m_bufferSize[kept[r].m_group]);
                    for (size_t other = 0; other < r; ++other)
                        Check(kept[other].m_id != kept[r].m_id);
                }
            }
        }
    }
    SetDataReportHook(nullptr);
    return 0;
}
