// The music selection hears of the player and of the rooms of the interior loaded now through these
// links, and the jukebox keys of the front end's actions.

#include "control/input/InputActionDomain.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicPlaylist.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/static/PortalVisibility.h"
#include "world/static/RoomTable.h"
#include "world/static/VisibilitySet.h"

namespace
{
// Keeps no state of its own: each question is answered from the game world or the service table as
// they stand at that moment. A missing world or player reads as no player, and so as not in a
// vehicle.
class WorldMusicSurroundings final : public MusicSurroundings
{
public:
    bool HasPlayer() const override { return PlayerCharacter() != nullptr; }
    bool IsPlayerInVehicle() const override
    {
        const CharacterInterface* const player = PlayerCharacter();
        return player != nullptr && player->GetCurrentVehicle() != nullptr;
    }
    /// Inside a room of the interior loaded now.
    bool IsIndoors(const Vector4& point) const override
    {
        const auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
        const VisibilitySet* const interior = portals != nullptr ? portals->GetCurrentInterior() : nullptr;
        // No portal service, no current interior or an interior without rooms all count as
        // outdoors.
        if (interior == nullptr || !interior->HasRoomTable())
            return false;
        const RoomTable& rooms = interior->GetRoomTable();
        // Rooms are looked up relative to the table's centre in x and z, while the height stays as
        // it is. With a centre of (200, 50), the point (203, 1, 48) becomes (3, 1, -2).
        const Vector4 relative{point.x - rooms.GetCentreX(), point.y, point.z - rooms.GetCentreZ(), 1.0f};
        return rooms.FindRoomAt(relative, 0) != RoomTable::kOutsideRoom;
    }

private:
    static const CharacterInterface* PlayerCharacter()
    {
        const GameWorld* const world = GameWorld::Get();
        return world != nullptr ? world->GetPlayerCharacter() : nullptr;
    }
};

// Installed by address below, so it has static storage rather than being a temporary in the
// registration.
const WorldMusicSurroundings s_surroundings;

// The function is installed, not its result, so the action flags are looked up at each call and
// may appear after registration.
InputActionSource* FrontEndActions()
{
    return GetService<FrontendActionFlags>(EService_FrontendActionFlags);
}

// Without the action flags every jukebox action counts as disabled.
bool FrontEndEnables(int action)
{
    const FrontendActionFlags* const actions = GetService<FrontendActionFlags>(EService_FrontendActionFlags);
    return actions != nullptr && actions->IsEnabled(action);
}
} // namespace

static const StaticRegistration s_registration{[] {
    MusicSurroundings::Install(&s_surroundings);
    MusicChannel::InstallJukeboxSource(&FrontEndActions);
    MusicChannel::InstallJukeboxEnabled(&FrontEndEnables);
}};
