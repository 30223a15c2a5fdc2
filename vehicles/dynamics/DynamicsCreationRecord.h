#pragma once

#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstddef>
#include <cstdint>
#include <span>

/// The byte record a vehicle's dynamics are created from, and that a snapshot of them writes: a chain
/// of blocks, each a 4-byte header (byte 0 = 1, byte 1 = the block's size in bytes, byte 2 bit 0 of the
/// first block: a motion block follows) and its contents.
///
/// Block 1: one float per wheel slot (compression at creation). Block 2: position x, y, z, a reserved
/// word, orientation x, y, z, w. Block 3 (optional): linear velocity x, y, z, reserved, angular
/// velocity x, y, z, reserved.
struct DynamicsCreationRecord
{
    static constexpr int32_t kBlockSize = 36;
    static constexpr int32_t kMaxSize = 3 * kBlockSize;
    static constexpr uint8_t kMotionFollows = 0x01;

    uint8_t m_bytes[kMaxSize] = {};
    /// The bytes in use.
    int32_t m_size = 0;

    std::span<const uint8_t> GetBytes() const { return {m_bytes, size_t(m_size)}; }
};

/// What a snapshot writes beside the record: the size of its first block.
struct DynamicsSnapshotHeader
{
    int32_t m_firstBlockSize = 0;
};

/// A creation record as read: every field with its default when the record does not carry it.
struct DynamicsCreation
{
    static constexpr int32_t kWheelSlots = 8;

    float m_wheelCompressions[kWheelSlots] = {};
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion m_orientation = Quaternion::Identity();
    bool m_hasMotion = false;
    Vector4 m_linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
};

/// Reads a creation record of a model with `wheelSlots` wheel floats in block 1 (car 8, motorbike 2).
/// Every block is bounded by the record's length; a block's size byte below 4 ends the chain (it
/// never re-reads a block), at most 36 bytes of a block are read and missing fields keep their
/// defaults (position 0, orientation identity, velocities 0). A record too short for a header
/// reads as all defaults. A value that is not a finite number keeps its default too, and an
/// orientation that is all zeros or holds such a value reads as the identity.
DynamicsCreation ReadCreationRecord(std::span<const uint8_t> record, int32_t wheelSlots);

/// Writes blocks 1, 2 and, when `creation.m_hasMotion`, 3; block 1 holds `wheelSlots` floats.
void WriteCreationRecord(const DynamicsCreation& creation, int32_t wheelSlots, DynamicsCreationRecord& out);
