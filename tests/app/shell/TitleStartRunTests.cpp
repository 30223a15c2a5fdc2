// The runs' way into play as a player takes it, in each era: the boot's films skipped by Space,
// the legal notice, "New game" with a save named on the keys, and for "Now" the pause menu's
// "Other era". The run ends once play in the era has begun and gone on: the level, the era's car
// under the player and the save on disk show where the keys led.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/TitleStart.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string kTitleStartSave = "/home/player/Documents/My Games/Tamsol Pelorand/Newbie.QVRSave";

struct TitleStartSeen
{
    int m_level = -1;
    uint32_t m_carModel = 0;
    bool m_saved = false;
    bool m_quitPosted = false;
};
TitleStartSeen s_titleStartSeen;
std::unique_ptr<TitleStart> s_titleStart;
MemoryHostFileSystem* s_titleStartFiles = nullptr;

/// Walks the title start each tick; once play in the era has gone on for a second, notes what it
/// found and ends the run.
class TitleStartWatch final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_titleStart->Update();
        const SessionController* const session = PlaySession();
        if (!s_titleStart->InPlay() || session == nullptr || session->GetWorldSteps() < 60)
            return;
        if (!s_titleStartSeen.m_quitPosted)
        {
            s_titleStartSeen.m_level = LevelData::Get().GetCurrentIndex();
            const VehicleBody* const car = PlayersCar();
            const VehicleDefinition* const definition = car != nullptr ? car->GetDefinition() : nullptr;
            s_titleStartSeen.m_carModel = definition != nullptr ? definition->GetModelId() : 0u;
            std::vector<uint8_t> bytes;
            s_titleStartSeen.m_saved = s_titleStartFiles != nullptr &&
                                       s_titleStartFiles->GetFileBytes(kTitleStartSave, bytes) && !bytes.empty();
        }
        PostQuitOnce(s_titleStartSeen.m_quitPosted);
    }
};

struct TitleStartCase
{
    ETitleEra m_era;
    uint32_t m_carModel;
};

class TitleStartRun : public testing::TestWithParam<TitleStartCase>
{
};
} // namespace

TEST_P(TitleStartRun, TheKeysLeadFromTheBootIntoPlayInTheEraWithItsCarAndTheNewSave)
{
    const TitleStartCase& era = GetParam();
    s_titleStartSeen = TitleStartSeen{};
    s_titleStart = std::make_unique<TitleStart>(era.m_era);
    RunGameFromTitle(
        FrameClockedParts(1.0 / 120.0), "20000",
        [] { RegisterService(&CreateOnHeap<TitleStartWatch, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& tree) { s_titleStartFiles = &tree; });
    s_titleStartFiles = nullptr;

    ASSERT_TRUE(s_titleStartSeen.m_quitPosted) << s_titleStart->WhereItStands();
    EXPECT_EQ(s_titleStartSeen.m_level, TitleEraLevel(era.m_era));
    EXPECT_EQ(s_titleStartSeen.m_carModel, era.m_carModel) << "the era's car under the player";
    EXPECT_TRUE(s_titleStartSeen.m_saved) << "Newbie.QVRSave was written by the new game";
    s_titleStart.reset();
}

INSTANTIATE_TEST_SUITE_P(Eras, TitleStartRun,
                         testing::Values(TitleStartCase{ETitleEra_Then, DemoVehicleData::kPlayerCarThen},
                                         TitleStartCase{ETitleEra_Now, DemoVehicleData::kPlayerCarNow}),
                         [](const testing::TestParamInfo<TitleStartCase>& eraCase) {
                             return std::string(TitleEraName(eraCase.param.m_era));
                         });
