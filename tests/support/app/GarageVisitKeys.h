#pragma once

// What the garage game runs share: a script that plays the player's keys once per game tick and
// takes the car from play to the north garage (Escape, the pause menu's "Teleport" and
// "Northpoint", then the arrow keys towards the door until free roam opens the garage), and the
// key taps, focus moves and look-ups the runs' own steps in the garage use.
#include "control/player/HumanPlayer.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageTable.h"
#include "game/ingame/GarageState.h"
#include "game/garage/GarageShop.h"
#include "sound/SoundSystem.h"
#include "sound/SoundVoice.h"
#include "game/profile/PlayerProfile.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tools/content/DemoLevelData.h"
#include "ui/MenuManager.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace GarageVisitKeys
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
/// The pause menu's "Teleport" (a widget index of its main screen).
constexpr int32_t kPauseTeleport = 10;
/// The garage's main page: its first button, "Performance", "Paint" and "Drive out"
/// (data-src/GUI/VEGarage*.menu).
constexpr int32_t kGarageFirstButton = 22;
constexpr int32_t kGaragePerformance = 26;
constexpr int32_t kGaragePaint = 27;
constexpr int32_t kGarageDriveOut = 34;
/// The west garage, the nearest door to the start on the south side, and the road there from the
/// start: straight across the city's middle towards the west side, north along the inner kerb past
/// the garage's south wall, then a right turn in through the door's middle, each point with the
/// pace towards it (metres a second).
constexpr int32_t kWestGarage = 1;
struct RoadPoint
{
    float m_x;
    float m_z;
    float m_speed;
};
constexpr RoadPoint kWestGarageRoute[] = {
    {-380.0f, 40.0f, 14.0f}, {-417.0f, 95.0f, 7.0f},  {-418.0f, 108.0f, 4.0f},
    {-419.0f, 125.0f, 3.0f}, {-405.0f, 121.0f, 3.0f},
};
/// Within this of a road point (metres) the drive takes the next.
constexpr float kRoadPointReached = 8.0f;

/// The drive along the west garage's road on the arrows, one call a game tick.
struct WestGarageDrive
{
    int m_point = 0;
    bool m_brake = false;
    HeldArrowKeys m_arrows;

    /// Steers and paces the car towards its road point, taking the next one near it; answers
    /// whether it took the next.
    bool Step(const VehicleBody& car)
    {
        Matrix44 matrix;
        car.GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const RoadPoint& point = kWestGarageRoute[m_point];
        const bool next = std::hypot(point.m_x - at.x, point.m_z - at.z) < kRoadPointReached &&
                          m_point + 1 < int(std::size(kWestGarageRoute));
        m_point += next ? 1 : 0;
        const RoadPoint& target = kWestGarageRoute[m_point];
        SteerOnKeysTowards(car, target.m_x, target.m_z, m_arrows.m_left, m_arrows.m_right);
        const float speed = std::fabs(car.GetSpeed());
        HoldScriptedKey(DemoKeys::kUp, m_arrows.m_up, speed < target.m_speed);
        HoldScriptedKey(DemoKeys::kDown, m_brake, speed > target.m_speed + 4.0f);
        return next;
    }
    void Release()
    {
        m_arrows.Release();
        HoldScriptedKey(DemoKeys::kDown, m_brake, false);
    }
};

/// The north garage, and level 1 ("Then"), whose garage charges the table's prices.
constexpr int32_t kGarage = 0;
constexpr int kLevel = 1;

inline HumanPlayer* Player()
{
    GameWorld* const world = GameWorld::Get();
    return world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
}

