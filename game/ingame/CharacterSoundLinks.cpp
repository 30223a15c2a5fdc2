// The character sounds hear of the player's character, and the effect sounds of the particle
// effects running in the world, through these links.

#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "effects/particles/ParticleEffectFileLibrary.h"
#include "sound/game/CharacterSoundBank.h"
#include "sound/game/EffectSounds.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"

#include <algorithm>

namespace
{
class WorldCharacterSoundLinks final : public CharacterSoundLinks
{
public:
    const CharacterInterface* GetPlayerCharacter() const override
    {
        const GameWorld* const world = GameWorld::Get();
        return world != nullptr ? world->GetPlayerCharacter() : nullptr;
    }
};

class WorldSoundingEffects final : public SoundingEffectSource
{
    /// The strongest emission of the effect's emitters still emitting: a stopped effect whose
    /// particles live on is silent.
    static float EmittingLevel(const ParticleEffectInstance& instance)
    {
        float level = 0.0f;
        for (const ParticleEffectEmitter* emitter = instance.m_emitters.m_first; emitter != nullptr;
             emitter = emitter->m_next)
            if (emitter->IsEmitting())
                level = std::max(level, emitter->GetRate());
        return level;
    }

public:
    void ForEachEffect(const Visit& visit) const override
    {
        auto* const library = dynamic_cast<ParticleEffectFileLibrary*>(
            GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary));
        if (library == nullptr)
            return;
        for (const ParticleEffectInstance* instance = library->GetLiveInstances().m_first; instance != nullptr;
             instance = instance->m_next)
            if (instance->IsAlive())
                visit(SoundingEffect{instance->GetDefinitionId(), instance->GetPosition(), EmittingLevel(*instance)});
    }
};

const WorldCharacterSoundLinks s_characterLinks;
const WorldSoundingEffects s_effects;
} // namespace

static const StaticRegistration s_registration{[] {
    CharacterSoundLinks::Install(&s_characterLinks);
    SoundingEffectSource::Install(&s_effects);
}};
