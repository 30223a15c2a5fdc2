/*
 * Builds the one shared instance on the first call and hands out the same object afterwards.
 */
#include "core/app/GameFlowFlags.h"

GameFlowFlags& GameFlowFlags::Get()
{
    static GameFlowFlags flags;
    return flags;
}
