#pragma once

// The services of other subsystems that a level start makes or calls, as the level loader and the
// game flow reach them by number: the least of each that they call. The subsystems that own them
// implement these and register their creators; while a number has no creator its slot stays empty
// and the calls are skipped. The sky's neighbours, litter and the particle effects, are among the
// world's presentation seams.

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "ui/MenuManager.h"
#include "world/seams/PresentationSeams.h"

#include <cstdint>

class ChunkResource;

/// The game's sound banks. Service 28.
class SoundBank
{
public:
    virtual ~SoundBank() = default;
    virtual void Update() {}
    /// Unloads every bank.
    virtual void Reset() {}
    /// Counts a user of the bank that holds the sound, loading it when it is the first; Release
    /// takes the count back.
    virtual void AddBankRef(int soundId) { (void)soundId; }
    virtual void ReleaseBankRef(int soundId) { (void)soundId; }
};

/// The voices of the sound device. Service 29. Until the device exists no voice can be had.
class SoundSystem
{
public:
    static constexpr int kNoVoice = -1;
    virtual ~SoundSystem() = default;
    /// Starts a looping voice of the sound in the voice group at the volume and pitch; its handle,
    /// or kNoVoice.
    virtual int StartLoop(int soundId, int group, float volume, float pitch)
    {
        (void)soundId, (void)group, (void)volume, (void)pitch;
        return kNoVoice;
    }
    virtual bool IsPlaying(int voice) const
    {
        (void)voice;
        return false;
    }
    virtual void Stop(int voice) { (void)voice; }
};

/// The in-game audio hub. Service 95, made by the level loader with the game's data.
class SoundManager
{
public:
    virtual ~SoundManager() = default;
    /// Reads the game's sound data file.
    virtual void Initialise(const char* path) { (void)path; }
    virtual void Shutdown() {}
    /// Stops every sound playing.
    virtual void StopAll() = 0;
    /// Finishes the sound-bank requests made while the level started.
    virtual void FlushBankRequests() = 0;
    /// One world step of the game's sounds.
    virtual void Update(int /*flag*/) {}
};

/// The HUD items of the level, as the game flow calls them.
class HudItemSet
{
public:
    virtual ~HudItemSet() = default;
    virtual void Suppress() = 0;
    virtual void Unsuppress() = 0;
};

/// The overlays and the HUD screen drawn over play. Service 129, made by the level start.
class OverlayManager
{
public:
    virtual ~OverlayManager() = default;
    /// Loads the level's overlays; Unload lets them go.
    virtual void LoadLevelOverlays() {}
    virtual void Unload() {}
    /// Shows (true) or hides the overlays; hides and shows are counted in pairs.
    virtual void ChangeVisibility(bool visible) = 0;
    virtual void ChangeHudScreenVisibility(bool visible) = 0;
    /// The HUD item set, or null while the level has none.
    virtual HudItemSet* GetHudItemSet() = 0;
    /// A stretch of play starts (reset, then start) and ends (stop).
    virtual void Reset() {}
    virtual void Start() {}
    virtual void Stop() {}
};

/// The sky. Service 120, made by the level start; takes the chunks of the level's sky archive.
class SkyRenderer
{
public:
    virtual ~SkyRenderer() = default;
    virtual void Reset() {}
    /// The receiver of the sky archive's chunks, or null.
    virtual ChunkResource* GetChunkReceiver() { return nullptr; }
};

TAMSOL_SERVICE_TYPE(EService_SoundManager, SoundManager);
TAMSOL_SERVICE_TYPE(EService_OverlayManager, OverlayManager);
TAMSOL_SERVICE_TYPE(EService_SoundBank, SoundBank);
TAMSOL_SERVICE_TYPE(EService_SoundSystem, SoundSystem);
