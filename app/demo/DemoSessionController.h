#pragma once

#include "app/demo/DemoScene.h"
#include "app/demo/DemoSceneView.h"
#include "core/app/GameState.h"
#include "core/app/SessionTickerOwner.h"

#include <cstdint>

class PhysicsWorldService;

/// The state that runs play (service 148, the session controller) at its least behaviour: entering
/// it hides the loading screen, makes the physics world (service 35, which holds the demo scene
/// until the level loader makes the level's world) and creates and starts the game world; every
/// game tick in play is one world step, which runs the game world's update while the spooler has
/// the required data; leaving play ends the game world and takes the demo world away. The demo
/// scene's view is drawn over the world until the world's own drawing replaces it.
class DemoSessionController final : public GameState, public SessionTickerOwner
{
public:
    /// The world step, seconds.
    static constexpr float kTickSeconds = 1.0f / 120.0f;

    void Enter() override;
    void Update() override;
    void Exit() override;

    /// The demo has no ticker of world steps of its own yet: a world step runs with each game tick.
    void AdvanceSessionTicker(int64_t step) override;

    const DemoScene& GetScene() const { return m_scene; }
    const DemoSceneView& GetSceneView() const { return m_sceneView; }
    /// Performance-counter ticks the main Ticker advanced play by.
    int64_t GetAdvancedTicks() const { return m_advancedTicks; }
    /// World steps in which the game world updated.
    int32_t GetWorldSteps() const { return m_worldSteps; }

private:
    DemoScene m_scene;
    DemoSceneView m_sceneView;
    bool m_sceneReady = false;
    bool m_madePhysics = false;
    int64_t m_advancedTicks = 0;
    int32_t m_worldSteps = 0;
};
