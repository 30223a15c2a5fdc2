/*
 * Holds a process-wide pointer that is only stored, never deleted, so the object set must outlive
 * its use or be replaced with null first.
 */
#include "core/app/CollectedPickupQuery.h"

namespace
{
const CollectedPickupQuery* s_query = nullptr;
} // namespace

const CollectedPickupQuery* CollectedPickupQuery::Get()
{
    return s_query;
}

void CollectedPickupQuery::Set(const CollectedPickupQuery* query)
{
    s_query = query;
}
