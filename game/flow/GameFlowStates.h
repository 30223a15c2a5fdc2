#pragma once

#include "core/app/flow/CompositeGameState.h"

/// How long quitting waits for reads and jobs still running before it gives up on them, seconds.
inline constexpr float kQuitWaitSeconds = 10.0f;

/// The root's child that stands for the game flow (service 133): it forwards the tick and the
/// switches to the GameFlowState (157), which is therefore never entered or exited as a child.
class GameFlowProxyState final : public GameState
{
public:
    void Update() override;
    bool ApplyPendingSwitch() override;
};

/// The game flow (service 157): the boot, the front end and the in-game root. With a level forced
/// at start its children are the in-game root (142), entered at once with that level selected,
/// and the font reload (154) that leads from a left level back into it; otherwise its
/// children are the boot and front-end states. It enters its first child when it is made and
/// exits and removes its children when it is destroyed.
class GameFlowState final : public CompositeGameState
{
public:
    GameFlowState();
    /// Exits the current child, removes the children in the reverse order of adding, and runs the
    /// JobQueue until it is idle (or until the quit bound runs out, with one report).
    ~GameFlowState() override;

private:
    static constexpr int kMaxChildren = 7;
    int m_children[kMaxChildren] = {};
    int m_childCount = 0;
};
