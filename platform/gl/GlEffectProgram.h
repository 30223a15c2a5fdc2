#pragma once

#include "platform/EffectPayload.h"
#include "platform/EffectPayloadEffect.h"

#include <cstdint>
#include <string>
#include <vector>

/// The program of one effect technique on the OpenGL device: the pass's texts behind the
/// device's prologue, compiled and linked, with where each effect parameter lives in it.
/// Every uniform the texts declare must be a parameter of the effect of a matching type, so that
/// no uniform is left at a value nobody can set.
class GlEffectProgram
{
public:
    GlEffectProgram() = default;
    GlEffectProgram(const GlEffectProgram&) = delete;
    GlEffectProgram& operator=(const GlEffectProgram&) = delete;
    GlEffectProgram(GlEffectProgram&& other) noexcept;
    GlEffectProgram& operator=(GlEffectProgram&& other) noexcept;
    ~GlEffectProgram() = default;   ///< the owner deletes the program while its context lives

    /// Compiles and links the pass; false with the compiler's, linker's or our own reason in `log`.
    bool Link(const EffectPayload& payload, const EffectPayloadPass& pass, std::string& log);
    /// Deletes the OpenGL program (the context must be current).
    void Delete();

    uint32_t GetName() const { return m_program; }
    /// Sends the values of the marked numeric parameters (the program need not be current).
    void Upload(const EffectPayloadEffect& effect, const EffectPayloadEffect::ParameterMask& changed) const;

private:
    /// Where a parameter lives in the program; location -1: the texts do not use it.
    struct Uniform
    {
        int32_t m_location = -1;
        uint32_t m_count = 0;   ///< elements the program declares (the upload is cut to them)
    };

    bool MapUniforms(const EffectPayload& payload, std::string& log);

    uint32_t m_program = 0;
    std::vector<Uniform> m_uniforms;   ///< per parameter
};
