/*
 * Packs a vehicle's saved state into bytes and reads it back: a record header with offsets, an
 * optional dynamics block, then the body state. The body state is a chain of a base block, an
 * optional damage summary and optional crack counts, in that order; bits in the base block's
 * header word tell which follow. Each of these blocks stores its own size, and the reader steps by
 * that size, so it can pass over bytes it does not use. Writers check the room before the first
 * byte and return 0 on failure, while the body reader fills missing values from defaults.
 */
#include "vehicles/bodies/VehicleStateRecord.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
/// The smallest block that names its own size: a kind byte and a size byte.
constexpr size_t kBlockHead = 2;

// Low byte first, whatever the machine's byte order: 0x1234 is stored as 0x34, 0x12.
void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value & 0xFFu);
    at[1] = uint8_t(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        at[i] = uint8_t((value >> (8 * i)) & 0xFFu);
}

void PutFloat(uint8_t* at, float value)
{
    PutU32(at, std::bit_cast<uint32_t>(value));
}

uint16_t GetU16(const uint8_t* at)
{
    return uint16_t(at[0] | (at[1] << 8));
}

uint32_t GetU32(const uint8_t* at)
{
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 as an int
    // would reach the sign bit.
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

/// A stored float, or the default when it is not finite.
float GetFloat(const uint8_t* at, float fallback)
{
    const float value = std::bit_cast<float>(GetU32(at));
    return std::isfinite(value) ? value : fallback;
}

/// The base block's bytes as a fresh state writes them.
void PutBase(const VehicleBodyState& state, uint8_t* at)
{
    PutU32(at, state.MakeHeaderWord());
    PutFloat(at + 4, state.m_tint[0]);
    PutFloat(at + 8, state.m_tint[1]);
    PutFloat(at + 12, state.m_tint[2]);
    PutFloat(at + 16, state.m_limit);
    PutFloat(at + 20, state.m_damage);
    PutFloat(at + 24, state.m_damageExtra);
}

void PutSummary(const DamageSummary& summary, uint8_t* at)
{
    std::memset(at, 0, DamageSummary::kSize);
    at[0] = DamageSummary::kKind;
    at[1] = DamageSummary::kSize;
    PutFloat(at + 4, summary.m_frontA);
    PutFloat(at + 8, summary.m_frontB);
    PutFloat(at + 12, summary.m_rearA);
    PutFloat(at + 16, summary.m_rearB);
    PutU32(at + 20, summary.m_detachedMask);
    PutU16(at + 24, summary.m_wheelLostMask);
    PutU16(at + 26, summary.m_tyreFlatMask);
    PutFloat(at + 28, summary.m_impactSum);
    PutU32(at + 32, summary.m_glassLevel1Mask);
    PutU32(at + 36, summary.m_glassLevel2Mask);
}

void PutCrackCounts(const CrackCounts& counts, uint8_t* at)
{
    std::memset(at, 0, CrackCounts::kSize);
    at[0] = CrackCounts::kKind;
    at[1] = CrackCounts::kSize;
    std::memcpy(at + 4, counts.m_counts, sizeof(counts.m_counts));
}

/// A block found at `start` of `bytes`: its own size byte, and a copy of at most `N` of its bytes
/// laid over the defaults. Not found when it starts past the end or names a size below 2, so that
/// the block after it cannot be found either.
template <size_t N>
struct BlockCopy
{
    bool m_found = false;
    size_t m_size = 0;
    uint8_t m_bytes[N] = {};
};

template <size_t N>
BlockCopy<N> CopyBlock(std::span<const uint8_t> bytes, size_t start, const uint8_t (&defaults)[N])
{
    BlockCopy<N> copy;
    std::memcpy(copy.m_bytes, defaults, N);
    if (start >= bytes.size() || bytes.size() - start < kBlockHead)
        return copy;
    const size_t size = bytes[start + 1];
    if (size < kBlockHead)
        return copy;
    copy.m_found = true;
    // Keeps the stored size rather than the copied count: a base block naming 40 puts the next
    // block at 40, though only 28 bytes are used.
    copy.m_size = size;
    // A base block naming size 20 supplies the tint and the limit, while the two damage values
    // keep the defaults laid down above.
    const size_t taken = std::min({size, N, bytes.size() - start});
    std::memcpy(copy.m_bytes, bytes.data() + start, taken);
    return copy;
}
} // namespace

