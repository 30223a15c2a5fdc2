/*
 * Runs the countdown that decides between retrying a mission and failing it. OnStart marks the
 * mission's result as restart, opens the prompt if the mission's status allows it, and blocks the
 * camera change. OnUpdate then lowers the tick count once per call until a fresh press, the end of
 * the count or the death of the player's character settles the matter. The HUD, the event
 * dispatcher and the progress tree are looked up at each use and may be absent, in which case that
 * step is left out. OnStop puts the resting values back and allows the camera change again.
 */
#include "missions/nodes/logic/FailMissionNode.h"

#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "control/input/InputActionDomain.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/input/InputActions.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/logic/LogicNodeSupport.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayManager.h"
#include "world/GameWorld.h"
#include "world/seams/MissionProgressTree.h"

namespace
{
constexpr int32_t kRunningStatus = 5;
constexpr int32_t kRunningAgainStatus = 6;

HudItemSet* HudItems()
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
}

// Without a world or a player character the answer is false, so the countdown goes on.
bool IsPlayerCharacterDead()
{
    const GameWorld* const world = GameWorld::Get();
    const CharacterInterface* const character = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    return character != nullptr && character->IsDead();
}

void DimScreen()
{
    if (auto* const effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
        (void)effects->AddEffect(ScreenFade(FailMissionNode::kDimColour, FailMissionNode::kDimColour,
                                            FailMissionNode::kDimColour, FailMissionNode::kDimSeconds, false),
                                 true, ECameraEffectKind_WorldStep);
}

void SetCameraChangeEnabled(bool enabled)
{
    auto* const visuals = GetService<VisualsActionFlags>(EService_VisualsActionFlags);
    if (visuals == nullptr)
        return;
    if (enabled)
        visuals->EnableAction(EInputAction_Camera_Change);
    else
        visuals->DisableAction(EInputAction_Camera_Change);
}
} // namespace

// The handle has no action flags behind it until BindRestartAction replaces it.
FailMissionNode::FailMissionNode() : m_restartAction(EInputAction_RestartMission, nullptr)
{
}

// 959 ticks give 8.99, shown as 8; 120 give 2, and 119 down to 0 give 1. At -1 the sum is 0.99 and
// shows 0, which ends the countdown. A full 960 would show 9, which is why the opening number is
// taken from one tick less.
int32_t FailMissionNode::ShownAt(int32_t ticksLeft)
{
    // The whole part, towards 0: the tick after the last whole second shows 0.
    return int32_t(float(ticksLeft) / 120.0f + 1.0f);
}

void FailMissionNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = 0;
    m_message = TextRef{};
    m_tempText = nullptr;
    // The temporary text is read only when there is no localised message.
    if (!reader.BindLocalisedText("Message", m_message))
        reader.BindString("Temp Text", m_tempText);
    m_shown = kRestingShown;
    m_lastShown = kRestingShown;
    BindRestartAction();
}

void FailMissionNode::BindRestartAction()
{
    m_restartAction = InputActionHandle(EInputAction_RestartMission,
                                        GetService<SimulationActionFlags>(EService_SimulationActionFlags));
}

void FailMissionNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // The result set further down bars a second prompt for as long as the mission's result stays
    // at restart.
    if (m_mission != nullptr && m_mission->GetRunState().m_result == EMissionResult_Restart)
    {
        proceed = 0;
        return;
    }
    m_prompt = true;
    int32_t status = 0;
    const MissionProgressTree* const tree = LogicTree();
    // Without a tree, a status or one of the two running statuses there is no prompt, and the
    // first update goes straight to the failure branch.
    if (tree == nullptr || !tree->GetStatus(GetMissionId(), status) ||
        (status != kRunningStatus && status != kRunningAgainStatus))
        m_prompt = false;
    if (IsPlayerCharacterDead())
    {
        m_prompt = false;
        m_playerDead = true;
    }
    m_retry = false;
    m_ticksLeft = kPromptTicks;
    // The prompt opens on the number its first step shows, so that it never steps from the resting 5.
    m_shown = ShownAt(kPromptTicks - 1);
    m_lastShown = m_shown;
    if (m_prompt && HudItems() != nullptr)
    {
        HudItems()->ShowOverlayItem(kPromptItem);
        HudItems()->SetItemValues(kPromptItem, m_shown, 0, 0, 0);
        // Remembers that the item really was put up, so HidePrompt takes down only what this node
        // has shown, and only once.
        m_promptShown = true;
        DimScreen();
    }
    PlayCount();
    if (m_mission != nullptr)
        m_mission->GetRunState().SetResult(EMissionResult_Restart);
    SetCameraChangeEnabled(false);
    // Bound again as the prompt opens, in case the in-game actions were made after the mission; a
    // restart press held from before the prompt counts only once released and pressed again.
    BindRestartAction();
    m_restartWasActive = m_restartAction.IsPressed();
}

