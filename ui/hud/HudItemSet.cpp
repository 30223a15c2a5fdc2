/*
 * Builds the HUD's read-outs on an overlay set and keeps them in step with the player, the
 * missions and the clock. Update does one phase of work per call: the player phase sets targets
 * and panel alphas, the next moves the gauges' pictures, then come the mission elements and the
 * timer. Draw turns the stored alphas and the flash phase into group visibility and draws the
 * flashing item and save indicator itself. Mission operations address read-outs by id. Build must
 * come first; until then, and after Release, m_built makes most calls return without effect.
 */
#include "ui/hud/HudItemSet.h"

#include "core/app/timing/GameClock.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "ui/hud/DigitDisplay.h"
#include "ui/hud/HudBar.h"
#include "ui/hud/HudHeatMeter.h"
#include "ui/hud/HudIconSelector.h"
#include "ui/hud/HudItemTables.h"
#include "ui/hud/HudNumericDisplay.h"
#include "ui/hud/HudPanelStrip.h"
#include "ui/hud/HudProfile.h"
#include "ui/hud/HudProgressNotice.h"
#include "ui/hud/HudSaveIndicator.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/OverlaySet.h"
#include "ui/hud/RollingDigitCounter.h"
#include "ui/hud/ScrollingTape.h"
#include "ui/hud/SegmentColourGauge.h"
#include "ui/hud/SegmentedDigitGauge.h"
#include "ui/hud/WarningGauge.h"
#include "world/levels/LevelList.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kZoomRate = 0.04f;
constexpr float kZoomMinimum = 1.0f;
constexpr float kZoomMaximum = 2.25f;
/// Above this speed (miles per hour) the minimap zooms out, by this much per mile per hour.
constexpr float kZoomSpeed = 20.0f;
constexpr float kZoomPerSpeed = 0.03125f;
// The small excess over 100 can keep a fraction that rounded just under a whole percent from
// losing one when GetItemValue truncates.
constexpr float kPercentScale = 100.00001f;

/// The health gauge's value of a health fraction: a sliver of health still reads 1.
float ShownHealth(float health)
{
    // A health of 0.004 gives 1 instead of 0.4, which whole digits would show as 0; exactly 0
    // still gives 0.
    return health > 0.0f && health < 0.01f ? 1.0f : health * kPercentScale;
}
constexpr float kFlashStep = 0.1f;
constexpr float kVehiclePanelFall = 0.1f;
constexpr float kPanelRise = 0.2f;
constexpr float kReserveScale = 0.025f;
constexpr int32_t kUnlimitedAmmunitionReward = 2;
constexpr int32_t kDoubleReserveReward = 14;

// Both kinds take their digit ids by copy because an array member cannot be initialised from
// another array. The plain display has no use for the rise, fall and integer settings, so they are
// dropped for it.
std::unique_ptr<HudGauge> MakeDigits(OverlaySet& set, const HudDigitsSpec& spec, bool rolling)
{
    if (rolling)
    {
        RollingDigitCounter::Setup setup{{}, spec.m_multiplier, spec.m_maximum, spec.m_rise, spec.m_fall, spec.m_integer};
        std::copy(std::begin(spec.m_digits), std::end(spec.m_digits), setup.m_digits);
        return std::make_unique<RollingDigitCounter>(set, setup);
    }
    DigitDisplay::Setup setup{{}, spec.m_multiplier, spec.m_maximum};
    std::copy(std::begin(spec.m_digits), std::end(spec.m_digits), setup.m_digits);
    return std::make_unique<DigitDisplay>(set, setup);
}

int32_t CurrentEra()
{
    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    // Without a level list the HUD is built for the present era.
    return levels != nullptr ? levels->GetEra() : LevelList::kEraNow;
}

HudScreen* FindHudScreen()
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? overlays->GetHudScreen() : nullptr;
}

bool IsSavingNoticeShown()
{
    const HudProfile* const profile = HudProfile::Get();
    return profile != nullptr && profile->IsSavingNoticeShown();
}
}

HudItemSet::HudItemSet() = default;

HudItemSet::~HudItemSet() = default;

// ---- Building -----------------------------------------------------------------------------------

void HudItemSet::Build(OverlaySet& set)
{
    Build(set, CurrentEra());
}

