// The game run over the demo tree on SDL and OpenGL, the other backends null, begun at the title in
// "Then": F gets the player out of the red car and W, A, S, D walk it onto Delivery's marker, which
// starts Delivery; the player stands there until Delivery's clock runs out, which opens the retry
// prompt. The prompt reads "Retry? 8" on the picture, 120 world steps later "Retry? 7" (the digit's
// cell changed), and once
// F9 has retried Delivery and put the player back at its start the prompt is gone: no glyph of it
// stands in its cells, as none stood there before the prompt opened. Each glyph is read off the
// pixels by comparing them with every glyph of the demo font, drawn where the text renderer placed
// the prompt's glyph over the scene as it stood just before the prompt opened.
#include "core/app/flow/RespawnPoint.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/text/TextRenderer.h"
#include "missions/nodes/logic/FailMissionNode.h"
#include "tests/support/app/DeliveryStartKeys.h"
#include "tests/support/app/DemoFontGlyphs.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/TextGlyphCells.h"
#include "tests/support/app/TitlePictureRun.h"
#include "tests/support/app/TitleStart.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayManager.h"
#include "world/MissionTimer.h"
#include "world/WorldServiceIds.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace RetryPromptPicture
{
/// Four world steps a frame, so that the 90 s of Delivery's clock pass in fewer frames; the
/// pictures are taken at the first frame at or past their steps, well inside the prompt's counts.
constexpr double kSecondsPerFrame = 1.0 / 30.0;
constexpr const char* kFrameLimit = "8000";
constexpr int32_t kSettleSteps = 60;
/// Each phase's limit: the clock's 90 s and more.
constexpr int32_t kPhaseLimit = 100 * 120;
constexpr int32_t kTap = 10;
constexpr int32_t kDelivery = DeliveryStartKeys::kDelivery;
constexpr int32_t kPlayed = DeliveryStartKeys::kPlayed;
/// The picture without the prompt is taken once the clock shows less than this (seconds) and the
/// scene behind the prompt stands as it will when the prompt opens.
constexpr float kBeforeClock = 0.5f;
/// The prompt's pictures: steps after it opened, each past the dimming of its count (0.7 s).
constexpr int32_t kFirstPictureStep = 100;
constexpr int32_t kCountSteps = 120;
constexpr int32_t kSecondPictureStep = kFirstPictureStep + kCountSteps;
/// How near the checkpoint's place the retry puts the player, metres; and the steps after it
/// before the last picture.
constexpr float kAtCheckpoint = 2.0f;
constexpr int32_t kAfterRetrySteps = 120;
/// Picture pixels round a glyph's rectangle that its comparison takes in.
constexpr int32_t kGlyphMargin = 2;
/// A glyph's texels that count as its stroke, and as clear of it (coverage 0-1).
constexpr float kStroke = 0.5f;
constexpr float kClear = 0.02f;
/// Brightness (red + green + blue) by which the prompt's white strokes stand above the pixels
/// between them when the prompt is drawn, and below which nothing of it is drawn.
constexpr float kDrawnInk = 200.0f;
constexpr float kNoInk = 60.0f;
/// Mean brightness change per pixel of the digit's cell between the 8 and the 7.
constexpr float kDigitChange = 20.0f;

/// A glyph of the prompt as the text renderer placed it: its rectangle, normalised on the HUD view.
/// A picture and what is needed to find the prompt's glyphs on it.
struct Picture
{
    bool m_taken = false;
    PresentedFrame m_frame;
    /// The HUD view on the picture: left, top, width, height as fractions.
    float m_viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    /// The text renderer's virtual screen, and its pixels a font texel spans in the prompt.
    float m_screenWidth = 640.0f;
    float m_screenHeight = 480.0f;
    float m_texelAcross = 0.0f;
    float m_texelDown = 0.0f;
    /// The prompt as laid out for the picture (empty while it is hidden), left to right.
    std::vector<ScreenRect> m_cells;
    bool m_promptVisible = false;
    int32_t m_promptValue = -1;
};

struct Seen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_ToMarker,
        EPhase_Stand,
        EPhase_Prompt,
        EPhase_Retry,
        EPhase_Back,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_started = false;
    bool m_checkpoint = false;
    /// Before the prompt, with 8, with 7, and after the retry.
    Picture m_before;
    Picture m_eight;
    Picture m_seven;
    Picture m_after;
    int32_t m_statusAfter = -1;
};
Seen s_seen;
std::unique_ptr<TitleStart> s_start;

