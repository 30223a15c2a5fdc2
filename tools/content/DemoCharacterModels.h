#pragma once

#include "tools/content/ModelBlockWriter.h"

#include <cstdint>
#include <string>
#include <vector>

/// The demo's character models: per character type, a skinned model of boxes on the demo skeleton
/// (one box a bone, one bone a vertex) painted in the type's colour codes: the upper code on the
/// torso and arms, the lower code on the pelvis and legs, a skin tone on the head and hands.
namespace DemoCharacterModels
{
/// Bytes of a skinned vertex.
inline constexpr uint32_t kSkinnedStride = 64;
/// The model id of a character type.
inline constexpr uint32_t kModelIdBase = 3072;
/// The skin tone of heads and hands (ARGB).
inline constexpr uint32_t kSkinArgb = 0xFFD8A888u;

/// The ARGB colour of a colour code (0-15).
uint32_t ColourOfCode(uint32_t code);
/// The model of a character type (its first variant's colours); false for a type without a row.
bool CharacterModel(int32_t type, ModelBlockSpec& out, std::string& error);
} // namespace DemoCharacterModels
