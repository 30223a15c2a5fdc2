/*
 * Carries out one garage or vehicle editor command when the node starts. Every activity but 3
 * settles its outcome within OnStart and clears proceed; activity 3 leaves the outcome at None,
 * and OnUpdate settles it. The garage is fetched anew through GarageAccess in each method and may
 * be null, while the two screen events go through the EventDispatcher and need no garage.
 */
#include "missions/nodes/world/VeditControlNode.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "missions/graph/NodeClassRegistration.h"
#include "world/seams/GarageAccess.h"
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
    GarageAccess* const garage = GarageAccess::Get();
    const auto model = uint32_t(m_vehicleType);
    // Nothing stored (no garage, held already, or every slot taken) is no success and nothing to
    // save.
    if (garage == nullptr || garage->HoldsVehicle(model) || !garage->StoreVehicle(model))
        return EMissionNodeOutcome_Failure;
    MissionProfileAccess::Get().StartAutosaveWithNotice();
    return EMissionNodeOutcome_Success;
}

void VeditControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // A repeated start must not run the command again, such as posting the editor event twice.
    if (IsRegistered())
    {
        outcome = EMissionNodeOutcome_None;
        return;
    }
    GarageAccess* const garage = GarageAccess::Get();
    outcome = EMissionNodeOutcome_Success;
    // Cases 4 to 9 below use the garage without a test and depend on this range. Activities 3 and
    // 10 do their own null checks, so a new case that needs the garage must join one of the two
    // groups.
    if (garage == nullptr && m_activity >= 4 && m_activity <= 9)
    {
        // Without a garage there are no switches or features to set.
        proceed = 0;
        return;
    }
    switch (m_activity)
    {
    case 3:
        if (garage != nullptr)
            garage->SetEditorActive(true);
        Post("vedit_enter");
        outcome = EMissionNodeOutcome_None;
        // Returning here skips the clearing of proceed below, which leaves the node to OnUpdate.
        return;
    case 4:
    case 5:
        garage->SetSwitch(GarageAccess::kSwitchTutorial, m_activity == 4);
        break;
    case 6:
    case 7:
        garage->SetSwitch(GarageAccess::kSwitchMission, m_activity == 6);
        break;
    case 8:
        // Only the chosen bits are cleared: a mask of binary 1111 with flags 0101 leaves 1010, and
        // flags of 0 change nothing.
        garage->SetFeatureMask(garage->GetFeatureMask() & ~m_editFlags);
        break;
    case 9:
        garage->SetFeatureMask(GarageAccess::kAllFeatures);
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
    GarageAccess* const garage = GarageAccess::Get();
    // The pending result is read before the editor is switched off below. With no garage the
    // outcome is success.
    const bool pending = garage != nullptr && garage->WasLeftWithResultPending();
    outcome = pending ? EMissionNodeOutcome_Failure : EMissionNodeOutcome_Success;
    if (garage != nullptr)
        garage->SetEditorActive(false);
    proceed = 0;
    return kCheckInterval;
}

void VeditControlNode::OnStop()
{
    if (GarageAccess* const garage = GarageAccess::Get())
    {
        garage->OnEditorClosed();
        garage->SetEditorActive(false);
    }
}

static const StaticRegistration s_registration{
    [] { RegisterNodeClass<VeditControlNode, EObjectPool_MissionNodesA>(); }};
