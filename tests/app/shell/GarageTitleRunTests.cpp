// The garage as a new player reaches it, in each era: the title's "New game" (and for "Now" the
// pause menu's "Other era"), then the arrow keys drive the car from the start across the city to
// the nearest garage door, where free roam opens the garage with the car on its turntable. The
// traffic within 30 m of the garage is hidden while it shows; springs offered at the era's price
// are refused for want of money, without the purchase sound; driving out shows the traffic again.
// In the garage the pad is pulled out: the controller screen holds the menu against the keys with
// the music paused, and putting the pad back lets it go on.
#include "core/registry/ServiceRegistry.h"
#include "game/flow/FlowTargets.h"
#include "game/garage/GarageData.h"
#include "platform/null/NullControllerSystem.h"
#include "platform/null/NullParts.h"
#include "platform/null/RecordingAudioDevice.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GarageVisitKeys.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitleStart.h"
#include "sound/music/MusicControl.h"
#include "ui/GuiQueryChannel.h"
#include "vehicles/system/VehicleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the shard builds its tests as one unit.
namespace GarageTitleRun
{
using namespace GarageVisitKeys;

constexpr float kNearbyRadius = 30.0f;

struct GarageTitleSeen
{
    std::string m_log;
    bool m_inPlay = false;
    bool m_inGarage = false;
    int m_garage = -1;
    float m_previewFromTurntable = -1.0f;
    uint32_t m_playerModel = 0;
    uint32_t m_previewModel = 0;
    /// The vehicles within 30 m of the garage as it opened (the player's excepted), and how many of
    /// them were hidden while it showed and are shown again after.
    int m_nearby = 0;
    int m_nearbyHidden = 0;
    int m_nearbyShownAfter = 0;
    int32_t m_price = -1;
    int32_t m_moneyBefore = -1;
    int32_t m_moneyAfter = -1;
    bool m_notEnough = false;
    /// Purchase sounds begun between "Yes" and "NotEnou".
    int m_purchaseSounds = 0;
    bool m_drivenOut = false;
    bool m_quitPosted = false;
    /// The pad pulled out in the garage: the music before, the screen and the music while it is
    /// away (after Return and Escape), whether the garage stayed, and the screen and music after.
    bool m_musicBeforePull = false;
    std::string m_screenWithoutPad;
    bool m_musicPausedWithoutPad = false;
    bool m_stayedWithoutPad = false;
    std::string m_screenWithPadBack;
    bool m_musicAfterPadBack = false;
};
GarageTitleSeen s_titleGarageSeen;
std::unique_ptr<TitleStart> s_titleGarageStart;
NullControllerSystem* s_titleGaragePad = nullptr;

bool MusicPlaying()
{
    const MusicControl* const music = GetService<MusicControl>(EService_MusicControl);
    return music != nullptr && music->IsPlaying() && !music->IsPaused();
}
bool MusicPaused()
{
    const MusicControl* const music = GetService<MusicControl>(EService_MusicControl);
    return music != nullptr && music->IsPlaying() && music->IsPaused();
}

/// Drives from the start to the west garage's door on the arrows, then in the garage asks for
/// springs, confirms, drives out and looks around.
class GarageTitleScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_titleGarageStart->Update();
        ++m_ticks;
        if (m_release)
        {
            ReleaseMenuKeys();
            m_release = false;
        }
        if (!s_titleGarageStart->InPlay())
            return;
        s_titleGarageSeen.m_inPlay = true;
        switch (m_step)
        {
        case EStep_Drive:
            Drive();
            break;
        case EStep_Opened:
            Opened();
            break;
        case EStep_PullPad:
            PullPad();
            break;
        case EStep_KeysWithoutPad:
            if (Settled())
                Press(kEscape, EStep_PadAway);
            break;
        case EStep_PadAway:
            PadAway();
            break;
        case EStep_PadBack:
            PadBack();
            break;
        case EStep_ToPerformance:
            if (Settled() && FocusOn(kGaragePerformance))
                Press(kReturn, EStep_ToSprings);
            break;
        case EStep_ToSprings:
            // "Suspension", "Springs": each page opens on its first button.
            if (Settled())
            {
                Log("towards springs");
                if (ScreenOf(kGarageMenu) == "BuyConf")
                    Next(EStep_Confirm);
                else
                    Press(kReturn, EStep_ToSprings);
            }
            break;
        case EStep_Confirm:
            Confirm();
            break;
        case EStep_Refused:
            Refused();
            break;
        case EStep_ToDriveOut:
            if (Settled())
            {
                if (ScreenOf(kGarageMenu) != "Main")
                    Press(kEscape, EStep_ToDriveOut);
                else if (FocusOn(kGarageDriveOut))
                    Press(kReturn, EStep_Leave);
            }
            break;
        case EStep_Leave:
            if (Settled())
                Press(kReturn, EStep_Out);
            break;
        case EStep_Out:
            Out();
            break;
        case EStep_Done:
            if (m_ticks > 30)
                PostQuitOnce(s_titleGarageSeen.m_quitPosted);
            break;
        }
    }

