#pragma once

#include "app/demo/DemoScene.h"
#include "app/demo/DemoSceneView.h"
#include "game/session/SessionScene.h"

/// The demo scene in play: its crates go into the level's physics world once the game world has
/// started, and its view draws into the game's main view until the world's own drawing replaces
/// it. Installed for every session of the program.
class DemoSessionScene final : public SessionScene
{
public:
    void Prepare() override;
    void Attach() override;
    void End() override;

    const DemoScene& GetScene() const { return m_scene; }
    const DemoSceneView& GetSceneView() const { return m_sceneView; }

    /// The program's one demo scene.
    static DemoSessionScene& Get();

private:
    DemoScene m_scene;
    DemoSceneView m_sceneView;
};
