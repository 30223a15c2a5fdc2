#include "core/files/Lzrw3aCodec.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstring>

using namespace Lzrw3a;

namespace
{
/// Bytes a copy item may write past its own length when it takes the fast 18-byte path.
constexpr uint32_t kFastCopyBytes = kMaxCopyBytes;
}

int32_t LzrwCodec::Fail(ELzrwError error)
{
    if (m_error == ELzrwError_None)
        m_error = error;
    m_expanding = false;
    return -1;
}

ELzrwBegin LzrwCodec::BeginExpand(const uint8_t* block, uint64_t available, uint8_t* destination, uint64_t capacity,
                                  uint32_t& outLength)
{
    m_expanding = false;
    m_error = ELzrwError_None;
    m_destination = m_output = m_outputEnd = m_outputLimit = destination;
    m_stream = nullptr;
    m_streamLength = 0;
    outLength = 0;

    LzrwBlockHeader header;
    const ELzrwError error = ReadBlockHeader(block, available, header);
    if (error != ELzrwError_None)
    {
        Fail(error);
        return ELzrwBegin_Damaged;
    }
    if (header.m_uncompressedLength > capacity || (destination == nullptr && header.m_uncompressedLength != 0))
    {
        Fail(ELzrwError_DestinationTooSmall);
        return ELzrwBegin_Damaged;
    }
    m_stream = block + kHeaderBytes;
    m_streamLength = header.m_blockLength - kHeaderBytes;
    m_outputEnd = m_outputLimit = destination + header.m_uncompressedLength;

    if (header.m_form == ELzrwForm_Copy)
    {
        // The block usually sits at the tail of the destination itself, so the two overlap.
        if (m_streamLength != 0)
            std::memmove(destination, m_stream, m_streamLength);
        m_output = m_outputEnd;
        outLength = m_streamLength;
        return ELzrwBegin_Done;
    }

    std::fill(std::begin(m_table), std::end(m_table), kStartString);
    m_control = kControlExhausted;
    m_cycle = 0;
    m_pendingLiterals = 0;
    m_expanding = true;
    return ELzrwBegin_Expand;
}

int32_t LzrwCodec::ExpandPiece(const uint8_t* piece, uint32_t pieceLength, uint32_t& outLength, bool final)
{
    outLength = uint32_t(m_output - m_destination);
    if (!m_expanding)
        return Fail(ELzrwError_NotStarted);
    if (piece == nullptr && pieceLength != 0)
        return Fail(ELzrwError_StreamTruncated);

    const uint8_t* in = piece;
    const uint8_t* const end = piece + pieceLength;
    // A piece that is not the last keeps its final 32 bytes for the next piece, which starts with
    // them: an item or control word beginning there may continue past this piece's end.
    const size_t stopBelow = final ? 1 : kPieceOverlapBytes;
    uint8_t* out = m_output;
    uint8_t* const limit = m_outputLimit;
    uint32_t control = m_control;
    uint32_t cycle = m_cycle;
    uint32_t pending = m_pendingLiterals;
    ELzrwError error = ELzrwError_None;

    while (size_t(end - in) >= stopBelow)
    {
        if (control == kControlExhausted)
        {
            if (end - in < std::ptrdiff_t(kControlWordBytes + 1))
            {
                // A control word always has at least one item after it.
                error = ELzrwError_StreamTruncated;
                break;
            }
            control = kControlMarker | uint32_t(in[0]) | (uint32_t(in[1]) << 8);
            in += kControlWordBytes;
        }
        if (control & 1)
        {
            if (end - in < std::ptrdiff_t(kCopyItemBytes))
            {
                error = ELzrwError_StreamTruncated;
                break;
            }
            const uint32_t first = in[0];
            const uint32_t index = ((first & kCopyIndexHighMask) << 4) | in[1];
            const uint32_t length = (first & kCopyLengthMask) + kMinCopyBytes;
            if (size_t(limit - out) < length)
            {
                error = size_t(m_outputEnd - out) < length ? ELzrwError_OutputOverrun : ELzrwError_InPlaceOvertaken;
                break;
            }
            in += kCopyItemBytes;
            const uint8_t* from = m_table[index];
            // Table entries are the start string or earlier output, so the source always lies
            // behind out; when it lies closer than 18 bytes the copy repeats bytes it has just
            // written and must go one byte at a time.
            if (size_t(limit - out) >= kFastCopyBytes && (from == kStartString || size_t(out - from) >= kFastCopyBytes))
                std::memcpy(out, from, kFastCopyBytes);
            else
            {
                for (uint32_t i = 0; i < length; ++i)
                    out[i] = from[i];
            }
            // The literals before this copy can be hashed now that the bytes after them are known.
            if (pending != 0)
            {
                const uint8_t* literal = out - pending;
                m_table[HashSet(literal) * kSlotsPerSet + cycle] = literal;
                cycle = (cycle + 1) & kSlotMask;
                if (pending == 2)
                {
                    ++literal;
                    m_table[HashSet(literal) * kSlotsPerSet + cycle] = literal;
                    cycle = (cycle + 1) & kSlotMask;
                }
                pending = 0;
            }
            m_table[(index & ~kSlotMask) + cycle] = out;
            cycle = (cycle + 1) & kSlotMask;
            out += length;
        }
        else
        {
            if (out == limit)
            {
                error = out == m_outputEnd ? ELzrwError_OutputOverrun : ELzrwError_InPlaceOvertaken;
                break;
            }
            *out++ = *in++;
            // A literal's three bytes are known two bytes later: enter the oldest pending one.
            if (++pending == 3)
            {
                const uint8_t* literal = out - 3;
                m_table[HashSet(literal) * kSlotsPerSet + cycle] = literal;
                cycle = (cycle + 1) & kSlotMask;
                pending = 2;
            }
        }
        control >>= 1;
    }

    m_control = control;
    m_cycle = cycle;
    m_pendingLiterals = pending;
    m_output = out;
    outLength = uint32_t(out - m_destination);
    if (error != ELzrwError_None)
        return Fail(error);
    if (final)
    {
        if (out != m_outputEnd)
            return Fail(ELzrwError_OutputShort);
        m_expanding = false;
    }
    return int32_t(end - in);
}

