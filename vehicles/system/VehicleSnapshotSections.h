#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

/// The sections of a stored vehicle snapshot: a 12-byte header {kind, size, motion word, offset of
/// the dynamics record, offset of the body's packed state, 0}, then the dynamics record, then the
/// body's state. A word 0xFFFF marks a missing section.
struct VehicleSnapshotSections
{
    static constexpr size_t kHeaderBytes = 12;
    static constexpr uint16_t kAbsent = 0xFFFF;

    /// The dynamics record (from its offset to the body state's) and the body's state (to the end).
    std::span<const uint8_t> m_dynamics;
    std::span<const uint8_t> m_body;

    /// False when the header is short, a section is missing, or an offset lies outside the record or
    /// before the one it follows.
    bool Read(std::span<const uint8_t> record);
};
