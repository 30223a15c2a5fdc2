/*
 * Manages one caller-supplied region as a chain of blocks, each a header followed by its data,
 * linked both ways by offsets and closed by an end block. Initialise lays out the chain, and until
 * it has succeeded allocation answers null. The sign of a block's size carries its state: negative
 * while in use, otherwise free. Free does not merge at once but parks the block in m_pending,
 * where the next AllocateAligned may hand it straight back; otherwise that call, or the next Free,
 * merges it into its free neighbours. A failed search writes a map of the whole chain to the dump
 * file.
 */
#include "core/memory/HeapBig.h"

#include "core/app/application/DevReport.h"
#include "platform/PlatformBackends.h"
#include "platform/files/HostFileSystem.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

namespace
{
/// The first block's data size is held in 32 signed bits.
constexpr uint32_t kMaxRegionBytes = 0x7FFFFFF0u + 2 * HeapBig::kHeaderBytes;
/// Longest line of the memory map.
constexpr size_t kMaxLineChars = 128;

// Works only for a power-of-two alignment, because the mask clears the low bits: 20 aligned to 16
// gives 35 & ~15 = 32.
uintptr_t AlignUp(uintptr_t value, uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

/// Appends to the dump file through the host's files; the text is reported either way.
void AppendToDumpFile(const std::string& text)
{
    PlatformBackends* platform = GetPlatform();
    if (platform == nullptr || !platform->GetFileSystem().AppendText(HeapBig::kDumpPath, text))
        TAMSOL_DEV_REPORT("HeapBig: cannot append to %s\n", HeapBig::kDumpPath);
}

void AppendLine(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::string& text, const char* format, ...)
{
    // A longer line is cut to fit, terminator included, so its closing line break would be lost as
    // well.
    char line[kMaxLineChars];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    text += line;
}
}

// Answers 0 on success, -1 for a null region and -2 for one too small once its start is aligned. A
// failure leaves the present chain untouched.
int HeapBig::Initialise(void* regionStart, uint32_t regionSize)
{
    if (regionStart == nullptr)
        return -1;
    const uintptr_t start = uintptr_t(regionStart);
    const uintptr_t skipped = AlignUp(start, kMinAlignment) - start;
    if (regionSize <= skipped)
        return -2;
    // Rounding the size down keeps the end header, placed at the tail, on the minimum alignment.
    uint32_t size = uint32_t(regionSize - skipped) & ~(kMinAlignment - 1);
    if (size <= kHeaderBytes)
        return -2;
    if (size > kMaxRegionBytes)
        size = kMaxRegionBytes;
    // A block parked from an earlier region must not be handed out or merged into the new chain.
    m_pending = nullptr;
    FormatRegion(static_cast<uint8_t*>(regionStart) + skipped, size);
    return 0;
}

void HeapBig::FormatRegion(uint8_t* start, uint32_t size)
{
    m_root = start;
    m_regionSize = size;
    // Two headers come off the data size: the first block's own and the end block's. The end block
    // holds no data and stops every walk.
    const uint32_t endOffset = size - kHeaderBytes;
    new (start) Block{kNoBlock, endOffset, int32_t(size - 2 * kHeaderBytes), 0, kFlagHeapBlock};
    new (start + endOffset) Block{0, kNoBlock, 0, 0, kFlagHeapBlock};
}

void* HeapBig::AllocateAligned(uint32_t alignment, int32_t size)
{
    if (m_root == nullptr || alignment == 0 || !std::has_single_bit(alignment) || size <= 0)
        return nullptr;
    if (alignment < kMinAlignment)
        alignment = kMinAlignment;
    // The size is positive here, so rounding in unsigned arithmetic cannot wrap, even near the
    // signed maximum.
    const uint32_t rounded = uint32_t(AlignUp(uint32_t(size), kMinAlignment));
    const uint16_t exponent = uint16_t(std::countr_zero(alignment));

    if (m_pending != nullptr)
    {
        Block* pending = m_pending;
        // Cleared before either outcome: the block is about to be handed out again or merged, and
        // a stale pointer would let a later call merge it twice.
        m_pending = nullptr;
        // Releasing a resource and loading another of the same size costs no walk at all.
        if (uint32_t(-int64_t(pending->m_size)) == rounded && pending->m_alignmentExponent >= exponent)
            return DataOf(pending);
        // Merging comes before the search so that the released bytes, joined with free neighbours,
        // can serve this very request.
        MergeFree(pending);
    }
    Block* block = AllocateFrom(rounded, reinterpret_cast<Block*>(m_root), alignment);
    return block != nullptr ? DataOf(block) : nullptr;
}

// Best fit: walks the whole chain for the smallest free block that qualifies, the earliest one on
// a tie. A block whose data is misaligned must have `alignment` bytes to spare for moving its
// start.
HeapBig::Block* HeapBig::AllocateFrom(uint32_t size, Block* start, uint32_t alignment)
{
    Block* best = nullptr;
    for (Block* block = start; !IsEnd(block); block = At(block->m_next))
    {
        if (block->m_size <= 0)
            continue;
        const uint64_t free = uint64_t(block->m_size);
        const bool aligned = uintptr_t(DataOf(block)) % alignment == 0;
        const bool fits = free >= size && (aligned || free >= uint64_t(size) + alignment);
        if (fits && (best == nullptr || block->m_size < best->m_size))
            best = block;
    }
    if (best == nullptr)
    {
        ReportOutOfMemory(size);
        return nullptr;
    }

    const uint16_t exponent = uint16_t(std::countr_zero(alignment));
    if (uintptr_t(DataOf(best)) % alignment != 0)
    {
        // Place a new header so that its data is aligned; the bytes before it form the gap.
        const uintptr_t from = uintptr_t(best);
        // Two headers are skipped before rounding, so the new header never overlaps the old one
        // and the gap is at least one header long.
        const uintptr_t placed = AlignUp(from + 2 * kHeaderBytes, alignment) - kHeaderBytes;
        const uint32_t gap = uint32_t(placed - from);
        Block* next = At(best->m_next);
        Block* aligned = new (reinterpret_cast<void*>(placed))
            Block{kNoBlock, best->m_next, int32_t(uintptr_t(next) - placed - kHeaderBytes), 0, kFlagHeapBlock};
        next->m_previous = OffsetOf(aligned);
        Block* previous = At(best->m_previous);
        // The first block has no predecessor, so its gap stays a block and the chain still starts
        // at m_root. Otherwise the gap is added by magnitude: a used size of -64 with a gap of 16
        // becomes -80, a free 64 becomes 80.
        if (gap < kMaxSliverBytes && previous != nullptr)
        {
            // A small gap is not worth a block: the block before takes it, used or free.
            previous->m_size += previous->m_size < 0 ? -int32_t(gap) : int32_t(gap);
            previous->m_next = OffsetOf(aligned);
            aligned->m_previous = OffsetOf(previous);
        }
        else
        {
            // The gap stays a free block. A gap of one header leaves it with no data bytes; it
            // is still a free block (the end block is known by its missing successor), and
            // merging gives its header back.
            best->m_size = int32_t(gap - kHeaderBytes);
            best->m_next = OffsetOf(aligned);
            aligned->m_previous = OffsetOf(best);
        }
        best = aligned;
    }
    SplitAfter(best, size);
    // The sign flips only after the split, which reads the size as a positive count of free bytes.
    best->m_size = -best->m_size;
    best->m_alignmentExponent = exponent;
    return best;
}

// Cuts the tail off a block as a new free one. A remainder of at most kMaxSliverBytes stays inside
// the block, whose size then exceeds the request.
void HeapBig::SplitAfter(Block* block, uint32_t size)
{
    const uint32_t free = uint32_t(block->m_size);
    if (free - size <= kMaxSliverBytes)
        return;
    uint8_t* at = DataOf(block) + size;
    Block* next = At(block->m_next);
    Block* rest =
        new (at) Block{OffsetOf(block), block->m_next, int32_t(free - size - kHeaderBytes), 0, kFlagHeapBlock};
    next->m_previous = OffsetOf(rest);
    block->m_next = OffsetOf(rest);
    block->m_size = int32_t(size);
}

void HeapBig::Free(void* data)
{
    if (data == nullptr || m_root == nullptr)
        return;
    const uintptr_t address = uintptr_t(data);
    const uintptr_t first = uintptr_t(m_root) + kHeaderBytes;
    // Pointers outside the region, or off the minimum alignment grid, are ignored before any
    // header is read through them.
    if (address < first || address >= uintptr_t(m_root) + m_regionSize || (address - first) % kMinAlignment != 0)
        return;
    Block* block = reinterpret_cast<Block*>(static_cast<uint8_t*>(data) - kHeaderBytes);
    // A second free of the pending block would merge it and pend it again as a used block.
    if ((block->m_flags & kFlagHeapBlock) == 0 || block->m_size >= 0 || block == m_pending)
        return;
    // The incoming block is still marked used, so merging the older one cannot absorb it or move
    // its header.
    if (m_pending != nullptr)
        MergeFree(m_pending);
    m_pending = block;
}

HeapBig::Block* HeapBig::MergeFree(Block* block)
{
    // Expects a block still marked used. Each header swallowed becomes data: free 64, used 32 and
    // free 128 join into 224 bytes plus two headers.
    const int32_t used = -block->m_size;
    Block* previous = At(block->m_previous);
    Block* next = At(block->m_next);
    const bool previousFree = previous != nullptr && IsFree(previous);
    const bool nextFree = IsFree(next);
    if (previousFree && nextFree)
    {
        previous->m_size += used + next->m_size + 2 * int32_t(kHeaderBytes);
        previous->m_next = next->m_next;
        At(next->m_next)->m_previous = OffsetOf(previous);
        previous->m_alignmentExponent = 0;
        return previous;
    }
    if (previousFree)
    {
        previous->m_size += used + int32_t(kHeaderBytes);
        previous->m_next = block->m_next;
        next->m_previous = OffsetOf(previous);
        previous->m_alignmentExponent = 0;
        return previous;
    }
    if (nextFree)
    {
        block->m_size = used + next->m_size + int32_t(kHeaderBytes);
        block->m_next = next->m_next;
        At(next->m_next)->m_previous = OffsetOf(block);
        block->m_alignmentExponent = 0;
        return block;
    }
    block->m_size = used;
    return block;
}

// The failure line is appended first, so it stands above the memory map in the dump file.
void HeapBig::ReportOutOfMemory(uint32_t size)
{
    char line[kMaxLineChars];
    std::snprintf(line, sizeof(line), "HeapBig: root heap: %p, out of memory (%u bytes)\n",
                  static_cast<void*>(m_root), size);
    TAMSOL_DEV_REPORT("%s", line);
    AppendToDumpFile(line);
    Dump();
}

void HeapBig::Dump()
{
    if (m_root == nullptr)
        return;
    std::string text = "\r\nMemory map:\r\n\r\n";
    uint32_t used = 0;
    uint32_t free = 0;
    // A parked block still has its negative size and is listed as used. Both totals count data
    // bytes only, without headers.
    for (Block* block = reinterpret_cast<Block*>(m_root); !IsEnd(block); block = At(block->m_next))
    {
        if (block->m_size < 0)
        {
            used += uint32_t(-block->m_size);
            AppendLine(text, "%p\tUSED\t%d bytes\r\n", static_cast<void*>(block), -block->m_size);
        }
        else
        {
            free += uint32_t(block->m_size);
            AppendLine(text, "%p\tFREE\t%d bytes\r\n", static_cast<void*>(block), block->m_size);
        }
    }
    text += "\r\n";
    AppendLine(text, "Total used memory:        %u bytes\r\n", used);
    AppendLine(text, "Total free memory:        %u bytes\r\n", free);
    text += "\r\n";
    AppendToDumpFile(text);
}
