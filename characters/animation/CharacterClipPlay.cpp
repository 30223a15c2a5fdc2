/*
 * Turns a character's groups, seat values and animation number into a clip key, resolves that to a
 * clip reference and starts it on a player layer.
 */
#include "characters/animation/CharacterClipPlay.h"

#include "characters/animation/AnimationSystem.h"
#include "characters/animation/CharacterClipTables.h"

namespace
{
constexpr int32_t kLastAnimation = 235;
} // namespace

ClipRef FindCharacterClipRef(const CharacterClipContext& context, int32_t animation)
{
    // A default context has groups of -1 and so stops here.
    if (animation < 0 || animation > kLastAnimation || context.m_ownGroup < 0 || context.m_baseGroup < 0)
        return ClipRef{};
    // Negative variants, such as the default -2, search as the unarmed variant 0.
    const int variant = context.m_clipVariant < 0 ? 0 : context.m_clipVariant;
    const NameKey key = FindCharacterClip(context.m_baseGroup, context.m_ownGroup, context.m_seatClass, variant,
                                          context.m_seatPosition, animation, false);
    const AnimationSystem* const system = AnimationSystem::Get();
    // Key 0 is the tables' answer for no clip.
    if (key == 0 || system == nullptr)
        return ClipRef{};
    return system->FindClip(key);
}

AnimHandle PlayCharacterAnimation(AnimationPlayer& player, const CharacterClipContext& context, int32_t animation,
                                  int layer, float fadeIn)
{
    const ClipRef clip = FindCharacterClipRef(context, animation);
    if (clip.IsNull())
        return AnimHandle{};
    return player.PlayClip(clip, layer, fadeIn);
}
