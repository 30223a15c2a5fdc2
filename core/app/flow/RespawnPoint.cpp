/*
 * Builds the one shared respawn record on the first Get call.
 */
#include "core/app/flow/RespawnPoint.h"

RespawnPoint& RespawnPoint::Get()
{
    static RespawnPoint point;
    return point;
}