private:
    enum EStep
    {
        EStep_Drive,
        EStep_Opened,
        EStep_PullPad,
        EStep_KeysWithoutPad,
        EStep_PadAway,
        EStep_PadBack,
        EStep_ToPerformance,
        EStep_ToSprings,
        EStep_Confirm,
        EStep_Refused,
        EStep_ToDriveOut,
        EStep_Leave,
        EStep_Out,
        EStep_Done,
    };

    bool Settled() const { return m_ticks >= kSettle; }
    void Next(EStep step)
    {
        m_step = step;
        m_ticks = 0;
    }
    void Press(uint8_t key, EStep next)
    {
        ReleaseMenuKeys();
        HoldScriptedKey(key, m_menuKeys[key], true);
        m_release = true;
        Next(next);
    }
    void ReleaseMenuKeys()
    {
        for (int key = 0; key < 256; ++key)
            HoldScriptedKey(uint8_t(key), m_menuKeys[key], false);
    }
    bool FocusOn(int32_t widget)
    {
        if (Menus().GetFocus(kGarageMenu) == widget)
            return true;
        if (++m_moves > 40)
            Log("focus stuck");
        else
            Press(kDown, m_step);
        return false;
    }
    void Log(const std::string& what)
    {
        const std::string line = what + " [garage " + ScreenOf(kGarageMenu) + " focus " +
                                 std::to_string(Menus().GetFocus(kGarageMenu)) + ", money " + std::to_string(Money()) +
                                 "]\n";
        s_titleGarageSeen.m_log += line;
    }

    void Drive()
    {
        VehicleBody* const car = PlayerCar();
        if (GarageCurrent())
        {
            m_drive.Release();
            NoteNearby();
            Next(EStep_Opened);
            return;
        }
        if (car != nullptr && m_drive.Step(*car))
            Log("road point " + std::to_string(m_drive.m_point) + " damage " + std::to_string(car->GetDamage()) +
                " speed " + std::to_string(car->GetSpeed()));
    }

    /// The vehicles within 30 m of the garage as it opens, the player's own excepted.
    void NoteNearby()
    {
        m_nearby.clear();
        VehicleSystem* const system = VehicleSystem::Get();
        if (system == nullptr)
            return;
        VehicleBody* found[VehicleSystem::kMaxNear] = {};
        const Vector4 garage = GarageData::GetGaragePosition(kWestGarage);
        const int32_t count = system->FindVehiclesNear(garage, found, VehicleSystem::kMaxNear, kNearbyRadius);
        for (int32_t i = 0; i < count; ++i)
        {
            if (found[i] != GarageEditor::Get().GetVehicle())
                m_nearby.push_back(found[i]);
        }
        s_titleGarageSeen.m_nearby = int(m_nearby.size());
    }

    void Opened()
    {
        GarageEditor& editor = GarageEditor::Get();
        if (!Settled() || !Menus().IsOpen(kGarageMenu) || editor.GetPreviewVehicle() == nullptr)
            return;
        s_titleGarageSeen.m_inGarage = true;
        s_titleGarageSeen.m_garage = editor.GetGarage();
        s_titleGarageSeen.m_playerModel = ModelOf(editor.GetVehicle());
        s_titleGarageSeen.m_previewModel = ModelOf(editor.GetPreviewVehicle());
        s_titleGarageSeen.m_previewFromTurntable =
            DistanceTo(editor.GetPreviewVehicle(), GarageTable::kGarages[kWestGarage].m_position);
        const VehicleSystem* const system = VehicleSystem::Get();
        for (const VehicleBody* vehicle : m_nearby)
            s_titleGarageSeen.m_nearbyHidden += system != nullptr && system->IsHidden(vehicle) ? 1 : 0;
        s_titleGarageSeen.m_moneyBefore = Money();
        Log("in the garage");
        Next(EStep_PullPad);
    }

    /// With the focus on "Drive out", the pad goes and Return is pressed at once.
    void PullPad()
    {
        if (!Settled() || !FocusOn(kGarageDriveOut))
            return;
        s_titleGarageSeen.m_musicBeforePull = MusicPlaying();
        s_titleGaragePad->SetPadConnected(false);
        Log("pad pulled");
        Press(kReturn, EStep_KeysWithoutPad);
    }

    void PadAway()
    {
        if (!Settled())
            return;
        s_titleGarageSeen.m_screenWithoutPad = ScreenOf(kGarageMenu);
        s_titleGarageSeen.m_musicPausedWithoutPad = MusicPaused();
        s_titleGarageSeen.m_stayedWithoutPad = GarageCurrent() && Menus().IsOpen(kGarageMenu);
        Log("without the pad");
        s_titleGaragePad->SetPadConnected(true);
        Next(EStep_PadBack);
    }

    void PadBack()
    {
        if (!Settled())
            return;
        s_titleGarageSeen.m_screenWithPadBack = ScreenOf(kGarageMenu);
        s_titleGarageSeen.m_musicAfterPadBack = MusicPlaying();
        Log("pad back");
        Next(EStep_ToPerformance);
    }

    void Confirm()
    {
        if (!Settled())
            return;
        // The price as the confirmation's widget asks for it.
        if (GuiQueryChannel* channel = GetService<GuiQueryChannel>(EService_GuiQueryChannel))
            s_titleGarageSeen.m_price = channel->QueryQuad("ve_stat_buy_price").m_values[0];
        Log("confirming");
        m_voicesBefore = PurchaseSoundVoices();
        Press(kReturn, EStep_Refused);
    }

    void Refused()
    {
        s_titleGarageSeen.m_purchaseSounds =
            std::max(s_titleGarageSeen.m_purchaseSounds, PurchaseSoundVoices() - m_voicesBefore);
        if (ScreenOf(kGarageMenu) == "NotEnou")
            s_titleGarageSeen.m_notEnough = true;
        if (!Settled())
            return;
        s_titleGarageSeen.m_moneyAfter = Money();
        Log("refused");
        Press(kEscape, EStep_ToDriveOut);
    }

    void Out()
    {
        VehicleBody* const car = PlayerCar();
        if (PlaySession() == nullptr || car == nullptr)
            return;
        if (!s_titleGarageSeen.m_drivenOut)
        {
            s_titleGarageSeen.m_drivenOut = true;

            const VehicleSystem* const system = VehicleSystem::Get();
            for (const VehicleBody* vehicle : m_nearby)
                s_titleGarageSeen.m_nearbyShownAfter += system != nullptr && !system->IsHidden(vehicle) ? 1 : 0;
            Log("driven out");
        }
        Next(EStep_Done);
    }

    EStep m_step = EStep_Drive;
    int m_ticks = 0;
    int m_moves = 0;
    int m_voicesBefore = 0;
    bool m_release = false;
    bool m_menuKeys[256] = {};
    WestGarageDrive m_drive;
    std::vector<const VehicleBody*> m_nearby;
};

