#pragma once

#include "app/demo/DemoScene.h"
#include "app/demo/DemoSceneView.h"
#include "core/app/RootGameState.h"
#include "physics/world/PhysicsWorldService.h"

/// The root of the game flow while the demo is all there is to the game: the ordinary root, which
/// also keeps the viewport updater (service 128) and the demo scene's physics world, steps it
/// every game tick and shows it through a DemoSceneView. Temporary: the world subsystems will replace it.
class DemoRootState final : public RootGameState
{
public:
    /// The game tick, seconds: the world is stepped once per tick.
    static constexpr float kTickSeconds = 1.0f / 120.0f;

    void Enter() override;
    void Update() override;
    void Exit() override;

    const DemoScene& GetScene() const { return m_scene; }
    const DemoSceneView& GetSceneView() const { return m_sceneView; }

private:
    PhysicsWorldService m_physics;
    DemoScene m_scene;
    DemoSceneView m_sceneView;
    bool m_sceneReady = false;
    bool m_ownsViewportUpdater = false;
};

/// Makes the game flow start at the DemoRootState, unless the root was already replaced by
/// someone else (a test's own root stays).
void InstallDemoRootState();
