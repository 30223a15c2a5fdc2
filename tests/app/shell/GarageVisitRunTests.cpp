// A visit to the garage in play, driven by scripted keys on the null platform: level 1 starts from
// a save of 5000 money through the level list's forced start; the pause menu's teleport takes the
// car to the north garage's vehicle exit and the arrow keys drive it to the door, where free roam
// opens the garage with the car on its turntable. The arrows and Return buy springs (the recording
// audio device hears the purchase sound once), "Drive out" and "Yes" put the tuned car back at the
// exit with the player at the wheel, and the pause menu's save writes a file whose garage slot
// holds the springs and whose money is what is left.
#include "core/files/SaveHeader.h"
#include "core/registry/ServiceRegistry.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/SavePayloadCheck.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GarageVisitKeys.h"
#include "tests/support/app/ProgressSave.h"
#include "platform/null/NullParts.h"
#include "platform/null/RecordingAudioDevice.h"
#include "vehicles/VehicleSetup.h"

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A namespace of its own: the shard builds its tests as one unit.
namespace GarageVisitRun
{
using namespace GarageVisitKeys;

/// The pause menu's "Save/Load"; the save pages' first page: its "Save".
constexpr int32_t kPauseSave = 6;
constexpr int32_t kSaveButton = 2;
constexpr const char* kSaveName = "garage";
constexpr int32_t kStartMoney = 5000;
/// Springs in the "Then" garage.
constexpr int32_t kSpringsPrice = 200;
constexpr uint32_t kSprings = 1;

struct GarageRunSeen
{
    GarageWalkSeen m_walk;
    uint32_t m_playerModel = 0;
    uint32_t m_previewModel = 0;
    float m_previewFromTurntable = -1.0f;
    int32_t m_moneyAfterPurchase = -1;
    int m_slot = -1;
    bool m_slotHasSprings = false;
    float m_exitDistance = -1.0f;
    bool m_playerAtWheel = false;
    bool m_carTuned = false;
    /// The purchase sound (the menus' bank slot 0, sound 5) begun while in the garage.
    int m_purchaseSounds = 0;
    /// The save file as the run left it.
    std::vector<uint8_t> m_saveFile;
    bool m_quitPosted = false;
};
GarageRunSeen s_garageSeen;

/// In the garage: "Performance", "Suspension", "Springs", "Yes"; Escape back to the main page,
/// "Drive out", "Yes"; then the pause menu's save over the save the run started from.
class GarageRunScript final : public GarageKeyScript
{
public:
    GarageRunScript() : GarageKeyScript(s_garageSeen.m_walk) {}

private:
    enum EStep
    {
        EStep_Shown,
        EStep_Buying,
        EStep_BackToMain,
        EStep_Confirm,
        EStep_DrivenOut,
        EStep_ToSave,
        EStep_Saving,
        EStep_Done,
    };

    /// Counts the purchase sound's voices as they begin.
    void ListenForThePurchase()
    {
        const int playing = PurchaseSoundVoices();
        s_garageSeen.m_purchaseSounds += std::max(playing - m_purchaseVoices, 0);
        m_purchaseVoices = playing;
    }

    void InGarage() override
    {
        ListenForThePurchase();
        GarageEditor& editor = GarageEditor::Get();
        switch (EStep(Step()))
        {
        case EStep_Shown:
            Shown(editor);
            break;
        case EStep_Buying:
            Buying(editor);
            break;
        case EStep_BackToMain:
            // Escape goes back a page at a time.
            if (Settled())
            {
                if (ScreenOf(kGarageMenu) != "Main")
                    Tap(kEscape);
                else if (FocusOn(kGarageMenu, kGarageDriveOut))
                {
                    Tap(kReturn);
                    NextStep();
                }
            }
            break;
        case EStep_Confirm:
            if (Settled())
            {
                Log("confirm");
                Tap(kReturn);
                NextStep();
            }
            break;
        case EStep_DrivenOut:
            DrivenOut(editor);
            break;
        case EStep_ToSave:
            if (Settled() && FocusOn(kPauseMenu, kPauseSave))
            {
                m_returns = 0;
                Tap(kReturn);
                NextStep();
            }
            break;
        case EStep_Saving:
            Saving();
            break;
        case EStep_Done:
            if (Settled() && !s_garageSeen.m_quitPosted)
            {
                (void)static_cast<MemoryHostFileSystem&>(GetPlatform()->GetFileSystem())
                    .GetFileBytes(ProgressSavePath(kSaveName), s_garageSeen.m_saveFile);
                PostQuitOnce(s_garageSeen.m_quitPosted);
            }
            break;
        }
    }

