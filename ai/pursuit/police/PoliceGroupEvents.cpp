// What the group hears of its officers in vehicles, and the markers it shows on the HUD's map.
#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceGroupImpl.h"
#include "ai/pursuit/police/PoliceGroupWorld.h"
#include "core/registry/ServiceTable.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/seams/SimulationSeams.h"

namespace
{
/// The character event codes the group hears.
constexpr int32_t kEventEntering = 1;
constexpr int32_t kEventLeft = 3;
constexpr int32_t kEventGotIn = 4;
constexpr int32_t kEventSeatDone = 5;
/// The vehicle's AI modes: left by its driver, driven by the AI.
constexpr int32_t kAiModeLeft = 8;
constexpr int32_t kAiModeDriven = 9;

HudScreen* FindScreen()
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? overlays->GetHudScreen() : nullptr;
}
} // namespace

// Events about a character that is not a member are ignored. What value means depends on the
// event: for kEventGotIn 0 is the wheel, for kEventSeatDone 1 means the seat was taken.
void PoliceResponseGroup::OnCharacterEvent(int32_t event, int32_t /*seat*/, int32_t value,
                                           CharacterInterface* character)
{
    PoliceDataRecordA* const member = FindMember(character);
    if (member == nullptr)
        return;
    PoliceDataRecordB* const record = member->m_vehicle;
    switch (event)
    {
    case kEventEntering:
        member->m_entering = 1;
        break;
    case kEventLeft:
    {
        // A member without a vehicle record can never be the wheelman here, so it falls through to
        // the foot branch.
        const bool wheelman = record != nullptr && record->m_wheelman == member;
        if (wheelman)
        {
            // The vehicle AI gives up the control record first, then the vehicle itself leaves the
            // traffic and goes into the left mode.
            ReleaseFromVehicleAi(*member);
            if (VehicleBody* const vehicle = record->m_vehicle)
            {
                PoliceGroupWorld::DetachFromTraffic(vehicle);
                vehicle->SetAiMode(kAiModeLeft);
            }
        }
        else if (!character->IsDead())
        {
            // Only a living officer is handed to the foot AI; a dead one gets no tracking and no
            // hazard entry.
            HandToFootAi(*member);
        }
        member->m_state = EPoliceMemberState_OnFoot;
        member->m_gotOut = 1;
        break;
    }
    case kEventGotIn:
        OnGotIn(*member, value == 0, character);
        break;
    case kEventSeatDone:
        if (value == 1)
        {
            // The officer is seated, so the mark set by kEventEntering comes off.
            member->m_entering = 0;
        }
        else if (record != nullptr)
        {
            // Boarding came to nothing: the link is cut on both sides, so neither record keeps a
            // pointer to the other.
            if (record->m_wheelman == member)
                record->m_wheelman = nullptr;
            if (record->m_passenger == member)
                record->m_passenger = nullptr;
            member->m_vehicle = nullptr;
        }
        break;
    default:
        break;
    }
}

void PoliceResponseGroup::OnGotIn(PoliceDataRecordA& member, bool atWheel, CharacterInterface* character)
{
    // A vehicle that is not one of the group's changes nothing: the member keeps its state and its
    // old link.
    PoliceDataRecordB* const record = FindVehicleRecord(character->GetCurrentVehicle());
    if (record == nullptr)
        return;
    member.m_vehicle = record;
    if (atWheel)
    {
        record->m_wheelman = &member;
        // The control record is bound to the character before the manager is given it.
        member.m_control->BindCharacter(character);
        if (VehicleAiManagerService* const manager = PoliceGroupWorld::VehicleAi())
            manager->RegisterVehicle(member.m_control, m_channel);
        record->m_vehicle->SetAiMode(kAiModeDriven);
        PoliceGroupWorld::AdoptIntoTraffic(record->m_vehicle, m_random.Next());
        member.m_state = EPoliceMemberState_Driving;
    }
    else
    {
        record->m_passenger = &member;
        record->m_awaitingCrew = 0;
        member.m_state = EPoliceMemberState_Passenger;
    }
    member.m_gotOut = 0;
    // The counterpart of HandToFootAi, which puts the character on the hazard roster when it is on
    // foot.
    PoliceGroupWorld::RegisterHazard(EHazardKind_Character, character, false);
}

// Passengers get no marker, so a crewed vehicle shows once: a driver, his passenger and one
// officer on foot give 2.
uint32_t PoliceResponseGroup::SubmitHudMarkers(bool alerted) const
{
    HudScreen* const screen = FindScreen();
    uint32_t submitted = 0;
    for (const PoliceDataRecordA* const member : m_members)
    {
        if (member->m_hidden != 0 ||
            (member->m_state != EPoliceMemberState_Driving && member->m_state != EPoliceMemberState_OnFoot))
            continue;
        HudElementRecord marker = HudElementRecord::Make(m_channel == 0 ? kMarkerKind0 : kMarkerKind1,
                                                         PositionOf(*member), HeadingOf(*member));
        marker.m_area.m_flags = MarkerFlags(*member, alerted);
        if (screen != nullptr)
            screen->SubmitElement(marker);
        // Counted even when there is no screen, so the result tells how many officers qualify, not
        // how many were drawn.
        ++submitted;
    }
    return submitted;
}
