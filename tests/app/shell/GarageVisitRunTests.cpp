// A visit to the garage in play, driven by scripted keys on the null platform: level 1 starts from
// a save of 5000 money through the level list's forced start; the pause menu's teleport takes the
// car to the north garage's vehicle exit and the arrow keys drive it to the door, where free roam
// opens the garage with the car on its turntable. The arrows and Return buy springs, "Drive out"
// and "Yes" put the tuned car back at the exit with the player at the wheel, and the pause menu's
// save writes a file whose garage slot holds the springs and whose money is what is left.
#include "control/player/HumanPlayer.h"
#include "core/app/CompositeGameState.h"
#include "core/app/CountdownTimer.h"
#include "core/files/SaveHeader.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/SavePayloadCheck.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageTable.h"
#include "game/ingame/GarageState.h"
#include "game/profile/PlayerProfile.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/ProgressSave.h"
#include "tools/content/DemoLevelData.h"
#include "ui/MenuManager.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// A namespace of its own: the shard builds its tests as one unit.
namespace GarageVisitRun
{
constexpr uint8_t kEscape = 0x01;
constexpr uint8_t kReturn = 0x1C;
constexpr uint8_t kUp = 0xC8;
constexpr uint8_t kDown = 0xD0;
constexpr int kPauseMenu = 0;
constexpr int kGarageMenu = GarageState::kMenuId;
/// Ticks a menu screen is left before the script looks at it or presses a key (its intro takes
/// no input).
constexpr int kSettle = 40;
/// The pause menu's buttons (widget indices of its main screen): "Save/Load" and "Teleport"; the
/// teleport screen's "Northpoint".
constexpr int32_t kPauseSave = 6;
constexpr int32_t kPauseTeleport = 10;
/// The save screens' first page: its "Save" button.
constexpr int32_t kSaveButton = 2;
/// The garage page's buttons: "Performance" and "Drive out"; the first button of the other pages.
constexpr int32_t kGaragePerformance = 26;
constexpr int32_t kGarageDriveOut = 34;
constexpr const char* kSaveName = "garage";
constexpr int32_t kStartMoney = 5000;
/// Springs in the "Then" garage.
constexpr int32_t kSpringsPrice = 200;
constexpr uint32_t kSprings = 1;
/// The north garage.
constexpr int32_t kGarage = 0;
/// Level 1, "Then": its garage charges the table's prices.
constexpr int kLevel = 1;

enum EPhase
{
    EPhase_Play,
    EPhase_PauseForTeleport,
    EPhase_ToTeleport,
    EPhase_Teleport,
    EPhase_AtExit,
    EPhase_Drive,
    EPhase_InGarage,
    EPhase_ToPerformance,
    EPhase_Buying,
    EPhase_Bought,
    EPhase_BackToMain,
    EPhase_ToDriveOut,
    EPhase_Confirm,
    EPhase_DrivenOut,
    EPhase_PauseForSave,
    EPhase_ToSave,
    EPhase_Saving,
    EPhase_Done,
};

struct GarageRunSeen
{
    EPhase m_phase = EPhase_Play;
    int m_ticks = 0;
    std::string m_log;
    int32_t m_moneyAtStart = -1;
    int m_level = -1;
    bool m_reachedExit = false;
    bool m_garageCurrent = false;
    uint32_t m_playerModel = 0;
    uint32_t m_previewModel = 0;
    int32_t m_moneyAfterPurchase = -1;
    int m_slot = -1;
    bool m_slotHasSprings = false;
    float m_exitDistance = -1.0f;
    bool m_playerAtWheel = false;
    bool m_carTuned = false;
    /// The save file as the run left it.
    std::vector<uint8_t> m_saveFile;
    bool m_quitPosted = false;
};
GarageRunSeen s_garageSeen;

HumanPlayer* Player()
{
    GameWorld* const world = GameWorld::Get();
    return world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
}

VehicleBody* PlayerCar()
{
    HumanPlayer* const player = Player();
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

uint32_t ModelOf(const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    return definition != nullptr ? definition->GetModelId() & 0xFFF : 0;
}

bool GarageCurrent()
{
    const CompositeGameState* const play = GetCompositeState(EService_PlayState);
    return play != nullptr && play->GetCurrentStateId() == EService_GarageState;
}

MenuManager& Menus()
{
    return *GetService<MenuManager>(EService_MenuManager);
}

int32_t Money()
{
    const PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    return profile != nullptr ? profile->GetMoney() : -1;
}

float DistanceTo(const VehicleBody* car, const float (&point)[4])
{
    Matrix44 matrix;
    car->GetMatrix(matrix);
    const Vector4 at = matrix.m_rows[3];
    return std::hypot(at.x - point[0], at.z - point[2]);
}

/// Plays the keys once per game tick.
class GarageRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ++s_garageSeen.m_ticks;
        // A tapped key goes up on the tick after its press.
        if (m_release)
        {
            ReleaseKeys();
            m_release = false;
        }
        SessionController* const session = PlaySession();
        const GarageTable::Garage& garage = GarageTable::kGarages[kGarage];
        switch (s_garageSeen.m_phase)
        {
        case EPhase_Play:
            if (session != nullptr && session->GetWorldSteps() > 10 && PlayerCar() != nullptr)
            {
                s_garageSeen.m_moneyAtStart = Money();
                s_garageSeen.m_level = LevelData::Get().GetCurrentIndex();
                Tap(kEscape, EPhase_PauseForTeleport);
            }
            break;
        case EPhase_PauseForTeleport:
            if (Settled())
                MoveFocusTo(kPauseMenu, kPauseTeleport, EPhase_ToTeleport);
            break;
        case EPhase_ToTeleport:
            if (Settled() && MoveFocusTo(kPauseMenu, kPauseTeleport, EPhase_ToTeleport))
                Tap(kReturn, EPhase_Teleport);
            break;
        case EPhase_Teleport:
            if (Settled())
                Tap(kReturn, EPhase_AtExit);
            break;
        case EPhase_AtExit:
            ReleaseKeys();
            if (VehicleBody* car = PlayerCar(); session != nullptr && car != nullptr && s_garageSeen.m_ticks > kSettle &&
                                                DistanceTo(car, garage.m_vehicleExit) < 3.0f)
            {
                s_garageSeen.m_reachedExit = true;
                Next(EPhase_Drive);
            }
            break;
        case EPhase_Drive:
            // Towards the door: Up when the car faces it, Down (reverse) when it faces away.
            if (VehicleBody* car = PlayerCar(); car != nullptr && !GarageCurrent())
            {
                Matrix44 matrix;
                car->GetMatrix(matrix);
                const Vector4 forward = matrix.m_rows[2];
                const Vector4 at = matrix.m_rows[3];
                const float towards = forward.x * (garage.m_position[0] - at.x) + forward.z * (garage.m_position[2] - at.z);
                Hold(towards > 0.0f ? kUp : kDown, true);
            }
            if (GarageCurrent())
            {
                ReleaseKeys();
                Next(EPhase_InGarage);
            }
            break;
        case EPhase_InGarage:
            if (Settled() && Menus().IsOpen(kGarageMenu) && GarageEditor::Get().GetPreviewVehicle() != nullptr)
            {
                s_garageSeen.m_garageCurrent = true;
                s_garageSeen.m_playerModel = ModelOf(GarageEditor::Get().GetVehicle());
                s_garageSeen.m_previewModel = ModelOf(GarageEditor::Get().GetPreviewVehicle());
                Log("garage screen");
                MoveFocusTo(kGarageMenu, kGaragePerformance, EPhase_ToPerformance);
            }
            break;
        case EPhase_ToPerformance:
            if (Settled() && MoveFocusTo(kGarageMenu, kGaragePerformance, EPhase_ToPerformance))
            {
                m_returns = 0;
                Tap(kReturn, EPhase_Buying);
            }
            break;
        case EPhase_Buying:
            // "Performance", "Suspension", "Springs", "Yes": each page opens on its first button.
            if (Settled())
            {
                Log("buying");
                if (++m_returns < 4)
                    Tap(kReturn, EPhase_Buying);
                else
                    Next(EPhase_Bought);
            }
            break;
        case EPhase_Bought:
            if (Settled())
            {
                Log("bought");
                s_garageSeen.m_moneyAfterPurchase = Money();
                GarageEditor& editor = GarageEditor::Get();
                s_garageSeen.m_slot = editor.GetSlot();
                s_garageSeen.m_slotHasSprings = editor.GetUpgradeState(240, kSprings) == 3;
                Next(EPhase_BackToMain);
            }
            break;
        case EPhase_BackToMain:
            // Escape goes back a page at a time to the main page.
            if (Settled())
            {
                if (std::string(Menus().GetScreenName(kGarageMenu)) != "Main")
                    Tap(kEscape, EPhase_BackToMain);
                else
                    MoveFocusTo(kGarageMenu, kGarageDriveOut, EPhase_ToDriveOut);
            }
            break;
        case EPhase_ToDriveOut:
            if (Settled() && MoveFocusTo(kGarageMenu, kGarageDriveOut, EPhase_ToDriveOut))
                Tap(kReturn, EPhase_Confirm);
            break;
        case EPhase_Confirm:
            if (Settled())
            {
                Log("confirm");
                Tap(kReturn, EPhase_DrivenOut);
            }
            break;
        case EPhase_DrivenOut:
            ReleaseKeys();
            if (VehicleBody* car = PlayerCar(); session != nullptr && car != nullptr && s_garageSeen.m_ticks > kSettle)
            {
                s_garageSeen.m_exitDistance = DistanceTo(car, garage.m_vehicleExit);
                s_garageSeen.m_playerAtWheel = Player()->GetCharacter()->GetCurrentVehicle() == car;
                GarageEditor& editor = GarageEditor::Get();
                s_garageSeen.m_carTuned = editor.GetVehicle() == car && car->GetHandling() == &editor.GetTunedBlock() &&
                                    editor.GetSetup().HasPart(240, kSprings);
                Tap(kEscape, EPhase_PauseForSave);
            }
            break;
        case EPhase_PauseForSave:
            if (Settled())
                MoveFocusTo(kPauseMenu, kPauseSave, EPhase_ToSave);
            break;
        case EPhase_ToSave:
            if (Settled() && MoveFocusTo(kPauseMenu, kPauseSave, EPhase_ToSave))
            {
                m_returns = 0;
                Tap(kReturn, EPhase_Saving);
            }
            break;
        case EPhase_Saving:
            // The save screens: "Save" on the first page, the save the run started from on the
            // list, "Yes" to write over it; then the save is written.
            if (Settled() && Menus().IsOpen(kPauseMenu))
            {
                const std::string screen = Menus().GetScreenName(kPauseMenu);
                if (screen == "LSDok")
                {
                    Log("saved");
                    Next(EPhase_Done);
                }
                else if (screen == "Checkin" || screen == "LSDing")
                    break;
                else if (++m_returns > 12)
                {
                    Log("save screens stuck");
                    Next(EPhase_Done);
                }
                else if (screen == "LSD1" && Menus().GetFocus(kPauseMenu) != kSaveButton)
                    Tap(kDown, EPhase_Saving);
                else
                {
                    Log("saving");
                    Tap(kReturn, EPhase_Saving);
                }
            }
            break;
        case EPhase_Done:
            ReleaseKeys();
            if (Settled())
            {
                Log("done");
                (void)static_cast<MemoryHostFileSystem&>(GetPlatform()->GetFileSystem())
                    .GetFileBytes(ProgressSavePath(kSaveName), s_garageSeen.m_saveFile);
                PostQuitOnce(s_garageSeen.m_quitPosted);
            }
            break;
        }
    }

private:
    bool Settled() const { return s_garageSeen.m_ticks >= kSettle; }

