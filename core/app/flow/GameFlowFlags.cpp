/*
 * Builds the shared flags on the first Get and returns the same record afterwards.
 */
#include "core/app/flow/GameFlowFlags.h"

GameFlowFlags& GameFlowFlags::Get()
{
    static GameFlowFlags flags;
    return flags;
}
