#pragma once

#include "core/app/CompositeGameState.h"

/// Service number of the root of the game-flow tree.
inline constexpr int kRootGameStateService = 132;

/// The root of the tree of game states. Each game tick it runs the JobQueue and, while no job is
/// pending, carries out the switches requested anywhere in the tree before it updates the current
/// child, so that a switch never happens in the middle of an update. Service 132, made and
/// entered by the GameRoot.
class RootGameState : public CompositeGameState
{
public:
    RootGameState() = default;

    void Update() override;
};