// Makes the read-outs from the era's table. It reads m_set, so Build stores the set first, and it
// leaves m_panelGroup ready for HideBuildGroups.
void HudItemSet::BuildGauges(const HudEraTable& table)
{
    OverlaySet& set = *m_set;
    const bool rolling = table.m_rollingDigits;
    m_health = std::make_unique<WarningGauge>(MakeDigits(set, table.m_health, rolling), set, table.m_healthWarning,
                                              EWarningStyle(table.m_healthWarningStyle));
    m_ammunition = MakeDigits(set, table.m_ammunition, rolling);
    m_clip = MakeDigits(set, table.m_clip, rolling);
    m_weaponIcon = std::make_unique<HudIconSelector>(set, table.m_weaponIcons);
    m_reserve = std::make_unique<SegmentColourGauge>(MakeDigits(set, table.m_reserve, rolling), set,
                                                     table.m_reserveIndicator, table.m_reserveSegments,
                                                     table.m_reserveSegmentCount, table.m_reserveValuePerSegment);
    // A negative tape id means the era has no speed tape, and a segmented digit gauge takes its
    // place. Both are used through m_speed in the same way afterwards.
    if (table.m_speedTape >= 0)
        m_speed = std::make_unique<ScrollingTape>(set, table.m_speedTape, HudItemTables::kSpeedMaximum);
    else
    {
        DigitDisplay::Setup digits{{}, table.m_speed.m_multiplier, table.m_speed.m_maximum};
        std::copy(std::begin(table.m_speed.m_digits), std::end(table.m_speed.m_digits), digits.m_digits);
        m_speed = std::make_unique<SegmentedDigitGauge>(set, digits, table.m_speedSegments, table.m_speedSegmentCount,
                                                        table.m_speedValuePerSegment);
    }
    // The timer's digits do not roll in either era: DigitDisplay takes a target as its value at
    // once, so the hundredths can keep up.
    for (int32_t i = 0; i < 3; ++i)
        m_timer[i] = MakeDigits(set, table.m_timer[i], false);
    m_panels = std::make_unique<HudPanelStrip>(set, table.m_panels);
    m_panelGroup = table.m_panelGroup;
    m_heatMeter = std::make_unique<HudHeatMeter>(set, table.m_heatFrame, table.m_heatRows);
    m_odometer = MakeDigits(set, table.m_odometer, rolling);
}

// Puts the overlay into its starting state for both Build and Reset. The flash group is not in the
// list because DrawGroups makes it visible on each draw. The group numbers come from the era
// table, so they must be stored before this runs.
void HudItemSet::HideBuildGroups()
{
    for (const int32_t group :
         {m_groups.m_weapon, m_groups.m_mission1, m_groups.m_vehicle, m_groups.m_mission2, m_groups.m_mission3})
        m_set->SetGroupVisible(group, false);
    m_set->SetGroupVisible(m_panelGroup, false);
    m_layout = kNoLayout;
    for (const int32_t id : {kTargetMarkerId, kSuppressedId})
        HideOverlayItem(id);
}

void HudItemSet::Build(OverlaySet& set, int32_t era)
{
    // Drops the read-outs of an earlier build first, so a second Build, perhaps for the other era,
    // starts afresh.
    Release();
    m_set = &set;
    // Starting the counter at 0 makes the next Update run the player phase, so targets are set
    // before the gauges are refreshed from them.
    m_updateCounter = 0;
    ClearPlayState();
    m_built = true;
    m_primed = false;

    const HudEraTable& table = HudItemTables::ForEra(era);
    m_groups = Groups{table.m_groups.m_weapon,   table.m_groups.m_mission1, table.m_groups.m_vehicle,
                      table.m_groups.m_flash,    table.m_groups.m_mission2, table.m_groups.m_mission3};
    BuildGauges(table);
    m_notice = std::make_unique<HudProgressNotice>(set, table.m_progressSprite, era);

    m_saveIndicator = std::make_unique<HudSaveIndicator>(set);
    m_numeric = std::make_unique<HudNumericDisplay>(set);
    // Current and target both start at the minimum, so the map begins at zoom 1 without a glide.
    m_zoom = RateLimitedValue{kZoomMinimum, kZoomMinimum, kZoomRate, kZoomRate, kZoomMinimum, kZoomMaximum};
    HideBuildGroups();
    // The odometer counts miles-per-hour seconds; the profile keeps metres.
    if (const HudProfile* profile = HudProfile::Get())
        m_odometer->SetValue(profile->GetDistanceValue() * kSpeedFactor);
    m_suppressedItem = set.FindItem(kSuppressedId);
    for (int32_t i = 0; i < kBarCount; ++i)
    {
        m_bars[i] = std::make_unique<HudBar>(set, table.m_bars[i].m_sprite, table.m_bars[i].m_label);
        set.SetGroupVisible(table.m_bars[i].m_group, false);
    }
}

