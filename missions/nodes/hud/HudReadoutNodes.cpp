/*
 * Operates the distance read-out and the pulse of two HUD groups through two node classes. Each
 * stores its settings in ReadProperties, applies them in OnStart and reports success even when
 * there is no HUD or the activity is unknown. The distance node remembers that it acted, so its
 * destructor can take the read-out off; the flash node leaves its effect in place.
 */
#include "missions/nodes/hud/HudReadoutNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/hud/HudNodeSupport.h"
#include "ui/hud/HudItemSet.h"

namespace
{
void TakeDistanceOff(HudItemSet& hud)
{
    hud.ResetItem(HudNodeIds::kDistance);
    hud.HideOverlayItem(HudNodeIds::kDistance);
}
} // namespace

HudDistanceControlNode::~HudDistanceControlNode()
{
    // A node that never acted leaves a read-out shown by another node alone.
    if (!m_used)
        return;
    if (HudItemSet* const hud = MissionHud())
        TakeDistanceOff(*hud);
}

void HudDistanceControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_activity = 0;
    m_first = nullptr;
    m_second = nullptr;
    m_message.Clear();
    reader.BindEnum("Activity", m_activity);
    reader.BindActorOrNone("First Actor", m_first);
    reader.BindActorOrNone("Second Actor", m_second);
    reader.BindLocalisedText("Message", m_message);
}

void HudDistanceControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
    HudItemSet* const hud = MissionHud();
    if (hud == nullptr)
        return;
    if (m_activity == 1)
    {
        hud->AttachItem(HudNodeIds::kDistance, m_first, m_second);
        SetHudLabel(*hud, HudNodeIds::kDistance, m_message);
        // SetHudLabel shows the item only when the message resolves; this call makes the distance
        // appear without a text too.
        hud->ShowOverlayItem(HudNodeIds::kDistance);
        m_used = true;
    }
    else if (m_activity == 2)
    {
        TakeDistanceOff(*hud);
        // Taking the read-out off counts as use as well, so the destructor repeats it.
        m_used = true;
    }
}

void HudItemFlashNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_item = 0;
    m_activity = 0;
    reader.BindEnum("Item", m_item);
    reader.BindEnum("Activity", m_activity);
}

void HudItemFlashNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
    HudItemSet* const hud = MissionHud();
    // Other activities must stop here, because the flag below would treat any value but 1 as a
    // request to stop the pulse.
    if (hud == nullptr || (m_activity != 1 && m_activity != 2))
        return;
    const bool on = m_activity == 1;
    if (m_item == 1)
    {
        if (on)
            hud->FlashVehicleGroup();
        else
            hud->UnflashVehicleGroup();
    }
    else if (m_item == 2)
    {
        if (on)
            hud->FlashSecondGroup();
        else
            hud->UnflashSecondGroup();
    }
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<HudDistanceControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<HudItemFlashNode, EObjectPool_MissionNodesA>();
}};