OverlayManager* Overlays()
{
    return GetService<OverlayManager>(EService_OverlayManager);
}

const OverlayItem* PromptItem()
{
    OverlayManager* const overlays = Overlays();
    return overlays != nullptr ? overlays->GetOverlaySet().FindText(FailMissionNode::kPromptItem) : nullptr;
}

/// The prompt's glyph rectangles, laid out with its style and numbers as the overlay set draws it.
std::vector<ScreenRect> LayOutPrompt(const OverlayItem& item, TextRenderer& renderer)
{
    TextStyle style;
    style.m_fontSlot = item.m_fontSlot;
    style.m_stringTable = item.m_stringTable;
    style.m_x = item.m_x;
    style.m_y = item.m_y;
    style.m_wrapWidth = item.m_wrapWidth;
    style.m_scaleX = item.m_scaleX;
    style.m_scaleY = item.m_scaleY;
    style.m_extraAdvance = item.m_extraAdvance;
    style.m_justify = item.m_align >= 0 && item.m_align <= 2 ? item.m_align : int(TextStyle::EJustify_Left);
    style.m_layoutFlags = item.m_layoutFlags;
    const TextFormatArg arguments[OverlayItem::kArgumentCount] = {
        item.Argument(0).AsFormatArg(), item.Argument(1).AsFormatArg(), item.Argument(2).AsFormatArg(),
        item.Argument(3).AsFormatArg()};
    GlyphCellRecorder recorder;
    if (item.m_stringId != 0)
        (void)renderer.DrawStringIdText(&recorder, style, uint32_t(item.m_stringId), arguments);
    else
        (void)renderer.DrawText(&recorder, style, item.GetText(), arguments);
    std::sort(recorder.m_cells.begin(), recorder.m_cells.end(),
              [](const ScreenRect& a, const ScreenRect& b) { return a.m_x < b.m_x; });
    return recorder.m_cells;
}

/// The last presented frame, with the prompt's place on it.
void TakePicture(Picture& picture)
{
    OverlayManager* const overlays = Overlays();
    auto* const renderer = GetService<TextRenderer>(EService_TextRenderer);
    const OverlayItem* const item = PromptItem();
    if (overlays == nullptr || renderer == nullptr || item == nullptr || !ReadShownFrame(picture.m_frame))
        return;
    picture.m_taken = true;
    std::copy(overlays->GetViewport(), overlays->GetViewport() + 4, picture.m_viewport);
    renderer->GetScreenSize(picture.m_screenWidth, picture.m_screenHeight);
    const float frameWidth = picture.m_viewport[2] * float(picture.m_frame.m_width);
    const float frameHeight = picture.m_viewport[3] * float(picture.m_frame.m_height);
    picture.m_texelAcross = frameWidth / picture.m_screenWidth * renderer->GetFontScale() * item->m_scaleX;
    picture.m_texelDown = frameHeight / picture.m_screenHeight * renderer->GetFontScale() * item->m_scaleY;
    picture.m_promptVisible = item->m_visible;
    if (HudItemSet* const hud = overlays->GetHudItemSet())
        picture.m_promptValue = hud->GetItemValue(FailMissionNode::kPromptItem);
    if (item->m_visible)
        picture.m_cells = LayOutPrompt(*item, *renderer);
}

