/*
 * Turns short lists of surface ids into one bit mask per surface at compile time, so that Has
 * needs just a range test and a bit test.
 */
#include "vehicles/dynamics/SurfaceGroups.h"

#include "vehicles/dynamics/SurfaceTable.h"

#include <array>
#include <cstddef>

namespace
{
using Group = SurfaceGroups::EGroup;

constexpr int32_t kCarSmoke[] = {0, 1, 5, 7, 8, 16, 21};
constexpr int32_t kBikeSmoke[] = {0, 1, 5, 21};
constexpr int32_t kDusty[] = {2, 3, 4, 7, 27, 28, 29};
constexpr int32_t kWet[] = {3, 27};
constexpr int32_t kHeavyDust[] = {2, 4, 28, 29};
constexpr int32_t kNoImpactEffect[] = {2, 3, 4, 6, 10, 12, 15, 17, 18, 27, 28, 29, 42, 46, 48, 51, 54};

template <std::size_t N>
constexpr void Mark(std::array<uint32_t, SurfaceTable::kCount>& table, const int32_t (&ids)[N], Group group)
{
    // Bits are added with OR because an id may stand in several lists: surface 3 is dusty, wet and
    // without impact effects, giving 0x2C.
    for (const int32_t id : ids)
        table[std::size_t(id)] |= group;
}

constexpr std::array<uint32_t, SurfaceTable::kCount> MakeTable()
{
    std::array<uint32_t, SurfaceTable::kCount> table{};
    Mark(table, kCarSmoke, SurfaceGroups::EGroup_CarSmoke);
    Mark(table, kBikeSmoke, SurfaceGroups::EGroup_BikeSmoke);
    Mark(table, kDusty, SurfaceGroups::EGroup_Dusty);
    Mark(table, kWet, SurfaceGroups::EGroup_Wet);
    Mark(table, kHeavyDust, SurfaceGroups::EGroup_HeavyDust);
    Mark(table, kNoImpactEffect, SurfaceGroups::EGroup_NoImpactEffect);
    return table;
}

// Being constexpr, the table makes an id outside it in a list a compile error.
constexpr std::array<uint32_t, SurfaceTable::kCount> kGroups = MakeTable();
} // namespace

bool SurfaceGroups::Has(int32_t surface, EGroup group)
{
    // The range test must come first, since -1 would turn into a huge index.
    return surface >= 0 && surface < SurfaceTable::kCount && (kGroups[std::size_t(surface)] & group) != 0;
}
