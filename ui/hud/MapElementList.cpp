/*
 * Keeps the markers the map shows and turns each into a model draw. Add files records by priority,
 * with the map centre and the player in slots of their own; Draw walks the list in one of two
 * passes and sends each marker through DrawOne to PlaceMarker. There StyleOf picks colour and
 * icon, and the position, height and turn are worked out against the map centre record, the zoom
 * and the edge radius derived from it. The centre and zoom must therefore be up to date before
 * Draw.
 */
#include "ui/hud/MapElementList.h"

#include "ui/hud/MinimapCanvas.h"

#include "core/maths/MathsConstants.h"

#include <cmath>
#include <utility>

namespace
{
constexpr float kTanEighthPi = 0.41421356f;
// A map unit is 1 / 0.002 = 500 world units, so 450 puts the edge at nine tenths of tan(pi / 8) *
// zoom map units. Zoom 1 gives a radius of about 186 world units.
constexpr float kEdgeWorldPerZoom = 450.0f;   ///< world units of the edge radius per unit of zoom (and tan(pi / 8))
constexpr float kFullMapLiftZoom = 7.0f;      ///< the map page lifts icons only above this zoom
constexpr float kPulseStep = 0.05f;
constexpr float kWaypointRemoveDistance = 10.0f;
constexpr uint32_t kBlinkBit = 32;            ///< frames of each half of the area markers' blinking
constexpr float kCompassRadius = 0.9f;        ///< of the map view's half size

constexpr Vector4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vector4 kDefaultYellow{1.0f, 0.83137256f, 0.16470589f, 1.0f};
constexpr Vector4 kPoliceOrange{0.9490196f, 0.38039216f, 0.0f, 1.0f};
constexpr Vector4 kRedIcon{1.0f, 0.09803922f, 0.0f, 1.0f};
constexpr Vector4 kGreen{0.15686275f, 0.83137256f, 0.16862746f, 1.0f};

bool IsLifted(int32_t kind)
{
    return kind != EHudElementKind_Area && kind != EHudElementKind_PoliceArea;
}

bool IsTurnedAgainstMap(int32_t kind)
{
    // The test relies on the enum's numeric order: a kind added between these two would be turned
    // as well.
    return kind >= EHudElementKind_RedIcon && kind <= EHudElementKind_GreenTurned;
}

bool StaysInsideMinimap(int32_t kind)
{
    // Beyond the minimap's edge PlaceMarker drops these kinds, while the other drawn kinds are
    // moved onto the edge.
    return kind == EHudElementKind_Area || kind == EHudElementKind_PoliceArea ||
           (kind >= EHudElementKind_RedIcon && kind <= EHudElementKind_Hidden);
}

bool IsIconPassKind(int32_t kind)
{
    // The player is in neither pass list, because Draw adds it from m_recordB.
    return kind == EHudElementKind_Vehicle || kind == EHudElementKind_Character || kind == EHudElementKind_Icon ||
           kind == EHudElementKind_MissionIcon || kind == EHudElementKind_BarPoint;
}

bool IsAreaPassKind(int32_t kind)
{
    return kind == EHudElementKind_Area || kind == EHudElementKind_PoliceArea ||
           (kind >= EHudElementKind_RedIcon && kind <= EHudElementKind_GreenTurned);
}

Vector4 ColourOrDefault(const HudElementRecord& record, const Vector4& fallback)
{
    const HudMarkerColour* colour = record.GetColour();
    if (colour == nullptr || colour->m_given == 0)
        return fallback;
    return {colour->m_rgba[0] / 255.0f, colour->m_rgba[1] / 255.0f, colour->m_rgba[2] / 255.0f,
            colour->m_rgba[3] / 255.0f};
}

/// The colour and icon a drawn kind takes; false for kinds never drawn.
bool StyleOf(const HudElementRecord& record, uint32_t frameCounter, MapMarkerDraw& out)
{
    switch (record.m_kind)
    {
    case EHudElementKind_Player:
        out.m_colour = kWhite;
        out.m_icon = 1;
        return true;
    case EHudElementKind_Vehicle:
        out.m_colour = ColourOrDefault(record, kDefaultYellow);
        out.m_icon = 1;
        return true;
    case EHudElementKind_Character:
        out.m_colour = ColourOrDefault(record, kDefaultYellow);
        out.m_icon = 14;
        return true;
    case EHudElementKind_Area:
    {
        out.m_colour = kWhite;
        // With blinking on, counter values 0 to 31 show icon 5 and 32 to 63 show icon 6, then it
        // repeats.
        const uint32_t flags = record.m_area.m_flags;
        if ((flags & HudAreaMarkerPart::kBlinking) == 0)
            out.m_icon = 4;
        else
            out.m_icon = (frameCounter & kBlinkBit) != 0 ? 6 : 5;
        if ((flags & HudAreaMarkerPart::kHalfSize) != 0)
        {
            // Non-zero flags set here survive PlaceMarker, which fills in kModelFlags only where
            // they are still 0.
            out.m_flags = MapElementList::kHalfSizeModelFlags;
            out.m_scale = 0.5f;
        }
        return true;
    }
    case EHudElementKind_PoliceArea:
        out.m_colour = kPoliceOrange;
        out.m_icon = 1;
        return true;
    case EHudElementKind_Icon:
    case EHudElementKind_BarPoint:
    case EHudElementKind_MissionIcon:
        out.m_colour = ColourOrDefault(record, kDefaultYellow);
        out.m_icon = MapElementList::IconForNumber(record.GetIconNumber());
        return true;
    case EHudElementKind_RedIcon:
        out.m_colour = ColourOrDefault(record, kRedIcon);
        out.m_icon = MapElementList::IconForNumber(record.GetIconNumber());
        return true;
    case EHudElementKind_Green:
        out.m_colour = kGreen;
        out.m_icon = 10;
        return true;
    case EHudElementKind_GreenTurned:
        out.m_colour = kGreen;
        out.m_icon = 13;
        return true;
    default:
        return false;
    }
}
} // namespace

