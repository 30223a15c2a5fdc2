/*
 * Checks a spool package as a whole and then lists it. The file is read into memory and opened as
 * a chunk archive, one of its entries is opened as an inner archive, and the index list found
 * there yields a header and its records. Each record is checked against the package and the
 * records before it. Printing to stdout starts only after the last check, so a refused file gives
 * one line on stderr and no partial listing.
 */
#include "tools/SpoolCommand.h"

#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "tools/CommandFiles.h"
#include "world/Spooling/SpoolIndex.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

const char* const kSpoolUsage = "  spool FILE             print a spool package's index: groups, loaders and each id\n";

namespace
{
constexpr uint64_t kMaxPackageBytes = uint64_t(1) << 30;

// Answers 1, the exit code for a refused file, so a caller can report and leave in one return
// statement.
int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data spool: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

// The first entry with the tag wins. A miss answers 0, which is also a valid index, so only found
// tells the two apart.
uint32_t FindEntry(const ChunkArchive& archive, uint32_t tag, bool& found)
{
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        if (archive.EntryTag(i) == tag)
        {
            found = true;
            return i;
        }
    }
    found = false;
    return 0;
}
} // namespace

int RunSpoolCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(file, kMaxPackageBytes, bytes, error))
        return Refuse(file, error);
    ChunkArchive package;
    if (!package.AttachImage(bytes.data(), bytes.size()))
        return Refuse(file, "not an unpacked chunk archive the game can stream");
    // As the game does, a package without an index entry is read from entry 0.
    bool hasIndexEntry = false;
    const uint32_t indexEntry = FindEntry(package, fourCC("SSIC"), hasIndexEntry);
    const DataBounds indexData = package.EntryBounds(indexEntry);
    ChunkArchive inner;
    if (indexData.IsEmpty() || !inner.AttachImage(indexData.Data(), indexData.Size()))
        return Refuse(file, "its index entry is not a chunk archive");
    bool hasList = false;
    const uint32_t listEntry = FindEntry(inner, fourCC("SSLP"), hasList);
    // Here a miss is fatal, unlike the outer lookup: the 0 it answers would name an unrelated
    // entry of the inner archive.
    if (!hasList)
        return Refuse(file, "its index entry holds no \"SSLP\" index");
    const DataBounds list = inner.EntryBounds(listEntry);
    SpoolIndex::Header header;
    const SpoolIndex::EFault fault = SpoolIndex::ReadHeader(list, header);
    if (fault != SpoolIndex::EFault_None)
        return Refuse(file, SpoolIndex::FaultText(fault));
    std::vector<SpoolIndex::Record> records;
    for (uint32_t i = 0; i < header.m_count; ++i)
    {
        const SpoolIndex::Record record = SpoolIndex::ReadRecord(list, i);
        // The records accepted so far go in with the new one, so it must be added to them only
        // after it has passed.
        const SpoolIndex::EAssetFault assetFault = SpoolIndex::CheckRecord(header, record, package, records);
        if (assetFault != SpoolIndex::EAssetFault_None)
        {
            char id[16];
            std::snprintf(id, sizeof id, "0x%04x", unsigned(record.m_id));
            return Refuse(file, std::string("id ") + id + ": " + SpoolIndex::AssetFaultText(assetFault));
        }
        records.push_back(record);
    }
    std::printf("ids: %u\n", unsigned(header.m_count));
    for (uint32_t group = 0; group < SpoolIndex::kGroups; ++group)
        std::printf("group %u: buffer %u bytes, %u loaders\n", unsigned(group), unsigned(header.m_bufferSize[group]),
                    unsigned(header.m_loaderCount[group]));
    // The entry index refers to the outer package, not to the inner archive that held the list, so
    // tag and buffer size are looked up there.
    for (const SpoolIndex::Record& record : records)
        std::printf("0x%04x entry %u group %u tag %s buffer %u\n", unsigned(record.m_id), unsigned(record.m_entryIndex),
                    unsigned(record.m_group), PrintableTag(package.EntryTag(record.m_entryIndex)).c_str(),
                    unsigned(package.EntryBufferSize(record.m_entryIndex)));
    return 0;
}
