#pragma once

#include "app/demo/DemoScene.h"
#include "app/demo/DemoSceneView.h"
#include "core/app/GameState.h"
#include "core/app/SessionTickerOwner.h"
#include "physics/world/PhysicsWorldService.h"

/// The state that runs play (service 148, the session controller) while the demo scene is all
/// there is to play: entering it hides the loading screen and starts the demo scene's physics
/// world and view; every game tick in play steps the scene; leaving play stops it. Temporary: the
/// session controller with the world step and the game world replaces it.
class DemoSessionController final : public GameState, public SessionTickerOwner
{
public:
    /// The game tick, seconds: the world is stepped once per tick.
    static constexpr float kTickSeconds = 1.0f / 120.0f;

    void Enter() override;
    void Update() override;
    void Exit() override;

    /// The demo has no world step of its own yet: its scene steps with the game tick.
    void AdvanceSessionTicker(int64_t step) override;

    const DemoScene& GetScene() const { return m_scene; }
    const DemoSceneView& GetSceneView() const { return m_sceneView; }
    /// Performance-counter ticks the main Ticker advanced play by.
    int64_t GetAdvancedTicks() const { return m_advancedTicks; }

private:
    PhysicsWorldService m_physics;
    DemoScene m_scene;
    DemoSceneView m_sceneView;
    bool m_sceneReady = false;
    int64_t m_advancedTicks = 0;
};
