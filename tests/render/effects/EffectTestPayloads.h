#pragma once

// Small effect payloads for the effect system's tests, written with the packer's own writer.
#include "platform/effects/EffectPayloadWriter.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace EffectTestPayloads
{
/// A feature bit no device knows: a technique needing it never validates.
inline constexpr uint16_t kUnknownFeature = 0x8000;

struct TechniqueSpec
{
    const char* m_name;
    uint16_t m_requiredFeatures = 0;
};

inline void AddTechniques(EffectPayloadWriter& writer, std::initializer_list<TechniqueSpec> techniques)
{
    for (const TechniqueSpec& technique : techniques)
        writer.AddTechnique(technique.m_name, "void main() { gl_Position = QfxFinishVertex(vec4(0.0)); }",
                            "void main() { QfxFinishFragment(vec4(1.0)); }", technique.m_requiredFeatures);
}

/// A payload with one float parameter "g_fAlpha" (default `alpha`) and the given techniques.
inline std::vector<uint8_t> TechniquePayload(std::initializer_list<TechniqueSpec> techniques, float alpha = 0.5f)
{
    EffectPayloadWriter writer;
    writer.AddFloat("g_fAlpha", alpha);
    AddTechniques(writer, techniques);
    return writer.Write();
}
} // namespace EffectTestPayloads
