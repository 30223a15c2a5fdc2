/*
 * Keeps the one garage pointer without owning it; Install deletes nothing.
 */
#include "world/seams/GarageAccess.h"

namespace
{
GarageAccess* s_garage = nullptr;
} // namespace

GarageAccess* GarageAccess::Get()
{
    return s_garage;
}

void GarageAccess::Install(GarageAccess* garage)
{
    s_garage = garage;
}
