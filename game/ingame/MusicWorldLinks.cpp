// The music selection hears of the player through these links, and the jukebox keys of the
// front end's actions.

#include "control/input/InputActionDomain.h"
#include "core/app/CharacterInterface.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicPlaylist.h"
#include "world/GameWorld.h"

namespace
{
class WorldMusicSurroundings final : public MusicSurroundings
{
public:
    bool HasPlayer() const override { return PlayerCharacter() != nullptr; }
    bool IsPlayerInVehicle() const override
    {
        const CharacterInterface* const player = PlayerCharacter();
        return player != nullptr && player->GetCurrentVehicle() != nullptr;
    }

private:
    static const CharacterInterface* PlayerCharacter()
    {
        const GameWorld* const world = GameWorld::Get();
        return world != nullptr ? world->GetPlayerCharacter() : nullptr;
    }
};

const WorldMusicSurroundings s_surroundings;

InputActionSource* FrontEndActions()
{
    return GetService<FrontendActionFlags>(EService_FrontendActionFlags);
}
} // namespace

static const StaticRegistration s_registration{[] {
    MusicSurroundings::Install(&s_surroundings);
    MusicChannel::InstallJukeboxSource(&FrontEndActions);
}};