float MapElementList::EdgeRadiusFor(float zoom)
{
    return kTanEighthPi * zoom * kEdgeWorldPerZoom;
}

uint32_t MapElementList::IconForNumber(int32_t number)
{
    switch (number)
    {
    case 1: return 8;
    case 2: return 9;
    case 3: return 10;
    case 4: return 11;
    case 5: return 12;
    case 6: return 13;
    case 7:
    case 8: return 3;
    default: return 2;
    }
}

float MapElementList::PriorityKey(const HudElementRecord& record)
{
    float bonus = 0.0f;
    switch (record.m_kind)
    {
    case EHudElementKind_MissionIcon: bonus = 400.0f; break;
    case EHudElementKind_RedIcon: bonus = 300.0f; break;
    case EHudElementKind_GreenTurned: bonus = 200.0f; break;
    case EHudElementKind_Green: bonus = 100.0f; break;
    default: break;
    }
    // A bonus step of 100 equals a difference of 500000 in x + z, so below that the kind decides
    // first. Between records with the same bonus, the larger x + z ranks higher.
    return (record.m_position.x + record.m_position.z) * 0.0002f + bonus;
}

bool MapElementList::InitFromSprites(const MinimapSprite& frame, const MinimapSprite& compass)
{
    // Cleared before the check, so a missing frame sprite still empties the list but leaves the
    // other fields alone.
    m_count = 0;
    if (!frame.m_present)
        return false;
    m_iconScaleWidth = frame.m_width;
    m_iconScaleHeight = LetterboxHeight(frame.m_height);
    m_zoom = 1.0f;
    // The same rule as SetZoom from the start: a different constant here would put the edge of the
    // first frames further out than every later one.
    m_edgeRadius = EdgeRadiusFor(m_zoom);
    m_compassAngleOffset = kCompassAngleOffset;
    m_selected = kNoSelection;
    m_pulse = 0.0f;
    m_frameCounter = 0;
    m_compass = compass;
    m_recordA = HudElementRecord::Make(EHudElementKind_MapCentre, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    m_recordB = HudElementRecord::Make(EHudElementKind_Player, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    m_waypointPresent = false;
    return true;
}

bool MapElementList::Init(const OverlaySet* set, int32_t frameSpriteId, int32_t compassSpriteId)
{
    // Reading the compass also hides its overlay item, so the set is modified and must be a
    // writable object.
    auto* const writable = const_cast<OverlaySet*>(set);
    const MinimapSprite frame = ReadOverlaySprite(writable, frameSpriteId, false, false);
    const MinimapSprite compass = ReadOverlaySprite(writable, compassSpriteId, true, true);
    return InitFromSprites(frame, compass);
}

void MapElementList::Add(const HudElementRecord& record)
{
    if (record.m_kind == EHudElementKind_MapCentre)
    {
        m_recordA = record;
        return;
    }
    if (record.m_kind == EHudElementKind_Player)
    {
        m_recordB = record;
        return;
    }
    // The centre and player never reach this limit, as they overwrite their single slots. A full
    // list drops the new record, whatever its priority.
    if (m_count >= kCapacity)
        return;
    m_elements[m_count++] = record;
    SortByPriority();
}

void MapElementList::SortByPriority()
{
    for (uint32_t i = 0; i < m_count; ++i)
        for (uint32_t j = i + 1; j < m_count; ++j)
            if (PriorityKey(m_elements[j]) > PriorityKey(m_elements[i]))
                std::swap(m_elements[i], m_elements[j]);
}

bool MapElementList::GetRecord(HudElementRecord& record) const
{
    // The caller sets record.m_kind to say which record it wants; on false the record is
    // untouched.
    if (record.m_kind == EHudElementKind_MapCentre)
        record = m_recordA;
    else if (record.m_kind == EHudElementKind_Player)
        record = m_recordB;
    else
        return false;
    return true;
}

bool MapElementList::GetAt(int32_t n, HudElementRecord& out) const
{
    // Indices run through the list, then the player, then the waypoint: with 3 elements and a
    // waypoint, 0 to 2 are elements, 3 is the player and 4 the waypoint. Select and Draw count the
    // same way.
    if (m_waypointPresent && n == Total() - 1)
        out = m_waypoint;
    else if (n >= 0 && n < int32_t(m_count))
        out = m_elements[n];
    else if (n == int32_t(m_count))
        out = m_recordB;
    else
        return false;
    return true;
}

void MapElementList::ClearWaypoint()
{
    if (!m_waypointPresent)
        return;
    // Taken before the flag is cleared, because Total() shrinks with it. A selected waypoint hands
    // the selection to the player, the index just below.
    const int32_t waypointIndex = Total() - 1;
    m_waypointPresent = false;
    if (m_selected == waypointIndex)
        m_selected = waypointIndex - 1;
}

void MapElementList::SetWaypoint(const Vector4& position)
{
    const Vector4 delta{position.x - m_waypoint.m_position.x, position.y - m_waypoint.m_position.y,
                        position.z - m_waypoint.m_position.z, position.w - m_waypoint.m_position.w};
    const float distance = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z + delta.w * delta.w);
    // Placing within 10 world units of the present waypoint removes it; from 10 units on it moves.
    // The record is rewritten in both cases, but m_waypointPresent decides whether it is drawn.
    if (m_waypointPresent && distance < kWaypointRemoveDistance)
        ClearWaypoint();
    else
        m_waypointPresent = true;
    m_waypoint = HudElementRecord::Make(EHudElementKind_Icon, position, 0.0f);
    m_waypoint.m_icon.m_icon = 0;
    m_waypoint.m_icon.m_colour = HudMarkerColour{{0, 255, 0, 255}, 1};
    m_waypoint.m_icon.m_routeArrow = 0;
}

void MapElementList::SetZoom(float zoom)
{
    m_zoom = zoom;
    // PlaceMarker reads the stored radius, so zoom and radius have to change together.
    m_edgeRadius = EdgeRadiusFor(zoom);
}

bool MapElementList::PlaceMarker(const HudElementRecord& record, bool highlighted, bool fullMap,
                                 MapMarkerDraw& out) const
{
    // Starting from defaults matters: zero flags later mean that no choice was made, and the scale
    // is used as it stands.
    out = MapMarkerDraw{};
    if (!StyleOf(record, m_frameCounter, out))
        return false;
    const Vector4& centre = m_recordA.m_position;
    Vector4 rel{record.m_position.x - centre.x, record.m_position.y - centre.y, record.m_position.z - centre.z, 0.0f};
    const float distance = std::sqrt(rel.x * rel.x + rel.z * rel.z);
    Vector4 position = record.m_position;
    float heading = record.m_heading;
    bool onEdge = false;
    if (!fullMap && distance > m_edgeRadius)
    {
        if (StaysInsideMinimap(record.m_kind))
            return false;
        // The marker slides along its line from the centre onto the edge and faces outward. With a
        // radius of 186 and a distance of 372, the scale is 0.5.
        heading = std::atan2(rel.x, rel.z);
        const float scale = m_edgeRadius / distance;
        position = {centre.x + rel.x * scale, centre.y, centre.z + rel.z * scale, 1.0f};
        onEdge = true;
    }
    else if (IsTurnedAgainstMap(record.m_kind))
        heading = m_recordA.m_heading + kPi;

    float height = 0.0f;
    if (IsLifted(record.m_kind))
    {
        // Lifted icons move to a fixed distance from a camera at height m_zoom and are pulled
        // toward the centre by the same ratio, so they keep their screen place and one size. At
        // zoom 4, an icon 100 units out goes to 25 units at height 3: 25 / 1 equals 100 / 4.
        float pull = 0.0f;   // 0: where it is
        if (!fullMap && m_zoom != 0.0f)
        {
            pull = 1.0f / m_zoom;
            height = m_zoom - 1.0f;
        }
        else if (fullMap && m_zoom > kFullMapLiftZoom)
        {
            // Here the fixed distance is 7, so zoom 14 gives pull 0.5 and height 7. At zoom 7 or
            // below, full map icons lie on the plane.
            pull = kFullMapLiftZoom / m_zoom;
            height = m_zoom - kFullMapLiftZoom;
        }
        if (pull != 0.0f)
        {
            position.x = centre.x - (centre.x - position.x) * pull;
            position.z = centre.z - (centre.z - position.z) * pull;
            if (record.m_kind == EHudElementKind_RedIcon)
                out.m_icon = 2;
        }
    }
    if (onEdge)
        out.m_icon = kEdgeIcon;
    // Blends each channel from white at pulse 0 to its own colour at pulse 1; 0.2 at pulse 0.5
    // becomes 0.6. Alpha is untouched.
    if (highlighted)
        for (float* c : {&out.m_colour.x, &out.m_colour.y, &out.m_colour.z})
            *c = 1.0f - (1.0f - *c) * m_pulse;

    const float c = std::cos(heading) * out.m_scale;
    const float s = std::sin(heading) * out.m_scale;
    out.m_transform.m_rows[0] = {c, s, 0.0f, 0.0f};
    out.m_transform.m_rows[1] = {-s, c, 0.0f, 0.0f};
    out.m_transform.m_rows[2] = {0.0f, 0.0f, out.m_scale, 0.0f};
    out.m_transform.m_rows[3] = {position.x * -kWorldToMap, position.z * kWorldToMap, height, 1.0f};
    if (out.m_flags == 0)
        out.m_flags = kModelFlags;
    out.m_height = height;
    // This is the position after the edge and lift steps, which can differ from the record's own.
    out.m_worldPosition = position;
    return true;
}

void MapElementList::DrawOne(MinimapCanvas& canvas, const HudElementRecord& record, bool highlighted, bool fullMap)
{
    MapMarkerDraw marker;
    if (!PlaceMarker(record, highlighted, fullMap, marker))
        return;
    DrawRequest request;
    request.m_world = marker.m_transform;
    request.m_tint = marker.m_colour;
    request.m_handle = kMapModelTable + marker.m_icon;
    request.m_flags = marker.m_flags;
    request.m_alpha = marker.m_colour.w;
    request.m_damage[0] = 0.0f;
    request.m_damage[1] = 0.0f;
    for (uint8_t& byte : request.m_extra)
        byte = 0;
    canvas.DrawModel(request);
}

void MapElementList::Draw(MinimapCanvas& canvas, bool fullMap, EMapDrawPass pass)
{
    // The pulse moves on every call, so drawing both passes in a frame advances it twice. It
    // climbs toward 1 and then jumps back to 0.
    m_pulse += kPulseStep;
    if (m_pulse > 1.0f)
        m_pulse = 0.0f;
    for (uint32_t i = 0; i < m_count; ++i)
    {
        const int32_t kind = m_elements[i].m_kind;
        const bool inPass = pass == EMapDrawPass_Icons ? IsIconPassKind(kind) : IsAreaPassKind(kind);
        if (inPass)
            DrawOne(canvas, m_elements[i], int32_t(i) == m_selected, fullMap);
    }
    if (pass != EMapDrawPass_Icons)
        return;
    // The selection indices match GetAt: the player at m_count, the waypoint one above it.
    if (m_waypointPresent)
        DrawOne(canvas, m_waypoint, m_selected == int32_t(m_count) + 1, fullMap);
    DrawOne(canvas, m_recordB, m_selected == int32_t(m_count), fullMap);
    if (!fullMap)
        DrawCompass(canvas);
}

void MapElementList::DrawCompass(MinimapCanvas& canvas)
{
    if (!m_compass.m_present)
        return;
    // At heading 0 the angle is -pi / 6, which puts the sprite at about (0.45, 0.78); at heading
    // pi / 6 it sits at (0, 0.9).
    const float angle = m_recordA.m_heading - m_compassAngleOffset;
    DrawSpriteAtMapPosition(canvas, m_compass, -kCompassRadius * std::sin(angle),
                            kCompassRadius * std::cos(angle), 0.0f, m_iconScaleWidth, m_iconScaleHeight);
}
