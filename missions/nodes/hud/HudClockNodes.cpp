/*
 * Controls the mission clock and its label on the HUD with one node class and waits on the clock's
 * value with another. Both work on the one MissionTimer, fetched anew at each use. Control nodes
 * also share s_clockRunner, which names the node that last set the clock counting and decides
 * whether a start halts it. The watch node compares only while the clock is shown, so a hidden
 * clock meets no condition.
 */
#include "missions/nodes/hud/HudClockNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/hud/HudNodeSupport.h"
#include "ui/hud/HudItemSet.h"
#include "world/MissionTimer.h"

namespace
{
/// The clock control node that last set the clock running; it keeps it running when started again.
const HudClockControlNode* s_clockRunner = nullptr;

bool IsClockShown()
{
    const MissionTimer* const clock = MissionClock();
    return clock != nullptr && clock->IsShown();
}
} // namespace

// ---- Clock control ------------------------------------------------------------------------------

HudClockControlNode::~HudClockControlNode()
{
    // Cleared before the object goes, so the pointer does not dangle and a later node at the same
    // address is not taken for the runner.
    if (s_clockRunner == this)
        s_clockRunner = nullptr;
    // A node that never reached the clock must not hide one that another node is showing.
    if (!m_used)
        return;
    if (HudItemSet* const hud = MissionHud())
    {
        hud->HideGroup(ClockBackground());
        hud->HideOverlayItem(HudNodeIds::kClockLabel);
    }
    if (MissionTimer* const clock = MissionClock())
        clock->Show(false);
}

void HudClockControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_message.Clear();
    m_activity = 0;
    m_value = 0;
    reader.BindLocalisedText("Message", m_message);
    reader.BindEnum("Activity", m_activity);
    reader.BindInteger("Value", m_value);
}

void HudClockControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
    HudItemSet* const hud = MissionHud();
    MissionTimer* const clock = MissionClock();
    if (hud == nullptr || clock == nullptr)
        return;
    // Set whatever the activity is, so even a node that just adds seconds hides the clock when it
    // is destroyed.
    m_used = true;
    hud->ShowGroup(ClockBackground());
    clock->Show(true);
    // A start by any node but the runner halts the clock. An Add from another node therefore
    // changes the value and leaves the clock stopped, while the count activities below set it
    // going again. The runner itself is not forgotten by this.
    clock->SetStopped(s_clockRunner != this);
    // Hidden first so that a message that does not resolve leaves no earlier label showing.
    hud->HideOverlayItem(HudNodeIds::kClockLabel);
    SetHudLabel(*hud, HudNodeIds::kClockLabel, m_message);
    switch (m_activity)
    {
    case EActivity_Set:
        clock->SetValue(float(m_value));
        break;
    case EActivity_Add:
        // With the clock at 90 and a Value of 30, Add gives 120 and Subtract 60.
        clock->SetValue(clock->GetValue() + float(m_value));
        break;
    case EActivity_Subtract:
        clock->SetValue(clock->GetValue() - float(m_value));
        break;
    case EActivity_CountDown:
    case EActivity_CountUp:
        clock->SetCountUp(m_activity == EActivity_CountUp);
        clock->SetStopped(false);
        s_clockRunner = this;
        break;
    case EActivity_Stop:
        clock->SetStopped(true);
        break;
    // Takes back the showing done above for every activity.
    case EActivity_Hide:
        hud->HideGroup(ClockBackground());
        hud->HideOverlayItem(HudNodeIds::kClockLabel);
        clock->Show(false);
        break;
    default:
        break;
    }
}

// ---- Clock watch --------------------------------------------------------------------------------

void HudClockWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_condition = 0;
    m_value = 0;
    reader.BindEnum("Condition", m_condition);
    reader.BindInteger("Value", m_value);
    ReadWatchFlags(reader);
}

void HudClockWatchNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // The visibility test applies to a node not yet registered; a registered one goes on to the
    // base class even with the clock hidden.
    if (!IsRegistered() && !IsClockShown())
    {
        outcome = EMissionNodeOutcome_None;
        proceed = 0;
        return;
    }
    WatchNode::OnStart(proceed, outcome);
}

int32_t HudClockWatchNode::Poll()
{
    // Skips the comparison for this poll but keeps the usual interval, so the watch can go on once
    // the clock is shown again.
    if (!IsClockShown())
        return GetInterval();
    return WatchNode::Poll();
}

bool HudClockWatchNode::Evaluate()
{
    const MissionTimer* const clock = MissionClock();
    // Tested here as well, so the value is never read from a null or hidden clock, whichever way
    // the base class gets here.
    if (clock == nullptr || !clock->IsShown())
        return false;
    const float seconds = clock->GetValue();
    // The clock keeps fractions: with a Value of 10, a clock at 9.5 fails this test and passes the
    // one for condition 2.
    if (m_condition == 1)
        return seconds >= float(m_value);
    if (m_condition == 2)
        return seconds <= float(m_value);
    return false;
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<HudClockControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<HudClockWatchNode, EObjectPool_MissionNodesA>();
}};
