// The game run over the demo tree on SDL and OpenGL, the other backends null, with a clock that
// moves one game tick a frame: the pause menu's save pages walked by keys. The picture of the save
// list shows, on the line of the save the player named "RUN1", the same glyphs the name entry
// showed while the name was typed, and other glyphs than the empty line's "(New save)".
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/views/ViewportFractions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/SaveMenuWalk.h"
#include "tests/support/gl/MenuInk.h"
#include "tests/support/gl/RendererPictureFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace SaveListPicture
{
constexpr double kSecondsPerFrame = 1.0 / 120.0;
/// The walk's steps the pictures are read before: Return on the save list's empty line, Return
/// after the typed name, and Return on the load list's first line.
constexpr size_t kOnEmptyLine = 7;
constexpr size_t kOnTypedName = 8;
constexpr size_t kOnListedSave = 11;
/// The name's box on the name entry page and on the list's first line (data-src/GUI/PAUSE*.menu).
constexpr float kNameX = 0.11f;
constexpr float kNameWidth = 0.3f;
constexpr float kNameHeight = 0.03f;
constexpr float kEntryNameTop = 0.43f;
constexpr float kFirstLineNameTop = 0.153f;
/// The labels' colours: black on the focused line, the text widgets' default white elsewhere.
constexpr std::array<int, 3> kFocusedInk = {0x00, 0x00, 0x00};
constexpr std::array<int, 3> kInk = {0xFF, 0xFF, 0xFF};
constexpr int kInkTolerance = 60;
constexpr int kLeastInk = 20;
/// Two boxes of the same text differ in at most this share of columns (edge pixels of another
/// colour); two different texts in at least the second.
constexpr float kMostSameTextDifference = 0.03f;
constexpr float kLeastOtherTextDifference = 0.08f;

struct Seen
{
    MenuInk m_emptyLine;
    MenuInk m_typedName;
    MenuInk m_listedSave;
    int m_pictures = 0;
    bool m_quitPosted = false;
    std::string m_pages;
};
Seen s_seen;

MenuInk ReadNameInk(float top, const std::array<int, 3>& colour)
{
    PresentedFrame frame;
    if (!ReadShownFrame(frame))
        return {};
    ++s_seen.m_pictures;
    return ReadMenuInk(frame, GetViewportTopFraction(), GetViewportHeightFraction(), kNameX, top, kNameWidth,
                       kNameHeight, colour, kInkTolerance);
}

class Script final : public CountdownTimer
{
public:
    Script()
    {
        m_walk.m_beforeKey = [](size_t step) {
            if (step == kOnEmptyLine)
                s_seen.m_emptyLine = ReadNameInk(kFirstLineNameTop, kFocusedInk);
            if (step == kOnTypedName)
                s_seen.m_typedName = ReadNameInk(kEntryNameTop, kInk);
            if (step == kOnListedSave)
                s_seen.m_listedSave = ReadNameInk(kFirstLineNameTop, kFocusedInk);
        };
    }
    void Update() override
    {
        CountdownTimer::Update();
        m_walk.Update();
        s_seen.m_pages = m_walk.Pages();
        if (m_walk.NextStep() > kOnListedSave)
            PostQuitOnce(s_seen.m_quitPosted);
    }

private:
    SaveMenuWalk m_walk{SaveMenuWalk::SaveThenLoad("RUN1")};
};


void RunAndLook()
{
    s_seen = Seen{};
    RunGlScript<Script>(kSecondsPerFrame, "2000");

    ASSERT_TRUE(s_seen.m_quitPosted) << "the walk ran to the load list: " << s_seen.m_pages;
    ASSERT_EQ(s_seen.m_pictures, 3);
    EXPECT_GE(s_seen.m_typedName.m_pixels, kLeastInk) << "the typed name";
    EXPECT_GE(s_seen.m_listedSave.m_pixels, kLeastInk) << "the listed save";
    EXPECT_GE(s_seen.m_emptyLine.m_pixels, kLeastInk) << "the empty line";
    EXPECT_LE(MenuInkColumnDifference(s_seen.m_listedSave, s_seen.m_typedName), kMostSameTextDifference)
        << "the list line shows the typed name";
    EXPECT_GE(MenuInkColumnDifference(s_seen.m_listedSave, s_seen.m_emptyLine), kLeastOtherTextDifference)
        << "and not the empty line's text";
}
} // namespace SaveListPicture

TEST(SaveListPicture, TheListedSaveShowsTheNameThePlayerTyped)
{
    SaveListPicture::RunAndLook();
}
