// The game run over the demo tree on SDL and OpenGL, the other backends null: the player drives the
// red car at about 50 km/h at free roam's collectable on the centre line 60 m west of the start and
// takes it. Through the white flash, the mission text reads "1/50" on the picture: each glyph the
// text renderer placed is read off the pixels by comparing them with every glyph of the demo font,
// drawn where the text's glyph stands.
#include "core/app/views/ViewportFractions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/text/TextRenderer.h"
#include "missions/entities/PickupInstance.h"
#include "missions/world/CollectablesManager.h"
#include "tests/support/app/DemoFontGlyphs.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TextGlyphCells.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/MissionTextDisplay.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace PickupTextPicture
{
constexpr double kSecondsPerFrame = 1.0 / 120.0;
constexpr const char* kFrameLimit = "6000";
constexpr int32_t kSettleSteps = 60;
constexpr int32_t kDriveLimitSteps = 1500;
/// About 50 km/h, metres a second.
constexpr float kApproachSpeed = 13.9f;
constexpr int32_t kCollectableKind = 6;
/// The frame read must have been drawn with the text in the queue: it stood there this many
/// updates running.
constexpr int32_t kTextHeldUpdates = 3;
/// Picture pixels round a glyph's rectangle that its comparison takes in.
constexpr int32_t kGlyphMargin = 2;

/// A glyph of the text as the text renderer placed it: its rectangle, normalised on the view.
struct Seen
{
    bool m_collectableFound = false;
    bool m_taken = false;
    float m_speedAtTake = 0.0f;
    bool m_pictureTaken = false;
    PresentedFrame m_frame;
    float m_bandTop = 0.0f;
    float m_bandHeight = 1.0f;
    /// The text renderer's virtual screen, and its pixels a font texel spans in the display's text.
    float m_screenWidth = 640.0f;
    float m_screenHeight = 480.0f;
    float m_pixelsPerTexel = 0.0f;
    std::vector<ScreenRect> m_cells;
    bool m_quitPosted = false;
};
Seen s_seen;

PickupInstance* FindCollectable()
{
    const auto* const manager =
        static_cast<CollectablesManager*>(GetService<CollectablesManagerService>(EWorldService_CollectablesManager));
    if (manager == nullptr)
        return nullptr;
    for (const PickupRecord* record = manager->GetFirst(); record != nullptr; record = record->m_next)
        if (record->m_kind == kCollectableKind && record->m_owner != nullptr)
            return record->m_owner;
    return nullptr;
}

/// The glyph rectangles of the display's front text, laid out as the display lays it out.
std::vector<ScreenRect> LayOutFrontText(const MissionTextDisplay& texts, TextRenderer& renderer)
{
    const char* const plain = texts.GetEntry(0).m_text.GetPlainString();
    if (plain == nullptr)
        return {};
    TextStyle style;
    style.m_fontSlot = renderer.CurrentSlot();
    style.m_x = MissionTextDisplay::kTextX;
    style.m_y = MissionTextDisplay::kTextY;
    style.m_scaleX = MissionTextDisplay::kTextScale;
    style.m_scaleY = MissionTextDisplay::kTextScale;
    style.m_wrapWidth = MissionTextDisplay::kBoxWidth;
    style.m_justify = TextStyle::EJustify_Centre;
    const TextFormatArg argument(plain);
    GlyphCellRecorder recorder;
    (void)renderer.DrawText(&recorder, style, "%s", {&argument, 1});
    return recorder.m_cells;
}

class Script final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        Seen& run = s_seen;
        SessionController* const session = PlaySession();
        CharacterInterface* const character = PlayerCharacter();
        if (session == nullptr || character == nullptr || run.m_quitPosted)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (steps < kSettleSteps)
            return;
        if (m_collectable == nullptr)
        {
            EmptyTheStreets();
            m_collectable = FindCollectable();
            m_car = character->GetCurrentVehicle();
            run.m_collectableFound = m_collectable != nullptr;
            if (m_collectable == nullptr || m_car == nullptr)
                return Finish();
            m_driveFrom = steps;
        }
        if (!run.m_taken)
            Drive(steps);
        else
            Stop();
        LookAtTheText();
    }

private:
    void Drive(int32_t steps)
    {
        Seen& run = s_seen;
        if (steps - m_driveFrom > kDriveLimitSteps)
            return Finish();
        const float speed = DriveOnKeysTowards(*m_car, m_collectable->GetWorldMatrix().m_rows[3], kApproachSpeed, m_up,
                                               m_left, m_right);
        if (m_collectable->GetPickupState() == PickupInstance::kPickupTaken)
        {
            run.m_taken = true;
            run.m_speedAtTake = speed;
        }
    }

    void Stop()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
        HoldScriptedKey(DemoKeys::kHandbrake, m_brake, true);
    }

    /// While the text stands in the queue, keeps the latest frame drawn with it; once it has gone,
    /// the run ends.
    void LookAtTheText()
    {
        Seen& run = s_seen;
        const MissionTextDisplay* const texts = GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay);
        auto* const renderer = GetService<TextRenderer>(EService_TextRenderer);
        if (!run.m_taken || texts == nullptr || renderer == nullptr)
            return;
        if (texts->GetCount() == 0)
        {
            if (m_heldUpdates > 0)
                return Finish();
            return;
        }
        ++m_heldUpdates;
        if (m_heldUpdates < kTextHeldUpdates)
            return;
        PresentedFrame frame;
        if (!ReadShownFrame(frame))
            return;
        run.m_frame = std::move(frame);
        run.m_pictureTaken = true;
        run.m_bandTop = GetViewportTopFraction();
        run.m_bandHeight = GetViewportHeightFraction();
        renderer->GetScreenSize(run.m_screenWidth, run.m_screenHeight);
        run.m_pixelsPerTexel = renderer->GetFontScale() * MissionTextDisplay::kTextScale;
        run.m_cells = LayOutFrontText(*texts, *renderer);
    }

    void Finish()
    {
        Stop();
        HoldScriptedKey(DemoKeys::kHandbrake, m_brake, false);
        PostQuitOnce(s_seen.m_quitPosted);
    }

    PickupInstance* m_collectable = nullptr;
    VehicleBody* m_car = nullptr;
    int32_t m_driveFrom = 0;
    int32_t m_heldUpdates = 0;
    bool m_up = false;
    bool m_left = false;
    bool m_right = false;
    bool m_brake = false;
};

