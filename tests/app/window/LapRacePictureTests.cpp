// The game run over the demo tree on SDL and OpenGL, the other backends null, from a save with
// Delivery completed: the arrows drive the red car round onto the lap race's start, which starts the
// race, and the handbrake holds it there. On the count's "3" the panel strip stands in that
// layout's columns: its middle three lamps lit red, the outer two unlit. After "go", with
// the car still standing where it stood, the race position and lap read-outs show their text (its
// place of 3, "1/1"): each of their glyph cells differs from the same place on the count's picture,
// where the read-outs were not yet shown.
#include "core/app/views/RenderManager.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/HudDigitReading.h"
#include "tests/support/app/LapRaceKeys.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/TextGlyphCells.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/HudItemTables.h"
#include "ui/hud/HudPanelStrip.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"
#include "tools/content/DemoMissionData.h"
#include "missions/progress/MissionProgressTreeService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace LapRacePicture
{
constexpr double kSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kFrameLimit = "6000";
/// The drive to the start reads nothing off the screen: the game draws at its slowest rate meanwhile,
/// and at full rate again from the race's start.
constexpr float kDrivingFramesPerSecond = 10.0f;
constexpr float kFullFramesPerSecond = 1000.0f;
constexpr int32_t kStepsPerSecond = 120;
constexpr int32_t kSettleSteps = 120;
constexpr int32_t kPhaseLimit = 60 * kStepsPerSecond;
constexpr int32_t kDelivery = DemoMissionData::kDeliveryId;
constexpr int32_t kLapRace = DemoMissionData::kLapRaceId;
constexpr int32_t kStatusRunning = MissionProgressTreeService::EStatus_InProgress;
/// The demo plays in the "Now" era.
constexpr int32_t kEra = 1;
/// The count's "3" and "go".
constexpr int32_t kLayoutThree = 3;
constexpr int32_t kLayoutGo = 0;
/// The pictures: half a second into the "3", and one and a half seconds after "go" (the count's
/// layout gone a second after it).
constexpr int32_t kCountPictureStep = kStepsPerSecond / 2;
constexpr int32_t kGoPictureStep = kStepsPerSecond * 3 / 2;
/// The read-outs of the race position and of the lap.
constexpr int32_t kPositionItem = 74;
constexpr int32_t kLapItem = 70;
/// A lamp is lit red when its red stands this far above its green and blue; unlit when no channel
/// reaches the dark limit.
constexpr int32_t kLitMargin = 100;
constexpr int32_t kDarkLimit = 90;
/// A pixel of a glyph cell has changed when its colour moved this far (summed over red, green and
/// blue); a cell differs when this many of its pixels have.
constexpr int32_t kChangedDistance = 90;
constexpr int32_t kChangedPixels = 3;

struct Picture : HudShot
{
    int32_t m_layout = -2;
};

struct Seen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_ToStart,
        EPhase_Count,
        EPhase_Go,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_raceStarted = false;
    Picture m_count;
    Picture m_go;
    ScreenRect m_panels[HudPanelStrip::kPanelCount];
    std::vector<ScreenRect> m_positionCells;
    std::vector<ScreenRect> m_lapCells;
    int32_t m_position[4] = {};
    int32_t m_lap[4] = {};
    float m_carMovedAfterGo = -1.0f;
};
Seen s_seen;

HudItemSet* Hud()
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
}

/// The glyph cells of a read-out's text as the HUD lays it out.
std::vector<ScreenRect> TextCells(OverlaySet& set, int32_t id)
{
    const OverlayItem* const item = set.FindText(id);
    if (item == nullptr)
        return {};
    GlyphCellRecorder recorder;
    OverlaySet::DrawItemText(recorder, *item, item->m_colour);
    return recorder.m_cells;
}

void TakePicture(Picture& shot)
{
    if (TakeHudShot(shot))
        shot.m_layout = Hud() != nullptr ? Hud()->GetLayout() : -2;
}

