#pragma once

#include "platform/effects/EffectPayload.h"
#include "platform/effects/EffectPayloadEffect.h"
#include "platform/gl/GlProgramCache.h"

#include <cstdint>
#include <string>
#include <vector>

/// The program of one effect technique on the OpenGL device: the shared program of its pass's
/// texts (see GlProgramCache), with where each effect parameter lives in it. Every uniform the
/// texts declare must be a parameter of the effect of a matching type, so that no uniform is left
/// at a value nobody can set.
class GlEffectProgram
{
public:
    GlEffectProgram() = default;
    GlEffectProgram(const GlEffectProgram&) = delete;
    GlEffectProgram& operator=(const GlEffectProgram&) = delete;
    GlEffectProgram(GlEffectProgram&& other) noexcept = default;
    GlEffectProgram& operator=(GlEffectProgram&& other) noexcept = default;
    ~GlEffectProgram() = default;   ///< the cache owns the OpenGL program

    /// Takes a program of the cache for the technique whose values `userId` names, and maps the
    /// effect's parameters onto its uniforms; false with the compiler's, linker's or our own reason
    /// in `log`.
    bool Use(GlSharedProgram& shared, uint64_t userId, const EffectPayload& payload, std::string& log);

    uint32_t GetName() const { return m_shared != nullptr ? m_shared->m_name : 0; }
    /// Makes this technique the owner of the program's values: when another technique drew with it
    /// last, the texture units are set again and true says that every value must be sent again.
    /// The program must be current.
    bool TakeValues() const;
    /// Sends the values of the marked numeric parameters that differ from what the program holds
    /// (the program must be current).
    void Upload(const EffectPayloadEffect& effect, const EffectPayloadEffect::ParameterMask& changed) const;

private:
    /// Where a parameter lives in the program; location -1: the texts do not use it.
    struct Uniform
    {
        int32_t m_location = -1;
        uint32_t m_count = 0;   ///< elements the program declares (the upload is cut to them)
        uint32_t m_active = 0;  ///< the uniform's index among the program's active uniforms
    };

    bool MapUniforms(const EffectPayload& payload, std::string& log);

    /// A sampler uniform and the texture unit of its parameter.
    struct Sampler
    {
        int32_t m_location = -1;
        int32_t m_unit = 0;
    };

    GlSharedProgram* m_shared = nullptr;
    uint64_t m_userId = 0;
    std::vector<Uniform> m_uniforms;   ///< per parameter
    std::vector<Sampler> m_samplers;
};
