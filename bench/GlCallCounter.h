#pragma once

// Counts the OpenGL calls the game makes, by kind, without touching the backend: libepoxy calls
// OpenGL through writable function pointers, and while a counter is installed the pointers of the
// counted functions lead through a counting step to the driver's own functions. Only the main
// thread calls OpenGL, so the counts need no locking.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <type_traits>

/// What a counted call does to the driver's state.
enum EGlCallKind : uint32_t
{
    EGlCallKind_Program,       ///< glUseProgram
    EGlCallKind_Uniform,       ///< glUniform*, glProgramUniform*
    EGlCallKind_Texture,       ///< glBindTexture, glActiveTexture
    EGlCallKind_Sampler,       ///< glBindSampler
    EGlCallKind_Buffer,        ///< buffer binds
    EGlCallKind_Upload,        ///< buffer and texture uploads
    EGlCallKind_VertexInput,   ///< vertex array and attribute set-up
    EGlCallKind_State,         ///< fixed-function state: enables, depth, blend, cull, stencil, masks, viewport
    EGlCallKind_Query,         ///< glGet*: reads of state
    EGlCallKind_Count,
};

using GlCallCounts = std::array<uint64_t, EGlCallKind_Count>;

namespace GlCallCounting
{
inline GlCallCounts g_counts{};

/// The counting step of one epoxy pointer. A pointer still at epoxy's resolver when the counter
/// is installed is put back on the counting step after the resolver has rewritten it.
template <auto* Slot, EGlCallKind Kind, class Function = std::remove_pointer_t<decltype(Slot)>>
struct Counted;

template <auto* Slot, EGlCallKind Kind, class Result, class... Arguments>
struct Counted<Slot, Kind, Result (*)(Arguments...)>
{
    static inline Result (*s_driver)(Arguments...) = nullptr;

