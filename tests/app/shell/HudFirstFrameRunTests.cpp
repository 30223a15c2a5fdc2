// The HUD's first frame after a game is loaded, begun on the title as a player begins it: the
// "Then" era's health read-out already shows the player's full health, as whole digits, when the
// HUD draws for the first time. The digits are read from the texture windows the HUD gave their
// sprites, which is what the player sees of them.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/TitleStart.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
/// The "Then" health digits, hundreds to units, and the digit picture's cell pitch in texels of 128.
constexpr int32_t kThenHealthDigits[] = {129, 130, 131};
constexpr float kDigitPitch = 11.0f / 128.0f;

struct HudFirstFrameSeen
{
    std::string m_health; ///< the digits as drawn first; '?' for one between two digits
    bool m_quitPosted = false;
};
HudFirstFrameSeen s_firstFrame;
std::unique_ptr<TitleStart> s_firstFrameStart;

/// The digit a rolling digit's sprite shows whole, or '?' when its window stands between two.
char DigitShown(const OverlayItem& sprite)
{
    const float cell = sprite.m_uv[0] / kDigitPitch;
    const bool whole = std::fabs(sprite.m_uv[1] - 0.5f) < 1e-3f && std::fabs(cell - std::round(cell)) < 1e-3f;
    return whole ? char('0' + int(std::round(cell)) % 10) : '?';
}

class HudFirstFrameWatch final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_firstFrameStart->Update();
        OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        HudItemSet* const hud = overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
        const SessionController* const session = PlaySession();
        if (s_firstFrame.m_health.empty() && hud != nullptr && hud->GetUpdateCount() > 0 && session != nullptr &&
            session->GetWorldSteps() > 0 && LevelData::Get().GetCurrentIndex() == TitleEraLevel(ETitleEra_Then))
        {
            // Play's first frame: the HUD's digits as that frame showed them.
            for (const int32_t id : kThenHealthDigits)
            {
                const OverlayItem* const sprite = overlays->GetOverlaySet().FindSprite(id);
                s_firstFrame.m_health += sprite != nullptr ? DigitShown(*sprite) : '-';
            }
        }
        if (!s_firstFrame.m_health.empty())
            PostQuitOnce(s_firstFrame.m_quitPosted);
    }
};
} // namespace

TEST(HudFirstFrameRun, TheThenHealthReadOutShowsFullHealthOnTheFirstFrameAfterALoad)
{
    s_firstFrame = HudFirstFrameSeen{};
    s_firstFrameStart = std::make_unique<TitleStart>(ETitleEra_Then);
    RunGameFromTitle(FrameClockedParts(1.0 / 60.0), "20000", [] {
        RegisterService(&CreateOnHeap<HudFirstFrameWatch, CountdownTimer>, EService_CountdownTimer);
    });
    ASSERT_TRUE(s_firstFrame.m_quitPosted) << s_firstFrameStart->WhereItStands();
    EXPECT_EQ(s_firstFrame.m_health, "100");
    s_firstFrameStart.reset();
}
