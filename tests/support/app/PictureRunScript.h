#pragma once

// What the scripted picture runs share: the game started on the demo tree through SDL and OpenGL
// (the other backends null) with a fixed-step clock, a script of the run's own registered as the
// countdown (the root updates it once a game tick), the frame the game last presented read back,
// and the phased script's step: once a world step while play runs, with a time limit on each
// phase but the first.
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "platform/choice/PlatformChoice.h"
#include "render/device/RenderDevice.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/TitleStart.h"
#include "tests/support/gl/GlDriverPin.h"
#include "tests/support/gl/GlWindowChoice.h"
#include "ui/hud/OverlayManager.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

/// The player's character in play; null while there is none.
inline CharacterInterface* PlayerCharacter()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    return player != nullptr ? player->GetCharacter() : nullptr;
}

/// Reads the frame the game presented last; false while there is no device or no frame.
inline bool ReadShownFrame(PresentedFrame& frame)
{
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    return device != nullptr && device->ReadPresentedFrame(frame);
}

/// A frame the game presented, with where the HUD's view lay on it.
struct HudShot
{
    bool m_taken = false;
    GamePicture m_picture;
    float m_viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

/// Reads the frame the game presented last into `shot`, with the HUD's viewport; false, and `shot`
/// unchanged, while there is no HUD or no frame.
inline bool TakeHudShot(HudShot& shot)
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    PresentedFrame frame;
    if (overlays == nullptr || !ReadShownFrame(frame))
        return false;
    shot.m_taken = true;
    shot.m_picture.m_width = frame.m_width;
    shot.m_picture.m_height = frame.m_height;
    shot.m_picture.m_pixels = std::move(frame.m_rgba);
    std::copy(overlays->GetViewport(), overlays->GetViewport() + 4, shot.m_viewport);
    return true;
}

/// The script's creator for the countdown's place, with the GL driver pinned first (see
/// `KeepGlDriverLoaded`).
template <typename Script>
void* CreatePinnedScript()
{
    KeepGlDriverLoaded();
    return static_cast<CountdownTimer*>(new Script());
}

/// How a scripted picture run starts.
struct GlScriptRun
{
    double m_secondsPerFrame = 1.0 / 60.0;
    /// The most frames the run may take (a TAMSOL_FRAMES value); the script ends it sooner.
    const char* m_frameLimit = "2000";
    /// The save the game starts on (see `StartWithSave`); none when empty.
    std::string m_save;
    /// Changes the backends before the start (a video system of their own), when given.
    std::function<void(PlatformParts&)> m_changeParts;
    /// Registers more of the run's own beside the script, inside the run's registry, when given.
    std::function<void()> m_register;
    /// Changes the demo tree in memory before the start, when given.
    std::function<void(MemoryHostFileSystem&)> m_changeTree;
};

/// Runs the game as `run` says with `Script` as the countdown. The level's data and the flags of
/// play start as a fresh program's and are left so.
template <typename Script>
void RunGlScript(const GlScriptRun& run)
{
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    PlatformParts parts = FrameClockedParts(MakeChosenParts(GlWindowChoice()), run.m_secondsPerFrame);
    if (run.m_changeParts)
        run.m_changeParts(parts);
    if (!run.m_save.empty())
        StartWithSave(parts, run.m_save);
    RunGameOverDemoTree(
        std::move(parts), run.m_frameLimit,
        [&run] {
            RegisterService(&CreatePinnedScript<Script>, EService_CountdownTimer);
            if (run.m_register)
                run.m_register();
        },
        run.m_changeTree);
    GameFlowFlags::Get() = GameFlowFlags{};
    LevelData::Get().Reset();
}

/// Runs the game for at most `frameLimit` frames of `secondsPerFrame` with `Script` as the countdown.
template <typename Script>
void RunGlScript(double secondsPerFrame, const char* frameLimit)
{
    GlScriptRun run;
    run.m_secondsPerFrame = secondsPerFrame;
    run.m_frameLimit = frameLimit;
    RunGlScript<Script>(run);
}

/// Taps F for the phase's first `tap` steps, which gets the player out of the car; true once the tap
/// is over and the player stands on foot.
inline bool GetOutOnKeys(const CharacterInterface& character, int32_t in, int32_t tap, bool& held)
{
    HoldScriptedKey(DemoKeys::kF, held, in < tap);
    return in >= tap && character.GetState() == ECharacterState_OnFoot;
}

/// A picture run's script in phases. `Seen` holds `m_phase` (an `EPhase` whose first value is
/// `EPhase_Settle` and last `EPhase_Done`), `m_phaseStart` and `m_failedPhase`. `Step` runs once a
/// world step while play runs with the player's character (or once a game tick, when asked);
/// a phase after the settling that outlasts the limit is kept as failed and ends the run. A run
/// begun at the title walks its keys into play first (see `StartFromTitle`).
template <typename Seen>
class PhasedPictureScript : public CountdownTimer
{
public:
    enum EStepping
    {
        EStepping_EachWorldStep,
        EStepping_EachTick,
    };

    PhasedPictureScript(Seen& seen, int32_t phaseLimit, EStepping stepping = EStepping_EachWorldStep)
        : m_seen(seen), m_phaseLimit(phaseLimit), m_stepping(stepping)
    {
    }

    void Update() final
    {
        CountdownTimer::Update();
        if (m_title != nullptr)
        {
            m_title->Update();
            if (!m_title->InPlay())
                return;
        }
        SessionController* const session = PlaySession();
        CharacterInterface* const character = PlayerCharacter();
        if (session == nullptr || character == nullptr || m_seen.m_phase == Seen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (m_stepping == EStepping_EachWorldStep && steps == m_lastStep)
            return;
        m_lastStep = steps;
        const int32_t in = steps - m_seen.m_phaseStart;
        if (m_seen.m_phase != Seen::EPhase_Settle && in > m_phaseLimit)
        {
            m_seen.m_failedPhase = m_seen.m_phase;
            return Finish(steps);
        }
        Step(m_seen, *character, steps, in);
    }

protected:
    /// The phase's work at world step `steps`, `in` steps into the phase; `run` is what it keeps.
    virtual void Step(Seen& run, CharacterInterface& character, int32_t steps, int32_t in) = 0;
    /// Lets go of whatever the script holds (keys); called once the run ends.
    virtual void Release() {}

    /// The settling's end: once `settleSteps` world steps have passed, the streets emptied and `next`
    /// begun.
    void SettleInto(int32_t steps, int32_t settleSteps, typename Seen::EPhase next)
    {
        if (steps < settleSteps)
            return;
        EmptyTheStreets();
        Next(steps, next);
    }
    /// The run begins at the title: `start`'s keys take it into play before the first phase.
    void StartFromTitle(TitleStart& start) { m_title = &start; }
    /// Moves to the next phase from this step on.
    void Next(int32_t steps, typename Seen::EPhase phase) { NextScriptPhase(m_seen, steps, phase); }
    /// Ends the run: what the script holds let go, the last phase, and the game asked to end.
    void Finish(int32_t steps)
    {
        Release();
        FinishScript(m_seen, steps, Seen::EPhase_Done);
    }

    Seen& m_seen;

private:
    int32_t m_phaseLimit;
    EStepping m_stepping;
    int32_t m_lastStep = -1;
    TitleStart* m_title = nullptr;
};
