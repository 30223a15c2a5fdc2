// The demo through OpenGL from the title in "Then": the player drives the red car west along the
// start's road on the up arrow and stops on the handbrake some 60 m on, with Delivery's start (open
// in free roam) behind it. The minimap shows the start's mission icon, and so does the pause menu's
// map (Escape, M): each at least 8 px across at 1024 x 768, in its colour, where the start lies.
// Loaded from the title with Delivery done, the next mission's start, the lap race's, is the open
// start the HUD takes, and the map shows its icon as large.
#include "core/app/timing/CountdownTimer.h"
#include "tests/support/app/PauseMapKeys.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitlePictureRun.h"
#include "tests/support/app/TitleStart.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/MapElementList.h"
#include "tools/content/DemoMissionData.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace MissionMarkerPicture
{
constexpr int32_t kStepsPerSecond = 120;
constexpr float kRoadZ = -424.0f;
constexpr float kDriveMetres = 60.0f;
constexpr float kCruiseSpeed = 10.0f;
/// Steps standing before the minimap's picture: the map's zoom is back at rest.
constexpr int32_t kStandSteps = 240;
/// Ticks the map page stands open before its picture.
constexpr int32_t kMapOpenTicks = 60;
/// The least size of an icon across and down, at a window 768 px high.
constexpr float kLeastIconPixels = 8.0f;
constexpr float kReferenceHeight = 768.0f;
/// How far a channel of an icon's pixel may lie from its colour.
constexpr int kIconTolerance = 40;

enum EPhase
{
    EPhase_Title,
    EPhase_Drive,
    EPhase_Stand,
    EPhase_OpenMap,
    EPhase_MapOpen,
    EPhase_Done,
};

/// One picture of a map with the mission icon's colour and where the map's camera stood.
struct MapShot
{
    bool m_taken = false;
    PresentedFrame m_frame;
    MinimapViewport m_viewport;
    float m_zoom = 0.0f;
};

struct Seen
{
    EPhase m_phase = EPhase_Title;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_quitPosted = false;
    /// The open mission's start as the HUD took it, and its colour.
    bool m_markerFound = false;
    /// The kinds of the HUD's elements looked through for it.
    std::string m_kindsSeen;
    Vector4 m_marker{};
    uint8_t m_colour[3] = {};
    MapShot m_minimap;
    MapShot m_map;
    /// The player's car at the minimap's picture: its place, and its right and forward.
    Vector4 m_player{};
    Vector4 m_right{};
    Vector4 m_forward{};
};
Seen s_seen;
std::unique_ptr<TitleStart> s_start;

/// The first mission icon among the HUD's elements of the frame: a mission's own icon or the red
/// icon before a plain icon (the look a start without an icon of its own takes).
bool FindMissionIcon(const HudScreen& screen, Seen& run)
{
    HudElementRecord element;
    for (const bool plain : {false, true})
        for (int32_t n = 0; screen.GetElementAt(n, element); ++n)
        {
            if (!plain)
                run.m_kindsSeen += std::to_string(int(element.m_kind)) + " ";
            const bool own = element.m_kind == EHudElementKind_MissionIcon || element.m_kind == EHudElementKind_RedIcon;
            if (plain ? element.m_kind != EHudElementKind_Icon : !own)
                continue;
            run.m_marker = element.m_position;
            const HudMarkerColour* const colour = element.GetColour();
            // Without a colour of its own the icon shows the maps' default yellow, or red.
            const uint8_t yellow[3] = {255, 212, 42};
            const uint8_t red[3] = {255, 25, 0};
            const uint8_t* const fallback = element.m_kind == EHudElementKind_RedIcon ? red : yellow;
            for (int c = 0; c < 3; ++c)
                run.m_colour[c] = colour != nullptr && colour->m_given != 0 ? colour->m_rgba[c] : fallback[c];
            run.m_markerFound = true;
            return true;
        }
    return false;
}

bool TakeMapShot(MapShot& shot)
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    const HudScreen* const screen = overlays != nullptr ? overlays->GetHudScreen() : nullptr;
    if (screen == nullptr || !ReadShownFrame(shot.m_frame))
        return false;
    shot.m_viewport = screen->GetMapViewport();
    shot.m_zoom = screen->GetZoom();
    shot.m_taken = true;
    return true;
}

