#pragma once

#include "core/input/InputActionHandle.h"
#include "core/maths/RateLimitedValue.h"
#include "core/maths/Vector4.h"
#include "core/time/EventListener.h"
#include "sound/SoundHandle.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/OverlayParts.h"

#include <cstdint>

class HudScreen;

/// What the map page asks of the game around it: the player, the teleport and the pointer. The
/// session installs one (SetPauseMapGame); without one the page never teleports.
class PauseMapGame
{
public:
    virtual ~PauseMapGame() = default;
    /// No current mission, no vehicle-editor test run, the player not pursued, the character in a
    /// state that may be moved and either seated or on foot.
    virtual bool MayTeleport() const = 0;
    virtual bool IsPlayerAlive() const = 0;
    /// False without a player.
    virtual bool GetPlayerPosition(Vector4& out) const = 0;
    virtual bool IsTeleportUnderWay() const = 0;
    /// Starts the teleport to the destination (heading 0, with the vehicle) behind the loading
    /// picture; `fade` adds the short black fade.
    virtual void StartTeleport(const Vector4& destination, bool fade) = 0;
    /// The pointer movement added up since the last call (then cleared), and the profile's factor.
    virtual void TakePointerMovement(float& x, float& y) = 0;
    virtual float GetPointerSensitivity() const = 0;
    /// The current mission's name (the map centre and the player show it); null when there is no
    /// mission or its name cannot be read.
    virtual const char16_t* GetCurrentMissionText() const = 0;
};
void SetPauseMapGame(PauseMapGame* game);
PauseMapGame* GetPauseMapGame();

/// The pause menu's map page: turns the HUD screen into the full map and lets the player zoom,
/// turn and pan it, cycle through its markers, set a waypoint and teleport to fixed points. Made
/// with the overlay manager (its map page), opened and closed by the pause menu, and updated once
/// a tick while open. It answers the page's queries ("pm_txt_overlay", "stat_preview",
/// "stat_teleport_avail") while open.
class PauseMapOverlay final : public OverlayMapPage, public EventListener
{
public:
    /// The actions of the page, in enumeration order from EInputAction_Pause_MapOrientation.
    enum EAction : int32_t
    {
        EAction_Orientation = 0,
        EAction_ZoomIn,
        EAction_ZoomOut,
        EAction_MoveLeft,
        EAction_MoveRight,
        EAction_MoveUp,
        EAction_MoveDown,
        EAction_RotateCW,
        EAction_RotateCCW,
        EAction_NextItem,
        EAction_PrevItem,
        EAction_ShowLastItem,
        EAction_DescribeInterest,
        EAction_Marker,
        EAction_Teleport,
        EAction_ZoomInAlt,
        EAction_ZoomOutAlt,
        EAction_MoveLeftAlt,
        EAction_MoveRightAlt,
        EAction_MoveUpAlt,
        EAction_MoveDownAlt,
        EAction_MarkerAlt,
        EAction_NextItemAlt,
        EAction_PrevItemAlt,
        EAction_RotateCWAlt,
        EAction_RotateCCWAlt,
        EAction_Help,
        EAction_Count,
    };
    /// The smoothed analogue actions, in the order their targets are taken.
    static constexpr int32_t kSmoothedCount = 16;
    static constexpr float kOpeningZoom = 20.0f;
    static constexpr float kMinZoom = 1.0f;
    static constexpr float kMaxZoom = 35.0f;
    static constexpr float kSmoothingRate = 0.04f;
    static constexpr float kTeleportMinimumDistance = 15.0f;
    /// Sounds of the waypoint: placed or moved, removed (bank slot 0).
    static constexpr int32_t kWaypointPlacedSound = 1;
    static constexpr int32_t kWaypointRemovedSound = 2;

    explicit PauseMapOverlay(OverlayManager& owner);
    ~PauseMapOverlay() override;
    PauseMapOverlay(const PauseMapOverlay&) = delete;
    PauseMapOverlay& operator=(const PauseMapOverlay&) = delete;

    void Open() override;
    void Close() override;
    void Update() override;
    void OnEvent(const char* name, const char* argument) override;

    /// Keeps the selection when it lies within the radius of the cursor, else takes the first
    /// selectable element within it, else the cursor itself.
    void FindNear();
    void SelectNext();
    void SelectPrevious();
    /// 10, or 10 + (zoom - 7) x 5 above zoom 7.
    static float SelectionRadius(float zoom);
    /// The entry of MissionStartLocations a teleport from the marker to the map centre goes to, or -1.
    static int32_t TeleportDestination(const Vector4& marker, const Vector4& mapCentre);

    bool IsOpen() const { return m_screen != nullptr; }
    float GetZoom() const { return m_zoom; }
    const HudElementRecord& GetCursor() const { return m_cursor; }
    const HudElementRecord& GetSelection() const { return m_selection; }
    int32_t GetSelectedIndex() const { return m_selectedIndex; }
    bool IsTeleportAvailable() const { return m_teleportAvailable; }
    /// The last waypoint sound played (0 none yet).
    int32_t GetLastSound() const { return m_lastSound; }

private:
    struct ActionEntry
    {
        InputActionHandle m_handle{-1, nullptr};
        bool m_held = false;
    };

    bool IsPressed(int32_t action) const;
    float Smoothed(int32_t action) const;
    void BlockHeldFrontendActions();
    void UpdateZoomAndTurn();
    void UpdateWaypoint();
    void UpdateTeleport();
    bool UpdateItemCycling();
    void MoveCursor();
    void FetchSelected();
    void PlayWaypointSound(SoundHandle& handle, int32_t sound);

    OverlayManager& m_owner;
    ActionEntry m_actions[EAction_Count];
    HudScreen* m_screen = nullptr;
    RateLimitedValue m_smoothed[kSmoothedCount];
    float m_savedZoom = 1.0f;
    float m_zoom = kOpeningZoom;
    HudElementRecord m_savedCentre;
    HudElementRecord m_cursor;
    HudElementRecord m_selection;
    int32_t m_selectedIndex = 0;
    int32_t m_showCalls = 0;
    bool m_overlaysWereVisible = false;
    bool m_turned = false;
    bool m_teleportAvailable = false;
    bool m_listening = false;
    SoundHandle m_placedSound;
    SoundHandle m_removedSound;
    SoundHandle m_movedSound;
    int32_t m_lastSound = 0;
};