// Safe to run on an object that was never built, as Build does, because resetting an empty pointer
// does nothing. The suppressed item is only a borrowed pointer into the set, so it is cleared
// rather than deleted.
void HudItemSet::Release()
{
    for (auto& bar : m_bars)
        bar.reset();
    m_numeric.reset();
    m_notice.reset();
    m_saveIndicator.reset();
    for (auto& timer : m_timer)
        timer.reset();
    m_speed.reset();
    m_health.reset();
    m_ammunition.reset();
    m_clip.reset();
    m_heatMeter.reset();
    m_reserve.reset();
    m_weaponIcon.reset();
    m_panels.reset();
    m_odometer.reset();
    m_suppressedItem = nullptr;
    m_built = false;
}

// Returns to the starting state without rebuilding: the read-outs and their values stay, while
// groups, fades and the notice are put back.
void HudItemSet::Reset()
{
    if (!m_built)
        return;
    HideBuildGroups();
    ClearPlayState();
    // Setting the current value along with the target makes the zoom jump back instead of gliding.
    m_zoom.m_current = std::clamp(1.0f, m_zoom.m_minimum, m_zoom.m_maximum);
    m_zoom.m_target = m_zoom.m_current;
    m_notice->Hide();
}

void HudItemSet::ClearPlayState()
{
    // The two -1 values mark that nothing has been seen yet: the first weapon type is recorded
    // without starting the change display, and the first player update counts no elapsed time.
    m_lastWeaponType = -1;
    m_weaponAlpha = 0.0f;
    m_vehicleAlpha = 0.0f;
    m_flashPhase = 0.0f;
    m_weaponCountdown = 0;
    m_vehicleFlashing = false;
    m_flashGroupFlashing = false;
    m_suppressed = false;
    m_lastPlayerSeconds = -1.0;
}

// ---- The four phases ----------------------------------------------------------------------------

void HudItemSet::Update()
{
    if (!m_built)
        return;
    // Tried again on each call until a player can be read.
    if (!m_primed)
        PrimeFromPlayer();
    // The counter moves on whatever the phase finds to do, so a missing player or timer does not
    // hold up the other phases. Each read-out is therefore served once per kPhaseCount calls, and
    // fades that step in a phase run at that slower rate.
    const uint32_t phase = m_updateCounter % kPhaseCount;
    ++m_updateCounter;
    switch (phase)
    {
    case 0:
    {
        HudPlayerReading reading;
        // A null reading still goes through, so that the map zoom keeps being sent and moved.
        UpdateFromPlayer(ReadHudPlayer(reading) ? &reading : nullptr);
        break;
    }
    case 1:
        RefreshGauges();
        break;
    case 2:
        UpdateMissionElements();
        break;
    default:
    {
        const MissionTimer* const timer = GetService<MissionTimer>(EWorldService_MissionTimer);
        if (timer != nullptr && timer->IsShown())
            UpdateTimer(timer->GetValue());
        break;
    }
    }
}

// World time in seconds from whole ticks plus the fraction of the tick under way, so it also
// advances between ticks. It is 0 without a clock.
float HudItemSet::WorldSeconds() const
{
    const GameClock* const clock = GameClock::Get();
    if (clock == nullptr)
        return 0.0f;
    return float((double(clock->m_worldTickCount) + double(clock->m_interpolationFraction)) /
                 double(kWorldStepsPerSecond));
}

void HudItemSet::RefreshGauges()
{
    if (!m_built)
        return;
    m_health->Refresh();
    m_reserve->Refresh();
    m_speed->Refresh();
    m_ammunition->Refresh();
    m_clip->Refresh();
    m_weaponIcon->Refresh();
    m_heatMeter->Refresh();
    m_odometer->Refresh();
    // Build multiplied the profile's metres by kSpeedFactor; dividing by it here turns the reading
    // back, so the profile holds the distance a later Build resumes from.
    if (HudProfile* profile = HudProfile::Get())
        profile->SetDistanceValue(m_odometer->GetValue() / kSpeedFactor);
}