    void Next(EPhase phase)
    {
        s_garageSeen.m_phase = phase;
        s_garageSeen.m_ticks = 0;
    }

    /// Presses a key for one tick (it goes up on the next phase's first tick).
    void Tap(uint8_t key, EPhase next)
    {
        ReleaseKeys();
        Hold(key, true);
        Next(next);
        m_release = true;
    }

    void Hold(uint8_t key, bool down) { HoldScriptedKey(key, m_held[key], down); }

    void ReleaseKeys()
    {
        for (int key = 0; key < 256; ++key)
            HoldScriptedKey(uint8_t(key), m_held[key], false);
    }

    /// Presses Down until the menu's focus is on the widget: true once it is.
    bool MoveFocusTo(int menu, int32_t widget, EPhase phase)
    {
        ReleaseKeys();
        if (Menus().GetFocus(menu) == widget)
            return true;
        if (++m_moves > 40)
        {
            Log("focus stuck");
            Next(EPhase_Done);
            return false;
        }
        Tap(kDown, phase);
        return false;
    }

    void Log(const char* what)
    {
        const char* const garageScreen = Menus().IsOpen(kGarageMenu) ? Menus().GetScreenName(kGarageMenu) : "-";
        const char* const pauseScreen = Menus().IsOpen(kPauseMenu) ? Menus().GetScreenName(kPauseMenu) : "-";
        s_garageSeen.m_log += std::string(what) + " [garage " + garageScreen + " focus " +
                        std::to_string(Menus().GetFocus(kGarageMenu)) + ", pause " + pauseScreen + " focus " +
                        std::to_string(Menus().GetFocus(kPauseMenu)) + ", money " + std::to_string(Money()) + "]\n";
    }

