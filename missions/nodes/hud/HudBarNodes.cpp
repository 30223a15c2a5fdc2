/*
 * Drives the mission bars on the HUD through node classes that turn a bar index into item ids with
 * BarItemsOf and do nothing to the HUD when it or the index is missing. ReadProperties fills the
 * members that OnStart or Evaluate use later. The control and initialise nodes report success from
 * OnStart even when nothing could be done, and each keeps a flag that tells its destructor whether
 * there is something to undo. The watch node changes nothing and compares the bar with its own
 * value.
 */
#include "missions/nodes/hud/HudBarNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/hud/HudNodeSupport.h"
#include "ui/hud/HudItemSet.h"
#include "world/EntityInstance.h"

#include <cstring>

namespace
{
/// Switches the label's and the bar's flash off and hides the background.
void HideBar(HudItemSet& hud, const HudBarItems& items)
{
    hud.HideGroup(items.m_background);
    hud.HideOverlayItem(items.m_label);
    hud.HideOverlayItem(items.m_bar);
}
} // namespace

// ---- Bar control --------------------------------------------------------------------------------

HudBarControlNode::~HudBarControlNode()
{
    // Colour is the one change taken back here; a value set or a background shown by this node
    // stays as it is.
    if (!m_recoloured)
        return;
    HudItemSet* const hud = MissionHud();
    const HudBarItems items = BarItemsOf(m_index);
    if (hud != nullptr && items.IsValid())
        hud->SetItemColour(items.m_bar, kDefaultColour);
}

void HudBarControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    // Values from an earlier read are cleared first, so none of them survives a property that is
    // missing now.
    m_index = 0;
    m_activity = 0;
    m_value = 0.0f;
    reader.BindEnum("Index", m_index);
    reader.BindEnum("Activity", m_activity);
    reader.BindScalar("Value", m_value);
    uint8_t colour[16] = {};
    // Three floats fill 12 of the 16 bytes. The fourth component is no part of the property and is
    // fixed at 1 below.
    if (reader.BindFPoint3("Colour", colour))
        std::memcpy(m_colour, colour, 3 * sizeof(float));
    m_colour[3] = 1.0f;
}

void HudBarControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Set before the checks, so a missing HUD or a bad index still ends in success and does not
    // hold up the mission.
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
    HudItemSet* const hud = MissionHud();
    const HudBarItems items = BarItemsOf(m_index);
    if (hud == nullptr || !items.IsValid())
        return;
    // Set, Add and Subtract leave an attached bar alone; the other activities apply whether it is
    // attached or not.
    const bool attached = hud->IsItemAttached(items.m_bar);
    switch (m_activity)
    {
    case EActivity_Set:
        if (!attached)
            hud->SetItemValues(items.m_bar, BarPercent(m_value), 0, 0, 0);
        break;
    case EActivity_Add:
        // Works in whole percent: a bar at 40 with a Value of 0.25 becomes 40 + 25 = 65. No limit
        // is applied to the sum here.
        if (!attached)
            hud->SetItemValues(items.m_bar, hud->GetItemValue(items.m_bar) + BarPercent(m_value), 0, 0, 0);
        break;
    case EActivity_Subtract:
        if (!attached)
            hud->SetItemValues(items.m_bar, hud->GetItemValue(items.m_bar) - BarPercent(m_value), 0, 0, 0);
        break;
    case EActivity_Hide:
        HideBar(*hud, items);
        hud->ResetItem(items.m_bar);
        break;
    case EActivity_ShowBackground:
        hud->ShowGroup(items.m_background);
        break;
    case EActivity_HideBackground:
        hud->HideGroup(items.m_background);
        break;
    case EActivity_Colour:
        hud->SetItemColour(items.m_bar, m_colour);
        // Tells the destructor to restore the default colour. It stays set for the life of the
        // node.
        m_recoloured = true;
        break;
    case EActivity_DefaultColour:
        hud->SetItemColour(items.m_bar, kDefaultColour);
        break;
    default:
        break;
    }
}

// ---- Bar initialise -----------------------------------------------------------------------------

HudBarInitialiseNode::~HudBarInitialiseNode()
{
    // A node that never got through OnStart must not clear a bar that another node has set up.
    if (!m_initialised)
        return;
    HudItemSet* const hud = MissionHud();
    const HudBarItems items = BarItemsOf(m_index);
    if (hud == nullptr || !items.IsValid())
        return;
    hud->ResetItem(items.m_bar);
    HideBar(*hud, items);
}

void HudBarInitialiseNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_index = 0;
    m_message.Clear();
    m_actor = nullptr;
    m_initialValue = 0.0f;
    reader.BindEnum("Index", m_index);
    reader.BindLocalisedText("Message", m_message);
    reader.BindActorOrNone("Linked Actor", m_actor);
    reader.BindScalar("Initial Value", m_initialValue);
}

void HudBarInitialiseNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
    HudItemSet* const hud = MissionHud();
    const HudBarItems items = BarItemsOf(m_index);
    if (hud == nullptr || !items.IsValid())
        return;
    // SetHudLabel leaves the item as it is when the message does not resolve, so hiding the label
    // first keeps an earlier text from staying on screen.
    hud->HideOverlayItem(items.m_label);
    SetHudLabel(*hud, items.m_label, m_message);
    hud->ShowOverlayItem(items.m_bar);
    hud->ShowGroup(items.m_background);
    // The actor's type decides between link and fixed value: for a vehicle or character the
    // initial value is not used.
    const uint32_t type = m_actor != nullptr ? m_actor->GetTypeId() : 0u;
    if (type == EEntityTypeId_Vehicle || type == EEntityTypeId_Character)
        hud->AttachItem(items.m_bar, m_actor, nullptr);
    else
    {
        // A point gets both, the link first and then the initial value.
        if (type == EEntityTypeId_Point)
            hud->AttachItem(items.m_bar, m_actor, nullptr);
        hud->SetItemValues(items.m_bar, BarPercent(m_initialValue), 0, 0, 0);
    }
    // Reached only past the checks above, so the destructor undoes nothing after an early return.
    m_initialised = true;
}

// ---- Bar watch ----------------------------------------------------------------------------------

void HudBarWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_index = 0;
    m_condition = 0;
    m_value = 0.0f;
    reader.BindEnum("Index", m_index);
    reader.BindEnum("Condition", m_condition);
    reader.BindScalar("Value", m_value);
    ReadWatchFlags(reader);
}

bool HudBarWatchNode::Evaluate()
{
    const HudItemSet* const hud = MissionHud();
    const HudBarItems items = BarItemsOf(m_index);
    if (hud == nullptr || !items.IsValid())
        return false;
    // Both sides are whole percentages, so fractions of a percent do not count. With a Value of
    // 0.5, a bar at 50 meets either condition.
    const int32_t bar = hud->GetItemValue(items.m_bar);
    const int32_t value = BarPercent(m_value);
    if (m_condition == 1)
        return bar >= value;
    if (m_condition == 2)
        return value >= bar;
    // A condition other than 1 or 2, the default 0 included, is never met.
    return false;
}

// The initialise node goes to a different object pool from the other two; each pool id here
// belongs to the class beside it.
static const StaticRegistration s_registration{[] {
    RegisterNodeClass<HudBarControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<HudBarInitialiseNode, EObjectPool_MissionNodesB>();
    RegisterNodeClass<HudBarWatchNode, EObjectPool_MissionNodesA>();
}};