void HudItemSet::UpdateMissionElements()
{
    if (!m_built)
        return;
    // The screen may be null; the bars then still set their widths but submit no map points.
    HudScreen* const screen = FindHudScreen();
    for (auto& bar : m_bars)
        bar->UpdateFromEntity(screen);
    m_numeric->Update();
    m_notice->Update(WorldSeconds());
}

void HudItemSet::UpdateTimer(float seconds)
{
    if (!m_built)
        return;
    // The sign is dropped, so a value below zero shows its size. For example 125.75 seconds splits
    // into 2 minutes, 5 seconds and 75 hundredths.
    const float t = std::min(std::fabs(seconds), kTimerMostSeconds);
    const float minutes = std::trunc(t / 60.0f);
    const float wholeSeconds = std::trunc(t - minutes * 60.0f);
    const float hundredths = std::trunc((t - std::trunc(t)) * 100.0f);
    const float parts[3] = {minutes, wholeSeconds, hundredths};
    for (int32_t i = 0; i < 3; ++i)
    {
        m_timer[i]->SetTarget(parts[i]);
        m_timer[i]->Refresh();
    }
}

// ---- The player update --------------------------------------------------------------------------

void HudItemSet::UpdateWeaponPanel(const HudPlayerReading& reading)
{
    const auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    // Hides the panel at once, with no fade. A missing overlay manager does not count as a request
    // to hide it.
    if (!reading.m_hasWeapon || (overlays != nullptr && !overlays->IsWeaponDisplayShown()))
    {
        m_weaponAlpha = 0.0f;
        return;
    }
    if (reading.m_weaponType != m_lastWeaponType)
    {
        // The first look only records the type.
        if (m_lastWeaponType != -1)
            m_weaponCountdown = kWeaponChangeCountdown;
        m_lastWeaponType = reading.m_weaponType;
    }
    // Fades the panel once the weapon is put away: the alpha follows the countdown, reaching 0
    // when it stands at 1. The ammunition, clip and icon are left as they were while it fades.
    if (!reading.m_weaponDrawn && m_weaponCountdown < kWeaponDrawnCountdown)
    {
        if (m_weaponCountdown < 1)
            m_weaponAlpha = 0.0f;
        else
        {
            m_weaponAlpha = float(m_weaponCountdown - 1) / kWeaponFadeSpan;
            --m_weaponCountdown;
        }
        return;
    }
    // A drawn weapon holds the countdown here, and the step below leaves it one lower, so the
    // first update after holstering enters the fade. A countdown still at or above this mark after
    // a weapon change shows the full panel even with the weapon holstered, one step per update,
    // until the fade takes over.
    if (reading.m_weaponDrawn)
        m_weaponCountdown = kWeaponDrawnCountdown;
    --m_weaponCountdown;
    // Types 0 and 7 count as unlimited whatever the reading says; the clip still shows its real
    // rounds.
    const bool unlimited = reading.m_unlimitedAmmunitionReward || reading.m_weaponUnlimited ||
                           reading.m_weaponType == 0 || reading.m_weaponType == 7;
    m_ammunition->SetTarget(unlimited ? float(kUnlimitedShown) : float(reading.m_ammunition));
    m_clip->SetTarget(float(reading.m_roundsInClip));
    m_weaponIcon->SelectType(reading.m_weaponType);
    // At 0.2 per player update a hidden panel is fully shown after about five, twice as fast as
    // the vehicle panel falls.
    if (m_weaponAlpha < 1.0f)
        m_weaponAlpha = std::min(m_weaponAlpha + kPanelRise, 1.0f);
}

void HudItemSet::PrimeFromPlayer()
{
    // The first update with a player after the build: the gauges are refreshed before their first
    // draw, health at the player's value at once rather than rolling up to it from nothing.
    HudPlayerReading reading;
    // Leaves m_primed false when there is no player yet, so Update and Draw will try again.
    if (!ReadHudPlayer(reading))
        return;
    m_health->GetGauge().SetValue(ShownHealth(reading.m_health));
    RefreshGauges();
    m_primed = true;
}

void HudItemSet::SetHealth(float health)
{
    m_health->SetValue(ShownHealth(health));
}

