/*
 * Runs the pause menu's full map on the HUD screen's own map. Opening saves the zoom and map
 * centre, hides the overlays and game visuals and raises the HUD screen until it shows; closing
 * puts these back. In between, each update turns the input actions into a new zoom and cursor,
 * submits the cursor as the map-centre element and selects an element near it. Menu queries arrive
 * as events and are answered from the selection and teleport state of the last update. A null
 * m_screen means the page is closed, and updates and events then do nothing.
 */
#include "ui/hud/PauseMapOverlay.h"

#include "control/camera/CameraEffectManager.h"
#include "control/input/InputActionDomain.h"
#include "core/input/InputActions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/maths/MathsConstants.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "sound/SoundSystem.h"
#include "sound/GameAudioServices.h"
#include "ui/GuiQueryChannel.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/MissionStartLocations.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/seams/InGameAccess.h"
#include "world/WorldServiceIds.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
// Not owned, and may be null: teleporting and pointer movement are then left out.
PauseMapGame* s_game = nullptr;


constexpr float kDegree = 0.017453292f;
constexpr float kZoomStep = 0.2f;
constexpr float kZoomStepAlt = 0.4f;
constexpr float kSmallestValue = 0.01f;
constexpr float kMoveFactor = 0.01f;
constexpr float kPointerFactor = 0.0025f;
constexpr int32_t kSoundGroupMaster = 3;
/// The marker of the one teleport point that always leads to entry 1.
constexpr Vector4 kFixedTeleportMarker{4542.1f, 45.39f, -540.2f, 1.0f};
constexpr float kFixedTeleportRadius = 0.1f;
/// Entries at this squared distance from the map centre or farther are never taken.
constexpr float kFarthestSquared = 123456792.0f;
constexpr float kTeleportFade = 0.01f;

/// The action each smoothed value follows, in order.
constexpr int32_t kSmoothedActions[PauseMapOverlay::kSmoothedCount] = {
    PauseMapOverlay::EAction_ZoomIn,       PauseMapOverlay::EAction_ZoomOut,
    PauseMapOverlay::EAction_RotateCW,     PauseMapOverlay::EAction_RotateCCW,
    PauseMapOverlay::EAction_MoveLeft,     PauseMapOverlay::EAction_MoveRight,
    PauseMapOverlay::EAction_MoveUp,       PauseMapOverlay::EAction_MoveDown,
    PauseMapOverlay::EAction_ZoomInAlt,    PauseMapOverlay::EAction_ZoomOutAlt,
    PauseMapOverlay::EAction_RotateCWAlt,  PauseMapOverlay::EAction_RotateCCWAlt,
    PauseMapOverlay::EAction_MoveLeftAlt,  PauseMapOverlay::EAction_MoveRightAlt,
    PauseMapOverlay::EAction_MoveUpAlt,    PauseMapOverlay::EAction_MoveDownAlt,
};

// Height and the fourth component count as well, so the positions compared must agree in w. An
// element 12 units above the cursor is outside a radius of 10 even when it lies straight over it.
float Distance4(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
    return std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
}

// Elements of these kinds are passed over both by the cursor search and by stepping through the
// items.
bool IsUnselectable(int32_t kind)
{
    return kind == EHudElementKind_Area || kind == EHudElementKind_PoliceArea || kind == EHudElementKind_Hidden;
}

bool IsTeleportMarker(int32_t kind)
{
    // The test takes in each kind between the two ends, so a kind added to the enumeration between
    // them becomes a teleport marker too.
    return kind >= EHudElementKind_MissionIcon && kind <= EHudElementKind_GreenTurned;
}

HudElementRecord MapCentreOf(const HudScreen& screen)
{
    HudElementRecord record;
    record.m_kind = EHudElementKind_MapCentre;
    screen.GetElement(record);
    return record;
}

void ShowGameVisuals(bool shown)
{
    InGameAccess::SetVisualsShown(shown);
    if (SubtitlePlayer* subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer))
        subtitles->SetEnabled(shown);
}

