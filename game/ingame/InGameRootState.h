#pragma once

#include "core/app/flow/CompositeGameState.h"
#include "core/time/EventListener.h"

/// The game while a level exists (service 142, a child of the game flow). Entering it makes the
/// services that live through a level (rumble, camera effects, subtitles, the film launcher and the
/// game session) and runs its children in order: level load (144), level start (145), play (146)
/// and leave level (153). While it is current it hears the flow events "restart", "reload",
/// "levelswitch_N" and "frontend".
class InGameRootState final : public CompositeGameState, public EventListener
{
public:
    /// Length of the level-switch prefix, compared without case.
    static constexpr int kLevelSwitchPrefixLength = 12;

    void Enter() override;
    /// Leaves; when the whole game is quitting, it first leaves the level at once, waiting for the
    /// streaming to settle (bounded: a read that never completes does not hang the quit; the
    /// session is then kept rather than freed under the read).
    void Exit() override;

    /// The flow events; names are compared as given ("reload" exactly, the level-switch prefix in
    /// any case). A level number that is no level of the list is ignored with one report.
    void OnEvent(const char* name, const char* argument) override;

private:
    /// Stops the sounds and the subtitles.
    static void StopSoundsAndSubtitles();
    /// Leaves the level for the state given: tells the receivers and switches to the leave state.
    void Leave(int nextState);
    /// Leaves the level synchronously while the game quits; false when a wait gave up.
    bool LeaveLevelAtOnce();

    bool m_subscribed = false;
};