class Script final : public PhasedPictureScript<Seen>
{
public:
    Script() : PhasedPictureScript(s_seen, kPhaseLimit) {}

private:
    void Step(Seen& run, CharacterInterface& character, int32_t steps, int32_t in) override
    {
        VehicleBody* const car = character.GetCurrentVehicle();
        HudItemSet* const hud = Hud();
        const int32_t layout = hud != nullptr ? hud->GetLayout() : -2;
        switch (run.m_phase)
        {
        case Seen::EPhase_Settle:
            if (steps >= kSettleSteps && car != nullptr)
            {
                EmptyTheStreets();
                SetDrawnFramesPerSecond(kDrivingFramesPerSecond);
                Next(steps, Seen::EPhase_ToStart);
            }
            break;
        case Seen::EPhase_ToStart:
            if (car == nullptr)
                break;
            m_keys.DriveToStart(*car);
            if (const MissionProgressTree* const tree = MissionProgressTree::Get();
                tree != nullptr && tree->GetMissionStatus(kLapRace) == kStatusRunning)
            {
                run.m_raceStarted = true;
                SetDrawnFramesPerSecond(kFullFramesPerSecond);
                Next(steps, Seen::EPhase_Count);
            }
            break;
        case Seen::EPhase_Count:
            m_keys.Stand(false);
            if (layout == kLayoutThree && m_threeFrom < 0)
                m_threeFrom = steps;
            if (m_threeFrom >= 0 && !run.m_count.m_taken && steps - m_threeFrom >= kCountPictureStep)
                TakeCountPicture();
            if (layout == kLayoutGo && car != nullptr)
            {
                m_goAt = car->GetPositionValue();
                Next(steps, Seen::EPhase_Go);
            }
            break;
        case Seen::EPhase_Go:
            // The car stays on the handbrake, so that the scene behind the read-outs stays as it was.
            m_keys.Stand(false);
            if (in >= kGoPictureStep && car != nullptr && hud != nullptr)
            {
                TakePicture(run.m_go);
                OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
                run.m_positionCells = TextCells(overlays->GetOverlaySet(), kPositionItem);
                run.m_lapCells = TextCells(overlays->GetOverlaySet(), kLapItem);
                hud->GetItemValues(kPositionItem, run.m_position);
                hud->GetItemValues(kLapItem, run.m_lap);
                const Vector4 at = car->GetPositionValue();
                run.m_carMovedAfterGo = std::hypot(at.x - m_goAt.x, at.z - m_goAt.z);
                Finish(steps);
            }
            break;
        case Seen::EPhase_Done:
            break;
        }
    }

    void Release() override { m_keys.ReleaseAll(); }

    static void SetDrawnFramesPerSecond(float rate)
    {
        if (RenderManager* const drawing = GetService<RenderManager>(EService_RenderManager))
            drawing->SetMaximumRate(rate);
    }

    void TakeCountPicture()
    {
        Seen& run = s_seen;
        TakePicture(run.m_count);
        OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        const int32_t(&ids)[HudPanelStrip::kPanelCount] = HudItemTables::ForEra(kEra).m_panels;
        for (int32_t i = 0; i < HudPanelStrip::kPanelCount && overlays != nullptr; ++i)
            if (const OverlayItem* const panel = overlays->GetOverlaySet().FindSprite(ids[i]))
                run.m_panels[i] = ScreenRect{panel->m_x, panel->m_y, panel->m_width, panel->m_height};
    }

    LapRaceKeys m_keys;
    int32_t m_threeFrom = -1;
    Vector4 m_goAt{0.0f, 0.0f, 0.0f, 1.0f};
};

/// The picture's pixel at a point of the HUD view, or null off the picture.
const uint8_t* PixelAt(const Picture& shot, float x, float y)
{
    const auto column = int32_t((shot.m_viewport[0] + x * shot.m_viewport[2]) * float(shot.m_picture.m_width));
    const auto row = int32_t((shot.m_viewport[1] + y * shot.m_viewport[3]) * float(shot.m_picture.m_height));
    if (column < 0 || row < 0 || column >= int32_t(shot.m_picture.m_width) || row >= int32_t(shot.m_picture.m_height))
        return nullptr;
    return shot.m_picture.At(column, row);
}