// Keeps `listening` equal to the real state of the subscription, so repeated calls neither
// subscribe twice nor unsubscribe twice. If the dispatcher refuses, the flag stays false and the
// next call tries again.
void Listen(EventListener* listener, bool listen, bool& listening)
{
    EventDispatcher* const events = GetService<EventDispatcher>(EService_EventDispatcher);
    if (events == nullptr || listen == listening)
        return;
    if (listen)
        listening = events->Subscribe(listener);
    else
    {
        events->Unsubscribe(listener);
        listening = false;
    }
}

/// Whether the query's name is the given one over its whole length.
bool IsQuery(const char* name, const char* query)
{
    return name != nullptr && std::strcmp(name, query) == 0;
}
} // namespace

void SetPauseMapGame(PauseMapGame* game)
{
    s_game = game;
}

PauseMapGame* GetPauseMapGame()
{
    return s_game;
}

// Each handle is found by adding the action's number to the first pause-map input action, so both
// enumerations must keep the same order. The frontend flags are looked up once, here.
PauseMapOverlay::PauseMapOverlay(OverlayManager& owner) : m_owner(owner)
{
    FrontendActionFlags* const frontend = GetService<FrontendActionFlags>(EService_FrontendActionFlags);
    for (int32_t action = 0; action < EAction_Count; ++action)
        m_actions[action].m_handle = InputActionHandle(EInputAction_Pause_MapOrientation + action, frontend);
}

// Ends the subscription only. The zoom, the visuals and the show counters are put back by Close,
// which has to run before an open page is deleted.
PauseMapOverlay::~PauseMapOverlay()
{
    Listen(this, false, m_listening);
}

float PauseMapOverlay::SelectionRadius(float zoom)
{
    // The radius is 10 up to zoom 7 and grows by 5 for each step beyond it, without a jump: zoom 9
    // gives 20.
    return zoom > 7.0f ? 10.0f + (zoom - 7.0f) * 5.0f : 10.0f;
}

// True for the one update in which an action becomes active. m_held carries the state from the end
// of the last update, so holding the button does not repeat the action.
bool PauseMapOverlay::IsPressed(int32_t action) const
{
    return m_actions[action].m_handle.IsActive() && !m_actions[action].m_held;
}

float PauseMapOverlay::Smoothed(int32_t action) const
{
    for (int32_t i = 0; i < kSmoothedCount; ++i)
    {
        if (kSmoothedActions[i] == action)
            return m_smoothed[i].m_current >= kSmallestValue ? m_smoothed[i].m_current : 0.0f;
    }
    return 0.0f;
}

void PauseMapOverlay::BlockHeldFrontendActions()
{
    if (FrontendActionFlags* frontend = GetService<FrontendActionFlags>(EService_FrontendActionFlags))
        frontend->BlockAllHeld();
}

void PauseMapOverlay::Open()
{
    HudScreen* const screen = m_owner.GetHudScreen();
    if (screen == nullptr)
        return;
    m_screen = screen;
    // Read before the page changes the map, since Close puts back exactly these values. A second
    // Open without a Close in between would save the page's own zoom and centre instead.
    m_savedZoom = screen->GetZoom();
    m_savedCentre = MapCentreOf(*screen);
    m_zoom = kOpeningZoom;
    screen->SetMapZoom(kOpeningZoom);
    screen->SetFullMap(true);

    m_cursor = m_savedCentre;
    // The page starts with the last element of the list selected.
    m_selectedIndex = screen->GetElementCount() - 1;
    FetchSelected();

    // Starts the smoothing from zero, so that movement left over from the last visit does not
    // carry into this one.
    for (RateLimitedValue& value : m_smoothed)
        value = RateLimitedValue{0.0f, 0.0f, kSmoothingRate, kSmoothingRate, 0.0f, 1.0f};

    // One call takes the overlays away and one in Close brings them back, and only if they were
    // visible; the show counter comes out even.
    m_overlaysWereVisible = m_owner.IsVisible();
    if (m_overlaysWereVisible)
        m_owner.ChangeVisibility(false);
    // Counts the raises below so that Close can take back the same number. The limit of 64 ends
    // the loop if raising the counter does not make the screen visible.
    m_showCalls = 0;
    // The HUD screen's show counter may stand below zero; it is raised until the map shows.
    for (int32_t guard = 0; !m_owner.IsHudScreenVisible() && guard < 64; ++guard)
    {
        m_owner.ChangeHudScreenVisibility(true);
        ++m_showCalls;
    }

    ShowGameVisuals(false);
    // The page keeps the sound switch as the player left it: "sound off" stays off.
    if (SoundSystem* sounds = GetService<SoundSystem>(EService_SoundSystem))
        sounds->SetGroupVolume(kSoundGroupMaster, sounds->IsSoundSwitchedOn() ? 1.0f : 0.0f);
    Listen(this, true, m_listening);
    BlockHeldFrontendActions();
    // Buttons already down as the page opens are marked as held, so the press that opened it does
    // not also trigger an action here.
    for (ActionEntry& entry : m_actions)
        entry.m_held = entry.m_handle.IsActive();
    m_teleportAvailable = false;
    m_turned = false;
}