// Lets the vehicle panel fade out and sends the speed, reserve and zoom back to rest. The camera's
// heading replaces the player's as the map's orientation, which UpdateFromPlayer has set just
// before.
void HudItemSet::UpdateOnFoot(const HudPlayerReading& reading)
{
    if (reading.m_hasCamera)
        m_mapCentreHeading = reading.m_cameraHeading;
    if (m_vehicleAlpha > 0.0f)
        m_vehicleAlpha = std::max(m_vehicleAlpha - kVehiclePanelFall, 0.0f);
    m_speed->SetTarget(0.0f);
    m_reserve->SetValue(false, 0.0f);
    m_zoom.SetTarget(1.0f);
}

void HudItemSet::UpdateInVehicle(const HudPlayerReading& reading, float worldSecondsSinceLast)
{
    if (m_vehicleAlpha < 1.0f)
        m_vehicleAlpha = std::min(m_vehicleAlpha + kPanelRise, 1.0f);
    // Speed in miles per hour from the length of the velocity, so reversing counts as forward. The
    // odometer adds speed times seconds: 30 for half a second adds 15.
    const float speed = reading.m_vehicleVelocity.Length3() * kSpeedFactor;
    // The distance follows the world's own time, whatever the drawn frame rate. A car standing on
    // its springs still stirs by a few millimetres a second: below a tenth of a mile an hour (the
    // speed read-out shows 0) it counts none, so that the odometer of a car at rest stands still.
    if (speed >= kOdometerLeastSpeed)
        m_odometer->AddValue(speed * worldSecondsSinceLast);
    m_speed->SetTarget(speed);
    // At 36 miles per hour the target is 16 * 0.03125 + 1 = 1.5; at 60 it is 2.25, which equals
    // kZoomMaximum.
    m_zoom.SetTarget(speed > kZoomSpeed ? (speed - kZoomSpeed) * kZoomPerSpeed + 1.0f : 1.0f);
    // A reserve of 20 reads 50 and one of 40 reads 100. With the double reserve reward the range
    // goes on to 80, which reads 200.
    const float most = reading.m_doubleReserveReward ? 2.0f : 1.0f;
    m_reserve->SetValue(reading.m_reserveShown, std::clamp(reading.m_reserve * kReserveScale, 0.0f, most) * 100.0f);
}

// Sends the map its zoom and, with a player, two records at the same position: the arrow with the
// player's heading and the centre with the map's own heading.
void HudItemSet::SubmitToScreen(const HudPlayerReading* reading)
{
    if (HudScreen* screen = FindHudScreen())
    {
        screen->SetMapZoom(m_zoom.m_current);
        if (reading != nullptr)
        {
            screen->SubmitElement(HudElementRecord::Make(EHudElementKind_Player, m_playerPosition, m_playerHeading));
            screen->SubmitElement(
                HudElementRecord::Make(EHudElementKind_MapCentre, m_playerPosition, m_mapCentreHeading));
        }
    }
    // Stepped after the current value was sent, so a new target begins to show at the next player
    // update. It moves even without a screen or a player.
    m_zoom.Update();
}

void HudItemSet::UpdateFromPlayer(const HudPlayerReading* reading)
{
    if (!m_built)
        return;
    if (reading == nullptr)
    {
        SubmitToScreen(nullptr);
        return;
    }
    const double now = WorldSeconds();
    // The first update after a build or reset has no earlier time and counts 0 seconds. The lower
    // limit keeps a clock that went back from taking distance off the odometer.
    const float sinceLast = m_lastPlayerSeconds < 0.0 ? 0.0f : float(std::max(now - m_lastPlayerSeconds, 0.0));
    m_lastPlayerSeconds = now;
    if (const GameClock* clock = GameClock::Get())
        m_lastPlayerTick = clock->m_worldTickCount;

    m_playerPosition = reading->m_position;
    m_playerHeading = reading->m_heading;
    // The default orientation of the map; on foot UpdateOnFoot replaces it with the camera's, so
    // this has to come first.
    m_mapCentreHeading = reading->m_heading;
    UpdateWeaponPanel(*reading);
    m_heatMeter->SetValues(reading->m_felony[0], reading->m_felony[1], reading->m_felony[2], reading->m_felonyFlag,
                           reading->m_inVehicle);
    SetHealth(reading->m_health);
    if (reading->m_inVehicle)
        UpdateInVehicle(*reading, sinceLast);
    else
        UpdateOnFoot(*reading);
    // Comes last because the branches above choose the map heading and the zoom target that it
    // uses.
    SubmitToScreen(reading);
}

