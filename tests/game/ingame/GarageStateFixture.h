#pragma once

// The garage state on the game's own profile and garage with menus that need no layout files, a
// player the test places, and cars that keep the set-up the garage gives them.
#include "core/time/EventDispatcher.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageFlags.h"
#include "game/ingame/GarageState.h"
#include "game/ingame/GarageVisitServices.h"
#include "core/app/seams/DrawModeHolder.h"
#include "tests/support/characters/IdleCharacter.h"
#include "world/MissionTextDisplay.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldInstanceLists.h"
#include "game/session/RelocationSeams.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"
#include "tests/game/session/SessionFixture.h"
#include "tests/support/world/ArmedTestPlayer.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicPlaylist.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "ui/DefaultMenuHandler.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuSoundLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// A car that keeps the set-up the garage gives it.
class GarageCar final : public LeastVehicleBody
{
public:
    void SetSetup(VehicleSetup* setup, const HandlingBlock* handling, std::span<uint8_t> state) override
    {
        m_setup = setup;
        LeastVehicleBody::SetSetup(setup, handling, state);
    }
    VehicleSetup* GetSetup() const override { return m_setup; }
    VehicleSetup* m_setup = nullptr;
};

/// The player standing (or sitting in a car) where the test puts it; records where its car is set.
class GaragePlayer final : public RelocationPlayer
{
public:
    Vector4 GetPosition() const override { return m_position; }
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    void EnterVehicle(VehicleBody* vehicle, int32_t /*seat*/) override { m_vehicle = vehicle; }
    void SetVehicleAtRest(VehicleBody* vehicle, const Matrix44& /*orientation*/, const Vector4& ground,
                          bool /*stopTurning*/) override
    {
        m_setAtRest = vehicle;
        m_restPosition = ground;
    }
    bool PlaceByMatrix(const Matrix44& placement) override
    {
        m_placedOnFoot = true;
        m_restPosition = placement.m_rows[3];
        return true;
    }
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    VehicleBody* m_vehicle = nullptr;
    VehicleBody* m_setAtRest = nullptr;
    Vector4 m_restPosition{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_placedOnFoot = false;
};

/// A garage menu that needs no layout files: it records the screens opened and the backs.
class GarageMenus final : public MenuManager
{
public:
    bool LoadMenu(const char* name, int id, bool /*useZoneLoan*/) override
    {
        if (m_refuse)
            return false;
        m_loaded = name;
        m_loadedId = id;
        return true;
    }
    void UnloadMenu(int id) override
    {
        if (id == m_loadedId)
            m_loadedId = kNoMenu;
    }
    bool IsLoaded(int id) const override { return id == m_loadedId; }
    void OpenMenu(int id) override { m_open = id; }
    void CloseMenu(int id) override
    {
        if (id == m_open)
            m_open = kNoMenu;
    }
    bool IsOpen(int id) const override { return id == m_open; }
    void Update(int /*id*/) override {}
    bool OpenScreen(const char* name, int /*id*/, bool /*immediate*/) override
    {
        m_screens.push_back(name);
        return true;
    }
    bool SwitchToScreen(const char* name, int /*id*/, uint32_t /*delay*/) override
    {
        m_screens.push_back(std::string("switch ") + name);
        return true;
    }
    void Back(int /*id*/, bool /*immediate*/) override { m_screens.push_back("back"); }
    bool m_refuse = false;
    std::string m_loaded;
    int m_loadedId = kNoMenu;
    int m_open = kNoMenu;
    std::vector<std::string> m_screens;
};

class GarageStateTest : public SessionFixture
{
protected:
    static constexpr uint32_t kCarModel = 11;

    GarageStateTest()
    {
        // The garage menus take the place of the fixture's, with the menu services of their own.
        DestroyService<MenuSoundLoader>(EService_MenuSoundLoader);
        DestroyService<DefaultMenuHandler>(EService_DefaultMenuHandler);
        m_menuHolder = std::make_unique<GarageMenus>();
        SetService<MenuManager>(EService_MenuManager, m_menuHolder.get());
        SetService<GuiQueryChannel>(EService_GuiQueryChannel, &m_channel);
        InstallRelocationSeams(&m_player, nullptr);
        GarageData::EnableAllFeatures();
        GarageFlags::SetTutorial(false);
        // Category bytes: the coupe a two-door (4), the racers race cars (7).
        m_scope.SetRows({DemoVehicleData::VehicleRow{uint16_t(kCarModel), "Coupe", 1, 0, 4},
                         DemoVehicleData::VehicleRow{uint16_t(47), "Racer", 1, 0, 7},
                         DemoVehicleData::VehicleRow{uint16_t(53), "Racer two", 1, 0, 7},
                         DemoVehicleData::VehicleRow{uint16_t(199), "Last", 1, 0, 1}});
        m_garage.SetParent(&m_parent);
        StandAt(0, 2.0f);
    }
    ~GarageStateTest() override
    {
        GarageEditor::Get().ReleasePreview();
        GarageEditor::Get().ReleaseVehicle();
        GarageEditor::Get().SetPreviewVehicle(nullptr);
        GarageFlags::SetFreezeCountdown(false);
        GarageFlags::SetWorldEffectsVisible(true);
        GarageFlags::SetInGarage(false);
        GarageData::EnableAllFeatures();
        InstallRelocationSeams(nullptr, nullptr);
        SetService<GuiQueryChannel>(EService_GuiQueryChannel, nullptr);
    }

    void StandAt(int32_t garage, float dx)
    {
        const Vector4 door = GarageData::GetGaragePosition(garage);
        m_player.m_position = Vector4{door.x + dx, door.y, door.z, 1.0f};
    }
    /// The player sits in a car of the model.
    GarageCar& DriveIn(uint32_t model)
    {
        VehicleModelSpec spec;
        spec.m_modelId = model;
        m_cars.push_back(std::make_unique<GarageCar>());
        m_cars.back()->m_definition = &m_scope.Initialise(spec);
        m_player.m_vehicle = m_cars.back().get();
        return *m_cars.back();
    }
    /// Posts as the garage menu's widgets do, through the game's event dispatcher.
    static void Post(const char* text)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post(text);
    }
    int32_t State(const char* query) { return m_channel.QueryInt(-1, query); }
    int32_t Number(const char* query) { return m_channel.QueryQuad(query).m_values[0]; }
    void Tick(int ticks = 1)
    {
        for (int tick = 0; tick < ticks; ++tick)
            m_garage.Update();
    }
    bool Opened(const char* screen) const
    {
        for (const std::string& opened : m_menuHolder->m_screens)
            if (opened == screen)
                return true;
        return false;
    }

    VehicleDataTestScope m_scope;
    std::unique_ptr<GarageMenus> m_menuHolder;
    GuiQueryChannel m_channel;
    GaragePlayer m_player;
    std::vector<std::unique_ptr<GarageCar>> m_cars;
    GarageState m_garage;
};
