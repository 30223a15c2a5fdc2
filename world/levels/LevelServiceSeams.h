#pragma once

// The services of other subsystems that a level start makes or calls, as the level loader and the
// game flow reach them by number: the least of each that they call. The subsystems that own them
// implement these and register their creators; while a number has no creator its slot stays empty
// and the calls are skipped. The sky's neighbours, litter and the particle effects, are among the
// world's presentation seams.

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/SoundBank.h"
#include "sound/SoundManager.h"
#include "sound/SoundSystem.h"
#include "world/seams/PresentationSeams.h"

#include <cstdint>

class ChunkResource;

/// The HUD items of the level (ui/hud/HudItemSet.h), reached through the overlay manager.
class HudItemSet;

/// The sky. Service 120, made by the level start; takes the chunks of the level's sky archive.
class SkyRenderer
{
public:
    virtual ~SkyRenderer() = default;
    virtual void Reset() {}
    /// The receiver of the sky archive's chunks, or null.
    virtual ChunkResource* GetChunkReceiver() { return nullptr; }
    /// The blended mood of this world step, with the dome colour sets of its two moods and the
    /// weight between them.
    virtual void UpdateMood(const LightingSettings& /*mood*/, int32_t /*setA*/, int32_t /*setB*/, float /*g*/) {}
    /// Draws the sky into the view.
    virtual void PrepareView(RenderView& /*view*/) {}
    /// Places the sky around the given camera until the current camera reports no override.
    virtual void SetCameraMatrix(const Matrix44& /*matrix*/) {}
    /// Shows the current mood at once, without interpolation.
    virtual void Refresh() {}
};

