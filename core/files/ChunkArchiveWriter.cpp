/*
 * Collects entries in memory and lays them out as one version-3 chunk archive. AddEntry copies
 * each entry's data and name; Write then builds the stored blocks in the order added, places them,
 * and fills in table and header. For the packed layout it hands each stored block to PackEntry,
 * which tries the possible forms against the limits of the reader's in-place expansion and records
 * the one used for WrittenForm.
 */
#include "core/files/ChunkArchiveWriter.h"

#include "core/files/ChunkArchiveFormat.h"
#include "core/files/Lzrw3aCodec.h"
#include "core/files/Lzrw3aPacker.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace ChunkFormat;

namespace
{
std::string EntryReason(uint32_t index, const char* what)
{
    return "entry " + std::to_string(index) + ": " + what;
}
} // namespace

const char* ChunkPackFormName(EChunkPackForm form)
{
    switch (form)
    {
    case EChunkPackForm_Auto: return "auto";
    case EChunkPackForm_Compressed: return "compressed";
    case EChunkPackForm_Copy: return "copy";
    case EChunkPackForm_Stored: return "stored";
    }
    return "unknown";
}

bool ChunkArchiveWriter::AddEntry(uint32_t tag, uint8_t version, const void* data, uint32_t size,
                                  std::string_view name, uint8_t alignmentShift, EChunkPackForm form)
{
    // These limits let the name length fit its one-byte table field and keep 1 << shift within
    // what the reader accepts. Null data is allowed only for an empty entry.
    if (name.size() > kMaxNameBytes || alignmentShift > kMaxAlignmentShift || (data == nullptr && size != 0))
        return false;
    Entry entry;
    entry.m_tag = tag;
    entry.m_version = version;
    entry.m_alignmentShift = alignmentShift;
    entry.m_form = form;
    entry.m_name = std::string(name);
    const uint8_t* const bytes = static_cast<const uint8_t*>(data);
    entry.m_data.assign(bytes, bytes + size);
    m_entries.push_back(std::move(entry));
    return true;
}

// Answers Auto for an index out of range, and for an entry that the last Write to reach it did not
// pack, because Write resets the form first.
EChunkPackForm ChunkArchiveWriter::WrittenForm(uint32_t index) const
{
    return index < m_entries.size() ? m_entries[index].m_written : EChunkPackForm_Auto;
}

// Chooses the bytes that represent one stored block in a packed archive. On failure `error` names
// the entry and its written form stays Auto.
bool ChunkArchiveWriter::PackEntry(uint32_t index, const std::vector<uint8_t>& stored, std::vector<uint8_t>& bytes,
                                   std::string& error)
{
    Entry& entry = m_entries[index];
    const uint32_t storedSize = uint32_t(stored.size());
    // A stored size of 3000 gives a 4096-byte buffer. An empty block gives 0, which rules out the
    // compressed and copy forms and leaves the stored one.
    const uint64_t bufferSize = BufferSize(storedSize);

    // The compressed form: it is read to the tail of the buffer (its length rounded up to blocks
    // before it) and must expand there without overtaking its own unread bytes.
    std::vector<uint8_t> compressed;
    bool compressedFits = false;
    if (storedSize != 0)
    {
        auto packer = std::make_unique<LzrwPacker>();
        compressed.resize(LzrwPacker::MaxBlockBytes(storedSize));
        const uint32_t length = packer->PackCompressed(stored.data(), storedSize, compressed.data(), compressed.size());
        compressed.resize(length);
        const uint64_t span = RoundUp(length, kStreamBlockBytes);
        // A packed length of 0 counts as failure. The whole-block span must fit the buffer because
        // reads move whole blocks.
        if (length != 0 && span <= bufferSize)
        {
            auto codec = std::make_unique<LzrwCodec>();
            std::vector<uint8_t> scratch(storedSize);
            const int64_t needed =
                codec->InPlaceOffsetNeeded(compressed.data(), length, scratch.data(), scratch.size());
            // The packed bytes start at bufferSize - span. With 5000 stored bytes packed to 2100,
            // the buffer is 6144 and the span 4096, so expansion may need a head start of at most
            // 2048 bytes. A negative answer means no fit.
            compressedFits = needed >= 0 && uint64_t(needed) <= bufferSize - span;
        }
    }
    // The copy form: the stored block behind a 12-byte header, which must still fit the buffer.
    const bool copyFits = uint64_t(storedSize) + Lzrw3a::kHeaderBytes <= bufferSize;
    // The stored block, as the reader sees it: followed by zeros up to its buffer size.
    std::vector<uint8_t> padded(stored);
    // Zeros match the gap Write leaves before the next block, so the classifier judges the same
    // bytes the reader will see.
    padded.resize(size_t(bufferSize), 0);
    const bool storedReadable = ClassifyPackedBytes(padded.data(), padded.size(), storedSize) == EPackedBytes_Stored;

    EChunkPackForm form = entry.m_form;
    if (form == EChunkPackForm_Auto)
    {
        // Compression must save bytes to be the first choice. Otherwise copy comes before stored,
        // and a compressed block that saves nothing is the last resort. For example, 2040
        // incompressible bytes plus the 12-byte header pass 2048, so copy is out and stored is
        // tried.
        if (compressedFits && compressed.size() < storedSize)
            form = EChunkPackForm_Compressed;
        else if (copyFits)
            form = EChunkPackForm_Copy;
        else if (storedReadable)
            form = EChunkPackForm_Stored;
        else if (compressedFits)
            form = EChunkPackForm_Compressed;
        else
        {
            error = EntryReason(index, "no packed form fits its buffer");
            return false;
        }
    }

    switch (form)
    {
    case EChunkPackForm_Compressed:
        if (!compressedFits)
        {
            error = EntryReason(index, "the compressed form does not expand in place in its buffer");
            return false;
        }
        bytes = std::move(compressed);
        break;
    case EChunkPackForm_Copy:
        if (!copyFits)
        {
            error = EntryReason(index, "the copy form needs a stored size at least 12 bytes below its buffer size");
            return false;
        }
        bytes.resize(storedSize + Lzrw3a::kHeaderBytes);
        if (LzrwPacker::PackCopy(stored.data(), storedSize, bytes.data(), bytes.size()) != bytes.size())
        {
            error = EntryReason(index, "the copy form cannot be written");
            return false;
        }
        break;
    case EChunkPackForm_Stored:
        if (!storedReadable)
        {
            error = EntryReason(index, "its stored block would read as a packed or damaged block");
            return false;
        }
        bytes = stored;
        break;
    // Not reached, since Auto was resolved to a real form above.
    case EChunkPackForm_Auto:
        break;
    }
    entry.m_written = form;
    return true;
}

