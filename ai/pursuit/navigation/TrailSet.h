#pragma once

#include "ai/pursuit/navigation/NavCell.h"

#include <cstdint>

/// A pursuit group's trail along its target's path: at most 8 cells, oldest first, each carrying
/// the trail's id.
struct NavTrail
{
    static constexpr uint32_t kCapacity = 8;

    NavCell m_cells[kCapacity];
    uint32_t m_count = 0;
    uint8_t m_id = NavCell::kNoTrail;
};

/// The trails both navigation grids share: at most 16, in order of making, ids 0-127 in turn.
class TrailSet
{
public:
    static constexpr uint32_t kCapacity = 16;
    static constexpr uint8_t kIdCount = 128;

    /// A new empty trail with the next id; the oldest goes when 16 are held.
    NavTrail& AddTrail();
    /// The trail of the id, or null when the id is not among the 16 from the oldest.
    NavTrail* Find(uint8_t id);
    /// Appends a cell to the trail (nothing when it holds 8), stamped with the trail's id.
    static void AddCell(NavTrail& trail, const NavCell& cell);

    uint32_t GetCount() const { return m_count; }
    /// Trail n in order of making (0 the oldest).
    const NavTrail& GetTrail(uint32_t n) const { return m_trails[(m_first + n) % kCapacity]; }
    uint8_t GetOldestId() const { return m_oldestId; }
    uint8_t GetNewestId() const { return m_newestId; }

private:
    NavTrail m_trails[kCapacity];
    uint32_t m_first = 0;
    uint32_t m_count = 0;
    uint8_t m_oldestId = NavCell::kNoTrail;
    uint8_t m_newestId = NavCell::kNoTrail;
};