float HudItemSet::GetSpeedTarget() const
{
    // The gauge does not exist before the first Build or after Release, when the answer is 0.
    return m_speed != nullptr ? m_speed->GetValue() : 0.0f;
}

// ---- Drawing ------------------------------------------------------------------------------------

void HudItemSet::DrawGroups()
{
    m_set->SetGroupAlpha(m_groups.m_weapon, m_weaponAlpha);
    m_set->SetGroupVisible(m_groups.m_weapon, m_weaponAlpha > 0.0f);
    // While flashing, the vehicle group is visible even if its own alpha has fallen to 0, as it
    // does on foot. m_vehicleAlpha keeps changing underneath and takes over again when the
    // flashing stops.
    if (m_vehicleFlashing)
    {
        m_set->SetGroupAlpha(m_groups.m_vehicle, std::fabs(m_flashPhase));
        m_set->SetGroupVisible(m_groups.m_vehicle, true);
    }
    else
    {
        m_set->SetGroupAlpha(m_groups.m_vehicle, m_vehicleAlpha);
        m_set->SetGroupVisible(m_groups.m_vehicle, m_vehicleAlpha > 0.0f);
    }
    m_set->SetGroupAlpha(m_groups.m_flash, m_flashGroupFlashing ? std::fabs(m_flashPhase) : 1.0f);
    m_set->SetGroupVisible(m_groups.m_flash, true);
}

void HudItemSet::Draw(RenderView& view, bool mapOverlayActive)
{
    if (!m_built)
        return;
    // A frame may be drawn before the first update after the build: the gauges show the player's
    // values on it too, not the digits the overlay file was authored with.
    if (!m_primed)
        PrimeFromPlayer();
    // The phase climbs by 0.1 per draw and wraps from just above 1 to about -0.9. Its absolute
    // value, used as alpha, thus falls to 0 and rises to 1 again in about 20 draws, without a
    // jump.
    m_flashPhase += kFlashStep;
    if (m_flashPhase > 1.0f)
        m_flashPhase -= 2.0f;
    DrawGroups();
    // HideBuildGroups leaves this item hidden, so while m_suppressed is set it is handed to
    // DrawItem here with a flashing alpha.
    if (!mapOverlayActive && m_suppressed && m_suppressedItem != nullptr)
    {
        m_suppressedItem->m_colour[3] = std::fabs(m_flashPhase);
        m_set->DrawItem(view, *m_suppressedItem);
    }
    // The notice pulses even under the map overlay, unlike the save indicator.
    m_notice->Pulse();
    if (!mapOverlayActive)
        m_saveIndicator->Draw(view, IsSavingNoticeShown());
}

// ---- Mission operations -------------------------------------------------------------------------

HudBar* HudItemSet::FindBar(int32_t id) const
{
    // Bar ids run without gaps from kFirstBarId, so the offset is the index. An id outside the
    // range gives null, which lets callers go on to try it as a text item.
    if (!m_built || id < kFirstBarId || id >= kFirstBarId + kBarCount)
        return nullptr;
    return m_bars[id - kFirstBarId].get();
}

OverlayItem* HudItemSet::FindTextItem(int32_t id) const
{
    return m_set != nullptr ? m_set->FindText(id) : nullptr;
}

void HudItemSet::ShowGroup(int32_t group)
{
    if (m_set != nullptr)
        m_set->SetGroupVisible(group, true);
}

void HudItemSet::HideGroup(int32_t group)
{
    if (m_set != nullptr)
        m_set->SetGroupVisible(group, false);
}

void HudItemSet::ShowOverlayItem(int32_t id)
{
    if (OverlayItem* item = m_set != nullptr ? m_set->FindItem(id) : nullptr)
        item->m_visible = true;
}

void HudItemSet::HideOverlayItem(int32_t id)
{
    if (OverlayItem* item = m_set != nullptr ? m_set->FindItem(id) : nullptr)
        item->m_visible = false;
}

// Tries the id as the numeric read-out, then as a bar, then as a text item. The first two take
// just the first number, a bar as a percentage; a text item takes the four as its arguments.
void HudItemSet::SetItemValues(int32_t id, int32_t first, int32_t second, int32_t third, int32_t fourth)
{
    if (!m_built)
        return;
    if (id == kNumericId)
        m_numeric->SetValue(float(first));
    else if (HudBar* bar = FindBar(id))
        bar->SetValues(float(first));
    else if (OverlayItem* text = FindTextItem(id))
        text->SetArgumentNumbers(first, second, third, fourth);
}

