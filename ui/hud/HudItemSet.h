#pragma once

#include "core/maths/RateLimitedValue.h"
#include "ui/hud/HudPlayerReading.h"
#include "ui/hud/OverlayParts.h"

#include <cstdint>
#include <memory>

class EntityInstance;
class HudBar;
class HudGauge;
class HudHeatMeter;
class HudIconSelector;
class HudNumericDisplay;
class HudPanelStrip;
class HudProgressNotice;
class HudSaveIndicator;
class HudScreen;
class OverlaySet;
class RenderView;
class SegmentColourGauge;
class WarningGauge;
struct HudEraTable;
struct OverlayItem;

/// The in-game HUD (object type 89): speed, ammunition, weapon icon, health, police heat, mission
/// timer, odometer, three mission bars, a numeric read-out, the progress notice, the saving
/// indicator, the panel strip and the minimap zoom. It owns no pictures: every element moves,
/// recolours, shows or hides items of the level's overlay set, found by id when the set is built.
/// The HUD updates itself from the player; mission nodes drive the mission elements by item id and
/// group number.
class HudItemSet : public OverlayHudItems
{
public:
    static constexpr int32_t kObjectType = 89;
    static constexpr int32_t kNumericId = 66;
    static constexpr int32_t kFirstBarId = 95;
    static constexpr int32_t kBarCount = 3;
    static constexpr int32_t kTargetMarkerId = 62;
    static constexpr int32_t kSuppressedId = 154;
    static constexpr int32_t kPhaseCount = 4;
    /// Metres per second to miles per hour.
    static constexpr float kSpeedFactor = 2.237f;
    /// The least speed (miles an hour) the odometer counts.
    static constexpr float kOdometerLeastSpeed = 0.1f;
    static constexpr float kWorldStepsPerSecond = 120.0f;
    /// After a weapon change the panel stays this many player updates, then fades.
    static constexpr int32_t kWeaponChangeCountdown = 90;
    static constexpr int32_t kWeaponDrawnCountdown = 30;
    static constexpr float kWeaponFadeSpan = 60.0f;
    static constexpr float kTimerMostSeconds = 5999.99f;
    static constexpr int32_t kUnlimitedShown = 9999;
    /// The panel strip's layouts (0-4); kNoLayout hides the strip.
    static constexpr int32_t kLayoutCount = 5;
    static constexpr int32_t kNoLayout = -1;

    HudItemSet();
    /// Stops the notice's sound.
    ~HudItemSet() override;
    HudItemSet(const HudItemSet&) = delete;
    HudItemSet& operator=(const HudItemSet&) = delete;

    // ---- The owner's operations ----
    /// Builds the elements of the current level's era over the set.
    void Build(OverlaySet& set) override;
    void Build(OverlaySet& set, int32_t era);
    void Reset() override;
    /// Once per drawn frame: one of the four phases in turn.
    void Update() override;
    /// Every frame, before the overlay set draws.
    void Draw(RenderView& view, bool mapOverlayActive) override;
    /// Deletes every element; the set is unbuilt afterwards.
    void Release() override;
    HudItemSet* GetItemSet() override { return this; }
    /// Updates since the build.
    uint32_t GetUpdateCount() const { return m_updateCounter; }
    bool IsBuilt() const { return m_built; }

    // ---- Mission operations ----
    void ShowGroup(int32_t group);
    void HideGroup(int32_t group);
    void ShowOverlayItem(int32_t id);
    void HideOverlayItem(int32_t id);
    void SetItemValues(int32_t id, int32_t first, int32_t second, int32_t third, int32_t fourth);
    int32_t GetItemValue(int32_t id) const;
    void GetItemValues(int32_t id, int32_t (&out)[4]) const;
    /// The text is copied.
    void SetItemText(int32_t id, const char* text);
    void AttachItem(int32_t id, EntityInstance* entity, EntityInstance* second);
    void ResetItem(int32_t id);
    bool IsItemAttached(int32_t id) const;
    void SetItemColour(int32_t id, const float (&colour)[4]);
    /// Lays the panel strip out in layout 0-4 and shows it; kNoLayout hides it; others change nothing.
    void SetLayout(int32_t layout);
    int32_t GetLayout() const { return m_layout; }
    void FlashVehicleGroup() { m_vehicleFlashing = true; }
    void UnflashVehicleGroup() { m_vehicleFlashing = false; }
    void FlashSecondGroup() { m_flashGroupFlashing = true; }
    void UnflashSecondGroup() { m_flashGroupFlashing = false; }
    bool IsVehicleGroupFlashing() const { return m_vehicleFlashing; }
    bool IsSecondGroupFlashing() const { return m_flashGroupFlashing; }
    void SignalProgress();
    virtual void Suppress() { m_suppressed = true; }
    virtual void Unsuppress() { m_suppressed = false; }
    /// The speed read-out shows 0 at once (the garage's exit).
    virtual void ResetSpeedTape();