int32_t Brightness(const PresentedFrame& frame, int32_t x, int32_t y)
{
    const uint8_t* const pixel = &frame.m_rgba[(size_t(y) * frame.m_width + size_t(x)) * 4];
    return int32_t(pixel[0]) + int32_t(pixel[1]) + int32_t(pixel[2]);
}

/// The character whose glyph, drawn at the cell's corner, best matches the picture round the cell:
/// the picture's ink is each pixel's brightness between the darkest pixel round the glyph (where
/// no glyph is) and white (the text's colour), whatever the flash over both.
char ReadCell(const Seen& seen, const DemoFontGlyphs& font, const ScreenRect& cell)
{
    const PresentedFrame& frame = seen.m_frame;
    const float left = cell.m_x * float(frame.m_width);
    const float top = (seen.m_bandTop + cell.m_y * seen.m_bandHeight) * float(frame.m_height);
    const float across = float(frame.m_width) / seen.m_screenWidth * seen.m_pixelsPerTexel;
    const float down = seen.m_bandHeight * float(frame.m_height) / seen.m_screenHeight * seen.m_pixelsPerTexel;
    const int32_t x0 = std::max(int32_t(std::floor(left)) - kGlyphMargin, 0);
    const int32_t y0 = std::max(int32_t(std::floor(top)) - kGlyphMargin, 0);
    const int32_t x1 =
        std::min(int32_t(std::ceil(left + cell.m_width * float(frame.m_width))) + kGlyphMargin, int32_t(frame.m_width));
    const int32_t y1 = std::min(
        int32_t(std::ceil(top + cell.m_height * seen.m_bandHeight * float(frame.m_height))) + kGlyphMargin,
        int32_t(frame.m_height));
    if (x1 <= x0 || y1 <= y0)
        return '?';
    int32_t darkest = 765;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            darkest = std::min(darkest, Brightness(frame, x, y));
    if (darkest >= 765)
        return '?';
    return font.Closest(
        [&](const FontGlyph& glyph) {
            float difference = 0.0f;
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                {
                    const float ink = float(Brightness(frame, x, y) - darkest) / float(765 - darkest);
                    const float drawn =
                        font.Coverage(glyph, (float(x) + 0.5f - left) / across, (float(y) + 0.5f - top) / down);
                    difference += std::fabs(ink - drawn);
                }
            return difference;
        },
        '?');
}

/// The text the picture shows in the cells, left to right, with a space where the gap between two
/// glyphs is wider than half the font's space.
std::string ReadText(const Seen& seen, const DemoFontGlyphs& font)
{
    std::vector<ScreenRect> cells = seen.m_cells;
    std::sort(cells.begin(), cells.end(), [](const ScreenRect& a, const ScreenRect& b) { return a.m_x < b.m_x; });
    const float spaceWidth =
        float(font.m_source.m_metrics.m_spaceWidth) * seen.m_pixelsPerTexel / seen.m_screenWidth;
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        if (i > 0 && cells[i].m_x - (cells[i - 1].m_x + cells[i - 1].m_width) > 0.5f * spaceWidth)
            text += ' ';
        text += ReadCell(seen, font, cells[i]);
    }
    return text;
}

/// Whether the cells lie on one line: some row of the view crosses every one of them.
bool OnOneLine(const std::vector<ScreenRect>& cells)
{
    float lowestTop = -1.0f;
    float highestBottom = 2.0f;
    for (const ScreenRect& cell : cells)
    {
        lowestTop = std::max(lowestTop, cell.m_y);
        highestBottom = std::min(highestBottom, cell.m_y + cell.m_height);
    }
    return lowestTop < highestBottom;
}
} // namespace PickupTextPicture

TEST(PickupTextPicture, AfterTheCollectableTheMissionTextReadsOneOfFifty)
{
    namespace P = PickupTextPicture;
    const DemoFontGlyphs font;
    ASSERT_TRUE(font.m_made) << font.m_error;
    P::s_seen = P::Seen{};
    RunGlScript<P::Script>(P::kSecondsPerFrame, P::kFrameLimit);

    ASSERT_TRUE(P::s_seen.m_collectableFound) << "free roam's collectable lies on the road";
    ASSERT_TRUE(P::s_seen.m_taken) << "driving at it took it";
    EXPECT_GT(P::s_seen.m_speedAtTake, 11.0f) << "at about 50 km/h";
    ASSERT_TRUE(P::s_seen.m_pictureTaken) << "a frame was drawn while the text stood in the queue";
    ASSERT_GE(P::s_seen.m_cells.size(), 4u);
    ASSERT_TRUE(P::OnOneLine(P::s_seen.m_cells)) << "the text is one line";
    const std::string text = P::ReadText(P::s_seen, font);
    EXPECT_EQ(text.substr(0, 5), "1/50 ") << "the picture reads \"" << text << "\"";
}