class Script final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        Seen& run = s_seen;
        s_start->Update();
        ++m_ticks;
        SessionController* const session = PlaySession();
        if (!s_start->InPlay() || session == nullptr || run.m_phase == EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        const HudScreen* const screen = overlays != nullptr ? overlays->GetHudScreen() : nullptr;
        switch (run.m_phase)
        {
        case EPhase_Title:
            m_car = PlayersCar();
            if (m_car != nullptr)
            {
                m_car->GetPosition(m_start);
                NextScriptPhase(run, steps, EPhase_Drive);
            }
            break;
        case EPhase_Drive:
        {
            Vector4 at;
            m_car->GetPosition(at);
            const bool stopping = std::hypot(at.x - m_start.x, at.z - m_start.z) > kDriveMetres;
            SteerOnKeysTowards(*m_car, at.x - 15.0f, kRoadZ, m_keys.m_left, m_keys.m_right);
            HoldScriptedKey(DemoKeys::kUp, m_keys.m_up, !stopping && m_car->GetSpeed() < kCruiseSpeed);
            HoldScriptedKey(DemoKeys::kHandbrake, m_brake, stopping);
            if (stopping && std::fabs(m_car->GetSpeed()) < 0.1f)
            {
                m_keys.Release();
                NextScriptPhase(run, steps, EPhase_Stand);
            }
            else if (in > 30 * kStepsPerSecond)
                Fail(steps);
            break;
        }
        case EPhase_Stand:
            if (in >= kStandSteps && screen != nullptr && FindMissionIcon(*screen, run) && TakeMapShot(run.m_minimap))
            {
                Matrix44 matrix;
                m_car->GetMatrix(matrix);
                run.m_player = matrix.m_rows[3];
                run.m_right = matrix.m_rows[0];
                run.m_forward = matrix.m_rows[2];
                HoldScriptedKey(DemoKeys::kHandbrake, m_brake, false);
                m_tapFrom = m_ticks;
                NextScriptPhase(run, steps, EPhase_OpenMap);
            }
            else if (in > 10 * kStepsPerSecond)
                Fail(steps);
            break;
        case EPhase_OpenMap:
            // Escape pauses, M opens the map; the world stands still meanwhile, so the ticks count.
            TapKeys(m_ticks - m_tapFrom);
            if (PauseMapKeys::OpenPauseMap() != nullptr)
            {
                m_openAt = m_ticks;
                run.m_phase = EPhase_MapOpen;
            }
            else if (m_ticks - m_tapFrom > 600)
                Fail(steps);
            break;
        case EPhase_MapOpen:
            TapKeys(m_ticks - m_tapFrom);
            if (m_ticks - m_openAt >= kMapOpenTicks && TakeMapShot(run.m_map))
                Finish(steps);
            break;
        default:
            break;
        }
    }

private:
    void TapKeys(int32_t tick)
    {
        const uint8_t keys[2] = {PauseMapKeys::kEscape, PauseMapKeys::kM};
        for (int32_t k = 0; k < 2; ++k)
        {
            const int32_t down = 1 + 30 * k;
            if (tick == down)
                QueueScriptedKey(keys[k], true);
            else if (tick == down + PauseMapKeys::kPressFrames)
                QueueScriptedKey(keys[k], false);
        }
    }
    void Fail(int32_t steps)
    {
        s_seen.m_failedPhase = s_seen.m_phase;
        Finish(steps);
    }
    void Finish(int32_t steps)
    {
        m_keys.Release();
        HoldScriptedKey(DemoKeys::kHandbrake, m_brake, false);
        s_seen.m_phase = EPhase_Done;
        s_seen.m_phaseStart = steps;
        PostQuitOnce(s_seen.m_quitPosted);
    }

    int32_t m_ticks = 0;
    int32_t m_tapFrom = 0;
    int32_t m_openAt = 0;
    VehicleBody* m_car = nullptr;
    HeldArrowKeys m_keys;
    bool m_brake = false;
    Vector4 m_start;
};

