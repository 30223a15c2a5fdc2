/*
 * Keeps the state behind the round minimap and the full map. Init reads the era's sprites and
 * passes them to InitFromSprites, which sets the viewport, builds the disc mesh, makes the views
 * and target and subscribes to events; Shutdown takes this down again. Markers enter through
 * SubmitElement and go on to the element list, while the map centre and the player are also kept
 * as current records. Route arrows start from that player record, so the player has to be
 * submitted before the markers that want an arrow. Update counts frames and steps the alert light
 * on every fourth one.
 */
#include "ui/hud/HudScreen.h"

#include "control/input/Rumble.h"
#include "core/app/timing/GameClock.h"
#include "core/app/views/ViewportFractions.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "platform/graphics/GraphicsFormats.h"
#include "render/core/RendererTextureObject.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/services/DynamicBufferTable.h"
#include "render/services/DynamicVertexBuffer.h"
#include "render/services/RendererServiceFacade.h"
#include "ui/hud/MinimapCanvas.h"
#include "world/levels/LevelList.h"

#include <algorithm>
#include "core/maths/MathsConstants.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kPixelX = 0.00078125f;        ///< one pixel of 1280
constexpr float kPixelY = 0.0013888889f;      ///< one pixel of 720
constexpr float kDiscRadius = 0.85f;
constexpr float kDiscDepth = -2.4f;
// Three vertices each make 48, which has to stay equal to kDiscVertexCount, the size of the m_disc
// array that MakeDisc fills.
constexpr uint32_t kDiscTriangles = 16;

// The era's sprites: era 0 "Then", era 1 "Now".
constexpr int32_t kFrameSprite[2] = {59, 137};
constexpr int32_t kRingSprite[2] = {239, 240};
constexpr int32_t kCompassSprite[2] = {63, 135};

// Both eras show the same city.
constexpr int8_t kTiles[HudScreen::kTileRows][HudScreen::kTileColumns] = {
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, 17, 18, 19, -1, -1, -1, -1, -1},
    {-1, -1, -1, 20, 21, 22, 23, 24, -1, -1, -1},
    {-1, -1, -1, 25, 26, 27, 28, 29, -1, -1, -1},
    {-1, -1, -1, 30, 31, 32, 33, 34, 35, -1, -1},
    {-1, -1, 36, 37, 38, 39, 40, 41, 42, -1, -1},
    {-1, -1, -1, 43, 44, 45, 46, 47, 48, -1, -1},
    {-1, -1, -1, -1, 49, 50, 51, 52, -1, -1, -1},
    {-1, -1, -1, -1, 16, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
};

// The alert's light: red and blue take turns (T2), the fading white after it ends (T1).
constexpr int32_t kAlertPulse[16] = {255, 240, 170, 120, 80, 55, 38, 23, 13, 10, 0, 0, 0, 0, 0, 0};
constexpr int32_t kAlertFade[12] = {255, 255, 240, 170, 120, 80, 55, 38, 23, 13, 10, 0};
// Four passes for each of the 12 entries of kAlertFade; a change to the table's length needs a
// change here.
constexpr uint32_t kAlertFadePasses = 48;
constexpr float kAlertAlpha = 0.4f;

// The route arrows' ribbon.
constexpr float kArrowMinWidth = 0.05f;
constexpr float kArrowMaxWidth = 0.15f;
constexpr float kArrowMaxInset = 0.2f;
constexpr Vector4 kArrowColour{250.0f / 255.0f, 230.0f / 255.0f, 160.0f / 255.0f, 0.0f};

constexpr const char kUpdateViewports[] = "update_viewports";

// The built-in remainder keeps the sign of the value, which would index before the start of a
// table. Here -8 with modulus 16 gives 8.
int32_t EuclideanMod(int32_t value, int32_t modulus)
{
    const int32_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// Indices off either end read as 0, so the averaging in UpdateAlert may look past the last entry.
int32_t FadeAt(int32_t index)
{
    return index >= 0 && index < int32_t(std::size(kAlertFade)) ? kAlertFade[index] : 0;
}

// The result indexes the two-entry sprite tables, so it is forced to 0 or 1: a missing level list
// or any era other than 0 counts as 1.
int32_t CurrentEra()
{
    const auto* levels = GetService<LevelList>(EService_LevelList);
    const int32_t era = levels != nullptr ? levels->GetEra() : 1;
    return era == 0 ? 0 : 1;
}
} // namespace

