#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/GameWorld.h"

class MissionSystem;

/// The frame of one stretch of play on a loaded level, under the game world's number (service
/// 171). Made and started by the session controller, stepped once per world step while the
/// required data are present, ended when play on the level ends. Start makes the in-game state and
/// the services of missions and presentation; Update drives them in a fixed order; EndSession tears
/// them down in a fixed order. The world's state that the services read (the player, the
/// population, the withheld models, the step phase) is the GameWorld it extends.
class GameWorldFrame final : public GameWorld
{
public:
    /// The camera fade as the world stops fast-forwarding: black, seconds.
    static constexpr float kFastForwardFadeSeconds = 0.7f;

    GameWorldFrame() = default;
    /// Ends the stretch of play if EndSession has not.
    ~GameWorldFrame() override;

    /// Makes the services of play and activates the loaded missions, whose opening pass asks for
    /// what their start opens at once.
    void Start() override;
    /// One world step.
    void Update() override;
    void EndSession() override;

private:
    void UpdateFastForward();

    MissionSystem* m_missionSystem = nullptr;
    bool m_hasMissionVehicleProvider = false;
    bool m_started = false;
};