/// The box about the largest patch of touching pixels of the icon's colour within the map's
/// viewport: its width and height in pixels, and its middle.
struct IconPatch
{
    int32_t m_pixels = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

IconPatch LargestPatch(const MapShot& shot, const uint8_t (&colour)[3])
{
    const PresentedFrame& frame = shot.m_frame;
    const auto w = int32_t(frame.m_width);
    const auto h = int32_t(frame.m_height);
    const int32_t left = std::max(0, int32_t(shot.m_viewport.m_left * float(w)));
    const int32_t top = std::max(0, int32_t(shot.m_viewport.m_top * float(h)));
    const int32_t right = std::min(w, left + int32_t(shot.m_viewport.m_width * float(w)));
    const int32_t bottom = std::min(h, top + int32_t(shot.m_viewport.m_height * float(h)));
    const auto inColour = [&](int32_t x, int32_t y) {
        const uint8_t* const rgba = &frame.m_rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(rgba[c]) - int(colour[c])) > kIconTolerance)
                return false;
        return true;
    };
    std::vector<uint8_t> visited(size_t(w) * size_t(h), 0);
    IconPatch best;
    std::vector<std::pair<int32_t, int32_t>> stack;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
        {
            if (visited[size_t(y) * size_t(w) + size_t(x)] != 0 || !inColour(x, y))
                continue;
            int32_t count = 0;
            int32_t x0 = x, x1 = x, y0 = y, y1 = y;
            stack.assign(1, {x, y});
            visited[size_t(y) * size_t(w) + size_t(x)] = 1;
            while (!stack.empty())
            {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++count;
                x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
                const int32_t next[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                for (const auto& n : next)
                {
                    if (n[0] < left || n[0] >= right || n[1] < top || n[1] >= bottom)
                        continue;
                    uint8_t& seen = visited[size_t(n[1]) * size_t(w) + size_t(n[0])];
                    if (seen == 0 && inColour(n[0], n[1]))
                    {
                        seen = 1;
                        stack.push_back({n[0], n[1]});
                    }
                }
            }
            if (count > best.m_pixels)
                best = {count, x1 - x0 + 1, y1 - y0 + 1, 0.5f * float(x0 + x1 + 1), 0.5f * float(y0 + y1 + 1)};
        }
    return best;
}

std::string Describe(const IconPatch& patch)
{
    return std::to_string(patch.m_width) + " x " + std::to_string(patch.m_height) + " px (" +
           std::to_string(patch.m_pixels) + " pixels) about (" + std::to_string(patch.m_x) + ", " +
           std::to_string(patch.m_y) + ")";
}
} // namespace MissionMarkerPicture

