#pragma once

// The game audio services the sound manager makes for a level, each in its own header.

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/GameSoundData.h"
#include "sound/game/AiOneShotSounds.h"
#include "sound/game/CharacterSoundBank.h"
#include "sound/game/EffectSounds.h"
#include "sound/game/PositionalSounds.h"
#include "sound/game/SpeechQueue.h"
#include "sound/game/SoundEnvironment.h"
#include "sound/music/MusicPlaylist.h"
#include "sound/vehicle/SurfaceSoundTables.h"
#include "sound/vehicle/VehicleSoundParams.h"
#include "sound/vehicle/VehicleSoundSets.h"

TAMSOL_SERVICE_TYPE(EService_SoundEnvironment, SoundEnvironment);
