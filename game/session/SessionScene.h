#pragma once

/// What the running program puts into play beside the game world (the demo scene until the
/// world's own content replaces it): prepared before the game world starts (the physics world
/// exists then), attached to the world's view once it has started, ended before the world ends.
class SessionScene
{
public:
    virtual ~SessionScene() = default;
    virtual void Prepare() = 0;
    virtual void Attach() = 0;
    virtual void End() = 0;
};

/// Makes `scene` the one every session begins and ends (null: none). Main thread.
void InstallSessionScene(SessionScene* scene);
SessionScene* GetSessionScene();