int32_t HudItemSet::GetItemValue(int32_t id) const
{
    if (!m_built)
        return 0;
    if (id == kNumericId)
        return int32_t(m_numeric->GetValue() * kPercentScale);
    // Reads back what SetItemValues stored: 37 was kept as 0.37 and returns as 37. For a bar that
    // follows an entity it is the entity's last fraction.
    if (const HudBar* bar = FindBar(id))
        return int32_t(bar->GetFraction() * kPercentScale);
    const OverlayItem* const text = FindTextItem(id);
    return text != nullptr ? text->Argument(0).GetNumber() : 0;
}

void HudItemSet::GetItemValues(int32_t id, int32_t (&out)[4]) const
{
    // Covers text items only; for other ids the four results are filled with 0, so the caller
    // never reads unset numbers.
    const OverlayItem* const text = FindTextItem(id);
    for (uint32_t i = 0; i < 4; ++i)
        out[i] = text != nullptr ? text->Argument(i).GetNumber() : 0;
}

void HudItemSet::SetItemText(int32_t id, const char* text)
{
    if (OverlayItem* item = FindTextItem(id))
        item->Argument(0).SetText(text);
}

void HudItemSet::AttachItem(int32_t id, EntityInstance* entity, EntityInstance* second)
{
    if (!m_built)
        return;
    if (id == kNumericId)
        m_numeric->Attach(entity, second);
    else if (HudBar* bar = FindBar(id))
    {
        // Updated at once, so the bar shows the new entity without waiting for the mission phase.
        // The second entity matters only to the numeric read-out.
        bar->Attach(entity);
        bar->UpdateFromEntity(FindHudScreen());
    }
}

// Lets go of the entity but changes no picture: a bar keeps the width it last had.
void HudItemSet::ResetItem(int32_t id)
{
    if (!m_built)
        return;
    if (id == kNumericId)
        m_numeric->Detach();
    else if (HudBar* bar = FindBar(id))
        bar->Detach();
}

bool HudItemSet::IsItemAttached(int32_t id) const
{
    if (!m_built)
        return false;
    if (id == kNumericId)
        return m_numeric->IsAttached();
    // A bar that follows a point answers false here, although it still submits the point to the
    // map.
    const HudBar* const bar = FindBar(id);
    return bar != nullptr && bar->IsAttached();
}

void HudItemSet::SetItemColour(int32_t id, const float (&colour)[4])
{
    OverlayItem* const item = m_set != nullptr ? m_set->FindItem(id) : nullptr;
    // The test relies on the order of the overlay kinds: those from Sprite to RotatedSprite take a
    // colour, others are left unchanged.
    if (item != nullptr && item->m_kind >= EOverlayKind_Sprite && item->m_kind <= EOverlayKind_RotatedSprite)
        std::copy(std::begin(colour), std::end(colour), item->m_colour);
}

void HudItemSet::SetLayout(int32_t layout)
{
    if (!m_built)
        return;
    // Any other number outside the valid range is ignored and the present layout stays. The panels
    // are arranged before their group is shown, so the old arrangement does not appear.
    if (layout == kNoLayout)
    {
        m_set->SetGroupVisible(m_panelGroup, false);
        m_layout = kNoLayout;
    }
    else if (layout >= 0 && layout < kLayoutCount)
    {
        m_panels->SetLayout(layout);
        m_set->SetGroupVisible(m_panelGroup, true);
        m_layout = layout;
    }
}

void HudItemSet::SignalProgress()
{
    // Uses the same clock that UpdateMissionElements passes to the notice, so the two times can be
    // compared.
    if (m_built)
        m_notice->Signal(WorldSeconds());
}

void HudItemSet::ResetSpeedTape()
{
    // Works on whichever speed gauge the era has, tape or digits, and sets the value itself rather
    // than a target.
    if (m_built)
        m_speed->SetValue(0.0f);
}

// Lets an item set be created by its type id, through the OverlayHudItems interface.
static const StaticRegistration s_registration{
    [] { RegisterObjectType(&CreateOnHeap<HudItemSet, OverlayHudItems>, EObjectType_HudItemSet); }};
