#pragma once

#include "core/files/Lzrw3aFormat.h"

#include <cstdint>

/// What BeginExpand found.
enum ELzrwBegin
{
    ELzrwBegin_Damaged = -1, ///< the header was refused (see GetError)
    ELzrwBegin_Done = 0,     ///< a copy block: its bytes are already in the destination
    ELzrwBegin_Expand = 1,   ///< a compressed block: expand its stream with ExpandPiece
};

/// The LZRW3-A expander: expands packed blocks, also in place inside the buffer that received
/// them. It never writes outside the destination's capacity nor reads outside the block, and
/// answers a damaged block with an error instead of expanding it. Needs no allocation.
class LzrwCodec
{
public:
    static constexpr uint32_t kStagingBytes = 64768;     ///< one staging buffer of an in-place expansion
    static constexpr uint32_t kPieceOverlapBytes = 32;   ///< stream bytes shared by neighbouring pieces
    static constexpr uint32_t kPieceStepBytes = kStagingBytes - kPieceOverlapBytes; ///< 64,736
    static constexpr uint8_t kStagingFill = 0x37;        ///< written over a staging buffer once decoded

    /// Reads the header of the block (with `available` readable bytes) and resets the expansion.
    /// A copy block is moved (memmove) into the destination at once; a compressed block answers
    /// ELzrwBegin_Expand. outLength receives the bytes written so far.
    ELzrwBegin BeginExpand(const uint8_t* block, uint64_t available, uint8_t* destination, uint64_t capacity,
                           uint32_t& outLength);

    /// Decodes items of the begun stream from piece. Unless final, it stops as soon as fewer than
    /// 32 piece bytes remain, so that no control word or item is split at the piece's end. Answers
    /// the piece bytes not consumed, or -1 for a damaged stream. outLength receives the total
    /// output so far. A final piece must complete the uncompressed length exactly.
    int32_t ExpandPiece(const uint8_t* piece, uint32_t pieceLength, uint32_t& outLength, bool final);

    /// Expands one block into a separate destination. False for a damaged block.
    bool Expand(const uint8_t* block, uint64_t available, uint8_t* destination, uint64_t capacity,
                uint32_t& outLength);

    /// Expands one block that may lie inside the destination itself (usually at its tail), staging
    /// the stream through two stack buffers one piece ahead of the decoding. A stream whose output
    /// would overtake the bytes not yet staged is refused (ELzrwError_InPlaceOvertaken) before
    /// anything is written over them.
    bool ExpandInPlace(const uint8_t* block, uint64_t available, uint8_t* destination, uint64_t capacity,
                       uint32_t& outLength);

    /// The smallest distance (bytes) from a destination's start to the block for which
    /// ExpandInPlace can expand the block there; -1 when the block is damaged. Expands the block
    /// into scratch (a separate buffer) to find it.
    int64_t InPlaceOffsetNeeded(const uint8_t* block, uint64_t available, uint8_t* scratch, uint64_t scratchCapacity);

    ELzrwError GetError() const { return m_error; }

private:
    bool RunStaged(const uint8_t* block, uint64_t available, uint8_t* destination, uint64_t capacity,
                   uint32_t& outLength, int64_t* offsetNeeded);
    /// Keeps writes of the next piece out of [forbiddenStart, forbiddenEnd): stream bytes not yet staged.
    void LimitOutput(const uint8_t* forbiddenStart, const uint8_t* forbiddenEnd);
    int32_t Fail(ELzrwError error);

    const uint8_t* m_table[Lzrw3a::kTableSlots];   ///< earlier output positions (or the start string)
    const uint8_t* m_stream = nullptr;               ///< the begun block's stream (after its header)
    uint32_t m_streamLength = 0;                     ///< bytes
    uint8_t* m_destination = nullptr;
    uint8_t* m_output = nullptr;                     ///< next byte to write
    uint8_t* m_outputEnd = nullptr;                  ///< destination + uncompressed length
    uint8_t* m_outputLimit = nullptr;                ///< no write reaches this (<= m_outputEnd)
    uint32_t m_control = Lzrw3a::kControlExhausted;  ///< current control bits above the marker
    uint32_t m_cycle = 0;                            ///< slot replaced next in any set (0-15)
    uint32_t m_pendingLiterals = 0;                  ///< literal positions not yet entered (0-2)
    bool m_expanding = false;                        ///< a compressed block is begun and not finished
    ELzrwError m_error = ELzrwError_None;
};
