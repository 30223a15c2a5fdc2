#pragma once

#include "tools/content/EffectSource.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Turns one read effect variant into the compiled-effect payload (QFX) that an archive entry
/// carries: its parameter table with defaults, and per pass the GLSL of each stage with the
/// uniform declarations of the parameters that stage names put in front of it, so that the
/// sources never repeat them.
namespace EffectSourcePayload
{
/// The GLSL declaration of a parameter ("uniform mat4 g_ObjectToWorld;").
std::string UniformDeclaration(const EffectSourceParameter& parameter);

/// `body` with the declarations of every parameter it names as a whole word put in front.
std::string WithUniforms(const EffectSource& source, std::string_view body);

/// The payload bytes; `deflate` asks for the deflated string table.
std::vector<uint8_t> Build(const EffectSource& source, bool deflate = false);
}