/// Whether the lamp at the middle of the panel is lit red, unlit, or neither (-1).
int32_t LampAt(const Picture& shot, const ScreenRect& panel)
{
    const uint8_t* const rgba = PixelAt(shot, panel.m_x + 0.5f * panel.m_width, panel.m_y + 0.5f * panel.m_height);
    if (rgba == nullptr)
        return -1;
    const int32_t red = rgba[0];
    const int32_t others = std::max<int32_t>(rgba[1], rgba[2]);
    if (red - others >= kLitMargin)
        return 1;
    return red < kDarkLimit && others < kDarkLimit ? 0 : -1;
}

/// The pixels of the cell whose colour differs between the two pictures.
int32_t ChangedPixels(const Picture& before, const Picture& after, const ScreenRect& cell)
{
    const int32_t steps = 12;
    int32_t changed = 0;
    for (int32_t j = 0; j < steps; ++j)
        for (int32_t i = 0; i < steps; ++i)
        {
            const float x = cell.m_x + (float(i) + 0.5f) / float(steps) * cell.m_width;
            const float y = cell.m_y + (float(j) + 0.5f) / float(steps) * cell.m_height;
            const uint8_t* const a = PixelAt(before, x, y);
            const uint8_t* const b = PixelAt(after, x, y);
            if (a == nullptr || b == nullptr)
                continue;
            if (HudDigitReading::ColourDistance(a, b) >= kChangedDistance)
                ++changed;
        }
    return changed;
}
} // namespace LapRacePicture

TEST(LapRacePicture, TheCountsThreeLightsTheMiddleLampsAndAfterGoThePositionAndLapReadOutsShowTheirText)
{
    namespace P = LapRacePicture;
    P::s_seen = P::Seen{};
    GlScriptRun start;
    start.m_secondsPerFrame = P::kSecondsPerFrame;
    start.m_frameLimit = P::kFrameLimit;
    start.m_save = "Delivered";
    start.m_changeTree = [](MemoryHostFileSystem& files) {
        AddProgressSave(files, "Delivered", {P::kDelivery}, 0, {P::kLapRace});
    };
    RunGlScript<P::Script>(start);

    const P::Seen& run = P::s_seen;
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_TRUE(run.m_raceStarted) << "the car drove onto the start";
    ASSERT_TRUE(run.m_count.m_taken && run.m_go.m_taken);
    // On "3": the middle three lamps lit, the outer two not.
    EXPECT_EQ(run.m_count.m_layout, P::kLayoutThree);
    const int32_t expected[HudPanelStrip::kPanelCount] = {0, 1, 1, 1, 0};
    for (int32_t i = 0; i < HudPanelStrip::kPanelCount; ++i)
        EXPECT_EQ(P::LampAt(run.m_count, run.m_panels[i]), expected[i]) << "lamp " << i;
    // After "go", with the car where it stood: the read-outs hold its place of 3 and lap 1 of 1, and
    // every glyph cell of their text differs from the count's picture. The place is the race's ranking
    // of where the handbrake left the car against the rivals on the line, first or second.
    EXPECT_EQ(run.m_go.m_layout, -1) << "the count is over";
    EXPECT_LT(run.m_carMovedAfterGo, 0.5f);
    EXPECT_GE(run.m_position[0], 1);
    EXPECT_LE(run.m_position[0], 2);
    EXPECT_EQ(run.m_position[1], 3);
    EXPECT_EQ(run.m_lap[0], 1);
    EXPECT_EQ(run.m_lap[1], 1);
    EXPECT_EQ(run.m_positionCells.size(), 3u) << "1/3";
    EXPECT_EQ(run.m_lapCells.size(), 3u) << "1/1";
    for (const ScreenRect& cell : run.m_positionCells)
        EXPECT_GE(P::ChangedPixels(run.m_count, run.m_go, cell), P::kChangedPixels) << "position at " << cell.m_x;
    for (const ScreenRect& cell : run.m_lapCells)
        EXPECT_GE(P::ChangedPixels(run.m_count, run.m_go, cell), P::kChangedPixels) << "lap at " << cell.m_x;
}