TEST(MissionMarkerPicture, DeliverysStartShowsAsAnIconAtLeastEightPixelsAcrossOnTheMinimapAndOnTheMap)
{
    namespace P = MissionMarkerPicture;
    P::s_seen = P::Seen{};
    P::s_start = std::make_unique<TitleStart>(ETitleEra_Then);
    RunGlScript<P::Script>(TitleGlScriptRun("30000"));

    const P::Seen& seen = P::s_seen;
    ASSERT_EQ(seen.m_phase, P::EPhase_Done) << P::s_start->WhereItStands();
    ASSERT_EQ(seen.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_TRUE(seen.m_markerFound) << "the HUD took an open mission's start";
    ASSERT_TRUE(seen.m_minimap.m_taken);
    ASSERT_TRUE(seen.m_map.m_taken);
    for (const P::MapShot* shot : {&seen.m_minimap, &seen.m_map})
    {
        const char* const name = shot == &seen.m_minimap ? "the minimap" : "the map";
        const float least = P::kLeastIconPixels * float(shot->m_frame.m_height) / P::kReferenceHeight;
        const P::IconPatch patch = P::LargestPatch(*shot, seen.m_colour);
        EXPECT_GE(float(patch.m_width), least) << name << ": " << P::Describe(patch);
        EXPECT_GE(float(patch.m_height), least) << name << ": " << P::Describe(patch);
    }

    // On the minimap, turned with the car, the icon lies where the start lies from the player: as
    // far down the disc as it lies behind, and as far across as it lies beside.
    const P::MapShot& minimap = seen.m_minimap;
    const float height = minimap.m_viewport.m_height * float(minimap.m_frame.m_height);
    const float centreX =
        (minimap.m_viewport.m_left + 0.5f * minimap.m_viewport.m_width) * float(minimap.m_frame.m_width);
    const float centreY =
        (minimap.m_viewport.m_top + 0.5f * minimap.m_viewport.m_height) * float(minimap.m_frame.m_height);
    const float pixelsPerMetre =
        0.5f * height / (minimap.m_zoom * std::tan(0.5f * HudScreen::kFieldOfView)) * MapElementList::kWorldToMap;
    const float dx = seen.m_marker.x - seen.m_player.x;
    const float dz = seen.m_marker.z - seen.m_player.z;
    const float down = -(dx * seen.m_forward.x + dz * seen.m_forward.z) * pixelsPerMetre;
    const float across = std::fabs(dx * seen.m_right.x + dz * seen.m_right.z) * pixelsPerMetre;
    ASSERT_GT(down, 20.0f) << "the start lies behind the player";
    const P::IconPatch icon = P::LargestPatch(minimap, seen.m_colour);
    const std::string where = P::Describe(icon) + "; the start lies " + std::to_string(down) + " px down and " +
                              std::to_string(across) + " across from (" + std::to_string(centreX) + ", " +
                              std::to_string(centreY) + ")";
    EXPECT_NEAR(icon.m_y - centreY, down, 0.15f * down + 3.0f) << where;
    EXPECT_NEAR(std::fabs(icon.m_x - centreX), across, 0.15f * down + 3.0f) << where;
    P::s_start.reset();
}

TEST(MissionMarkerPicture, OnceDeliveryIsDoneTheLapRacesStartShowsAsAnIconOnTheMap)
{
    namespace P = MissionMarkerPicture;
    // Where the lap race's start marker stands.
    constexpr float kRaceStartX = -424.0f;
    constexpr float kRaceStartZ = 0.0f;
    P::s_seen = P::Seen{};
    P::s_start = std::make_unique<TitleStart>(ETitleEra_Then, TitleLoadSteps(ETitleEra_Then));
    GlScriptRun run = TitleGlScriptRun("30000");
    const std::function<void(MemoryHostFileSystem&)> levels = run.m_changeTree;
    run.m_changeTree = [levels](MemoryHostFileSystem& files) {
        levels(files);
        AddProgressSave(files, "Delivered", {DemoMissionData::kDeliveryId}, 0, {DemoMissionData::kLapRaceId});
    };
    RunGlScript<P::Script>(run);

    const P::Seen& seen = P::s_seen;
    ASSERT_EQ(seen.m_phase, P::EPhase_Done) << P::s_start->WhereItStands();
    ASSERT_EQ(seen.m_failedPhase, -1) << "every phase ended in time; element kinds: "
                                      << seen.m_kindsSeen.substr(0, 200);
    ASSERT_TRUE(seen.m_markerFound) << "the HUD took an open mission's start";
    EXPECT_LT(std::hypot(seen.m_marker.x - kRaceStartX, seen.m_marker.z - kRaceStartZ), 5.0f)
        << "the open start is the lap race's, at (" << seen.m_marker.x << ", " << seen.m_marker.z << ")";
    ASSERT_TRUE(seen.m_map.m_taken);
    const float least = P::kLeastIconPixels * float(seen.m_map.m_frame.m_height) / P::kReferenceHeight;
    const P::IconPatch patch = P::LargestPatch(seen.m_map, seen.m_colour);
    EXPECT_GE(float(patch.m_width), least) << "the map: " << P::Describe(patch);
    EXPECT_GE(float(patch.m_height), least) << "the map: " << P::Describe(patch);
    P::s_start.reset();
}