bool LzrwCodec::Expand(const uint8_t* block, uint64_t available, uint8_t* destination, uint64_t capacity,
                       uint32_t& outLength)
{
    const ELzrwBegin begun = BeginExpand(block, available, destination, capacity, outLength);
    if (begun != ELzrwBegin_Expand)
        return begun == ELzrwBegin_Done;
    return ExpandPiece(m_stream, m_streamLength, outLength, true) >= 0;
}

void LzrwCodec::LimitOutput(const uint8_t* forbiddenStart, const uint8_t* forbiddenEnd)
{
    m_outputLimit = m_outputEnd;
    // Addresses compared as integers: the block and the destination may be separate buffers.
    const uintptr_t start = uintptr_t(forbiddenStart);
    const uintptr_t end = uintptr_t(forbiddenEnd);
    const uintptr_t out = uintptr_t(m_output);
    const uintptr_t outEnd = uintptr_t(m_outputEnd);
    if (start >= end || outEnd <= start || out >= end)
        return;
    m_outputLimit = out >= start ? m_output : m_output + (start - out);
}

bool LzrwCodec::RunStaged(const uint8_t* block, uint64_t available, uint8_t* destination, uint64_t capacity,
                          uint32_t& outLength, int64_t* offsetNeeded)
{
    if (offsetNeeded != nullptr)
        *offsetNeeded = 0;
    const ELzrwBegin begun = BeginExpand(block, available, destination, capacity, outLength);
    if (begun != ELzrwBegin_Expand)
        return begun == ELzrwBegin_Done;

    const uint8_t* const stream = m_stream;
    const uint32_t streamLength = m_streamLength;
    alignas(16) uint8_t staging[2][kStagingBytes];
    int current = 0;
    uint32_t pieceOffset = 0; // stream offset of the current staging buffer's first byte
    uint32_t pieceLength = std::min(streamLength, kStagingBytes);
    uint32_t start = 0;       // first unconsumed byte inside the current staging buffer
    bool final = streamLength <= kStagingBytes;
    std::memcpy(staging[current], stream, pieceLength);

    for (;;)
    {
        // Stage the next piece before any output of this one is written. This piece's output may
        // then run over stream bytes up to where the block is read next: the start of the piece
        // after next (its first 32 bytes are staged twice, so they must stay intact too).
        const uint32_t nextOffset = pieceOffset + kPieceStepBytes;
        uint32_t nextLength = 0;
        uint32_t readNextFrom = streamLength;
        if (!final)
        {
            nextLength = std::min(streamLength - nextOffset, kStagingBytes);
            std::memcpy(staging[current ^ 1], stream + nextOffset, nextLength);
            if (streamLength - nextOffset > kStagingBytes)
                readNextFrom = nextOffset + kPieceStepBytes;
        }
        LimitOutput(stream + readNextFrom, stream + streamLength);

        const int32_t left = ExpandPiece(staging[current] + start, pieceLength - start, outLength, final);
        if (left < 0)
            return false;
        if (offsetNeeded != nullptr && readNextFrom < streamLength)
            *offsetNeeded =
                std::max(*offsetNeeded, int64_t(outLength) - int64_t(kHeaderBytes) - int64_t(readNextFrom));
        if (final)
            return true;

        std::memset(staging[current], kStagingFill, kStagingBytes);
        current ^= 1;
        start = kPieceOverlapBytes - uint32_t(left);
        pieceOffset = nextOffset;
        pieceLength = nextLength;
        final = streamLength - nextOffset <= kStagingBytes;
    }
}

bool LzrwCodec::ExpandInPlace(const uint8_t* block, uint64_t available, uint8_t* destination, uint64_t capacity,
                              uint32_t& outLength)
{
    return RunStaged(block, available, destination, capacity, outLength, nullptr);
}

int64_t LzrwCodec::InPlaceOffsetNeeded(const uint8_t* block, uint64_t available, uint8_t* scratch,
                                       uint64_t scratchCapacity)
{
    int64_t needed = 0;
    uint32_t outLength = 0;
    if (!RunStaged(block, available, scratch, scratchCapacity, outLength, &needed))
        return -1;
    return needed;
}