struct GarageTitleCase
{
    ETitleEra m_era;
    int32_t m_springsPrice;
};

} // namespace GarageTitleRun

class GarageTitleRunTest : public testing::TestWithParam<GarageTitleRun::GarageTitleCase>
{
};

TEST_P(GarageTitleRunTest, TheArrowsDriveToTheNearestDoorAndTheGarageShowsRefusesAndLetsTheCarOut)
{
    using namespace GarageTitleRun;
    const GarageTitleCase& era = GetParam();
    s_titleGarageSeen = GarageTitleSeen{};
    s_titleGarageStart = std::make_unique<TitleStart>(era.m_era);
    PlatformParts parts = FrameClockedParts(1.0 / 120.0);
    parts.m_audio = std::make_unique<NullAudioSystem>(std::make_shared<AudioCallLog>());
    auto controllers = std::make_unique<NullControllerSystem>();
    controllers->SetPadLibraryLoaded(true);
    controllers->SetPadConnected(true);
    s_titleGaragePad = controllers.get();
    parts.m_controllers = std::move(controllers);
    const LowRateDrawing lowRate;
    RunGameFromTitle(std::move(parts), "100000", [] {
        RegisterService(&CreateOnHeap<GarageTitleScript, CountdownTimer>, EService_CountdownTimer);
    });
    // The era switch's level target outlives the run in this process; the next run begins anew.
    SetLevelSwitchTarget(kProfileLevel);

    ASSERT_TRUE(s_titleGarageSeen.m_inPlay) << s_titleGarageStart->WhereItStands();
    EXPECT_TRUE(s_titleGarageSeen.m_quitPosted) << "the script ran to its end\n" << s_titleGarageSeen.m_log;
    ASSERT_TRUE(s_titleGarageSeen.m_inGarage) << s_titleGarageSeen.m_log;
    EXPECT_EQ(s_titleGarageSeen.m_garage, kWestGarage) << "the nearest door";
    EXPECT_NE(s_titleGarageSeen.m_playerModel, 0u);
    EXPECT_EQ(s_titleGarageSeen.m_previewModel, s_titleGarageSeen.m_playerModel)
        << "the turntable shows the player's car";
    EXPECT_GE(s_titleGarageSeen.m_previewFromTurntable, 0.0f);
    EXPECT_LT(s_titleGarageSeen.m_previewFromTurntable, 0.5f) << "on the turntable's spot";
    EXPECT_EQ(s_titleGarageSeen.m_nearbyHidden, s_titleGarageSeen.m_nearby)
        << "the traffic around the garage is hidden inside";
    EXPECT_TRUE(s_titleGarageSeen.m_musicBeforePull) << "the garage's music plays";
    EXPECT_EQ(s_titleGarageSeen.m_screenWithoutPad, "NoContr") << s_titleGarageSeen.m_log;
    EXPECT_TRUE(s_titleGarageSeen.m_stayedWithoutPad) << "Return on \"Drive out\" and Escape leave nothing";
    EXPECT_TRUE(s_titleGarageSeen.m_musicPausedWithoutPad);
    EXPECT_EQ(s_titleGarageSeen.m_screenWithPadBack, "Main") << "the pad's return closes the screen";
    EXPECT_TRUE(s_titleGarageSeen.m_musicAfterPadBack);
    EXPECT_EQ(s_titleGarageSeen.m_price, era.m_springsPrice);
    EXPECT_TRUE(s_titleGarageSeen.m_notEnough) << "a new game's money buys no springs\n" << s_titleGarageSeen.m_log;
    EXPECT_EQ(s_titleGarageSeen.m_moneyAfter, s_titleGarageSeen.m_moneyBefore);
    EXPECT_EQ(s_titleGarageSeen.m_purchaseSounds, 0) << "a refused purchase is silent";
    EXPECT_TRUE(s_titleGarageSeen.m_drivenOut) << s_titleGarageSeen.m_log;
    EXPECT_EQ(s_titleGarageSeen.m_nearbyShownAfter, s_titleGarageSeen.m_nearby) << "and shown again outside";
    std::printf("garage run %s: %d vehicles within 30 m at entry\n", TitleEraName(era.m_era),
                s_titleGarageSeen.m_nearby);
    s_titleGarageStart.reset();
    s_titleGaragePad = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Eras, GarageTitleRunTest,
                         testing::Values(GarageTitleRun::GarageTitleCase{ETitleEra_Then, 200},
                                         GarageTitleRun::GarageTitleCase{ETitleEra_Now, 2000}),
                         [](const testing::TestParamInfo<GarageTitleRun::GarageTitleCase>& eraCase) {
                             return std::string(TitleEraName(eraCase.param.m_era));
                         });
