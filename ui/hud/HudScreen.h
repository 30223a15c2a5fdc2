#pragma once

#include "core/app/views/ViewportUpdaterRenderer.h"
#include "core/maths/Vector4.h"
#include "core/time/EventListener.h"
#include "render/core/RenderView.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/MapElementList.h"
#include "ui/hud/MinimapSprite.h"
#include "ui/hud/OverlayParts.h"

#include <cstdint>

class DynamicVertexBuffer;
class MinimapCanvas;
class OverlaySet;
class RendererServiceFacade;
struct TextureObject;

/// The map half of the HUD (object type 90): takes every frame's map markers, keeps them in its
/// MapElementList and draws the round minimap in the corner of the screen, or the whole map on the
/// pause menu's map page; shows the police alert as coloured light over the map. The minimap is
/// drawn in two stages: an off-screen view draws the tiles, the alert light and the area markers
/// into a 256 x 256 target from above the map centre; the screen view then draws a disc textured
/// with that target, the ring over it and the icons on top, with the same camera.
class HudScreen final : public OverlayHudScreen, public ViewDrawHook, public EventListener
{
public:
    static constexpr uint32_t kTargetEdge = 256;          ///< pixels
    static constexpr uint32_t kDiscVertexCount = 48;
    static constexpr uint32_t kMaxRouteArrows = 6;
    static constexpr uint32_t kRouteArrowVertices = 5;
    static constexpr uint32_t kTileRows = 11;
    static constexpr uint32_t kTileColumns = 11;
    static constexpr uint32_t kAlertTexture = 0x2C0002u;
    static constexpr uint32_t kBlackTexture = 0xFFFF002Fu;
    /// The keys of the map target's colour and depth textures, in a texture group no data uses.
    static constexpr uint32_t kMapColourKey = 0x48550000u;
    static constexpr uint32_t kMapDepthKey = 0x48550001u;
    /// The map window, world units.
    static constexpr float kWindowMinX = -4435.0f;
    static constexpr float kWindowMinZ = -4930.0f;
    static constexpr float kWindowMaxX = 5135.0f;
    static constexpr float kWindowMaxZ = 5165.0f;
    static constexpr float kFullMapAspect = 1.7777778f;
    static constexpr float kFieldOfView = 0.7853982f;     ///< 45 degrees

    /// One vertex of the disc or a route arrow, in map units.
    struct MapVertex
    {
        float m_position[3] = {0.0f, 0.0f, 0.0f};
        float m_normal[3] = {0.0f, 0.0f, 0.0f};
        float m_uv[2] = {0.0f, 0.0f};
        Vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    };

    HudScreen() = default;
    ~HudScreen() override;
    HudScreen(const HudScreen&) = delete;
    HudScreen& operator=(const HudScreen&) = delete;

    /// Takes the set's sprites, makes the views, target and buffers and listens for events. False
    /// when the frame sprite or a render resource is missing.
    bool Init(OverlaySet& set) override;
    /// Init from sprites already read (the frame sprite must be present).
    bool InitFromSprites(const MinimapSprite& frame, const MinimapSprite& ring, const MinimapSprite& compass);
    void Shutdown() override;
    void Reset() override;
    HudScreen* GetScreen() override { return this; }

    void ClearElements();
    void SubmitElement(const HudElementRecord& record);
    /// The caller sets the kind: 1 and 2 answer the current records, the others the list's.
    bool GetElement(HudElementRecord& record) const;
    bool GetElementAt(int32_t n, HudElementRecord& out) const { return m_elements.GetAt(n, out); }
    int32_t GetElementCount() const { return m_elements.Total(); }
    void SelectElement(int32_t n) { m_elements.Select(n); }
    void SetWaypoint(const Vector4& position) { m_elements.SetWaypoint(position); }
    /// The pause map's marker goes: the waypoint the player placed.
    void ClearWaypoint() { m_elements.ClearWaypoint(); }
    bool HasWaypoint() const { return m_elements.HasWaypoint(); }
    void SetMapZoom(float zoom);
    void SetFullMap(bool on);
    void SetAlert(bool on);
    void Update() override;
    /// The show counter: +1 for true, -1 for false; visible while positive.
    void ChangeVisibility(bool show) override;

    void OnEvent(const char* name, const char* argument) override;
    void Draw(RenderView* view) override;
    /// The drawing of one view through a canvas (the game's views pass theirs).
    void DrawInto(MinimapCanvas& canvas, RenderView& view);