    static Result Call(Arguments... arguments)
    {
        ++g_counts[Kind];
        if constexpr (std::is_void_v<Result>)
        {
            s_driver(arguments...);
            Reclaim();
        }
        else
        {
            const Result result = s_driver(arguments...);
            Reclaim();
            return result;
        }
    }
    static void Reclaim()
    {
        if (*Slot != &Call)
        {
            s_driver = *Slot;
            *Slot = &Call;
        }
    }
    static void Install()
    {
        s_driver = *Slot;
        *Slot = &Call;
    }
    static void Remove() { *Slot = s_driver; }
};

template <class... Functions>
struct CountedSet
{
    static void Install() { (Functions::Install(), ...); }
    static void Remove() { (Functions::Remove(), ...); }
};

#define TAMSOL_COUNTED(name, kind) Counted<&epoxy_##name, EGlCallKind_##kind>
using All = CountedSet<
    TAMSOL_COUNTED(glUseProgram, Program),
    TAMSOL_COUNTED(glUniform1i, Uniform), TAMSOL_COUNTED(glUniform4f, Uniform),
    TAMSOL_COUNTED(glUniform1fv, Uniform), TAMSOL_COUNTED(glUniform2fv, Uniform),
    TAMSOL_COUNTED(glUniform3fv, Uniform), TAMSOL_COUNTED(glUniform4fv, Uniform),
    TAMSOL_COUNTED(glUniform1iv, Uniform), TAMSOL_COUNTED(glUniform2iv, Uniform),
    TAMSOL_COUNTED(glUniform3iv, Uniform), TAMSOL_COUNTED(glUniform4iv, Uniform),
    TAMSOL_COUNTED(glUniformMatrix2fv, Uniform), TAMSOL_COUNTED(glUniformMatrix3fv, Uniform),
    TAMSOL_COUNTED(glUniformMatrix4fv, Uniform), TAMSOL_COUNTED(glUniformMatrix2x3fv, Uniform),
    TAMSOL_COUNTED(glUniformMatrix2x4fv, Uniform), TAMSOL_COUNTED(glUniformMatrix3x2fv, Uniform),
    TAMSOL_COUNTED(glUniformMatrix3x4fv, Uniform), TAMSOL_COUNTED(glUniformMatrix4x2fv, Uniform),
    TAMSOL_COUNTED(glUniformMatrix4x3fv, Uniform),
    TAMSOL_COUNTED(glProgramUniform1i, Uniform),
    TAMSOL_COUNTED(glProgramUniform1fv, Uniform), TAMSOL_COUNTED(glProgramUniform2fv, Uniform),
    TAMSOL_COUNTED(glProgramUniform3fv, Uniform), TAMSOL_COUNTED(glProgramUniform4fv, Uniform),
    TAMSOL_COUNTED(glProgramUniform1iv, Uniform), TAMSOL_COUNTED(glProgramUniform2iv, Uniform),
    TAMSOL_COUNTED(glProgramUniform3iv, Uniform), TAMSOL_COUNTED(glProgramUniform4iv, Uniform),
    TAMSOL_COUNTED(glProgramUniformMatrix2fv, Uniform), TAMSOL_COUNTED(glProgramUniformMatrix3fv, Uniform),
    TAMSOL_COUNTED(glProgramUniformMatrix4fv, Uniform), TAMSOL_COUNTED(glProgramUniformMatrix2x3fv, Uniform),
    TAMSOL_COUNTED(glProgramUniformMatrix2x4fv, Uniform), TAMSOL_COUNTED(glProgramUniformMatrix3x2fv, Uniform),
    TAMSOL_COUNTED(glProgramUniformMatrix3x4fv, Uniform), TAMSOL_COUNTED(glProgramUniformMatrix4x2fv, Uniform),
    TAMSOL_COUNTED(glProgramUniformMatrix4x3fv, Uniform),
    TAMSOL_COUNTED(glBindTexture, Texture), TAMSOL_COUNTED(glActiveTexture, Texture),
    TAMSOL_COUNTED(glBindSampler, Sampler),
    TAMSOL_COUNTED(glBindBuffer, Buffer), TAMSOL_COUNTED(glBindBufferBase, Buffer),
    TAMSOL_COUNTED(glBufferData, Upload), TAMSOL_COUNTED(glBufferSubData, Upload),
    TAMSOL_COUNTED(glTexSubImage2D, Upload), TAMSOL_COUNTED(glCompressedTexSubImage2D, Upload),
    TAMSOL_COUNTED(glBindVertexArray, VertexInput), TAMSOL_COUNTED(glVertexAttribPointer, VertexInput),
    TAMSOL_COUNTED(glEnableVertexAttribArray, VertexInput), TAMSOL_COUNTED(glDisableVertexAttribArray, VertexInput),
    TAMSOL_COUNTED(glEnable, State), TAMSOL_COUNTED(glDisable, State), TAMSOL_COUNTED(glDepthMask, State),
    TAMSOL_COUNTED(glDepthFunc, State), TAMSOL_COUNTED(glBlendFunc, State), TAMSOL_COUNTED(glBlendFuncSeparate, State),
    TAMSOL_COUNTED(glBlendEquation, State), TAMSOL_COUNTED(glBlendEquationSeparate, State),
    TAMSOL_COUNTED(glFrontFace, State), TAMSOL_COUNTED(glCullFace, State), TAMSOL_COUNTED(glStencilFunc, State),
    TAMSOL_COUNTED(glStencilMask, State), TAMSOL_COUNTED(glStencilOp, State), TAMSOL_COUNTED(glColorMask, State),
    TAMSOL_COUNTED(glViewport, State), TAMSOL_COUNTED(glDepthRange, State),
    TAMSOL_COUNTED(glGetIntegerv, Query)>;
#undef TAMSOL_COUNTED
} // namespace GlCallCounting

/// Counts OpenGL calls from construction to destruction; the context must be current and made.
class GlCallCounter
{
public:
    GlCallCounter() { GlCallCounting::All::Install(); }
    ~GlCallCounter() { GlCallCounting::All::Remove(); }
    GlCallCounter(const GlCallCounter&) = delete;
    GlCallCounter& operator=(const GlCallCounter&) = delete;

    /// The calls counted since the counter was installed (the counts only grow).
    static const GlCallCounts& Get() { return GlCallCounting::g_counts; }
};

inline GlCallCounts operator-(const GlCallCounts& after, const GlCallCounts& before)
{
    GlCallCounts difference{};
    for (uint32_t kind = 0; kind < EGlCallKind_Count; ++kind)
        difference[kind] = after[kind] - before[kind];
    return difference;
}