inline VehicleBody* PlayerCar()
{
    HumanPlayer* const player = Player();
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

inline uint32_t ModelOf(const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    return definition != nullptr ? definition->GetModelId() & 0xFFF : 0;
}

inline bool GarageCurrent()
{
    const CompositeGameState* const play = GetCompositeState(EService_PlayState);
    return play != nullptr && play->GetCurrentStateId() == EService_GarageState;
}

inline MenuManager& Menus()
{
    return *GetService<MenuManager>(EService_MenuManager);
}

/// The menu's screen name, "-" while it is closed.
inline std::string ScreenOf(int menu)
{
    return Menus().IsOpen(menu) ? Menus().GetScreenName(menu) : "-";
}

inline int32_t Money()
{
    const PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    return profile != nullptr ? profile->GetMoney() : -1;
}

/// The voices now playing the garage's purchase sound (the menus' bank slot 0, sound 5).
inline int PurchaseSoundVoices()
{
    SoundSystem* const sound = GetService<SoundSystem>(EService_SoundSystem);
    int count = 0;
    for (int index = 0; sound != nullptr && index < SoundSystem::kVoiceCount; ++index)
    {
        const Voice& voice = sound->GetVoice(index);
        count += !voice.IsFree() && voice.GetBank() == GarageShop::kPurchaseSoundSlot &&
                         voice.GetSound() == GarageShop::kPurchaseSound
                     ? 1
                     : 0;
    }
    return count;
}

inline float DistanceTo(const VehicleBody* car, const float (&point)[4])
{
    Matrix44 matrix;
    car->GetMatrix(matrix);
    const Vector4 at = matrix.m_rows[3];
    return std::hypot(at.x - point[0], at.z - point[2]);
}

/// The run's level list forcing `level` at once, in place of the runs' usual one.
inline void ForceLevel(MemoryHostFileSystem& tree, int level)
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

/// What the walk to the garage saw.
struct GarageWalkSeen
{
    int32_t m_moneyAtStart = -1;
    int m_level = -1;
    bool m_reachedExit = false;
    bool m_inGarage = false;
    /// What happened, a line a step, for a failure's message.
    std::string m_log;
};

/// Plays the keys once per game tick: first the walk to the garage, then, once the garage's page
/// shows with a car on the turntable, the run's own steps (`InGarage`, called every tick with the
/// ticks since its last step began).
class GarageKeyScript : public CountdownTimer
{
public:
    explicit GarageKeyScript(GarageWalkSeen& seen) : m_seen(seen) {}

    void Update() override
    {
        CountdownTimer::Update();
        ++m_ticks;
        // A tapped key goes up on the tick after its press.
        if (m_release)
        {
            ReleaseKeys();
            m_release = false;
        }
        if (m_walk != EWalk_Garage)
            Walk();
        else
            InGarage();
    }

protected:
    virtual void InGarage() = 0;

    bool Settled() const { return m_ticks >= kSettle; }
    int Ticks() const { return m_ticks; }
    /// Starts the next step: the ticks count from 0 again.
    void NextStep()
    {
        ++m_step;
        m_ticks = 0;
    }
    int Step() const { return m_step; }
    /// Presses a key for one tick and starts the next step.
    void Tap(uint8_t key)
    {
        ReleaseKeys();
        Hold(key, true);
        m_release = true;
        m_ticks = 0;
    }
    void Hold(uint8_t key, bool down) { HoldScriptedKey(key, m_held[key], down); }
    void ReleaseKeys()
    {
        for (int key = 0; key < 256; ++key)
            HoldScriptedKey(uint8_t(key), m_held[key], false);
    }
    /// Taps Down until the menu's focus is on the widget: true once it is (false as well after 40
    /// taps, with a line in the log).
    bool FocusOn(int menu, int32_t widget)
    {
        if (Menus().GetFocus(menu) == widget)
        {
            m_moves = 0;
            return true;
        }
        if (++m_moves > 40)
        {
            Log("focus stuck");
            return false;
        }
        Tap(kDown);
        return false;
    }
    void Log(const char* what)
    {
        m_seen.m_log += std::string(what) + " [garage " + ScreenOf(kGarageMenu) + " focus " +
                        std::to_string(Menus().GetFocus(kGarageMenu)) + ", pause " + ScreenOf(kPauseMenu) +
                        " focus " + std::to_string(Menus().GetFocus(kPauseMenu)) + ", money " +
                        std::to_string(Money()) + "]\n";
    }

private:
    enum EWalk
    {
        EWalk_Play,
        EWalk_ToTeleport,
        EWalk_Teleport,
        EWalk_AtExit,
        EWalk_Drive,
        EWalk_Entered,
        EWalk_Garage,
    };

    void Walk()
    {
        SessionController* const session = PlaySession();
        const GarageTable::Garage& garage = GarageTable::kGarages[kGarage];
        VehicleBody* const car = PlayerCar();
        switch (m_walk)
        {
        case EWalk_Play:
            if (session != nullptr && session->GetWorldSteps() > 10 && car != nullptr)
            {
                m_seen.m_moneyAtStart = Money();
                m_seen.m_level = LevelData::Get().GetCurrentIndex();
                Tap(kEscape);
                m_walk = EWalk_ToTeleport;
            }
            break;
        case EWalk_ToTeleport:
            if (Settled() && FocusOn(kPauseMenu, kPauseTeleport))
            {
                Tap(kReturn);
                m_walk = EWalk_Teleport;
            }
            break;
        case EWalk_Teleport:
            // "Northpoint", the first button.
            if (Settled())
            {
                Tap(kReturn);
                m_walk = EWalk_AtExit;
            }
            break;
        case EWalk_AtExit:
            if (session != nullptr && car != nullptr && Settled() && DistanceTo(car, garage.m_vehicleExit) < 3.0f)
            {
                m_seen.m_reachedExit = true;
                m_walk = EWalk_Drive;
            }
            break;
        case EWalk_Drive:
            // Towards the door: Up when the car faces it, Down (reverse) when it faces away.
            if (GarageCurrent())
            {
                ReleaseKeys();
                m_ticks = 0;
                m_walk = EWalk_Entered;
            }
            else if (car != nullptr)
            {
                Matrix44 matrix;
                car->GetMatrix(matrix);
                const Vector4 forward = matrix.m_rows[2];
                const Vector4 at = matrix.m_rows[3];
                const float towards =
                    forward.x * (garage.m_position[0] - at.x) + forward.z * (garage.m_position[2] - at.z);
                Hold(towards > 0.0f ? kUp : kDown, true);
            }
            break;
        case EWalk_Entered:
            if (Settled() && Menus().IsOpen(kGarageMenu) && GarageEditor::Get().GetPreviewVehicle() != nullptr)
            {
                m_seen.m_inGarage = true;
                Log("in the garage");
                m_walk = EWalk_Garage;
                m_ticks = 0;
                m_moves = 0;
            }
            break;
        case EWalk_Garage:
            break;
        }
    }

    GarageWalkSeen& m_seen;
    EWalk m_walk = EWalk_Play;
    int m_ticks = 0;
    int m_step = 0;
    int m_moves = 0;
    bool m_release = false;
    bool m_held[256] = {};
};
} // namespace GarageVisitKeys
