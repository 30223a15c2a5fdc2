#include "missions/nodes/world/VeditControlNode.h"

#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "game/standins/MissionGarage.h"
#include "missions/files/PropertyReader.h"
#include "missions/nodes/world/WorldNodeSupport.h"
#include "world/seams/MissionProgressTree.h"

namespace
{
void Post(const char* text)
{
    if (auto* const events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post(text);
}
} // namespace

void VeditControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_activity = ReadEnum(reader, "Activity", 0);
    m_garage = ReadEnum(reader, "Garage", 0);
    m_editFlags = ReadFlags(reader, "V-Edit Flags");
    m_vehicleType = -1;
    reader.Bind("Vehicle Type", EPropertyType_Word28, &m_vehicleType, sizeof(m_vehicleType));
}

int32_t VeditControlNode::StoreVehicle() const
{
    MissionGarage& garage = MissionGarage::Get();
    const auto model = uint32_t(m_vehicleType);
    // Nothing stored (held already, or every slot taken) is no success and nothing to save.
    if (garage.HoldsVehicle(model) || !garage.StoreVehicle(model))
        return EMissionNodeOutcome_Failure;
    MissionProfileAccess::Get().StartAutosaveWithNotice();
    return EMissionNodeOutcome_Success;
}

void VeditControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (IsRegistered())
    {
        outcome = EMissionNodeOutcome_None;
        return;
    }
    MissionGarage& garage = MissionGarage::Get();
    outcome = EMissionNodeOutcome_Success;
    switch (m_activity)
    {
    case 3:
        garage.SetEditorActive(true);
        Post("vedit_enter");
        outcome = EMissionNodeOutcome_None;
        return;
    case 4:
    case 5:
        garage.SetSwitch(0, m_activity == 4);
        break;
    case 6:
    case 7:
        garage.SetSwitch(1, m_activity == 6);
        break;
    case 8:
        garage.SetFeatureMask(garage.GetFeatureMask() & ~m_editFlags);
        break;
    case 9:
        garage.SetFeatureMask(MissionGarage::kAllFeatures);
        break;
    case 10:
        outcome = StoreVehicle();
        break;
    case 11:
        Post("launch_vedit_teleport_scr");
        break;
    default:
        break;
    }
    proceed = 0;
}

int32_t VeditControlNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    MissionGarage& garage = MissionGarage::Get();
    outcome = garage.WasLeftWithResultPending() ? EMissionNodeOutcome_Failure : EMissionNodeOutcome_Success;
    garage.SetEditorActive(false);
    proceed = 0;
    return kCheckInterval;
}

void VeditControlNode::OnStop()
{
    MissionGarage& garage = MissionGarage::Get();
    garage.OnEditorClosed();
    garage.SetEditorActive(false);
}

static const StaticRegistration s_registration{[] { RegisterWorldNode<VeditControlNode, EWorldNodePool_Small>(); }};
