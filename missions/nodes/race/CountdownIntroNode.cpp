/*
 * Runs the count down to "go", with m_step as the record of where it stands. OnStart shows the
 * first HUD layout; the updates then come kStepTicks apart, each setting a layout, playing or
 * stopping a sound and moving m_step on. The player's controls are taken at step 0 and given back
 * at "go". OnStop, which the destructor also uses, gives them back when the count is cut short.
 */
#include "missions/nodes/race/CountdownIntroNode.h"

#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/timing/GameSpeed.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/race/RaceNodeSupport.h"
#include "ui/hud/HudItemSet.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

namespace
{
PlayerObject* Player()
{
    GameWorld* const world = GameWorld::Get();
    return world != nullptr ? world->GetPlayer(0) : nullptr;
}

void SetLayout(int32_t layout)
{
    if (HudItemSet* const hud = RaceHud())
        hud->SetLayout(layout);
}

/// The world starts to run at normal speed: a load's fast-forward ends in a fade from black, and
/// neither a cut scene nor the fast-forward goes on.
void StartWorldAtNormalSpeed()
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    // Has to be tested before the flag is cleared below, or the fade would never be added.
    if (flags.m_fastForward)
        if (auto* const effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
            (void)effects->AddEffect(ScreenFade(0.0f, 0.0f, 0.0f, CountdownIntroNode::kFadeSeconds, false), false,
                                     ECameraEffectKind_RealTime);
    flags.m_cutSceneMode = false;
    flags.m_fastForward = false;
    (void)GameSpeed::Get().SetTimeScale(GameSpeed::kNormal);
}
} // namespace

CountdownIntroNode::~CountdownIntroNode()
{
    if (IsRegistered())
        OnStop();
}

void CountdownIntroNode::ReadProperties(PropertyReader& /*reader*/, MissionInstance* /*mission*/)
{
    m_step = 0;
}

void CountdownIntroNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Pending;
    if (IsRegistered())
        return;
    m_step = 0;
    SetLayout(kStartLayout);
}

int32_t CountdownIntroNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    const int32_t step = m_step;
    // Keeps the index into kStepLayouts within 0 to 4; after the last step m_step is 5.
    if (step < 0 || step > kLastStep)
    {
        proceed = 0;
        return kStepTicks;
    }
    SetLayout(kStepLayouts[step]);
    if (step == 0)
    {
        HoldControl();
        StartWorldAtNormalSpeed();
    }
    // Steps 0, 1 and 2 beep under layouts 3, 2 and 1. Step 3 shows layout 0 and reports success,
    // but the node runs on, so "go" stays up for another 120 world steps until step 4 clears the
    // strip and ends the node.
    if (step < kGoStep)
        Beep(kBeepSound);
    else if (step == kGoStep)
    {
        Beep(kGoSound);
        ReleaseControl();
        outcome = EMissionNodeOutcome_Success;
    }
    else
    {
        m_sound.Stop();
        proceed = 0;
    }
    ++m_step;
    return kStepTicks;
}

void CountdownIntroNode::OnStop()
{
    if (!IsRegistered())
        return;
    SetLayout(HudItemSet::kNoLayout);
    m_sound.Stop();
    ReleaseControl();
}

void CountdownIntroNode::HoldControl()
{
    if (PlayerObject* const player = Player())
        player->DisableControl();
    m_holdingControl = true;
}

void CountdownIntroNode::ReleaseControl()
{
    // After "go" the controls are already back, so the later OnStop must not enable them again,
    // which could undo a hold placed by something else.
    if (!m_holdingControl)
        return;
    m_holdingControl = false;
    if (PlayerObject* const player = Player())
        player->EnableControl();
}

void CountdownIntroNode::Beep(int sound)
{
    m_sound.Stop();
    m_sound.Play(kRaceSoundSlot, sound, 1.0f, 1.0f);
}

static const StaticRegistration s_registration{
    [] { RegisterNodeClass<CountdownIntroNode, CountdownIntroNode::kPool>(); }};