int32_t CrackCounts::GetTotal() const
{
    int32_t total = 0;
    for (const uint8_t count : m_counts)
        total += count;
    return total;
}

size_t VehicleBodyState::GetSize() const
{
    // Tests the same two flags as the header word and the writer; the three must agree or a reader
    // looks for blocks in the wrong place.
    return size_t(kBaseSize) + (m_hasSummary ? DamageSummary::kSize : 0u) +
           (m_hasCrackCounts ? CrackCounts::kSize : 0u);
}

uint32_t VehicleBodyState::MakeHeaderWord() const
{
    // Written low byte first, this puts the version in byte 0 and the size in byte 1, where
    // CopyBlock expects it.
    uint32_t word = uint32_t(m_version) | (uint32_t(kBaseSize) << 8);
    if (m_hasSummary)
        word |= kSummaryBit;
    if (m_hasCrackCounts)
        word |= kCrackCountsBit;
    if (m_paintIndex == kNoPaint)
        word |= kNoPaintBit;
    else
        word |= (uint32_t(m_paintIndex) << kPaintShift) & kPaintMask;
    if (m_wrecked)
        word |= kWreckedBit;
    return word;
}

float VehicleBodyState::GetVehicleDamage(int32_t partCount) const
{
    // Up to version 4 the damage is divided by the part count, so 10 over 20 parts gives 0.5;
    // later versions return it as stored. A count of 0 or less also returns it undivided.
    if (m_version > 4 || partCount <= 0)
        return m_damage;
    return m_damage / float(partCount);
}

size_t WriteVehicleBodyState(const VehicleBodyState& state, std::span<uint8_t> destination)
{
    const size_t size = state.GetSize();
    if (destination.size() < size)
        return 0;
    uint8_t* at = destination.data();
    PutBase(state, at);
    at += VehicleBodyState::kBaseSize;
    if (state.m_hasSummary)
    {
        PutSummary(state.m_summary, at);
        at += DamageSummary::kSize;
    }
    if (state.m_hasCrackCounts)
        PutCrackCounts(state.m_crackCounts, at);
    return size;
}

VehicleBodyState ReadVehicleBodyState(std::span<const uint8_t> block)
{
    const VehicleBodyState fresh;
    VehicleBodyState state;

    uint8_t baseDefaults[VehicleBodyState::kBaseSize];
    VehicleBodyState plain;
    // Paint 0 is set explicitly, as a base block too short to hold its paint bits takes them from
    // these defaults.
    plain.m_paintIndex = 0;
    PutBase(plain, baseDefaults);
    // A missing base block reads as the defaults (header word 0x1C07: paint 0, nothing following).
    const BlockCopy base = CopyBlock(block, 0, baseDefaults);
    const uint32_t word = GetU32(base.m_bytes);
    state.m_version = uint8_t(word & 0xFFu);
    state.m_tint[0] = GetFloat(base.m_bytes + 4, fresh.m_tint[0]);
    state.m_tint[1] = GetFloat(base.m_bytes + 8, fresh.m_tint[1]);
    state.m_tint[2] = GetFloat(base.m_bytes + 12, fresh.m_tint[2]);
    state.m_limit = GetFloat(base.m_bytes + 16, fresh.m_limit);
    state.m_damage = GetFloat(base.m_bytes + 20, fresh.m_damage);
    state.m_damageExtra = GetFloat(base.m_bytes + 24, fresh.m_damageExtra);
    state.m_paintIndex = (word & VehicleBodyState::kNoPaintBit) != 0
                             ? VehicleBodyState::kNoPaint
                             : uint8_t((word & VehicleBodyState::kPaintMask) >> VehicleBodyState::kPaintShift);
    state.m_wrecked = (word & VehicleBodyState::kWreckedBit) != 0;
    // The default word announces no following blocks, and a missing base has no size to step by.
    if (!base.m_found)
        return state;

    size_t next = base.m_size;
    if ((word & VehicleBodyState::kSummaryBit) != 0)
    {
        uint8_t defaults[DamageSummary::kSize];
        PutSummary(DamageSummary{}, defaults);
        const BlockCopy summary = CopyBlock(block, next, defaults);
        // Without the summary's size the crack counts cannot be located, so both stay absent even
        // when the word announces them.
        if (!summary.m_found)
            return state;
        const uint8_t* const at = summary.m_bytes;
        DamageSummary& out = state.m_summary;
        // Set only once the block is found, so writing the state again does not announce a block
        // that was cut off.
        state.m_hasSummary = true;
        out.m_frontA = GetFloat(at + 4, 0.0f);
        out.m_frontB = GetFloat(at + 8, 0.0f);
        out.m_rearA = GetFloat(at + 12, 0.0f);
        out.m_rearB = GetFloat(at + 16, 0.0f);
        out.m_detachedMask = GetU32(at + 20);
        out.m_wheelLostMask = GetU16(at + 24);
        out.m_tyreFlatMask = GetU16(at + 26);
        out.m_impactSum = GetFloat(at + 28, 0.0f);
        out.m_glassLevel1Mask = GetU32(at + 32);
        out.m_glassLevel2Mask = GetU32(at + 36);
        next += summary.m_size;
    }
    if ((word & VehicleBodyState::kCrackCountsBit) != 0)
    {
        uint8_t defaults[CrackCounts::kSize];
        PutCrackCounts(CrackCounts{}, defaults);
        const BlockCopy counts = CopyBlock(block, next, defaults);
        if (!counts.m_found)
            return state;
        state.m_hasCrackCounts = true;
        std::memcpy(state.m_crackCounts.m_counts, counts.m_bytes + 4, sizeof(state.m_crackCounts.m_counts));
    }
    return state;
}

