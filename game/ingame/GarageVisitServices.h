#pragma once

#include <cstdint>

/// What a garage visit does to the services around it while the world stands still: the
/// subtitles and the mission texts go, the world's loose instance lists are emptied, the lights
/// and the sounds keep running each tick, the player's character stays out of the picture, and on
/// leaving the HUD's speed read-out and the sky start again from the present. Each call does
/// nothing for a service that does not exist.
class GarageVisitServices
{
public:
    /// The world instance lists emptied on entering, in this order.
    static constexpr uint32_t kClearedLists[] = {6, 4, 5, 3, 0};
    /// The sound group of the master volume, at full volume for the tutorial's voice.
    static constexpr int kMasterSoundGroup = 3;
    /// The character draw mode that draws nothing.
    static constexpr int32_t kHiddenDrawMode = 2;

    /// First of all on entering: the subtitles stop.
    void StopSubtitles();
    /// Once the menu is open: the mission texts cleared, the lists emptied and, in the tutorial,
    /// the master sound group at full volume.
    void ClearWorldForVisit(bool tutorial);
    /// Each tick while the garage shows: the player's character hidden and the lights gathered.
    void UpdateWorld();
    /// Last in each tick: the sound manager's step.
    void UpdateSounds();
    /// On leaving: the player's character drawn as before the visit.
    void RevealPlayer();
    /// On exit, after the HUD shows again: its speed read-out reads 0 at once.
    void ResetSpeedTape();
    /// On exit, after the camera matrix: the sky shows the current mood at once.
    void RefreshSky();

private:
    /// The draw mode the player's character had before it was hidden (-1: not hidden).
    int32_t m_savedDrawMode = -1;
};
