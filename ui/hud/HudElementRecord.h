#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>
#include <utility>

/// The kinds of map marker a HudElementRecord describes.
enum EHudElementKind : int32_t
{
    EHudElementKind_Empty = 0,          ///< ignored
    EHudElementKind_MapCentre = 1,      ///< centre and orientation of the map
    EHudElementKind_Player = 2,         ///< the player's arrow
    EHudElementKind_Vehicle = 3,        ///< vehicle marker
    EHudElementKind_Character = 4,      ///< character marker
    EHudElementKind_Area = 5,           ///< area marker
    EHudElementKind_PoliceArea = 6,     ///< orange area marker
    EHudElementKind_Icon = 7,           ///< icon marker (blips, the waypoint)
    EHudElementKind_MissionIcon = 8,    ///< a mission's icon marker
    EHudElementKind_RedIcon = 9,        ///< red icon marker, turned against the map
    EHudElementKind_Green = 10,         ///< green marker
    EHudElementKind_GreenTurned = 11,   ///< green marker, turned against the map
    EHudElementKind_Hidden = 12,        ///< neither drawn nor selectable
    EHudElementKind_RouteTarget = 13,   ///< only its route arrow
    EHudElementKind_BarPoint = 14,      ///< the point a HUD bar follows
    EHudElementKind_Count = 15,
};

/// The colour a marker source may give: red, green, blue, alpha bytes and whether they count.
struct HudMarkerColour
{
    uint8_t m_rgba[4] = {0, 0, 0, 0};
    uint8_t m_given = 0;
};

/// Kinds 3 and 4.
struct HudVehicleMarkerPart
{
    HudMarkerColour m_colour;
    uint8_t m_routeArrow = 0;
};

/// Kind 5: bit 0 picks the blinking icon pair, bit 1 draws at half size.
struct HudAreaMarkerPart
{
    static constexpr uint32_t kBlinking = 0x1;
    static constexpr uint32_t kHalfSize = 0x2;
    uint32_t m_flags = 0;
};

/// Kinds 7 and 14.
struct HudIconMarkerPart
{
    int32_t m_icon = 0;             ///< 1-8
    HudMarkerColour m_colour;
    uint8_t m_routeArrow = 0;
};

/// Kinds 8 and 9.
struct HudMissionMarkerPart
{
    int32_t m_icon = 0;
    int32_t m_missionId = 0;        ///< whose preview film the map page asks for
    HudMarkerColour m_colour;
};

/// Kind 13.
struct HudRouteTargetPart
{
    uint32_t m_word = 0;            ///< the source's own; the HUD does not read it
    uint8_t m_routeArrow = 0;
};

/// How the HUD and every source of map markers describe one marker: where it is, which way it
/// points, its kind and label, and a part laid out by kind.
struct HudElementRecord
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};   ///< world units
    float m_heading = 0.0f;                       ///< radians
    int32_t m_kind = EHudElementKind_Empty;
    const char16_t* m_label = nullptr;            ///< shown on the map page; may be null
    union
    {
        HudVehicleMarkerPart m_vehicle;           ///< kinds 3, 4
        HudAreaMarkerPart m_area;                 ///< kind 5
        HudIconMarkerPart m_icon;                 ///< kinds 7, 14
        HudMissionMarkerPart m_mission;           ///< kinds 8, 9
        HudRouteTargetPart m_route;               ///< kind 13
    };

    HudElementRecord() : m_mission() {}

    /// A record of the kind with its part zeroed.
    static HudElementRecord Make(int32_t kind, const Vector4& position, float heading)
    {
        HudElementRecord record;
        record.m_kind = kind;
        record.m_position = position;
        record.m_heading = heading;
        return record;
    }

    /// The route-arrow byte of the kinds that carry one (3, 4, 7, 13, 14); false for the others.
    bool WantsRouteArrow() const;
    /// The colour of the kinds that carry one (3, 4, 7, 8, 9, 14); null for the others.
    const HudMarkerColour* GetColour() const;
    HudMarkerColour* GetColour() { return const_cast<HudMarkerColour*>(std::as_const(*this).GetColour()); }
    /// The icon number of kinds 7, 8, 9 and 14; 0 for the others.
    int32_t GetIconNumber() const;
};
