// The garage as a new player reaches it, in each era: the title's "New game" (and for "Now" the
// pause menu's "Other era"), then the arrow keys drive the car from the start across the city to
// the nearest garage door, where free roam opens the garage with the car on its turntable. The
// traffic within 30 m of the garage is hidden while it shows. Springs cost the era's price: a new
// game's empty purse is refused with "NotEnou" and no sound; a save loaded from the title with that
// price buys them, the audio device playing the purchase sound (bank 0, sound 5) once, and the next
// item, beyond the money left, is refused in silence. Driving out shows the traffic again.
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
#include "tests/support/app/ProgressSave.h"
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
    /// Whether the drive to the door went through a teleport (the session teleports a player who
    /// is far from every garage, and the teleport clears the traffic).
    bool m_teleported = false;
    /// The vehicles within 30 m of the garage as it opened (the player's excepted), and how many of
    /// them were hidden while it showed and are shown again after.
    int m_nearby = 0;
    int m_nearbyHidden = 0;
    int m_nearbyShownAfter = 0;
    int32_t m_price = -1;
    int32_t m_moneyBefore = -1;
    int32_t m_moneyAfter = -1;
    bool m_notEnough = false;
    /// The purchase sound (bank 0, sound 5) as the audio device was asked to play it: after the
    /// springs' "Yes" when the money bought them, and after the "Yes" that opened "NotEnou".
    bool m_bought = false;
    int32_t m_moneyAfterPurchase = -1;
    int m_boughtPlays = -1;
    int m_refusedPlays = -1;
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
std::shared_ptr<AudioCallLog> s_titleGarageAudio;
NullControllerSystem* s_titleGaragePad = nullptr;

/// The log's length now, and the plays of the garage's purchase sound on the device since `from`.
size_t AudioCallsSoFar()
{
    const std::lock_guard<std::recursive_mutex> hold(s_titleGarageAudio->m_mutex);
    return s_titleGarageAudio->m_calls.size();
}
int PurchasePlaysSince(size_t from)
{
    const SoundSystem* const sound = GetService<SoundSystem>(EService_SoundSystem);
    const SoundBuffer* const master =
        sound != nullptr ? sound->GetSoundMaster(GarageShop::kPurchaseSoundSlot, GarageShop::kPurchaseSound) : nullptr;
    if (master == nullptr)
        return -1;
    const std::lock_guard<std::recursive_mutex> hold(s_titleGarageAudio->m_mutex);
    return int(s_titleGarageAudio->CountPlaysOf(RecordedBufferId(*master), from));
}

void SetChannelStatus(uint32_t status)
{
    const std::lock_guard<std::recursive_mutex> hold(s_titleGarageAudio->m_mutex);
    s_titleGarageAudio->m_channelStatus = status;
}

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
        case EStep_Outcome:
            Outcome();
            break;
        case EStep_ToNextItem:
            ToNextItem();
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
        EStep_Outcome,
        EStep_ToNextItem,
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
        const CompositeGameState* const play = GetCompositeState(EService_PlayState);
        if (play != nullptr && play->GetCurrentStateId() == EService_TeleportState)
            s_titleGarageSeen.m_teleported = true;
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
        SetChannelStatus(ESoundStatus_Playing);
        m_playsFrom = AudioCallsSoFar();
        Press(kReturn, EStep_Outcome);
    }

    /// What "Yes" did: bought what the money pays for, or refused with "NotEnou".
    void Outcome()
    {
        if (!Settled())
            return;
        const int plays = PurchasePlaysSince(m_playsFrom);
        if (ScreenOf(kGarageMenu) == "NotEnou")
        {
            s_titleGarageSeen.m_notEnough = true;
            s_titleGarageSeen.m_refusedPlays = plays;
            s_titleGarageSeen.m_moneyAfter = Money();
            Log("refused");
            Press(kEscape, EStep_ToDriveOut);
            return;
        }
        if (s_titleGarageSeen.m_bought)
        {
            Log("bought twice");
            Next(EStep_ToDriveOut);
            return;
        }
        s_titleGarageSeen.m_bought = true;
        s_titleGarageSeen.m_boughtPlays = plays;
        s_titleGarageSeen.m_moneyAfterPurchase = Money();
        // The recording device's channels play until told otherwise: the purchase sound ends, so
        // that a sound of the refusal would find the garage's sound free to play.
        SetChannelStatus(0);
        Log("bought");
        Next(EStep_ToNextItem);
    }

    /// Back on the page of the springs just bought: one down, and the next item's "Yes" page.
    void ToNextItem()
    {
        if (!Settled())
            return;
        Log("towards the next item");
        const std::string screen = ScreenOf(kGarageMenu);
        if (screen == "BuyConf")
            Next(EStep_Confirm);
        else if (screen != "P_Suspe")
            Press(kEscape, EStep_ToNextItem);
        else
            Press(m_movedOn ? kReturn : kDown, EStep_ToNextItem);
        m_movedOn = m_movedOn || screen == "P_Suspe";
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
    size_t m_playsFrom = 0;
    bool m_movedOn = false;
    bool m_release = false;
    bool m_menuKeys[256] = {};
    WestGarageDrive m_drive;
    std::vector<const VehicleBody*> m_nearby;
};

