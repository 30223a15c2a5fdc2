#pragma once

#include "platform/effects/EffectPayload.h"
#include "tools/content/EffectSource.h"
#include "tools/content/EffectSourcePreprocessor.h"

#include <string>
#include <string_view>
#include <vector>

// Effect source files (".qfx"), as read after preprocessing. Outside technique blocks a file holds
// parameter declarations, one a line:
//
//   parameter float4   g_v4DiffuseMultiplier = 1, 1, 1, 1;
//   parameter float4x4 g_ObjectToWorld = identity;
//   parameter float4x4 g_mWorldMatrixArray[40];
//   parameter bool     g_bEnvAdditive = false;
//   parameter sampler2D g_samDiffuse : unit 0;
//
// Types: bool, int, float, float2-float4, floatRxC (R 2-4, C 1-4, row-major), texture2D,
// textureCube, sampler2D, samplerCube. Defaults give rows x columns numbers (true/false for bool,
// `identity` for a square matrix); arrays and textures take none. Textures and samplers name
// their unit (0-15), one parameter a unit.
//
// and techniques, each with one pass of two GLSL stages (effects are drawn in one pass):
//
//   technique t_2x
//   {
//       pass p0
//       {
//           vertex:
//           ... GLSL ...
//           fragment:
//           ... GLSL ...
//       }
//   }
//
// A label stands alone on its line, outside any brace of the GLSL; the pass ends at the first
// line that is a lone "}" outside the GLSL's braces.
namespace EffectSourceReader
{
/// Most parameters one effect may have.
inline constexpr size_t kMaxParameters = EffectPayloadFormat::kMaxParameters;
/// Texture units a parameter may name (0 to this minus one).
inline constexpr uint32_t kTextureUnits = EffectPayloadFormat::kMaxTextureUnits;
/// The longest array a parameter may be.
inline constexpr uint32_t kMaxArrayElements = EffectPayloadFormat::kMaxElements;

/// Reads the preprocessed lines; false with "line N: reason" in `error` when they do not form a
/// source with at least one technique.
[[nodiscard]] bool Read(const std::vector<EffectSourceLine>& lines, EffectSource& source, std::string& error);

/// Preprocesses `text` with the defines, then reads it.
[[nodiscard]] bool ReadVariant(std::string_view text, const std::vector<std::string>& defines, EffectSource& source,
                 std::string& error);
}