    /// The cars as the garage shows, then "Performance".
    void Shown(const GarageEditor& editor)
    {
        if (Step() == EStep_Shown && Ticks() == 1)
        {
            s_garageSeen.m_playerModel = ModelOf(editor.GetVehicle());
            s_garageSeen.m_previewModel = ModelOf(editor.GetPreviewVehicle());
            s_garageSeen.m_previewFromTurntable =
                DistanceTo(editor.GetPreviewVehicle(), GarageTable::kGarages[kGarage].m_position);
        }
        if (Settled() && FocusOn(kGarageMenu, kGaragePerformance))
        {
            Tap(kReturn);
            NextStep();
        }
    }

    /// Each page opens on its first button: "Suspension", "Springs", then "Yes".
    void Buying(GarageEditor& editor)
    {
        if (Settled())
        {
            Log("buying");
            if (++m_returns < 4)
                Tap(kReturn);
            else
            {
                s_garageSeen.m_moneyAfterPurchase = Money();
                s_garageSeen.m_slot = editor.GetSlot();
                s_garageSeen.m_slotHasSprings = editor.GetUpgradeState(240, kSprings) == 3;
                NextStep();
            }
        }
    }

    /// Out of the garage at the wheel of the tuned car; Escape opens the pause menu.
    void DrivenOut(GarageEditor& editor)
    {
        if (VehicleBody* car = PlayerCar(); PlaySession() != nullptr && car != nullptr && Settled())
        {
            s_garageSeen.m_exitDistance = DistanceTo(car, GarageTable::kGarages[kGarage].m_vehicleExit);
            s_garageSeen.m_playerAtWheel = Player()->GetCharacter()->GetCurrentVehicle() == car;
            s_garageSeen.m_carTuned = editor.GetVehicle() == car && car->GetHandling() == &editor.GetTunedBlock() &&
                                      editor.GetSetup().HasPart(240, kSprings);
            Tap(kEscape);
            NextStep();
        }
    }

    /// "Save" on the first page, the save the run started from on the list, "Yes" to write over it;
    /// the save is written while "LSDing" shows.
    void Saving()
    {
        if (Settled())
        {
            const std::string screen = ScreenOf(kPauseMenu);
            if (screen == "LSDok")
            {
                Log("saved");
                NextStep();
            }
            else if (screen == "Checkin" || screen == "LSDing")
                return;
            else if (++m_returns > 12)
            {
                Log("save pages stuck");
                NextStep();
            }
            else if (screen == "LSD1" && Menus().GetFocus(kPauseMenu) != kSaveButton)
                Tap(kDown);
            else
            {
                Log("saving");
                Tap(kReturn);
            }
        }
    }

