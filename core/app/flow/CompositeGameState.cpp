/*
 * The dynamic_cast turns a leaf state into null, like an empty slot.
 */
#include "core/app/flow/CompositeGameState.h"

#include "core/registry/ServiceTable.h"

CompositeGameState* GetCompositeState(int serviceNumber)
{
    return dynamic_cast<CompositeGameState*>(GetServiceInSlot<GameState>(serviceNumber));
}
