// Two games one after the other in one run of the program, each begun from the title by the keys:
// the first is switched to the "Now" era from the pause menu; the second, begun by New game, starts
// in "Then" as every new game does, not in the era the first game was switched to.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/TitleStart.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
std::unique_ptr<TitleStart> s_eraAfterStart;
int s_eraAfterLevel = -1;
bool s_eraAfterQuit = false;
/// World steps after the walk's last key within which the era's level must be in play.
constexpr int32_t kEraAfterSteps = 600;
int32_t s_eraAfterWalkedAt = -1;

/// Walks the title start; once its keys are all given, notes the level in play and ends the run.
class EraAfterWatch final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_eraAfterStart->Update();
        const SessionController* const session = PlaySession();
        if (session == nullptr || !s_eraAfterStart->Walk().Done())
            return;
        if (s_eraAfterWalkedAt < 0)
            s_eraAfterWalkedAt = session->GetWorldSteps();
        if (s_eraAfterStart->InPlay() || session->GetWorldSteps() > s_eraAfterWalkedAt + kEraAfterSteps)
        {
            s_eraAfterLevel = LevelData::Get().GetCurrentIndex();
            PostQuitOnce(s_eraAfterQuit);
        }
    }
};

/// One game from the boot into play in the era; answers the level that was in play at its end.
int PlayFromTitle(ETitleEra era)
{
    s_eraAfterStart = std::make_unique<TitleStart>(era);
    s_eraAfterLevel = -1;
    s_eraAfterQuit = false;
    s_eraAfterWalkedAt = -1;
    RunGameFromTitle(FrameClockedParts(1.0 / 30.0), "20000",
                     [] { RegisterService(&CreateOnHeap<EraAfterWatch, CountdownTimer>, EService_CountdownTimer); });
    EXPECT_TRUE(s_eraAfterQuit) << s_eraAfterStart->WhereItStands();
    s_eraAfterStart.reset();
    return s_eraAfterLevel;
}
} // namespace

TEST(NewGameAfterOtherEraRun, ANewGameAfterAGameSwitchedToNowStartsInThen)
{
    ASSERT_EQ(PlayFromTitle(ETitleEra_Now), TitleEraLevel(ETitleEra_Now));
    EXPECT_EQ(PlayFromTitle(ETitleEra_Then), TitleEraLevel(ETitleEra_Then));
}