    bool m_held[256] = {};
    bool m_release = false;
    int m_returns = 0;
    int m_moves = 0;
};

/// The save file's fields as `tamsol-data profile` reads them: its money and its slot's fitted
/// parts.
struct SavedFields
{
    bool m_read = false;
    int32_t m_money = -1;
    VehicleSetup m_setup;
    uint32_t m_modelWord = 0;
    /// The word "tamsol-data profile" prints as the slot's fitted parts.
    uint32_t m_fittedParts = 0;
};

/// The level list forcing `level` at once, in place of the run's usual one.
void ForceLevel(MemoryHostFileSystem& tree, int level)
{
    const std::string list = DemoLevelData::LevelListText(level);
    for (const DemoFile& file : DemoDataFiles())
    {
        if (file.m_gamePath == DemoLevelData::kLevelListPath)
        {
            ASSERT_TRUE(
                tree.AddFile(kDemoProgramFolder + file.m_treePath, std::vector<uint8_t>(list.begin(), list.end())));
        }
    }
}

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
    StartWithSave(parts, kSaveName);
    RunGameOverDemoTree(
        std::move(parts), "9000",
        [] { RegisterService(&CreateOnHeap<GarageRunScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& tree) {
            ForceLevel(tree, kLevel);
            AddProgressSave(tree, kSaveName, {}, kStartMoney);
        });
    EXPECT_TRUE(s_garageSeen.m_quitPosted) << "the script ran to its end (phase " << int(s_garageSeen.m_phase) << ")\n"
                                           << s_garageSeen.m_log;
    EXPECT_EQ(s_garageSeen.m_level, kLevel);
    EXPECT_EQ(s_garageSeen.m_moneyAtStart, kStartMoney);
    EXPECT_TRUE(s_garageSeen.m_reachedExit) << "the teleport took the car to the garage's exit";
    EXPECT_TRUE(s_garageSeen.m_garageCurrent);
    EXPECT_NE(s_garageSeen.m_playerModel, 0u);
    EXPECT_EQ(s_garageSeen.m_previewModel, s_garageSeen.m_playerModel) << "the turntable shows the player's car";
    EXPECT_EQ(s_garageSeen.m_moneyAfterPurchase, kStartMoney - kSpringsPrice);
    EXPECT_GE(s_garageSeen.m_slot, 1);
    EXPECT_TRUE(s_garageSeen.m_slotHasSprings);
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
