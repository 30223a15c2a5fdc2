/*
 * Runs mission nodes that put text on the shared mission text display or watch an input action,
 * and registers their classes. A message node adds its text when triggered, and its polls then
 * count the timer down while the text is at the front. It takes the text off again in both OnStop
 * and the destructor. The input watch keeps the last state of its action, so that it can tell a
 * release from a button that was never down.
 */
#include "missions/nodes/presentation/MessageAndInputNodes.h"

#include "control/input/InputActionDomain.h"
#include "core/input/InputActions.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "world/MissionTextDisplay.h"
#include "world/WorldServiceIds.h"

namespace
{
/// What is left of the timer after its last step, summed in floats, stays below this.
constexpr float kStepTolerance = 1.0e-4f;
constexpr float kStepSeconds = 1.0f / 120.0f;

MissionTextDisplay* Display()
{
    return GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay);
}

// A value without a case of its own, 0 included, falls back to the action button.
int ActionOfInput(int32_t input)
{
    switch (input)
    {
    case 2:
        return EInputAction_Character_LockOn;
    case 3:
        return EInputAction_Character_FreeAim;
    default:
        return EInputAction_ActionButton;
    }
}
} // namespace

// ---- Mission text -------------------------------------------------------------------------------

DisplayMessageNode::~DisplayMessageNode()
{
    if (MissionTextDisplay* const display = Display())
        display->Remove(m_text);
}

void DisplayMessageNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_text.Clear();
    if (!reader.BindLocalisedText("Message", m_text))
    {
        const char* plain = nullptr;
        if (reader.BindString("Temp Text", plain) && plain != nullptr)
            m_text.SetPlainText(plain);
    }
    m_timer = 0.0f;
    reader.BindScalar("Timer", m_timer);
    // Written as a negated comparison so that a NaN timer also counts as none, instead of giving a
    // countdown that could not end.
    m_untimed = !(m_timer > kNoTimer);
    m_remaining = m_timer;
    m_shown = false;
}

void DisplayMessageNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Pending;
}

void DisplayMessageNode::OnTrigger()
{
    // A second trigger while the node is registered must not queue the text again or restart its
    // countdown.
    if (IsRegistered())
        return;
    m_remaining = m_timer;
    m_shown = false;
    if (MissionTextDisplay* const display = Display())
        display->Add(m_text, m_timer, !m_untimed);
}

void DisplayMessageNode::OnStop()
{
    if (MissionTextDisplay* const display = Display())
        display->Remove(m_text);
}

int32_t DisplayMessageNode::Poll()
{
    if (m_untimed)
        return kUntimedInterval;
    const MissionTextDisplay* const display = Display();
    const bool front = display != nullptr && display->IsFront(m_text);
    bool over = false;
    // While other text is ahead in the queue, m_shown is still false and the timer stands still.
    // Once the text has been seen at the front, losing that place ends the node even with time
    // left.
    if (front)
    {
        m_shown = true;
        m_remaining -= kStepSeconds;
        // A timer of 1.0 ends on the 120th step: after 119 steps about 0.0083 is left, well above
        // the tolerance, and after 120 just a rounding remainder.
        over = m_remaining <= kStepTolerance;
    }
    else
        over = m_shown;
    if (over)
    {
        FireOutputs(EMissionNodeOutcome_Success);
        Stop();
    }
    return 1;
}

// ---- Input watch --------------------------------------------------------------------------------

InputWatchNode::InputWatchNode() : m_action(EInputAction_ActionButton, nullptr)
{
}

void InputWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    int32_t input = 0;
    reader.BindEnum("Input", input);
    m_inputType = 0;
    reader.BindEnum("Input Type", m_inputType);
    ReadWatchFlags(reader);
    // Replaces the constructor's handle, which was made with a null flags pointer.
    m_action = InputActionHandle(ActionOfInput(input), GetService<SimulationActionFlags>(EService_SimulationActionFlags));
    m_wasActive = false;
}

bool InputWatchNode::Evaluate()
{
    const bool active = m_action.IsActive();
    const bool wasActive = m_wasActive;
    // Stored for all input types before the switch. For type 3, the states up, down, down, up give
    // false, false, false, true, and a further up gives false again.
    m_wasActive = active;
    switch (m_inputType)
    {
    case 1:
        return active;
    case 2:
        return !active;
    case 3:
        return wasActive && !active;
    default:
        return false;
    }
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<DisplayMessageNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<InputWatchNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<DebugTextNode, EObjectPool_MissionNodesA>();
}};