class Script final : public PhasedPictureScript<Seen>
{
public:
    Script() : PhasedPictureScript(s_seen, kPhaseLimit) { StartFromTitle(*s_start); }

private:
    void Step(Seen& run, CharacterInterface& character, int32_t steps, int32_t in) override
    {
        Vector4 at;
        character.GetPosition(at);
        switch (run.m_phase)
        {
        case Seen::EPhase_Settle:
            SettleInto(steps, kSettleSteps, Seen::EPhase_ToMarker);
            break;
        case Seen::EPhase_ToMarker:
            if (m_way.Step(character, in))
            {
                run.m_started = true;
                const RespawnPoint& checkpoint = RespawnPoint::Get();
                run.m_checkpoint = checkpoint.m_available;
                m_checkpointAt = checkpoint.m_placement.m_rows[3];
                Next(steps, Seen::EPhase_Stand);
            }
            break;
        case Seen::EPhase_Stand:
        {
            // Standing on the marker while the clock runs out; the scene behind the prompt is
            // pictured just before it opens.
            const MissionTimer* const timer = GetService<MissionTimer>(EWorldService_MissionTimer);
            if (!run.m_before.m_taken && timer != nullptr && timer->GetValue() > 0.0f &&
                timer->GetValue() < kBeforeClock)
                TakePicture(run.m_before);
            if (PromptItem() != nullptr && PromptItem()->m_visible)
                Next(steps, Seen::EPhase_Prompt);
            break;
        }
        case Seen::EPhase_Prompt:
            if (!run.m_eight.m_taken && in >= kFirstPictureStep)
                TakePicture(run.m_eight);
            if (in >= kSecondPictureStep)
            {
                TakePicture(run.m_seven);
                Next(steps, Seen::EPhase_Retry);
            }
            break;
        case Seen::EPhase_Retry:
            HoldScriptedKey(DemoKeys::kF9, m_f9, in < kTap);
            if (in >= kTap && PromptItem() != nullptr && !PromptItem()->m_visible &&
                std::hypot(at.x - m_checkpointAt.x, at.z - m_checkpointAt.z) < kAtCheckpoint)
                Next(steps, Seen::EPhase_Back);
            break;
        case Seen::EPhase_Back:
            if (in >= kAfterRetrySteps)
            {
                TakePicture(run.m_after);
                if (const MissionProgressTree* const tree = MissionProgressTree::Get())
                    run.m_statusAfter = tree->GetMissionStatus(kDelivery);
                Finish(steps);
            }
            break;
        case Seen::EPhase_Done:
            break;
        }
    }

    void Release() override
    {
        m_way.Release();
        HoldScriptedKey(DemoKeys::kF9, m_f9, false);
    }

    DeliveryStartKeys::Way m_way;
    Vector4 m_checkpointAt{};
    bool m_f9 = false;
};

int32_t Brightness(const PresentedFrame& frame, int32_t x, int32_t y)
{
    const uint8_t* const pixel = &frame.m_rgba[(size_t(y) * frame.m_width + size_t(x)) * 4];
    return int32_t(pixel[0]) + int32_t(pixel[1]) + int32_t(pixel[2]);
}

/// A cell's place on a picture: its corner in pixels and the pixels round it that are compared.
struct CellBox
{
    float m_left = 0.0f;
    float m_top = 0.0f;
    int32_t m_x0 = 0;
    int32_t m_y0 = 0;
    int32_t m_x1 = 0;
    int32_t m_y1 = 0;
    bool Empty() const { return m_x1 <= m_x0 || m_y1 <= m_y0; }
};

CellBox PlaceCell(const Picture& picture, const ScreenRect& cell)
{
    const PresentedFrame& frame = picture.m_frame;
    const float* const view = picture.m_viewport;
    CellBox box;
    box.m_left = (view[0] + cell.m_x * view[2]) * float(frame.m_width);
    box.m_top = (view[1] + cell.m_y * view[3]) * float(frame.m_height);
    const float right = box.m_left + cell.m_width * view[2] * float(frame.m_width);
    const float bottom = box.m_top + cell.m_height * view[3] * float(frame.m_height);
    box.m_x0 = std::max(int32_t(std::floor(box.m_left)) - kGlyphMargin, 0);
    box.m_y0 = std::max(int32_t(std::floor(box.m_top)) - kGlyphMargin, 0);
    box.m_x1 = std::min(int32_t(std::ceil(right)) + kGlyphMargin, int32_t(frame.m_width));
    box.m_y1 = std::min(int32_t(std::ceil(bottom)) + kGlyphMargin, int32_t(frame.m_height));
    return box;
}

/// Whether the pixel's middle lies within the cell's rectangle on the picture.
bool WithinCell(const Picture& picture, const ScreenRect& cell, int32_t x, int32_t y)
{
    const float* const view = picture.m_viewport;
    const float u = ((float(x) + 0.5f) / float(picture.m_frame.m_width) - view[0]) / view[2];
    const float v = ((float(y) + 0.5f) / float(picture.m_frame.m_height) - view[1]) / view[3];
    return u >= cell.m_x && u < cell.m_x + cell.m_width && v >= cell.m_y && v < cell.m_y + cell.m_height;
}

