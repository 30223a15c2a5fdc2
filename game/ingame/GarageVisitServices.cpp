/*
 * Adjusts the services around a garage visit: it silences subtitles, clears texts and instance
 * lists, keeps lights and sounds updated, and hides the player's character until the visit ends.
 * The services are looked up afresh on each call, and the one thing remembered between calls is
 * the character's draw mode, which UpdateWorld saves and RevealPlayer puts back. RevealPlayer
 * therefore has to follow the last UpdateWorld of a visit, or the character stays hidden.
 */
#include "game/ingame/GarageVisitServices.h"

#include "core/app/seams/DrawModeHolder.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/session/PlayServices.h"
#include "sound/SoundManager.h"
#include "sound/SoundSystem.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/GameWorld.h"
#include "world/MissionTextDisplay.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelServiceSeams.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/WorldInstanceLists.h"

namespace
{
/// The player's character as something whose draw mode can be set; null without one.
DrawModeHolder* PlayerDrawMode()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
    // A cast from a null pointer gives null, so a missing world, player or character, or a
    // character without a draw mode, all end in the same answer.
    return dynamic_cast<DrawModeHolder*>(character);
}
} // namespace

void GarageVisitServices::StopSubtitles()
{
    if (SubtitlePlayer* subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer))
        subtitles->Stop();
}

void GarageVisitServices::ClearWorldForVisit(bool tutorial)
{
    if (MissionTextDisplay* texts = GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay))
        texts->Clear();
    if (WorldInstanceLists* lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists))
    {
        for (const uint32_t list : kClearedLists)
            lists->ClearKind(list);
    }
    if (tutorial)
    {
        if (SoundSystem* sound = GetService<SoundSystem>(EService_SoundSystem))
            sound->SetGroupVolume(kMasterSoundGroup, 1.0f);
    }
}

void GarageVisitServices::UpdateWorld()
{
    if (DrawModeHolder* player = PlayerDrawMode())
    {
        // Saved on the first tick only. A later tick would read back the hidden mode, and
        // RevealPlayer would then leave the character invisible.
        if (m_savedDrawMode < 0)
            m_savedDrawMode = player->GetDrawMode();
        // Set again on every call, which overrides a draw mode given to the character in between.
        player->SetDrawMode(kHiddenDrawMode);
    }
    if (LightGatherer* lights = GetService<LightGatherer>(EWorldService_LightGatherer))
        lights->Update();
}

void GarageVisitServices::UpdateSounds()
{
    if (SoundManager* sounds = GetService<SoundManager>(EService_SoundManager))
        sounds->Update(1);
}

void GarageVisitServices::RevealPlayer()
{
    // Nothing was hidden, so there is no mode to put back.
    if (m_savedDrawMode < 0)
        return;
    if (DrawModeHolder* player = PlayerDrawMode())
        player->SetDrawMode(m_savedDrawMode);
    // Reset even if the character is gone by now, so that the next visit saves a fresh mode.
    m_savedDrawMode = -1;
}

void GarageVisitServices::ResetSpeedTape()
{
    if (HudItemSet* hud = GetHudItems())
        hud->ResetSpeedTape();
}

void GarageVisitServices::RefreshSky()
{
    if (SkyRenderer* sky = GetServiceInSlot<SkyRenderer>(EService_SkyRenderer))
        sky->Refresh();
}
