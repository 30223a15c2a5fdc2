#pragma once

#include "core/memory/OffsetPointer.h"

#include <cstdint>
#include <vector>

/// The data of a collision region entry ("JNR!"):
///   0 u32 offset A of the physics world's static region block (a region description followed by
///   its quadtree, every offset in it counted from the block's start); 4 u32 count A, 1;
///   8 u32 offset B and 12 u32 count B, unused (0); 16-27 reserved (0);
///   28 u16 the set id's low half; 32 u16 its high half; the region block at A (4-aligned), running
///   to the end of the data.
namespace JnrChunk
{
inline constexpr uint32_t kHeaderBytes = 36;
inline constexpr uint64_t kRegionOffset = 0;
inline constexpr uint64_t kRegionCountOffset = 4;
inline constexpr uint64_t kUnusedOffset = 8;
inline constexpr uint64_t kUnusedCountOffset = 12;
inline constexpr uint64_t kIdLowOffset = 28;
inline constexpr uint64_t kIdHighOffset = 32;
inline constexpr uint32_t kRegionAlignment = 4;

/// The region block and the set id of checked data; false (outputs untouched) when the header or
/// the block's place is damaged.
bool Read(const DataBounds& data, DataBounds& region, uint32_t& setId);

/// The entry's data for a region block and a set id (the content builder writes it).
std::vector<uint8_t> Build(const std::vector<uint8_t>& region, uint32_t setId);
}