/// The character whose glyph, drawn white at the cell's corner over the scene behind the prompt
/// (the picture taken just before it opened, the player and the camera standing still), best
/// matches the picture round the cell: each pixel is the scene's brightness raised towards white by
/// the glyph's coverage. Pixels round the cell that lie in a neighbour's rectangle hold the
/// neighbour's ink and are left out. DEL when the cell lies off the picture.
char ReadCell(const Picture& picture, const PresentedFrame& behind, const DemoFontGlyphs& font, size_t index)
{
    constexpr char kUnread = 0x7F;
    const PresentedFrame& frame = picture.m_frame;
    const ScreenRect& cell = picture.m_cells[index];
    const CellBox box = PlaceCell(picture, cell);
    if (box.Empty() || behind.m_width != frame.m_width || behind.m_height != frame.m_height)
        return kUnread;
    const int32_t boxWidth = box.m_x1 - box.m_x0;
    const auto at = [&](int32_t x, int32_t y) { return size_t((y - box.m_y0) * boxWidth + (x - box.m_x0)); };
    std::vector<bool> own(size_t(boxWidth * (box.m_y1 - box.m_y0)), true);
    for (int32_t y = box.m_y0; y < box.m_y1; ++y)
        for (int32_t x = box.m_x0; x < box.m_x1; ++x)
            for (size_t other = 0; other < picture.m_cells.size(); ++other)
                if (other != index && !WithinCell(picture, cell, x, y) &&
                    WithinCell(picture, picture.m_cells[other], x, y))
                    own[at(x, y)] = false;
    return font.Closest(
        [&](const FontGlyph& glyph) {
            float difference = 0.0f;
            for (int32_t y = box.m_y0; y < box.m_y1; ++y)
                for (int32_t x = box.m_x0; x < box.m_x1; ++x)
                {
                    if (!own[at(x, y)])
                        continue;
                    const float drawn = font.Coverage(glyph, (float(x) + 0.5f - box.m_left) / picture.m_texelAcross,
                                                      (float(y) + 0.5f - box.m_top) / picture.m_texelDown);
                    const auto scene = float(Brightness(behind, x, y));
                    difference += std::fabs(float(Brightness(frame, x, y)) - (scene + (765.0f - scene) * drawn));
                }
            return difference;
        },
        kUnread);
}

/// The text the picture shows in its cells, left to right, with a space where the gap between two
/// glyphs is wider than half the font's space.
std::string ReadText(const Picture& picture, const PresentedFrame& behind, const DemoFontGlyphs& font)
{
    const std::vector<ScreenRect>& cells = picture.m_cells;
    const float spaceWidth = float(font.m_source.m_metrics.m_spaceWidth) * picture.m_texelAcross /
                             (picture.m_viewport[2] * float(picture.m_frame.m_width));
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        if (i > 0 && cells[i].m_x - (cells[i - 1].m_x + cells[i - 1].m_width) > 0.5f * spaceWidth)
            text += ' ';
        text += ReadCell(picture, behind, font, i);
    }
    return text;
}

/// How much brighter the picture is on the strokes of the glyphs than between them, over the given
/// cells with the given characters (spaces have no cell): the mean over the cells of the mean
/// brightness where the glyph covers at least kStroke less that where it covers under kClear.
float StrokeInk(const Picture& picture, const std::vector<ScreenRect>& cells, const std::string& glyphs,
                const DemoFontGlyphs& font)
{
    float sum = 0.0f;
    int32_t counted = 0;
    for (size_t i = 0; i < cells.size() && i < glyphs.size(); ++i)
    {
        const FontGlyph* const glyph = font.Find(glyphs[i]);
        const CellBox box = PlaceCell(picture, cells[i]);
        if (glyph == nullptr || box.Empty())
            continue;
        float stroke = 0.0f;
        float clear = 0.0f;
        int32_t strokePixels = 0;
        int32_t clearPixels = 0;
        for (int32_t y = box.m_y0; y < box.m_y1; ++y)
            for (int32_t x = box.m_x0; x < box.m_x1; ++x)
            {
                const float drawn = font.Coverage(*glyph, (float(x) + 0.5f - box.m_left) / picture.m_texelAcross,
                                                  (float(y) + 0.5f - box.m_top) / picture.m_texelDown);
                if (drawn >= kStroke)
                {
                    stroke += float(Brightness(picture.m_frame, x, y));
                    ++strokePixels;
                }
                else if (drawn < kClear)
                {
                    clear += float(Brightness(picture.m_frame, x, y));
                    ++clearPixels;
                }
            }
        if (strokePixels == 0 || clearPixels == 0)
            continue;
        sum += stroke / float(strokePixels) - clear / float(clearPixels);
        ++counted;
    }
    return counted > 0 ? sum / float(counted) : 0.0f;
}