void PauseMapOverlay::Close()
{
    if (m_screen == nullptr)
        return;
    BlockHeldFrontendActions();
    Listen(this, false, m_listening);
    // Clears the selection. The saved centre is then submitted in place of the one the cursor has
    // moved.
    m_screen->SelectElement(-1);
    m_screen->SubmitElement(m_savedCentre);
    m_screen->SetMapZoom(m_savedZoom);
    m_screen->SetFullMap(false);
    m_screen = nullptr;
    if (m_overlaysWereVisible)
        m_owner.ChangeVisibility(true);
    m_overlaysWereVisible = false;
    for (; m_showCalls > 0; --m_showCalls)
        m_owner.ChangeHudScreenVisibility(false);
    ShowGameVisuals(true);
}

// Copies the element at m_selectedIndex into the selection and marks it on the map. If there is no
// such element, the earlier selection stays.
void PauseMapOverlay::FetchSelected()
{
    HudElementRecord record;
    if (m_screen != nullptr && m_screen->GetElementAt(m_selectedIndex, record))
    {
        m_selection = record;
        m_screen->SelectElement(m_selectedIndex);
    }
}

// Keeps the present selection while it lies within the radius, so the choice does not jump between
// close neighbours. Otherwise it takes the first suitable element in list order, which need not be
// the nearest.
void PauseMapOverlay::FindNear()
{
    if (m_screen == nullptr)
        return;
    const float radius = SelectionRadius(m_zoom);
    if (m_selection.m_kind != EHudElementKind_MapCentre &&
        Distance4(m_selection.m_position, m_cursor.m_position) <= radius)
        return;
    HudElementRecord record;
    for (int32_t n = 0; m_screen->GetElementAt(n, record); ++n)
    {
        if (IsUnselectable(record.m_kind) || Distance4(record.m_position, m_cursor.m_position) > radius)
            continue;
        m_selection = record;
        m_selectedIndex = n;
        m_screen->SelectElement(n);
        return;
    }
    // Nothing is near, so the selection becomes the map centre at the cursor. m_selectedIndex
    // keeps its value, which lets the item actions carry on from the last element chosen.
    m_selection = HudElementRecord::Make(EHudElementKind_MapCentre, m_cursor.m_position, m_cursor.m_heading);
    m_screen->SelectElement(-1);
}

void PauseMapOverlay::SelectNext()
{
    if (m_screen == nullptr)
        return;
    const int32_t total = m_screen->GetElementCount();
    HudElementRecord record;
    // Counting the tries ends the search after one round of the list when no element can be
    // selected. Stepping wraps: with five elements, index 4 is followed by 0.
    for (int32_t tries = 0; tries < total; ++tries)
    {
        m_selectedIndex = m_selectedIndex + 1 >= total ? 0 : m_selectedIndex + 1;
        if (m_screen->GetElementAt(m_selectedIndex, record) && !IsUnselectable(record.m_kind))
            break;
    }
    FetchSelected();
}

