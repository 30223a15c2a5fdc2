/*
 * Keeps one unowned pointer, null until Set, so callers of Get must test it.
 */
#include "core/app/seams/CollectedPickupQuery.h"

namespace
{
CollectedPickupQuery* s_query = nullptr;
} // namespace

CollectedPickupQuery* CollectedPickupQuery::Get()
{
    return s_query;
}

void CollectedPickupQuery::Set(CollectedPickupQuery* query)
{
    s_query = query;
}