    int m_returns = 0;
    int m_purchaseVoices = 0;
};

/// The save file's fields as `tamsol-data profile` reads them: its money and its slot's model word
/// and fitted parts.
struct SavedFields
{
    bool m_read = false;
    int32_t m_money = -1;
    VehicleSetup m_setup;
    uint32_t m_modelWord = 0;
    /// The word "tamsol-data profile" prints as the slot's fitted parts.
    uint32_t m_fittedParts = 0;
};

SavedFields ReadSave(const std::vector<uint8_t>& bytes, int slot)
{
    SavedFields fields;
    if (bytes.empty() || slot < 0)
        return fields;
    SaveHeader header;
    SavePayloadSpan span;
    if (CheckSaveFile(bytes.data(), bytes.size(), bytes.size(), header, span) != ESaveHeaderResult_Ok)
        return fields;
    const uint8_t* const payload = bytes.data() + span.m_offset;
    if (CheckSavePayload(payload, size_t(span.m_size), int32_t(LevelData::kMaxLevels)) != ESavePayloadCheck_Ok)
        return fields;
    fields.m_money = LoadI32(payload, ProgressLayout::kMoney);
    const size_t slotOffset = SavePayloadLayout::kGarage + GarageLayout::SlotOffset(slot);
    fields.m_modelWord = LoadU32(payload, slotOffset + GarageLayout::kModelWord);
    std::memcpy(static_cast<void*>(&fields.m_setup), payload + slotOffset + GarageLayout::kSetup, sizeof(VehicleSetup));
    constexpr size_t kFittedParts = 32;
    fields.m_fittedParts = LoadU32(payload, slotOffset + GarageLayout::kSetup + kFittedParts);
    fields.m_read = true;
    return fields;
}
} // namespace GarageVisitRun

TEST(GarageVisitRunTest, TheCarDrivesInBuysSpringsDrivesOutTunedAndTheSaveKeepsThem)
{
    using namespace GarageVisitRun;
    s_garageSeen = GarageRunSeen{};
    LevelData::Get().Reset();
    PlatformParts parts = FrameClockedParts(1.0 / 120.0);
    parts.m_audio = std::make_unique<NullAudioSystem>(std::make_shared<AudioCallLog>());
    StartWithSave(parts, kSaveName);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(
        std::move(parts), "9000",
        [] { RegisterService(&CreateOnHeap<GarageRunScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& tree) {
            ForceLevel(tree, kLevel);
            AddProgressSave(tree, kSaveName, {}, kStartMoney);
        });

    const GarageWalkSeen& walk = s_garageSeen.m_walk;
    EXPECT_TRUE(s_garageSeen.m_quitPosted) << "the script ran to its end\n" << walk.m_log;
    EXPECT_EQ(walk.m_level, kLevel);
    EXPECT_EQ(walk.m_moneyAtStart, kStartMoney);
    EXPECT_TRUE(walk.m_reachedExit) << "the teleport took the car to the garage's exit";
    EXPECT_TRUE(walk.m_inGarage);
    EXPECT_NE(s_garageSeen.m_playerModel, 0u);
    EXPECT_EQ(s_garageSeen.m_previewModel, s_garageSeen.m_playerModel) << "the turntable shows the player's car";
    EXPECT_GE(s_garageSeen.m_previewFromTurntable, 0.0f);
    EXPECT_LT(s_garageSeen.m_previewFromTurntable, 0.5f) << "on the turntable's spot";
    EXPECT_EQ(s_garageSeen.m_moneyAfterPurchase, kStartMoney - kSpringsPrice);
    EXPECT_GE(s_garageSeen.m_slot, 1);
    EXPECT_TRUE(s_garageSeen.m_slotHasSprings);
    EXPECT_EQ(s_garageSeen.m_purchaseSounds, 1) << "the recording device hears the purchase once";
    EXPECT_GE(s_garageSeen.m_exitDistance, 0.0f);
    EXPECT_LT(s_garageSeen.m_exitDistance, 1.0f) << "the car stands at the vehicle exit";
    EXPECT_TRUE(s_garageSeen.m_playerAtWheel);
    EXPECT_TRUE(s_garageSeen.m_carTuned);

    const SavedFields saved = ReadSave(s_garageSeen.m_saveFile, s_garageSeen.m_slot);
    ASSERT_TRUE(saved.m_read) << "the save file is there and whole";
    EXPECT_EQ(saved.m_money, kStartMoney - kSpringsPrice);
    EXPECT_EQ(saved.m_modelWord & 0xFFF, s_garageSeen.m_playerModel);
    EXPECT_TRUE(saved.m_setup.HasPart(240, kSprings)) << "the slot keeps the springs";
    EXPECT_EQ(saved.m_fittedParts, saved.m_setup.GetFittedParts()) << "as the profile command prints them";
    LevelData::Get().Reset();
}
