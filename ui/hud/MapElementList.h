#pragma once

#include "core/maths/Matrix44.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/MinimapSprite.h"

#include <cstdint>

class MinimapCanvas;
class OverlaySet;

/// The two passes of the map's marker drawing.
enum EMapDrawPass : int32_t
{
    EMapDrawPass_Icons = 0,   ///< lifted icons, waypoint, player, compass
    EMapDrawPass_Areas = 1,   ///< flat area markers and the markers turned against the map
};

/// One marker as the map draws it: its transform in map units, colour, model and flags.
struct MapMarkerDraw
{
    Matrix44 m_transform;
    Vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_icon = 0;           ///< map model number
    uint32_t m_flags = 0;
    float m_scale = 1.0f;
    float m_height = 0.0f;         ///< above the map plane, map units
    Vector4 m_worldPosition{0.0f, 0.0f, 0.0f, 1.0f};   ///< where it is drawn, world units
};

/// The map markers of one frame in priority order, with the player's waypoint and the map page's
/// selection; draws each marker into the map views, pulled to the minimap's edge when out of range
/// and at one screen size whatever the zoom.
class MapElementList
{
public:
    static constexpr uint32_t kCapacity = 32;
    /// Map units a world unit (x is negated on the map).
    static constexpr float kWorldToMap = 0.002f;
    /// Map models live in this table; a marker's icon or a tile's number is the model's index.
    static constexpr uint32_t kMapModelTable = 0x350000u;
    static constexpr uint32_t kEdgeIcon = 15;
    static constexpr float kCompassAngleOffset = 0.5235988f;   ///< pi / 6
    static constexpr uint32_t kModelFlags = 2;
    static constexpr uint32_t kHalfSizeModelFlags = 130;

    MapElementList() = default;

    /// False when the set or its frame sprite is missing (the list then keeps its defaults).
    bool Init(const OverlaySet* set, int32_t frameSpriteId, int32_t compassSpriteId);
    /// The same from sprites already read (the frame sprite must be present).
    bool InitFromSprites(const MinimapSprite& frame, const MinimapSprite& compass);

    void Add(const HudElementRecord& record);
    void Clear() { m_count = 0; }
    bool GetRecord(HudElementRecord& record) const;
    bool GetAt(int32_t n, HudElementRecord& out) const;
    int32_t Total() const { return int32_t(m_count) + 1 + (m_waypointPresent ? 1 : 0); }
    void Select(int32_t n) { m_selected = n >= 0 && n < Total() ? n : kNoSelection; }
    void SetWaypoint(const Vector4& position);
    /// The waypoint goes (a finished load or save); the selection moves off it as when it is removed.
    void ClearWaypoint();
    void SetZoom(float zoom);
    void SetScale(float width, float height)
    {
        m_iconScaleWidth = width;
        m_iconScaleHeight = height;
    }
    void Draw(MinimapCanvas& canvas, bool fullMap, EMapDrawPass pass);

    /// Where and how the marker is drawn; false when it is not drawn at all.
    bool PlaceMarker(const HudElementRecord& record, bool highlighted, bool fullMap, MapMarkerDraw& out) const;

    /// One more frame (the area markers' blinking).
    void CountFrame() { ++m_frameCounter; }
    void ResetFrameCounter() { m_frameCounter = 0; }

    uint32_t GetCount() const { return m_count; }
    const HudElementRecord& GetElement(uint32_t i) const { return m_elements[i]; }
    bool HasWaypoint() const { return m_waypointPresent; }
    const HudElementRecord& GetWaypoint() const { return m_waypoint; }
    int32_t GetSelected() const { return m_selected; }
    float GetZoom() const { return m_zoom; }
    float GetEdgeRadius() const { return m_edgeRadius; }
    float GetPulse() const { return m_pulse; }
    uint32_t GetFrameCounter() const { return m_frameCounter; }
    const HudElementRecord& GetMapCentre() const { return m_recordA; }
    const HudElementRecord& GetPlayer() const { return m_recordB; }

    /// The priority of a record: higher first.
    static float PriorityKey(const HudElementRecord& record);
    /// The edge radius for a zoom, world units.
    static float EdgeRadiusFor(float zoom);
    /// The map model a marker's icon number shows.
    static uint32_t IconForNumber(int32_t number);

private:
    static constexpr int32_t kNoSelection = -1;

    void SortByPriority();
    void DrawOne(MinimapCanvas& canvas, const HudElementRecord& record, bool highlighted, bool fullMap);
    void DrawCompass(MinimapCanvas& canvas);

    bool m_waypointPresent = false;
    HudElementRecord m_waypoint;
    HudElementRecord m_elements[kCapacity];
    HudElementRecord m_recordA;
    HudElementRecord m_recordB;
    MinimapSprite m_compass;
    float m_iconScaleWidth = 0.0f;
    float m_iconScaleHeight = 0.0f;
    float m_zoom = 1.0f;
    float m_compassAngleOffset = kCompassAngleOffset;
    float m_edgeRadius = 0.0f;
    float m_pulse = 0.0f;
    uint32_t m_count = 0;
    int32_t m_selected = kNoSelection;
    uint32_t m_frameCounter = 0;
};
