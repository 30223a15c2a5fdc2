#pragma once

#include "characters/animation/AnimationPlayer.h"

#include <cstdint>

/// The clip look-up values of a character: its groups, seat animation set, clip variant and seat
/// position.
struct CharacterClipContext
{
    int32_t m_ownGroup = -1;
    int32_t m_baseGroup = -1;
    int32_t m_seatClass = 0;
    int32_t m_clipVariant = -2;
    int32_t m_seatPosition = 0;
};

/// The clip of a character animation number (0-235) through the character clip tables; null when
/// the number has no clip, the clip is not loaded or the groups are negative.
ClipRef FindCharacterClipRef(const CharacterClipContext& context, int32_t animation);

/// Plays a character animation number (0-235) on a layer of the player: its clip through the
/// character clip tables and the animation system. A null handle when the number has no clip or
/// the clip is not loaded (or the groups are negative).
AnimHandle PlayCharacterAnimation(AnimationPlayer& player, const CharacterClipContext& context, int32_t animation,
                                  int layer, float fadeIn);