/// The save a run loads from the title's "Load" (the new game's runs have none).
constexpr const char* kMoneySave = "Saver";

struct GarageTitleCase
{
    ETitleEra m_era;
    int32_t m_springsPrice;
    /// Started with "Load" from a save holding the springs' price, or with "New game" (no money).
    bool m_loadSave;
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
    s_titleGarageStart = era.m_loadSave ? std::make_unique<TitleStart>(era.m_era, TitleLoadSteps(era.m_era))
                                        : std::make_unique<TitleStart>(era.m_era);
    PlatformParts parts = FrameClockedParts(1.0 / 120.0);
    s_titleGarageAudio = std::make_shared<AudioCallLog>();
    parts.m_audio = std::make_unique<NullAudioSystem>(s_titleGarageAudio);
    auto controllers = std::make_unique<NullControllerSystem>();
    controllers->SetPadLibraryLoaded(true);
    controllers->SetPadConnected(true);
    s_titleGaragePad = controllers.get();
    parts.m_controllers = std::move(controllers);
    const LowRateDrawing lowRate;
    RunGameFromTitle(
        std::move(parts), "100000",
        [] { RegisterService(&CreateOnHeap<GarageTitleScript, CountdownTimer>, EService_CountdownTimer); },
        [&era](MemoryHostFileSystem& files) {
            if (era.m_loadSave)
                AddProgressSave(files, kMoneySave, {}, era.m_springsPrice);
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
    EXPECT_FALSE(s_titleGarageSeen.m_teleported) << "the door opens the garage where the car stands";
    EXPECT_GT(s_titleGarageSeen.m_nearby, 0) << "the ring road's traffic passes the garage";
    EXPECT_EQ(s_titleGarageSeen.m_nearbyHidden, s_titleGarageSeen.m_nearby)
        << "the traffic around the garage is hidden inside";
    EXPECT_TRUE(s_titleGarageSeen.m_musicBeforePull) << "the garage's music plays";
    EXPECT_EQ(s_titleGarageSeen.m_screenWithoutPad, "NoContr") << s_titleGarageSeen.m_log;
    EXPECT_TRUE(s_titleGarageSeen.m_stayedWithoutPad) << "Return on \"Drive out\" and Escape leave nothing";
    EXPECT_TRUE(s_titleGarageSeen.m_musicPausedWithoutPad);
    EXPECT_EQ(s_titleGarageSeen.m_screenWithPadBack, "Main") << "the pad's return closes the screen";
    EXPECT_TRUE(s_titleGarageSeen.m_musicAfterPadBack);
    EXPECT_EQ(s_titleGarageSeen.m_price, era.m_springsPrice);
    if (era.m_loadSave)
    {
        EXPECT_EQ(s_titleGarageSeen.m_moneyBefore, era.m_springsPrice) << "the save's money";
        EXPECT_TRUE(s_titleGarageSeen.m_bought) << "the save's money buys the springs\n" << s_titleGarageSeen.m_log;
        EXPECT_EQ(s_titleGarageSeen.m_moneyAfterPurchase, 0);
        EXPECT_EQ(s_titleGarageSeen.m_boughtPlays, 1) << "the device plays bank 0's sound 5 once";
    }
    else
        EXPECT_FALSE(s_titleGarageSeen.m_bought) << "a new game has no money\n" << s_titleGarageSeen.m_log;
    EXPECT_TRUE(s_titleGarageSeen.m_notEnough) << "a purchase beyond the money\n" << s_titleGarageSeen.m_log;
    EXPECT_EQ(s_titleGarageSeen.m_moneyAfter, 0);
    EXPECT_EQ(s_titleGarageSeen.m_refusedPlays, 0) << "a refused purchase is silent";
    EXPECT_TRUE(s_titleGarageSeen.m_drivenOut) << s_titleGarageSeen.m_log;
    EXPECT_EQ(s_titleGarageSeen.m_nearbyShownAfter, s_titleGarageSeen.m_nearby) << "and shown again outside";
    std::printf("garage run %s: %d vehicles within 30 m at entry\n", TitleEraName(era.m_era),
                s_titleGarageSeen.m_nearby);
    s_titleGarageStart.reset();
    s_titleGarageAudio.reset();
    s_titleGaragePad = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Eras, GarageTitleRunTest,
                         testing::Values(GarageTitleRun::GarageTitleCase{ETitleEra_Then, 200, false},
                                         GarageTitleRun::GarageTitleCase{ETitleEra_Now, 2000, false},
                                         GarageTitleRun::GarageTitleCase{ETitleEra_Then, 200, true},
                                         GarageTitleRun::GarageTitleCase{ETitleEra_Now, 2000, true}),
                         [](const testing::TestParamInfo<GarageTitleRun::GarageTitleCase>& eraCase) {
                             return std::string(TitleEraName(eraCase.param.m_era)) +
                                    (eraCase.param.m_loadSave ? "Loaded" : "NewGame");
                         });
