/*
 * Answers questions about a map marker by reading the union part that belongs to its kind. Kinds
 * without the asked-for field get a neutral answer, so callers need not test the kind first, and a
 * new kind must be added to each switch that concerns it.
 */
#include "ui/hud/HudElementRecord.h"

bool HudElementRecord::WantsRouteArrow() const
{
    switch (m_kind)
    {
    case EHudElementKind_Vehicle:
    case EHudElementKind_Character:
        return m_vehicle.m_routeArrow != 0;
    case EHudElementKind_Icon:
    case EHudElementKind_BarPoint:
        return m_icon.m_routeArrow != 0;
    case EHudElementKind_RouteTarget:
        return m_route.m_routeArrow != 0;
    default:
        return false;
    }
}

const HudMarkerColour* HudElementRecord::GetColour() const
{
    // The pointer refers into this record and is valid no longer than the record is.
    switch (m_kind)
    {
    case EHudElementKind_Vehicle:
    case EHudElementKind_Character:
        return &m_vehicle.m_colour;
    case EHudElementKind_Icon:
    case EHudElementKind_BarPoint:
        return &m_icon.m_colour;
    case EHudElementKind_MissionIcon:
    case EHudElementKind_RedIcon:
        return &m_mission.m_colour;
    default:
        return nullptr;
    }
}

int32_t HudElementRecord::GetIconNumber() const
{
    switch (m_kind)
    {
    case EHudElementKind_Icon:
    case EHudElementKind_BarPoint:
        return m_icon.m_icon;
    case EHudElementKind_MissionIcon:
    case EHudElementKind_RedIcon:
        return m_mission.m_icon;
    default:
        return 0;
    }
}
