/*
 * Fills the effect slots of the seven simple effect types. LoadEffects first has the registry load
 * the archive, then AttachSlot looks each type up there and binds that type's slot instance to the
 * effect it finds, so the load has to come before the attaching. The loops choose which instance
 * class a type gets.
 */
#include "render/queue/RenderQueue.h"

#include "render/effects/Effect.h"
#include "render/effects/EffectKey.h"
#include "render/effects/ParticleShaderInstance.h"
#include "render/effects/PostProcessEffectInstance.h"
#include "render/effects/ResourceRegistry.h"
#include "render/effects/SpriteEffectInstance.h"

template <class Instance>
void RenderQueue::AttachSlot(uint32_t effectType, bool create)
{
    Effect* effect = ResourceRegistry::Get().FindEffect(PlainEffectKey(static_cast<EEffectType>(effectType)));
    if (effect == nullptr)
        return;
    EffectInstance*& slot = m_effectSlots[effectType];
    // A reload can find an effect whose slot stayed empty at the first load: it needs an instance too.
    if (create || slot == nullptr)
    {
        delete slot;
        slot = new Instance();
    }
    // The slot is filled by now, either from before or by the block above. `create` goes on as the
    // caller gave it, so it is false even for an instance made only because the slot was empty.
    slot->Attach(effect, create);
}

int32_t RenderQueue::LoadEffects(bool create)
{
    ResourceRegistry::Get().LoadEffectArchive(ResourceRegistry::kEffectArchivePath, create);
    for (EEffectType type : {EEffectType_Particle, EEffectType_LineParticle})
        AttachSlot<ParticleShaderInstance>(type, create);
    for (EEffectType type : {EEffectType_Sprite, EEffectType_OverheadMap})
        AttachSlot<SpriteEffectInstance>(type, create);
    for (EEffectType type : {EEffectType_PostProcessSingleTransform, EEffectType_PostProcessColourThres,
                             EEffectType_PostProcess4xTransform})
        AttachSlot<PostProcessEffectInstance>(type, create);
    return 0;
}