/// The mean brightness change per pixel between two pictures over a cell's box on the first.
float CellChange(const Picture& first, const Picture& second, const ScreenRect& cell)
{
    const CellBox box = PlaceCell(first, cell);
    if (box.Empty() || first.m_frame.m_width != second.m_frame.m_width ||
        first.m_frame.m_height != second.m_frame.m_height)
        return 0.0f;
    float change = 0.0f;
    for (int32_t y = box.m_y0; y < box.m_y1; ++y)
        for (int32_t x = box.m_x0; x < box.m_x1; ++x)
            change += float(std::abs(Brightness(first.m_frame, x, y) - Brightness(second.m_frame, x, y)));
    return change / float((box.m_x1 - box.m_x0) * (box.m_y1 - box.m_y0));
}

std::string WithoutSpaces(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}
} // namespace RetryPromptPicture

TEST(RetryPromptPicture, ThePromptReadsEightThenSevenAfterACountAndIsGoneAfterTheRetry)
{
    namespace P = RetryPromptPicture;
    const DemoFontGlyphs font;
    ASSERT_TRUE(font.m_made) << font.m_error;
    P::s_seen = P::Seen{};
    P::s_start = std::make_unique<TitleStart>(ETitleEra_Then);
    GlScriptRun settings = TitleGlScriptRun(P::kFrameLimit);
    settings.m_secondsPerFrame = P::kSecondsPerFrame;
    RunGlScript<P::Script>(settings);
    const std::string where = P::s_start->WhereItStands();
    P::s_start.reset();

    const P::Seen& run = P::s_seen;
    ASSERT_EQ(run.m_phase, P::Seen::EPhase_Done) << where;
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_TRUE(run.m_started) << "Delivery is played";
    ASSERT_TRUE(run.m_checkpoint) << "its start saved the restart checkpoint";
    ASSERT_TRUE(run.m_before.m_taken && run.m_eight.m_taken && run.m_seven.m_taken && run.m_after.m_taken);

    // The prompt shows 8, then 7 a count later.
    ASSERT_TRUE(run.m_eight.m_promptVisible);
    EXPECT_EQ(run.m_eight.m_promptValue, 8);
    ASSERT_TRUE(run.m_seven.m_promptVisible);
    EXPECT_EQ(run.m_seven.m_promptValue, 7);
    ASSERT_GE(run.m_eight.m_cells.size(), 7u);
    ASSERT_EQ(run.m_seven.m_cells.size(), run.m_eight.m_cells.size());
    const std::string eight = P::ReadText(run.m_eight, run.m_before.m_frame, font);
    const std::string seven = P::ReadText(run.m_seven, run.m_before.m_frame, font);
    EXPECT_EQ(eight, "Retry? 8") << "the picture reads \"" << eight << "\"";
    EXPECT_EQ(seven, "Retry? 7") << "the picture reads \"" << seven << "\"";
    const float digitChange = P::CellChange(run.m_eight, run.m_seven, run.m_eight.m_cells.back());
    EXPECT_GT(digitChange, P::kDigitChange) << "the digit's cell changed";

    // The prompt's strokes stand out of the picture while it shows; before it opened and after the
    // retry, nothing of it stands in its cells.
    const std::string glyphs = P::WithoutSpaces("Retry? 7");
    const float inkShown = P::StrokeInk(run.m_seven, run.m_seven.m_cells, glyphs, font);
    const float inkBefore = P::StrokeInk(run.m_before, run.m_seven.m_cells, glyphs, font);
    EXPECT_GT(inkShown, P::kDrawnInk) << "the prompt's white strokes";
    EXPECT_LT(std::fabs(inkBefore), P::kNoInk) << "no prompt before it opened";
    EXPECT_EQ(run.m_statusAfter, P::kPlayed) << "Delivery is played again";
    EXPECT_FALSE(run.m_after.m_promptVisible) << "the retry hid the prompt";
    const float inkAfter = P::StrokeInk(run.m_after, run.m_seven.m_cells, glyphs, font);
    EXPECT_LT(std::fabs(inkAfter), P::kNoInk) << "no glyph of the prompt after the retry";
    std::printf("digit cell change %.1f; stroke ink: before %.1f, with 7 %.1f, after the retry %.1f\n",
                double(digitChange), double(inkBefore), double(inkShown), double(inkAfter));
}
