/*
 * Builds the one shared respawn record on first use, with its default values.
 */
#include "core/app/RespawnPoint.h"

RespawnPoint& RespawnPoint::Get()
{
    static RespawnPoint point;
    return point;
}
