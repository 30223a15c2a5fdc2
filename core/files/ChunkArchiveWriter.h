#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// How a written archive is laid out for the way the game reads it.
enum EChunkLayout
{
    EChunkLayout_Image,      ///< unpacked; each block at its own alignment; read whole (AttachImage)
    EChunkLayout_Streamed,   ///< unpacked; each block also on a 2048-byte block; read through a slot
    EChunkLayout_Packed,     ///< packed; each entry's bytes on a 2048-byte block; read through a slot
};

/// The form of an entry's bytes in a packed archive.
enum EChunkPackForm
{
    EChunkPackForm_Auto,         ///< the writer chooses (see ChunkArchiveWriter::Write)
    EChunkPackForm_Compressed,   ///< an LZRW3-A block, expanded in place when read
    EChunkPackForm_Copy,         ///< the copy form: a 12-byte block header, then the stored block
    EChunkPackForm_Stored,       ///< the stored block itself
};

/// Writes chunk archives (version 3), for the content builder, the tools and the tests: the one
/// implementation of the layout that ChunkArchive reads.
class ChunkArchiveWriter
{
public:
    static constexpr uint8_t kDefaultAlignmentShift = 4;   ///< 16-byte blocks

    explicit ChunkArchiveWriter(EChunkLayout layout = EChunkLayout_Image) : m_layout(layout) {}

    /// Adds an entry: its data (copied), name (at most 255 bytes), entry version, alignment shift
    /// (at most 31) and, in a packed archive, the form it must take (Auto lets the writer choose).
    /// False, nothing added, for a name or shift out of range.
    bool AddEntry(uint32_t tag, uint8_t version, const void* data, uint32_t size, std::string_view name = {},
                  uint8_t alignmentShift = kDefaultAlignmentShift, EChunkPackForm form = EChunkPackForm_Auto);

    /// Lays the archive out into `out`: the first block after the table, each block at the end of
    /// the one before rounded up to its alignment (and to 2048 bytes unless the layout is an image),
    /// 0x3E filler up to each stored size, zeros in the gaps; the header's total size is the end of
    /// the last block. In a packed archive each entry takes the form asked for, or with Auto: the
    /// compressed form when it is smaller than the stored block and expands in place at the tail of
    /// the entry's buffer; else the copy form when it fits the buffer (stored size at least 12
    /// bytes below the buffer size); else the stored block, unless its bytes would read as a packed
    /// block; else the compressed form if it fits at all. False with a one-line reason (naming the
    /// entry) when a form asked for does not fit, no form fits, or the archive passes 4 GiB.
    [[nodiscard]] bool Write(std::vector<uint8_t>& out, std::string& error);

    EChunkLayout Layout() const { return m_layout; }
    uint32_t EntryCount() const { return uint32_t(m_entries.size()); }
    /// The form the last Write gave the entry (Auto for unpacked layouts or before any Write).
    EChunkPackForm WrittenForm(uint32_t index) const;

private:
    struct Entry
    {
        uint32_t m_tag = 0;
        uint8_t m_version = 0;
        uint8_t m_alignmentShift = kDefaultAlignmentShift;
        EChunkPackForm m_form = EChunkPackForm_Auto;
        EChunkPackForm m_written = EChunkPackForm_Auto;
        std::string m_name;
        std::vector<uint8_t> m_data;
    };

    /// The bytes a packed entry is written as; false with a reason.
    bool PackEntry(uint32_t index, const std::vector<uint8_t>& stored, std::vector<uint8_t>& bytes, std::string& error);

    EChunkLayout m_layout;
    std::vector<Entry> m_entries;
};

/// The name of a form, as tools and reasons print it.
const char* ChunkPackFormName(EChunkPackForm form);