// Rebuilds the whole archive on each call. After a failure `out` may hold a partial archive whose
// header is still zero, so use it only when true is returned.
bool ChunkArchiveWriter::Write(std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    error.clear();
    const uint64_t count = m_entries.size();
    // The first block can start only after the table: three entries give 16 + 3 * 16 = 64. The sum
    // is 64-bit so that the limit check below sees the true value.
    uint64_t position = kHeaderBytes + count * kEntryBytes;
    if (position > UINT32_MAX)
    {
        error = "too many entries";
        return false;
    }
    out.assign(size_t(position), 0);
    const uint64_t placement = m_layout == EChunkLayout_Image ? 1 : kStreamBlockBytes;

    for (uint32_t i = 0; i < count; ++i)
    {
        Entry& entry = m_entries[i];
        entry.m_written = EChunkPackForm_Auto;
        const uint64_t alignment = uint64_t(1) << entry.m_alignmentShift;
        const uint64_t storedSize = StoredSize(uint32_t(entry.m_data.size()), uint32_t(entry.m_name.size()),
                                               entry.m_alignmentShift);
        // Alignment alone can reach this limit: with shift 31, a single byte is stored as 2 GiB,
        // and anything over 2 GiB rounds up to 4 GiB. PackEntry relies on the size fitting 32
        // bits.
        if (storedSize > UINT32_MAX)
        {
            error = EntryReason(i, "stored size passes 4 GiB");
            return false;
        }
        std::vector<uint8_t> stored(entry.m_data);
        stored.insert(stored.end(), entry.m_name.begin(), entry.m_name.end());
        // For 10 data bytes, a 5-byte name and shift 4, the size is 10 + 8 rounded up to 32, so 17
        // filler bytes follow the name.
        stored.resize(size_t(storedSize), kFillerByte);

        std::vector<uint8_t> packedBytes;
        const std::vector<uint8_t>* bytes = &stored;
        uint64_t offset = 0;
        if (m_layout == EChunkLayout_Packed)
        {
            if (!PackEntry(i, stored, packedBytes, error))
                return false;
            bytes = &packedBytes;
            // Packed blocks start on 2048-byte blocks whatever the entry's alignment, which here
            // affects only the stored size.
            offset = RoundUp(position, kStreamBlockBytes);
        }
        else
        {
            // Both values are powers of two, so the larger satisfies both. In an image, position
            // 70 with 16-byte alignment moves to 80; in the streamed layout it moves to 2048.
            offset = RoundUp(position, std::max(alignment, placement));
        }
        const uint64_t end = offset + bytes->size();
        if (end > UINT32_MAX)
        {
            error = EntryReason(i, "the archive passes 4 GiB");
            return false;
        }
        out.resize(size_t(offset), 0);
        out.insert(out.end(), bytes->begin(), bytes->end());

        // Taken only after `out` has grown, because growing may move its storage and leave an
        // earlier pointer dangling.
        uint8_t* const record = out.data() + kHeaderBytes + size_t(i) * kEntryBytes;
        WriteU32(entry.m_tag, record);
        WriteU32(uint32_t(offset), record + 4);
        record[8] = entry.m_version;
        record[9] = uint8_t(entry.m_name.size());
        record[10] = entry.m_alignmentShift;
        record[11] = 0;
        WriteU32(uint32_t(entry.m_data.size()), record + 12);
        position = end;
    }

    // The header comes last because the total size is known only once every block is placed. It is
    // the exact end of the last block, without padding to 2048, and is 16 for an archive with no
    // entries.
    WriteU32(kMagic, out.data());
    WriteU32(uint32_t(position), out.data() + kTotalSizeOffset);
    WriteU32(uint32_t(count), out.data() + kEntryCountOffset);
    WriteU32(kCurrentVersion | (m_layout == EChunkLayout_Packed ? kPackedFlag : 0), out.data() + kVersionOffset);
    return true;
}