size_t GetVehicleStateRecordSize(size_t dynamicsSize, const VehicleBodyState& body)
{
    return VehicleStateRecordHeader::kSize + dynamicsSize + body.GetSize();
}

size_t WriteVehicleStateRecord(std::span<uint8_t> destination, std::span<const uint8_t> dynamics, uint16_t motionWord,
                               const VehicleBodyState& body)
{
    const size_t size = GetVehicleStateRecordSize(dynamics.size(), body);
    // Offsets are 16-bit; 0xFFFF marks a missing block.
    if (destination.size() < size || VehicleStateRecordHeader::kSize + dynamics.size() >= VehicleStateRecordHeader::kAbsent)
        return 0;
    uint8_t* const out = destination.data();
    std::memset(out, 0, VehicleStateRecordHeader::kSize);
    out[0] = VehicleStateRecordHeader::kKind;
    out[1] = VehicleStateRecordHeader::kSize;
    size_t at = VehicleStateRecordHeader::kSize;
    // Without dynamics both words are marked absent, and the body follows the header directly.
    PutU16(out + 2, dynamics.empty() ? VehicleStateRecordHeader::kAbsent : motionWord);
    PutU16(out + 4, dynamics.empty() ? VehicleStateRecordHeader::kAbsent : uint16_t(at));
    if (!dynamics.empty())
    {
        std::memcpy(out + at, dynamics.data(), dynamics.size());
        at += dynamics.size();
    }
    PutU16(out + 6, uint16_t(at));
    // The size test above included the body, so this call has room and its result needs no check.
    WriteVehicleBodyState(body, destination.subspan(at));
    return size;
}

bool ReadVehicleStateRecord(std::span<const uint8_t> record, VehicleStateRecord& out)
{
    // Clears the caller's record first so that a failed read leaves no blocks from an earlier one.
    out = VehicleStateRecord{};
    if (record.size() < VehicleStateRecordHeader::kSize)
        return false;
    out.m_header.m_motionWord = GetU16(record.data() + 2);
    out.m_header.m_dynamicsOffset = GetU16(record.data() + 4);
    out.m_header.m_bodyOffset = GetU16(record.data() + 6);
    const size_t body = out.m_header.m_bodyOffset;
    // A body is required: an offset inside the header, or at or past the end, fails the read.
    if (body < VehicleStateRecordHeader::kSize || body >= record.size())
        return false;
    out.m_body = record.subspan(body);
    const size_t dynamics = out.m_header.m_dynamicsOffset;
    // An absent offset, 0xFFFF, can never be below the 16-bit body offset, so it is left out here
    // without failing the read. No length is stored: offsets 100 and 300 give 200 bytes.
    if (dynamics >= VehicleStateRecordHeader::kSize && dynamics < body)
        out.m_dynamics = record.subspan(dynamics, body - dynamics);
    return true;
}
