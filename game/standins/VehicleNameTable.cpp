/*
 * Tracks only whether the table counts as allocated, in one function-local flag that starts false.
 */
#include "game/standins/VehicleNameTable.h"

namespace
{
bool& AllocatedByte()
{
    static bool s_allocated = false;
    return s_allocated;
}
} // namespace

void VehicleNameTable::Allocate()
{
    AllocatedByte() = true;
}

void VehicleNameTable::Free()
{
    AllocatedByte() = false;
}

bool VehicleNameTable::IsAllocated()
{
    return AllocatedByte();
}
