#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The packed state record of a vehicle: its damage, paint and tint, kept when the vehicle object is
// not (a car streamed out and back in, a stored car). The record is a chain of small blocks, each
// starting with a kind byte and a size byte, little-endian:
//
//   record header (kind 4, size 12): motion word, dynamics block offset (0xFFFF: none), body block
//   offset, 4 bytes 0; then the dynamics block, then the body block.
//   body block: header word (byte 0 version 7, byte 1 size 28, bit 16 summary follows, bit 17 crack
//   counts follow, bits 18-21 paint, bit 22 no paint, bit 23 wrecked), tint r g b, limit 0, damage,
//   extra damage; then the damage summary (kind 3, 40 bytes) and the crack counts (kind 2, 24 bytes).
//
// Records come from outside (profiles, garage slots): the readers never read past the span they are
// given, and whatever they cannot trust (a block of size 0 or 1, one starting past the end, a
// non-finite float, an offset outside the record) reads as its default.

/// The damage summary block: corner damages, masks of detached parts, lost wheels, flat tyres and
/// glass levels, and the impact sum.
struct DamageSummary
{
    static constexpr uint8_t kKind = 3;
    static constexpr uint8_t kSize = 40;

    float m_frontA = 0.0f;
    float m_frontB = 0.0f;
    float m_rearA = 0.0f;
    float m_rearB = 0.0f;
    uint32_t m_detachedMask = 0;
    uint16_t m_wheelLostMask = 0;
    uint16_t m_tyreFlatMask = 0;
    float m_impactSum = 0.0f;
    uint32_t m_glassLevel1Mask = 0;
    uint32_t m_glassLevel2Mask = 0;
};

/// The crack counts block: per part slot the cracks of its mark slots, at most 255.
struct CrackCounts
{
    static constexpr uint8_t kKind = 2;
    static constexpr uint8_t kSize = 24;
    static constexpr int32_t kPartCount = 20;

    uint8_t m_counts[kPartCount] = {};

    int32_t GetTotal() const;
};

/// The body block of a vehicle's state record, decoded.
struct VehicleBodyState
{
    static constexpr uint8_t kVersion = 7;
    static constexpr uint8_t kBaseSize = 28;
    static constexpr uint32_t kSummaryBit = 1u << 16;
    static constexpr uint32_t kCrackCountsBit = 1u << 17;
    static constexpr int32_t kPaintShift = 18;
    static constexpr uint32_t kPaintMask = 15u << kPaintShift;
    static constexpr uint32_t kNoPaintBit = 1u << 22;
    static constexpr uint32_t kWreckedBit = 1u << 23;
    static constexpr uint8_t kNoPaint = 255;

    /// The version byte (kind of the block); records of version 4 or less store the damage as a sum
    /// over the parts.
    uint8_t m_version = kVersion;
    float m_tint[3] = {1.0f, 1.0f, 1.0f};
    float m_limit = 1.0f;
    float m_damage = 0.0f;
    float m_damageExtra = 0.0f;
    /// 0-15, or kNoPaint.
    uint8_t m_paintIndex = kNoPaint;
    bool m_wrecked = false;
    bool m_hasSummary = false;
    DamageSummary m_summary;
    bool m_hasCrackCounts = false;
    CrackCounts m_crackCounts;

    /// 28, 52, 68 or 92.
    size_t GetSize() const;
    /// The header word these fields give.
    uint32_t MakeHeaderWord() const;
    /// The damage for the vehicle: a record of version 4 or less stored the sum over the parts, which
    /// is divided by the part count (kept as it is for a model without parts).
    float GetVehicleDamage(int32_t partCount) const;
};

/// Writes the body block; answers its end (the bytes written), 0 when the destination is too small.
size_t WriteVehicleBodyState(const VehicleBodyState& state, std::span<uint8_t> destination);
/// Reads a body block from its first byte; the record carries no length, so the span ends it.
/// Missing bytes and untrusted values read as the defaults of a freshly made VehicleBodyState.
VehicleBodyState ReadVehicleBodyState(std::span<const uint8_t> block);

/// The 12-byte header of a whole state record.
struct VehicleStateRecordHeader
{
    static constexpr uint8_t kKind = 4;
    static constexpr uint8_t kSize = 12;
    static constexpr uint16_t kAbsent = 0xFFFF;

    uint16_t m_motionWord = kAbsent;
    uint16_t m_dynamicsOffset = kAbsent;
    uint16_t m_bodyOffset = kSize;
};

/// Writes a whole record: header, the dynamics block when `dynamics` is not empty (its motion word
/// as given), then the body block. Answers the bytes written, 0 when the destination is too small.
size_t WriteVehicleStateRecord(std::span<uint8_t> destination, std::span<const uint8_t> dynamics, uint16_t motionWord,
                               const VehicleBodyState& body);
/// The size WriteVehicleStateRecord writes.
size_t GetVehicleStateRecordSize(size_t dynamicsSize, const VehicleBodyState& body);

/// The blocks of a whole record as spans of it.
struct VehicleStateRecord
{
    VehicleStateRecordHeader m_header;
    /// From the dynamics offset to the body offset; empty without a dynamics block.
    std::span<const uint8_t> m_dynamics;
    /// From the body offset to the end of the record.
    std::span<const uint8_t> m_body;
};

/// False when the header is short or the body offset is absent or lies outside the record;
/// a dynamics offset that is absent, before the header's end or after the body gives no dynamics.
bool ReadVehicleStateRecord(std::span<const uint8_t> record, VehicleStateRecord& out);
