// The missions' teleports go through the session's teleport state (service 151), which play
// switches to.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/flow/GameState.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "game/session/TeleportState.h"
#include "world/seams/MissionTeleport.h"

namespace
{
// Turns a mission's teleport into a target on the teleport state and a switch of play to that
// state. True means the switch was asked for; false means something needed was null and neither
// state was touched.
class SessionMissionTeleport final : public MissionTeleport
{
public:
    bool TeleportTo(const Matrix44& target, bool withVehicle) override
    {
        TeleportState* const teleport = Teleport();
        CompositeGameState* const play = Play();
        if (teleport == nullptr || play == nullptr)
            return false;
        // The target is set before the switch, so that the teleport state already holds it when
        // play turns to it.
        teleport->SetTarget(TeleportState::EMode_Plain, target, withVehicle);
        play->SwitchTo(EService_TeleportState);
        return true;
    }
    bool TeleportIntoVehicle(VehicleBody* vehicle, int32_t seat) override
    {
        TeleportState* const teleport = Teleport();
        CompositeGameState* const play = Play();
        if (teleport == nullptr || play == nullptr || vehicle == nullptr)
            return false;
        teleport->SetTargetVehicle(vehicle, seat);
        play->SwitchTo(EService_TeleportState);
        return true;
    }

private:
    static TeleportState* Teleport()
    {
        // The service is looked up as a plain GameState; the result is null both when none is
        // registered and when it is of another class.
        return dynamic_cast<TeleportState*>(GetService<GameState>(EService_TeleportState));
    }
    static CompositeGameState* Play()
    {
        return dynamic_cast<CompositeGameState*>(GetService<GameState>(EService_PlayState));
    }
};

SessionMissionTeleport s_teleport;
} // namespace

static const StaticRegistration s_registration{[] { MissionTeleport::Install(&s_teleport); }};