bool FailMissionNode::TakeRestartPress()
{
    // Each call stores the state for the next one, so a held button counts as one press. OnUpdate
    // calls this before it branches, which keeps the stored state current.
    const bool active = m_restartAction.IsPressed();
    const bool pressed = active && !m_restartWasActive;
    m_restartWasActive = active;
    return pressed;
}

void FailMissionNode::PlayCount()
{
    m_sound.Stop();
    m_sound.Play(kSoundBank, kSound, 1.0f, 1.0f);
}

void FailMissionNode::ShowCount(int32_t number)
{
    if (HudItemSet* const hud = HudItems())
        hud->SetItemValues(kPromptItem, number, 0, 0, 0);
    PlayCount();
    DimScreen();
}

void FailMissionNode::HidePrompt()
{
    if (!m_promptShown)
        return;
    if (HudItemSet* const hud = HudItems())
        hud->HideOverlayItem(kPromptItem);
    m_promptShown = false;
}

int32_t FailMissionNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // Once the death is noted no outcome follows and nothing counts down; the long interval just
    // keeps the node idle until OnStop clears the mark.
    if (m_playerDead)
        return kDeadInterval;
    bool over = false;
    const bool pressed = TakeRestartPress();
    if (m_prompt)
    {
        --m_ticksLeft;
        m_shown = ShownAt(m_ticksLeft);
        // Acts only when the number changes, so the sound and the dimming come once for each
        // number and not at every tick.
        if (!m_retry && m_shown >= 0 && m_shown != m_lastShown)
        {
            if (m_shown == 0)
            {
                // At 0 the checkpoint is dropped instead of a number being shown; the test below
                // ends the countdown in the same step.
                if (MissionProgressTree* const tree = LogicTree())
                    tree->ClearCheckpoint();
            }
            else
                ShowCount(m_shown);
            m_lastShown = m_shown;
        }
        // Tested before the press, so a press in the very step that reaches 0 comes too late.
        if (m_shown <= 0)
        {
            HidePrompt();
            DimScreen();
            over = true;
        }
        else if (pressed)
        {
            HidePrompt();
            m_retry = true;
            over = true;
        }
    }
    else
    {
        m_retry = false;
        over = true;
    }
    // Checked last so that a death overrides a retry or a timeout from the same step.
    if (IsPlayerCharacterDead())
    {
        m_playerDead = true;
        m_retry = false;
        HidePrompt();
        over = true;
    }
    if (!over || m_playerDead)
        return 1;
    // A retry reports failure and leaves the mission's status alone. Letting the count run out, or
    // having had no prompt, reports success after the failed status has been set.
    if (m_retry)
    {
        if (auto* const events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post("restart");
        outcome = EMissionNodeOutcome_Failure;
    }
    else
    {
        if (MissionProgressTree* const tree = LogicTree())
            tree->SetStatus(GetMissionId(), kFailedStatus, false);
        // The flag only matters on this path; a retry never asks the mission to finish.
        if ((m_flags & kFinishFlag) != 0 && m_mission != nullptr)
            m_mission->GetRunState().RequestFinish();
        outcome = EMissionNodeOutcome_Success;
    }
    proceed = 0;
    return 1;
}

void FailMissionNode::OnStop()
{
    if (!IsRegistered())
        return;
    // A prompt stopped while it shows goes with its node.
    HidePrompt();
    // Undoes the block set in OnStart; without it the camera change would stay disabled after the
    // node has gone.
    SetCameraChangeEnabled(true);
    m_retry = false;
    m_playerDead = false;
    m_ticksLeft = kStoppedTicks;
    m_shown = kRestingShown;
    m_lastShown = kRestingShown;
}

static const StaticRegistration s_registration{[] { RegisterNodeClass<FailMissionNode, EObjectPool_MissionNodesB>(); }};