    // ---- The phases (public for the game's own callers and their tests) ----
    /// The player update: null when there is no player.
    void UpdateFromPlayer(const HudPlayerReading* reading);
    void RefreshGauges();
    void UpdateMissionElements();
    /// The timer's read-outs from the timer's value in seconds.
    void UpdateTimer(float seconds);

    // ---- Reading the state ----
    HudGauge* GetSpeedGauge() const { return m_speed.get(); }
    HudGauge* GetOdometer() const { return m_odometer.get(); }
    WarningGauge* GetHealthGauge() const { return m_health.get(); }
    HudGauge* GetAmmunitionGauge() const { return m_ammunition.get(); }
    HudGauge* GetClipGauge() const { return m_clip.get(); }
    HudGauge* GetTimerGauge(int32_t index) const { return m_timer[index].get(); }
    HudIconSelector* GetWeaponIcon() const { return m_weaponIcon.get(); }
    HudHeatMeter* GetHeatMeter() const { return m_heatMeter.get(); }
    SegmentColourGauge* GetReserveGauge() const { return m_reserve.get(); }
    HudBar* GetBar(int32_t index) const { return m_bars[index].get(); }
    HudNumericDisplay* GetNumericDisplay() const { return m_numeric.get(); }
    HudProgressNotice* GetProgressNotice() const { return m_notice.get(); }
    const RateLimitedValue& GetZoom() const { return m_zoom; }
    float GetWeaponPanelAlpha() const { return m_weaponAlpha; }
    float GetVehiclePanelAlpha() const { return m_vehicleAlpha; }
    int32_t GetWeaponCountdown() const { return m_weaponCountdown; }
    bool IsSuppressed() const { return m_suppressed; }
    /// The speed the read-out aims at, in miles per hour.
    float GetSpeedTarget() const;
    /// The two player records of the last player update (map centre, player arrow).
    const Vector4& GetPlayerPosition() const { return m_playerPosition; }
    float GetMapCentreHeading() const { return m_mapCentreHeading; }
    /// The world step count at the last player update (-1 before the first).
    int32_t GetLastPlayerTick() const { return m_lastPlayerTick; }

private:
    struct Groups
    {
        int32_t m_weapon = -1;
        int32_t m_mission1 = -1;
        int32_t m_vehicle = -1;
        int32_t m_flash = -1;
        int32_t m_mission2 = -1;
        int32_t m_mission3 = -1;
    };

    void BuildGauges(const HudEraTable& table);
    /// The panels, flashes, weapon and suppression back to their start; no player update seen.
    void ClearPlayState();
    void HideBuildGroups();
    HudBar* FindBar(int32_t id) const;
    OverlayItem* FindTextItem(int32_t id) const;
    float WorldSeconds() const;
    void UpdateWeaponPanel(const HudPlayerReading& reading);
    void UpdateOnFoot(const HudPlayerReading& reading);
    void UpdateInVehicle(const HudPlayerReading& reading, float worldSecondsSinceLast);
    void SubmitToScreen(const HudPlayerReading* reading);
    void SetHealth(float health);
    /// Refreshes every gauge at once, health set to the player's rather than aimed at.
    void PrimeFromPlayer();
    void DrawGroups();

    std::unique_ptr<HudBar> m_bars[kBarCount];
    std::unique_ptr<HudNumericDisplay> m_numeric;
    RateLimitedValue m_zoom;
    std::unique_ptr<HudProgressNotice> m_notice;
    std::unique_ptr<HudSaveIndicator> m_saveIndicator;
    OverlaySet* m_set = nullptr;
    std::unique_ptr<HudGauge> m_timer[3];
    std::unique_ptr<HudGauge> m_speed;
    std::unique_ptr<WarningGauge> m_health;
    std::unique_ptr<HudGauge> m_ammunition;
    std::unique_ptr<HudGauge> m_clip;
    std::unique_ptr<HudHeatMeter> m_heatMeter;
    std::unique_ptr<SegmentColourGauge> m_reserve;
    std::unique_ptr<HudIconSelector> m_weaponIcon;
    std::unique_ptr<HudPanelStrip> m_panels;
    std::unique_ptr<HudGauge> m_odometer;
    OverlayItem* m_suppressedItem = nullptr;
    int32_t m_lastWeaponType = -1;
    Groups m_groups;
    int32_t m_panelGroup = -1;
    int32_t m_layout = kNoLayout;
    float m_weaponAlpha = 0.0f;
    float m_vehicleAlpha = 0.0f;
    float m_flashPhase = 0.0f;
    int32_t m_weaponCountdown = 0;
    uint32_t m_updateCounter = 0;
    bool m_vehicleFlashing = false;
    bool m_flashGroupFlashing = false;
    bool m_suppressed = false;
    bool m_built = false;
    /// The gauges have been refreshed from a player since the build.
    bool m_primed = false;

    // The player records and the world time of the last player update.
    Vector4 m_playerPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float m_playerHeading = 0.0f;
    float m_mapCentreHeading = 0.0f;
    double m_lastPlayerSeconds = -1.0;
    int32_t m_lastPlayerTick = -1;
};
