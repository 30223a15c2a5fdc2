// The demo through OpenGL from the title in each era: Escape pauses, M opens the pause menu's map and
// N steps through its markers until Delivery's (open in free roam) is selected. The map page's foot
// strip then reads the selected marker's mission name, "Delivery", in the game's own font, over the
// full map.
#include "tests/support/app/MenuGlyphReading.h"
#include "tests/support/app/MenuPicture.h"
#include "tests/support/app/PauseMapKeys.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/TitlePictureRun.h"
#include "tests/support/app/TitleStart.h"
#include "tests/support/app/TitleStartScript.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/PauseMapOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace MarkerNamePicture
{
/// Where Delivery's marker stands (data-src/Missions/FreeRoam.txt, marker11).
const Vector4 kDeliveryMarker{4.0f, 0.5f, -420.0f, 1.0f};
/// The map page's line for the selected place (screen "Map" of data-src/GUI/PAUSETHEN.menu and PAUSENOW.menu).
constexpr MenuTextBox kNameBox{0.02f, 0.855f, 0.96f, 0.045f};
/// World steps of play before Escape: the HUD holds the open missions' markers by then.
constexpr int32_t kPlaySteps = 120;
/// Ticks the selection stands before its picture.
constexpr int32_t kSelectedTicks = 60;
/// The most ticks the keys may take from Escape to the marker's selection.
constexpr int32_t kMostKeyTicks = 600;

enum EPhase
{
    EPhase_Title,
    EPhase_Play,
    EPhase_Keys,
    EPhase_Selected,
    EPhase_Done,
};

struct Seen
{
    EPhase m_phase = EPhase_Title;
    int32_t m_failedPhase = -1;
    bool m_quitPosted = false;
    PauseMapKeys::MarkerWay m_way;
    std::u16string m_selectedLabel;
    MenuPictureSeen m_picture;
    ExpectedMenuText m_name;
    ExpectedMenuText m_otherName;
};
Seen s_seen;
std::unique_ptr<TitleStart> s_start;

bool IsWhiteInk(const PresentedFrame& frame, uint32_t x, uint32_t y)
{
    const std::array<int, 3> rgb = PixelRgb(frame, x, y);
    return std::min({rgb[0], rgb[1], rgb[2]}) >= 200;
}

class Script final : public TitleStartScript
{
protected:
    TitleStart& Title() override { return *s_start; }
    bool Done() const override { return s_seen.m_phase == EPhase_Done; }
    void Play(SessionController& session) override
    {
        Seen& run = s_seen;
        switch (run.m_phase)
        {
        case EPhase_Title:
            m_from = session.GetWorldSteps();
            run.m_phase = EPhase_Play;
            break;
        case EPhase_Play:
            if (session.GetWorldSteps() - m_from >= kPlaySteps)
            {
                m_from = m_ticks;
                run.m_way.m_marker = kDeliveryMarker;
                run.m_phase = EPhase_Keys;
            }
            break;
        case EPhase_Keys:
            // Escape, M, then N until the marker is selected (the way's T never comes: the run
            // stops tapping once the marker is selected). The world stands still while paused, so
            // the ticks count.
            if (PauseMapKeys::IsMarkerSelected(kDeliveryMarker))
            {
                PauseMapKeys::LookBeforeTap(PauseMapKeys::Tap::ELook_MarkerSelected, run.m_way.m_seen);
                m_from = m_ticks;
                run.m_phase = EPhase_Selected;
            }
            else if (run.m_way.m_gaveUp || m_ticks - m_from > kMostKeyTicks)
                Fail();
            else
                (void)PauseMapKeys::TeleportToMarker(m_ticks - m_from, run.m_way);
            break;
        case EPhase_Selected:
            if (run.m_way.m_heldKey != 0)
            {
                QueueScriptedKey(run.m_way.m_heldKey, false);
                run.m_way.m_heldKey = 0;
            }
            if (m_ticks - m_from >= kSelectedTicks)
            {
                if (const PauseMapOverlay* map = PauseMapKeys::OpenPauseMap())
                    if (map->GetSelection().m_label != nullptr)
                        run.m_selectedLabel = map->GetSelection().m_label;
                TakeMenuPicture(run.m_picture);
                run.m_name = LayOutMenuText(u"Delivery", kNameBox);
                run.m_otherName = LayOutMenuText(u"Lap race", kNameBox);
                Finish();
            }
            break;
        default:
            break;
        }
    }

private:
    void Fail()
    {
        s_seen.m_failedPhase = s_seen.m_phase;
        Finish();
    }
    void Finish()
    {
        if (s_seen.m_way.m_heldKey != 0)
            QueueScriptedKey(s_seen.m_way.m_heldKey, false);
        s_seen.m_phase = EPhase_Done;
        PostQuitOnce(s_seen.m_quitPosted);
    }

    int32_t m_from = 0;
};
} // namespace MarkerNamePicture

class MarkerNameTitlePicture : public testing::TestWithParam<ETitleEra>
{
};

TEST_P(MarkerNameTitlePicture, ThePauseMapReadsTheSelectedMarkersMissionName)
{
    namespace P = MarkerNamePicture;
    P::s_seen = P::Seen{};
    P::s_start = std::make_unique<TitleStart>(GetParam());
    RunGlScript<P::Script>(TitleGlScriptRun("30000"));

    const P::Seen& seen = P::s_seen;
    ASSERT_EQ(seen.m_phase, P::EPhase_Done) << P::s_start->WhereItStands();
    ASSERT_EQ(seen.m_failedPhase, -1) << "every phase ended in time; N tapped " << seen.m_way.m_nextTaps << " times";
    EXPECT_TRUE(seen.m_way.m_seen.m_paused) << "Escape paused";
    EXPECT_TRUE(seen.m_way.m_seen.m_mapOpened) << "M opened the map";
    EXPECT_EQ(seen.m_selectedLabel, u"Delivery") << "the selected marker carries its mission's name";
    ASSERT_TRUE(seen.m_picture.m_taken);
    EXPECT_EQ(seen.m_picture.m_screen, "Map");
    EXPECT_TRUE(MenuTextReadsAs(seen.m_picture, seen.m_name, P::IsWhiteInk)) << "the map reads \"Delivery\"";
    EXPECT_FALSE(MenuTextReadsAs(seen.m_picture, seen.m_otherName, P::IsWhiteInk)) << "nor another mission's name";
    P::s_start.reset();
}

INSTANTIATE_TEST_SUITE_P(Eras, MarkerNameTitlePicture, testing::Values(ETitleEra_Then, ETitleEra_Now),
                         [](const testing::TestParamInfo<ETitleEra>& era) {
                             return std::string(TitleEraName(era.param));
                         });
