/*
 * Holds the installed road network access by plain pointer and falls back to a static do-nothing
 * one, so callers need no null test.
 */
#include "world/RoadNetworkAccess.h"

namespace
{
RoadNetworkAccess s_leastAccess;
RoadNetworkAccess* s_access = &s_leastAccess;
} // namespace

RoadNetworkAccess& RoadNetworkAccess::Installed()
{
    return *s_access;
}

void RoadNetworkAccess::Install(RoadNetworkAccess* access)
{
    s_access = access != nullptr ? access : &s_leastAccess;
}