    void AddRouteArrow(const HudElementRecord& element);

    // What the map page and the tests read.
    bool IsVisible() const override { return m_visible; }
    bool IsFullMap() const { return m_fullMap; }
    bool IsAlert() const { return m_alert; }
    float GetZoom() const { return m_zoom; }
    float GetAspect() const { return m_aspect; }
    float GetPreviousHeading() const { return m_previousHeading; }
    const MinimapViewport& GetMapViewport() const { return m_viewport; }
    const Vector4& GetAlertColour() const { return m_alertColour; }
    uint32_t GetAlertCountdown() const { return m_alertCountdown; }
    uint32_t GetRouteArrowCount() const { return m_routeArrowCount; }
    const MapVertex* GetRouteArrowVertices() const { return m_routeArrows; }
    const MapVertex* GetDiscVertices() const { return m_disc; }
    const HudElementRecord& GetMapCentre() const { return m_record1; }
    const HudElementRecord& GetPlayer() const { return m_record2; }
    MapElementList& GetElementList() { return m_elements; }
    const MapElementList& GetElementList() const { return m_elements; }
    RenderView* GetScreenView() const { return m_screenView; }
    RenderView* GetMapView() const { return m_mapView; }
    /// The map heading the camera shows at an interpolation fraction between the previous and
    /// the current map-centre heading, the short way round.
    float InterpolatedHeading(float fraction) const;
    /// The tile number at a row and column (-1: none).
    static int32_t TileAt(uint32_t row, uint32_t column);

private:
    /// Hands the renderer's calls of either view to Draw.
    class ViewHook final : public RenderViewDrawHook
    {
    public:
        explicit ViewHook(HudScreen& owner) : m_owner(owner) {}
        void Draw(RenderView& view, const RenderViewport& /*viewport*/, bool /*firstView*/) override
        {
            m_owner.Draw(&view);
        }

    private:
        HudScreen& m_owner;
    };

    void ViewportFromFrame(bool trimmed);
    void MakeDisc();
    void MakeRenderResources();
    void ReleaseRenderResources();
    void UpdateAlert();
    void DrawMinimapScreen(MinimapCanvas& canvas, RenderView& view);
    void DrawMapPlane(MinimapCanvas& canvas, RenderView& view);
    void DrawTiles(MinimapCanvas& canvas);
    void DrawRouteArrows(RenderView& view);
    void DrawDisc(RenderView& view);
    /// Makes the disc's and the arrows' dynamic buffers once the session's buffer table exists.
    bool MakeBuffers();
    Matrix44 CameraMatrix() const;
    void DrawAlert(MinimapCanvas& canvas);
    void ClearCurrentRecords();

    // The map window.
    Vector4 m_windowMin{kWindowMinX, 0.0f, kWindowMinZ, 0.0f};
    Vector4 m_windowMax{kWindowMaxX, 0.0f, kWindowMaxZ, 0.0f};
    // Render resources.
    ViewHook m_viewHook{*this};
    RendererServiceFacade* m_renderer = nullptr;
    TextureObject* m_target = nullptr;
    RenderView* m_mapView = nullptr;
    MapVertex m_disc[kDiscVertexCount];
    DynamicVertexBuffer* m_discBuffer = nullptr;
    DynamicVertexBuffer* m_arrowBuffer = nullptr;
    RenderView* m_screenView = nullptr;
    MapElementList m_elements;
    HudElementRecord m_record1;
    HudElementRecord m_record2;
    OverlaySet* m_set = nullptr;
    MinimapSprite m_frame;
    MinimapSprite m_ring;
    // The alert quad: colour over the whole viewport.
    Vector4 m_alertColour{0.0f, 0.0f, 0.0f, 0.0f};
    MapVertex m_routeArrows[kMaxRouteArrows * kRouteArrowVertices];
    MinimapViewport m_viewport;
    float m_aspect = 1.0f;
    float m_zoom = 1.0f;
    float m_previousHeading = 0.0f;
    uint32_t m_routeArrowCount = 0;
    uint32_t m_frameCounter = 0;
    uint32_t m_alertCountdown = 0;
    int32_t m_showCounter = 0;
    bool m_visible = false;
    bool m_fullMap = false;
    bool m_alert = false;
    bool m_previousAlert = false;
    bool m_subscribed = false;
    bool m_initialised = false;
};
