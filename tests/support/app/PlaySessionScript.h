#pragma once

// What the scripts of the game-run tests reach in play: the running session and the scripted
// keyboard and mouse of the null input backend.
#include "core/app/flow/CompositeGameState.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/SessionController.h"
#include "platform/PlatformBackends.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"

#include <cstdint>

/// The session controller while it is the play state's current state; null otherwise.
inline SessionController* PlaySession()
{
    const CompositeGameState* const play = GetCompositeState(EService_PlayState);
    if (play == nullptr || play->GetCurrentStateId() != EService_SessionController)
        return nullptr;
    return dynamic_cast<SessionController*>(GetService<GameState>(EService_SessionController));
}

/// Queues a key change on the scripted keyboard (the null input backend's).
inline void QueueScriptedKey(uint8_t key, bool down)
{
    static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueKey(key, down);
}

/// Holds or lets go of a scripted key, queueing a change only when `held` differs.
inline void HoldScriptedKey(uint8_t key, bool& held, bool down)
{
    if (held != down)
        QueueScriptedKey(key, down);
    held = down;
}

/// Holds or lets go of a scripted mouse button (0 left, 1 right), queueing a change only when
/// `held` differs.
inline void HoldScriptedMouseButton(int8_t button, bool& held, bool down)
{
    if (held != down)
        static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse())
            .QueueMouse(MouseEvent{0, 0, 0, button, down});
    held = down;
}

/// A generous frame bound for a run that ends by its quit once play has shown what it waits for:
/// a busy machine's long loading cannot use the run up first.
inline constexpr const char* kRunQuitFrameBound = "6000";

/// Asks the game to end, once: `posted` remembers that it was asked.
inline void PostQuitOnce(bool& posted)
{
    if (posted)
        return;
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post("quit");
    posted = true;
}

/// A phased script's move to its next phase: `seen` keeps the phase and the step it began at.
template <typename Seen, typename Phase>
void NextScriptPhase(Seen& seen, int32_t steps, Phase phase)
{
    seen.m_phase = phase;
    seen.m_phaseStart = steps;
}

/// Ends a phased script once: its last phase, and the game asked to end.
template <typename Seen, typename Phase>
void FinishScript(Seen& seen, int32_t steps, Phase done)
{
    if (seen.m_phase == done)
        return;
    NextScriptPhase(seen, steps, done);
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post("quit");
}