HudScreen::~HudScreen()
{
    Shutdown();
}

int32_t HudScreen::TileAt(uint32_t row, uint32_t column)
{
    // The unsigned parameters make a negative index wrap to a huge one, so the upper bound test
    // alone catches both ends.
    return row < kTileRows && column < kTileColumns ? kTiles[row][column] : -1;
}

bool HudScreen::Init(OverlaySet& overlays)
{
    // Releases what an earlier Init made, so that calling Init again does not leave the old views
    // and target behind.
    Shutdown();
    OverlaySet* const set = &overlays;
    m_set = set;
    const int32_t era = CurrentEra();
    const MinimapSprite frame = ReadOverlaySprite(set, kFrameSprite[era], false, true);
    // Only the frame is required, since the viewport is derived from it; the ring and compass are
    // passed on even when they are not present.
    if (!frame.m_present)
        return false;
    const MinimapSprite ring = ReadOverlaySprite(set, kRingSprite[era], false, true);
    const MinimapSprite compass = ReadOverlaySprite(set, kCompassSprite[era], true, true);
    return InitFromSprites(frame, ring, compass);
}

bool HudScreen::InitFromSprites(const MinimapSprite& frame, const MinimapSprite& ring, const MinimapSprite& compass)
{
    if (!frame.m_present)
        return false;
    m_frame = frame;
    m_ring = ring;
    ViewportFromFrame(false);
    m_windowMin = {kWindowMinX, 0.0f, kWindowMinZ, 0.0f};
    m_windowMax = {kWindowMaxX, 0.0f, kWindowMaxZ, 0.0f};
    ClearCurrentRecords();
    m_zoom = 1.0f;
    m_aspect = 1.0f;
    m_alertColour = {0.0f, 0.0f, 0.0f, 0.0f};
    MakeDisc();
    MakeRenderResources();
    if (!m_elements.InitFromSprites(frame, compass))
        return false;
    // The flag prevents a second subscription when InitFromSprites is called again without a
    // Shutdown. It stays false when there is no dispatcher, so a later call tries again.
    if (!m_subscribed)
        if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
            m_subscribed = events->Subscribe(this);
    m_initialised = true;
    // Having no renderer at all counts as success, which lets the map logic run without drawing.
    // With a renderer both views must exist; the map view is only made when its target was, so a
    // missing target fails here too.
    return m_renderer == nullptr || (m_screenView != nullptr && m_mapView != nullptr);
}

void HudScreen::MakeRenderResources()
{
    m_renderer = GetRendererServiceFacade();
    if (m_renderer == nullptr)
        return;
    // The screen view first and the off-screen view after it: views are drawn newest first, so
    // the target holds this frame's map when the screen view shows it.
    m_renderer->CreateBackBufferView(m_screenView, &m_viewHook);
    const TextureObjectDescriptor target{kTargetEdge, kTargetEdge, 0, uint8_t(EFormat_A8R8G8B8), kMapColourKey,
                                         kMapDepthKey};
    m_renderer->CreateTextureObject(m_target, target);
    if (m_target != nullptr)
        m_renderer->CreateView(m_mapView, &m_viewHook, &m_target);
    for (RenderView* view : {m_screenView, m_mapView})
        if (view != nullptr)
        {
            view->SetFieldOfView(kFieldOfView);
            view->SetAspect(m_aspect);
        }
}

// Can be called repeatedly: it returns at once when both buffers exist and otherwise creates only
// the missing ones, so a call that got one of the two is completed by the next.
bool HudScreen::MakeBuffers()
{
    if (m_discBuffer != nullptr && m_arrowBuffer != nullptr)
        return true;
    DynamicBufferTable* const table = GetDynamicBufferTable();
    if (table == nullptr)
        return false;
    if (m_discBuffer == nullptr)
        m_discBuffer = table->Create(EBufferTopology_TriangleList, 1, kDiscVertexCount, kMapColourKey);
    if (m_arrowBuffer == nullptr)
        m_arrowBuffer = table->Create(EBufferTopology_TriangleStrip, kMaxRouteArrows, kRouteArrowVertices, 0);
    return m_discBuffer != nullptr && m_arrowBuffer != nullptr;
}

