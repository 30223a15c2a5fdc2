/*
 * Keeps the switch target and the return flag outside any state, so they outlast the state that
 * sets them.
 */
#include "game/flow/FlowTargets.h"

namespace
{
int s_levelSwitchTarget = kProfileLevel;
bool s_returningToFrontEnd = false;
} // namespace

int GetLevelSwitchTarget()
{
    return s_levelSwitchTarget;
}

void SetLevelSwitchTarget(int target)
{
    s_levelSwitchTarget = target;
}

bool IsReturningToFrontEnd()
{
    return s_returningToFrontEnd;
}

void SetReturningToFrontEnd(bool returning)
{
    s_returningToFrontEnd = returning;
}