void PauseMapOverlay::SelectPrevious()
{
    if (m_screen == nullptr)
        return;
    const int32_t total = m_screen->GetElementCount();
    HudElementRecord record;
    for (int32_t tries = 0; tries < total; ++tries)
    {
        // The mirror of SelectNext: from index 0 it goes to the last element.
        m_selectedIndex = m_selectedIndex - 1 < 0 ? total - 1 : m_selectedIndex - 1;
        if (m_screen->GetElementAt(m_selectedIndex, record) && !IsUnselectable(record.m_kind))
            break;
    }
    FetchSelected();
}

// Picks the start location nearest to the map centre, not to the marker; the marker matters only
// for the fixed point. Heights are ignored, the lower index wins a tie, and -1 means that no
// location lies within about 11111 units.
int32_t PauseMapOverlay::TeleportDestination(const Vector4& marker, const Vector4& mapCentre)
{
    if (Distance4(marker, kFixedTeleportMarker) <= kFixedTeleportRadius)
        return 1;
    int32_t best = -1;
    float bestSquared = kFarthestSquared;
    for (uint32_t index = 0; index < MissionStartLocations::kCount; ++index)
    {
        const MissionStartLocations::Location& location = *MissionStartLocations::Get(index);
        const float dx = location.m_x - mapCentre.x;
        const float dz = location.m_z - mapCentre.z;
        const float squared = dx * dx + dz * dz;
        if (squared < bestSquared)
        {
            bestSquared = squared;
            best = int32_t(index);
        }
    }
    return best;
}

void PauseMapOverlay::UpdateZoomAndTurn()
{
    // Squaring makes small pushes finer: a value of 0.5 adds 0.25 * 0.2 = 0.05 to the zoom, a full
    // push 0.2. The alternative actions add a fixed 0.4 as soon as their value counts.
    m_zoom += Smoothed(EAction_ZoomIn) * Smoothed(EAction_ZoomIn) * kZoomStep;
    m_zoom -= Smoothed(EAction_ZoomOut) * Smoothed(EAction_ZoomOut) * kZoomStep;
    if (Smoothed(EAction_ZoomInAlt) > 0.0f)
        m_zoom += kZoomStepAlt;
    if (Smoothed(EAction_ZoomOutAlt) > 0.0f)
        m_zoom -= kZoomStepAlt;
    m_zoom = std::fmin(std::fmax(m_zoom, kMinZoom), kMaxZoom);

    // While this action is active the whole centre record goes back to its state at opening,
    // heading included, and turning is skipped. The zoom change made above stays.
    if (m_actions[EAction_Orientation].m_handle.IsActive())
    {
        m_cursor = m_savedCentre;
        m_selection = m_savedCentre;
        return;
    }
    // Opposite directions cancel out. Each action turns by one degree per update at full push and
    // by a quarter of that at half push.
    float turn = 0.0f;
    for (const int32_t action : {EAction_RotateCW, EAction_RotateCWAlt})
        turn += Smoothed(action) * Smoothed(action) * kDegree;
    for (const int32_t action : {EAction_RotateCCW, EAction_RotateCCWAlt})
        turn -= Smoothed(action) * Smoothed(action) * kDegree;
    if (turn != 0.0f)
    {
        // The remainder keeps the sign of its input, so a negative heading is lifted by a full
        // turn: 0.01 - 0.03 gives -0.02 and then about 6.263.
        m_cursor.m_heading = std::fmod(m_cursor.m_heading + turn, kTwoPi);
        if (m_cursor.m_heading < 0.0f)
            m_cursor.m_heading += kTwoPi;
        // Makes Update leave out the cursor movement for this frame.
        m_turned = true;
    }
}

void PauseMapOverlay::PlayWaypointSound(SoundHandle& handle, int32_t sound)
{
    handle.Play(0, sound, 1.0f, 1.0f);
    m_lastSound = sound;
}