void HudScreen::ReleaseRenderResources()
{
    if (DynamicBufferTable* table = GetDynamicBufferTable())
    {
        table->Release(m_arrowBuffer);
        table->Release(m_discBuffer);
    }
    m_arrowBuffer = nullptr;
    m_discBuffer = nullptr;
    if (m_renderer == nullptr)
        return;
    // The map view draws into the target, so the views go before the texture object.
    m_renderer->DestroyView(m_mapView);
    m_renderer->DestroyView(m_screenView);
    m_renderer->DestroyTextureObject(m_target);
    m_renderer = nullptr;
}

// Runs from the destructor and at the start of Init, so it has to cope with an object that was
// never initialised. The show counter is left alone and therefore survives a new Init.
void HudScreen::Shutdown()
{
    if (m_subscribed)
    {
        if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
        m_subscribed = false;
    }
    m_elements.ResetFrameCounter();
    m_routeArrowCount = 0;
    ReleaseRenderResources();
    m_frame = MinimapSprite{};
    m_ring = MinimapSprite{};
    m_set = nullptr;
    m_initialised = false;
}

void HudScreen::ClearCurrentRecords()
{
    m_record1 = HudElementRecord::Make(EHudElementKind_MapCentre, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    m_record2 = HudElementRecord::Make(EHudElementKind_Player, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
}

// Returns the map to its starting state but keeps the sprites, render resources, subscription and
// show counter, so no new Init is needed afterwards.
void HudScreen::Reset()
{
    ViewportFromFrame(false);
    ClearCurrentRecords();
    m_zoom = 1.0f;
    m_aspect = 1.0f;
    m_previousHeading = 0.0f;
    m_alert = false;
    m_previousAlert = false;
    m_alertCountdown = 0;
    ClearElements();
}

// Places the map one pixel right of and below the frame's corner. The trimmed form also takes one
// pixel off the width and height, so the right and bottom edges stay on the frame's own. Only the
// vertical values pass through the letterbox conversion.
void HudScreen::ViewportFromFrame(bool trimmed)
{
    m_viewport.m_left = m_frame.m_x + kPixelX;
    m_viewport.m_top = LetterboxY(m_frame.m_y) + kPixelY;
    m_viewport.m_width = m_frame.m_width - (trimmed ? kPixelX : 0.0f);
    m_viewport.m_height = LetterboxHeight(m_frame.m_height) - (trimmed ? kPixelY : 0.0f);
}

void HudScreen::MakeDisc()
{
    // A sixteenth of a full turn, so the 16 triangles close the circle: the last one ends at the
    // angle where the first began.
    const float step = kPi / 8.0f;
    for (uint32_t k = 0; k < kDiscTriangles; ++k)
    {
        const float points[3][2] = {{0.0f, 0.0f},
                                    {kDiscRadius * std::cos(float(k) * step), kDiscRadius * std::sin(float(k) * step)},
                                    {kDiscRadius * std::cos(float(k + 1) * step),
                                     kDiscRadius * std::sin(float(k + 1) * step)}};
        for (uint32_t i = 0; i < 3; ++i)
        {
            MapVertex& vertex = m_disc[k * 3 + i];
            vertex.m_position[0] = points[i][0];
            vertex.m_position[1] = points[i][1];
            vertex.m_position[2] = kDiscDepth;
            vertex.m_normal[2] = 1.0f;
            // Maps positions from -1..1 to texture coordinates 0..1 with v flipped, because v
            // grows downwards. The rim at x = 0.85 reads u = 0.925 and the top at y = 0.85 reads v
            // = 0.075, so the target's outer border is never shown.
            vertex.m_uv[0] = points[i][0] * 0.5f + 0.5f;
            vertex.m_uv[1] = -points[i][1] * 0.5f + 0.5f;
            vertex.m_colour = {1.0f, 1.0f, 1.0f, 1.0f};
        }
    }
}

void HudScreen::ClearElements()
{
    m_routeArrowCount = 0;
    m_elements.Clear();
}

// Empty records are dropped and the rest end up in the element list. The map centre is corrected
// before it is stored, and a player record is remembered on its way through.
void HudScreen::SubmitElement(const HudElementRecord& record)
{
    switch (record.m_kind)
    {
    case EHudElementKind_Empty:
        return;
    case EHudElementKind_MapCentre:
    {
        // Saved before the record is overwritten, because InterpolatedHeading blends from the
        // previous heading to the new one.
        m_previousHeading = m_record1.m_heading;
        m_record1 = record;
        // Keeps the centre inside the map window: an x of 6000 becomes 5135.
        m_record1.m_position.x = std::clamp(m_record1.m_position.x, m_windowMin.x, m_windowMax.x);
        m_record1.m_position.z = std::clamp(m_record1.m_position.z, m_windowMin.z, m_windowMax.z);
        m_record1.m_position.y = 0.0f;
        m_record1.m_position.w = 1.0f;
        // One turn at most is added or removed, so the heading must arrive within a turn of the 0
        // to 2 pi range; -0.1 becomes about 6.18.
        if (m_record1.m_heading < 0.0f)
            m_record1.m_heading += kTwoPi;
        else if (m_record1.m_heading > kTwoPi)
            m_record1.m_heading -= kTwoPi;
        // The list's centre is the clamped one, the one the camera looks down on.
        m_elements.Add(m_record1);
        return;
    }
    case EHudElementKind_Player:
        m_record2 = record;
        break;
    case EHudElementKind_Vehicle:
    case EHudElementKind_Character:
    case EHudElementKind_Icon:
    case EHudElementKind_RouteTarget:
        if (record.WantsRouteArrow())
            AddRouteArrow(record);
        break;
    default:
        break;
    }
    m_elements.Add(record);
}

// The record's kind is the query on entry and the record is overwritten with the answer. For the
// centre and the player the call cannot fail.
bool HudScreen::GetElement(HudElementRecord& record) const
{
    if (record.m_kind == EHudElementKind_MapCentre)
        record = m_record1;
    else if (record.m_kind == EHudElementKind_Player)
        record = m_record2;
    else
        return m_elements.GetRecord(record);
    return true;
}

void HudScreen::SetMapZoom(float zoom)
{
    m_zoom = zoom;
    m_elements.SetZoom(zoom);
}

void HudScreen::SetFullMap(bool on)
{
    if (on)
    {
        m_viewport = {0.0f, GetViewportTopFraction(), 1.0f, GetViewportHeightFraction()};
        m_aspect = kFullMapAspect;
    }
    else
    {
        ViewportFromFrame(true);
        m_aspect = 1.0f;
    }
    // Has to follow the viewport choice above, since the element list is scaled by the size just
    // set.
    m_elements.SetScale(m_viewport.m_width, m_viewport.m_height);
    m_fullMap = on;
}

void HudScreen::SetAlert(bool on)
{
    // The pad pulses only when the alert starts. m_previousAlert catches up in UpdateAlert, so an
    // alert switched off and on again before that pass has seen the gap does not pulse a second
    // time.
    if (on && !m_previousAlert && !m_alert)
        if (auto* rumble = GetService<Rumble>(EService_Rumble))
            rumble->PlayHudPulse(0);
    m_alert = on;
}

void HudScreen::ChangeVisibility(bool show)
{
    // Calls from several places nest: each hide needs a matching show. The counter may go below
    // zero, and from -1 it takes two shows before the map is visible.
    m_showCounter += show ? 1 : -1;
    m_visible = m_showCounter > 0;
}

void HudScreen::Update()
{
    // The full map freezes the frame counter, and with it the alert light, until the minimap
    // returns.
    if (m_fullMap)
        return;
    m_elements.CountFrame();
    ++m_frameCounter;
    if (m_frameCounter % 4 == 0)
        UpdateAlert();
}

void HudScreen::UpdateAlert()
{
    const auto k = int32_t(m_frameCounter / 4);
    if (m_alert)
    {
        // The first pass after the alert starts leaves the colour as it was; the pulse begins on
        // the next. Red and blue read the same table half a cycle apart: at k = 16 red is 255 and
        // blue 13, at k = 24 the other way round.
        if (m_previousAlert)
            m_alertColour = {float(kAlertPulse[EuclideanMod(k, 16)]) / 255.0f, 0.0f,
                             float(kAlertPulse[EuclideanMod(k - 8, 16)]) / 255.0f, kAlertAlpha};
    }
    else
    {
        // The first pass after the alert ends loads the countdown, and the fade starts in that
        // same pass.
        if (m_previousAlert)
            m_alertCountdown = kAlertFadePasses;
        if (m_alertCountdown > 0)
        {
            const auto s = int32_t(kAlertFadePasses - 1 - m_alertCountdown);
            // Averages four neighbouring quarter steps so that the fade glides between table
            // entries. With the countdown at 42, s is 5 and the sum is 240 + 255 + 255 + 255 =
            // 1005, giving 251. On the first pass s is -1, which integer division turns into index
            // 0, so the fade opens at full alpha.
            const int32_t sum = FadeAt((s + 3) / 4) + FadeAt((s + 2) / 4) + FadeAt((s + 1) / 4) + FadeAt(s / 4);
            const float alpha = float(sum / 4) / 255.0f;
            m_alertColour = {1.0f, 1.0f, 1.0f, alpha};
            --m_alertCountdown;
        }
        else
            m_alertColour = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    m_previousAlert = m_alert;
}

void HudScreen::OnEvent(const char* name, const char* /*argument*/)
{
    if (name == nullptr || std::strcmp(name, kUpdateViewports) != 0)
        return;
    // Only the full map takes its viewport straight from the screen fractions, so only that one is
    // refreshed here.
    if (m_fullMap)
        m_viewport = {0.0f, GetViewportTopFraction(), 1.0f, GetViewportHeightFraction()};
}

void HudScreen::AddRouteArrow(const HudElementRecord& element)
{
    // Arrows beyond the sixth are dropped silently, as the vertex array has room for no more;
    // ClearElements makes room again.
    if (!m_initialised || m_routeArrowCount >= kMaxRouteArrows)
        return;
    // Converts world x and z to map units, with x mirrored. The element goes through the same
    // conversion so the two can be subtracted.
    const float px = m_record2.m_position.x * -MapElementList::kWorldToMap;
    const float py = m_record2.m_position.z * MapElementList::kWorldToMap;
    const float ex = element.m_position.x * -MapElementList::kWorldToMap;
    const float ey = element.m_position.z * MapElementList::kWorldToMap;
    const float dx = ex - px;
    const float dy = ey - py;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // This is the offset to each side, so the ribbon's base is twice as wide. A distance of 0.5
    // gives 0.1; anything under 0.25 stays at 0.05 and anything over 0.75 at 0.15.
    const float width = std::clamp(distance / 5.0f, kArrowMinWidth, kArrowMaxWidth);
    // At right angles to the line from the element to the player.
    float vx = width;
    float vy = 0.0f;
    // With the element exactly on the player there is no direction to divide by, so the sideways
    // default above stands.
    if (distance > 0.0f)
    {
        vx = -dy / distance * width;
        vy = dx / distance * width;
    }
    const auto toward = [&](float x, float y, float& outX, float& outY) {
        const float tx = ex - x;
        const float ty = ey - y;
        const float length = std::sqrt(tx * tx + ty * ty);
        // Moves a fifth of the way to the element but never more than 0.2, so long arrows keep a
        // short fade-in at the player's end.
        const float inset = std::min(length / 5.0f, kArrowMaxInset);
        outX = x + (length > 0.0f ? tx / length * inset : 0.0f);
        outY = y + (length > 0.0f ? ty / length * inset : 0.0f);
    };
    // Strip order: the two base corners beside the player, the two points moved towards the
    // element from them, then the tip on the element. The five points make three triangles.
    float points[5][3] = {{px + vx, py + vy, 0.0f}, {px - vx, py - vy, 0.0f}, {}, {}, {ex, ey, 0.0f}};
    toward(points[0][0], points[0][1], points[2][0], points[2][1]);
    toward(points[1][0], points[1][1], points[3][0], points[3][1]);
    // Transparent at the player, 0.6 at the inner pair and 0.8 at the tip, so the ribbon grows
    // clearer towards its goal.
    const float alphas[5] = {0.0f, 0.0f, 0.6f, 0.6f, 0.8f};
    MapVertex* const arrow = &m_routeArrows[m_routeArrowCount * kRouteArrowVertices];
    for (uint32_t i = 0; i < kRouteArrowVertices; ++i)
    {
        MapVertex& vertex = arrow[i];
        // ClearElements resets only the count, so the slot may still hold an earlier arrow's
        // values.
        vertex = MapVertex{};
        for (uint32_t k = 0; k < 3; ++k)
            vertex.m_position[k] = points[i][k];
        vertex.m_normal[1] = 1.0f;
        vertex.m_colour = {kArrowColour.x, kArrowColour.y, kArrowColour.z, alphas[i]};
    }
    ++m_routeArrowCount;
}

// Ties the object type to a creator for HudScreen, so the class can be made by its type id without
// callers naming it.
static const StaticRegistration s_registration{
    [] { RegisterObjectType(&CreateOnHeap<HudScreen, OverlayHudScreen>, EObjectType_HudScreen); }};