// Learns what SetWaypoint did by counting the elements before and after: one more means placed,
// one fewer removed, the same number moved. Moving plays the sound of placing, through a handle of
// its own.
void PauseMapOverlay::UpdateWaypoint()
{
    if (!IsPressed(EAction_Marker) && !IsPressed(EAction_MarkerAlt))
        return;
    const int32_t before = m_screen->GetElementCount();
    m_screen->SetWaypoint(m_cursor.m_position);
    const int32_t after = m_screen->GetElementCount();
    if (after > before)
    {
        // The new waypoint is taken to be the last element, and the index is set to it so that the
        // item actions start from there.
        m_selectedIndex = after - 1;
        PlayWaypointSound(m_placedSound, kWaypointPlacedSound);
    }
    else if (after < before)
        PlayWaypointSound(m_removedSound, kWaypointRemovedSound);
    else
        PlayWaypointSound(m_movedSound, kWaypointPlacedSound);
}

void PauseMapOverlay::UpdateTeleport()
{
    // Cleared first, so that each early return below leaves the menu's query with "not available".
    m_teleportAvailable = false;
    PauseMapGame* const game = s_game;
    if (game == nullptr || !game->MayTeleport() || !IsTeleportMarker(m_selection.m_kind))
        return;
    // The teleport marker is the selected element.
    m_cursor.m_position.y = m_selection.m_position.y;
    // Set before the checks on the player and the button: the menu shows a teleport as available
    // even when a press would have no effect.
    m_teleportAvailable = true;
    if (!game->IsPlayerAlive() || !IsPressed(EAction_Teleport))
        return;
    BlockHeldInputActions();
    m_cursor.m_position = m_selection.m_position;
    const int32_t destination = TeleportDestination(m_selection.m_position, MapCentreOf(*m_screen).m_position);
    Vector4 player;
    if (destination < 0 || game->IsTeleportUnderWay() || !game->GetPlayerPosition(player))
        return;
    const MissionStartLocations::Location& location = *MissionStartLocations::Get(uint32_t(destination));
    const Vector4 target = MissionStartLocations::PositionOf(location);
    const float dx = player.x - target.x, dy = player.y - target.y, dz = player.z - target.z;
    // Compares squares to do without the root. A player already within the minimum distance of the
    // target is not moved.
    if (dx * dx + dy * dy + dz * dz <= kTeleportMinimumDistance * kTeleportMinimumDistance)
        return;
    game->StartTeleport(target, location.m_fade);
    if (location.m_fade)
    {
        if (CameraEffectManager* effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
            effects->AddFadeOut(ScreenFadeOut(0.0f, 0.0f, 0.0f, kTeleportFade, false), false,
                                ECameraEffectKind_RealTime);
    }
}

// Answers true when an item action was handled, and Update then leaves the cursor where this put
// it. One action counts per frame: next goes before previous, and previous before showing the last
// item.
bool PauseMapOverlay::UpdateItemCycling()
{
    if (IsPressed(EAction_NextItem) || IsPressed(EAction_NextItemAlt))
        SelectNext();
    else if (IsPressed(EAction_PrevItem) || IsPressed(EAction_PrevItemAlt))
        SelectPrevious();
    else if (IsPressed(EAction_ShowLastItem))
        FetchSelected();
    else
        // Describing a marker would play its mission's preview film; there are no films yet.
        return IsPressed(EAction_DescribeInterest);
    m_cursor.m_position = m_selection.m_position;
    return true;
}

// The speed grows with the zoom. At zoom 2 it is 0.4142 * 2 * 500, about 414, so a full push moves
// the cursor about 4.1 units per update.
void PauseMapOverlay::MoveCursor()
{
    const float speed = std::tan(std::numbers::pi_v<float> / 8.0f) * m_zoom * 500.0f;
    const float step = speed * kMoveFactor;
    float dx = 0.0f, dz = 0.0f;
    for (const auto& [action, sign] : {std::pair{EAction_MoveLeft, 1.0f}, std::pair{EAction_MoveLeftAlt, 1.0f},
                                       std::pair{EAction_MoveRight, -1.0f}, std::pair{EAction_MoveRightAlt, -1.0f}})
        dx += sign * Smoothed(action) * Smoothed(action) * step;
    for (const auto& [action, sign] : {std::pair{EAction_MoveUp, 1.0f}, std::pair{EAction_MoveUpAlt, 1.0f},
                                       std::pair{EAction_MoveDown, -1.0f}, std::pair{EAction_MoveDownAlt, -1.0f}})
        dz += sign * Smoothed(action) * Smoothed(action) * step;
    if (PauseMapGame* game = s_game)
    {
        float pointerX = 0.0f, pointerY = 0.0f;
        game->TakePointerMovement(pointerX, pointerY);
        // Pointer movement is neither smoothed nor squared. A positive x works like the action for
        // right and a positive y like the one for down.
        const float factor = game->GetPointerSensitivity() * speed * kPointerFactor;
        dx -= pointerX * factor;
        dz -= pointerY * factor;
    }
    // Turns the step by the map's heading, so that up stays up on the screen: at heading 0 a step
    // up adds to z, at a quarter turn it adds to x.
    const float c = std::cos(m_cursor.m_heading), s = std::sin(m_cursor.m_heading);
    m_cursor.m_position.x += dx * c + dz * s;
    m_cursor.m_position.z += dz * c - dx * s;
}

// The screen holds the lasting zoom and centre; the members are working copies, fetched here,
// changed by the steps below and handed back. The teleport check works with the selection left by
// the previous update, unless the orientation action has just reset it.
void PauseMapOverlay::Update()
{
    HudScreen* const screen = m_screen;
    if (screen == nullptr)
        return;
    m_turned = false;
    m_zoom = screen->GetZoom();
    m_cursor = MapCentreOf(*screen);
    // Only the targets are set here. The values move towards them at the end of the update, so
    // input shows its effect one frame later.
    for (int32_t i = 0; i < kSmoothedCount; ++i)
        m_smoothed[i].SetTarget(m_actions[kSmoothedActions[i]].m_handle.GetValue());

    UpdateZoomAndTurn();
    UpdateWaypoint();
    if (IsPressed(EAction_Help))
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post("pm_help");
        BlockHeldFrontendActions();
    }
    UpdateTeleport();
    if (!UpdateItemCycling() && !m_turned)
        MoveCursor();

    screen->SetMapZoom(m_zoom);
    m_cursor.m_kind = EHudElementKind_MapCentre;
    screen->SubmitElement(m_cursor);
    // Read back so that the search for a near element uses the centre as the screen holds it.
    m_cursor = MapCentreOf(*screen);
    FindNear();
    for (RateLimitedValue& value : m_smoothed)
        value.Update();
    // Has to come after the last IsPressed of the update, or new presses would be missed.
    for (ActionEntry& entry : m_actions)
        entry.m_held = entry.m_handle.IsActive();
    if (SoundEnvironment* environment = GetService<SoundEnvironment>(EService_SoundEnvironment))
        environment->Disable();
}

// The menu asks by event name, and the answer goes into the query channel. Other names are
// ignored.
void PauseMapOverlay::OnEvent(const char* name, const char* /*argument*/)
{
    if (m_screen == nullptr)
        return;
    GuiQueryChannel* const queries = GetService<GuiQueryChannel>(EService_GuiQueryChannel);
    if (queries == nullptr)
        return;
    if (IsQuery(name, "pm_txt_overlay"))
    {
        // The map centre and the player show the current mission's name, every other element its
        // own label; an empty text where there is none.
        const bool missionText = m_selection.m_kind == EHudElementKind_MapCentre ||
                                 m_selection.m_kind == EHudElementKind_Player;
        const PauseMapGame* const game = GetPauseMapGame();
        const char16_t* const text =
            missionText ? (game != nullptr ? game->GetCurrentMissionText() : nullptr) : m_selection.m_label;
        queries->SetText(text != nullptr ? text : u"");
    }
    else if (IsQuery(name, "stat_preview"))
        queries->SetInt(2);   // no preview films yet
    else if (IsQuery(name, "stat_teleport_avail"))
        queries->SetInt(m_teleportAvailable ? 0 : 2);
}

static const StaticRegistration s_registration{[] {
    // The lambda captures nothing, so it converts to the plain function pointer the creator type
    // asks for. The page keeps a reference to its owner, which must outlive it.
    RegisterOverlayMapPage([](OverlayManager& owner) -> OverlayMapPage* { return new PauseMapOverlay(owner); });
}};
