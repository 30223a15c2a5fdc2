#pragma once

#include "platform/gl/GlShaderSources.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// One program of the device made from a vertex and a fragment body with one ending of the
/// fragment shader: linked once, whatever number of effect techniques use it. Techniques read its link result and its active uniforms;
/// its uniform values belong to whichever technique drew with it last (`m_lastUser`).
struct GlSharedProgram
{
    /// A uniform the program declares outside the fixed-state block.
    struct ActiveUniform
    {
        std::string m_name;       ///< without a trailing "[0]"
        int32_t m_location = -1;
        int32_t m_size = 0;       ///< array elements (1 for a single value)
        uint32_t m_type = 0;      ///< the GLSL type
    };

    std::string m_vertexBody;
    std::string m_fragmentBody;
    EGlFragmentEnd m_end = EGlFragmentEnd_AlphaTested;
    uint32_t m_name = 0;    ///< the OpenGL program; 0 when the link failed
    std::string m_log;      ///< the compiler's or linker's reason when it failed
    std::vector<ActiveUniform> m_uniforms;
    /// Per active uniform, the bytes last sent to it (empty until the first upload), so that a
    /// value the program already holds is not sent again, whichever technique sets it.
    std::vector<std::vector<uint8_t>> m_sentValues;
    uint64_t m_lastUser = 0;   ///< the user id whose values and texture units the program holds

    bool IsLinked() const { return m_name != 0; }
};

/// The device's programs, one per distinct pair of shader bodies and fragment ending (found by a
/// hash of both texts, then compared whole). A program is compiled and linked the first time a technique asks for it;
/// every later technique with the same texts shares the result, failed or not.
class GlProgramCache
{
public:
    GlProgramCache() = default;
    GlProgramCache(const GlProgramCache&) = delete;
    GlProgramCache& operator=(const GlProgramCache&) = delete;
    ~GlProgramCache() = default;   ///< the device deletes the programs while its context lives

    /// The program of the bodies, linked now when no technique asked for it before (the context
    /// must be current then).
    GlSharedProgram& Link(std::string_view vertexBody, std::string_view fragmentBody,
                          EGlFragmentEnd end = EGlFragmentEnd_AlphaTested);
    /// The program of the bodies when a technique asked for it before (linked or failed), else null.
    GlSharedProgram* Find(std::string_view vertexBody, std::string_view fragmentBody,
                          EGlFragmentEnd end = EGlFragmentEnd_AlphaTested) const;
    /// A number naming one user of programs, never given out before (0 is nobody).
    uint64_t NewUserId() { return ++m_lastUserId; }
    /// Deletes every program (the context must be current); the cache is empty afterwards.
    void DeletePrograms();

    /// Links of alpha-tested programs (the techniques' own) tried since the device began.
    uint32_t GetLinkCount() const { return m_linkCount[EGlFragmentEnd_AlphaTested]; }
    /// Distinct pairs of bodies asked for with the alpha test.
    uint32_t GetProgramCount() const { return m_programCount; }
    /// Links of the plain programs, made for draws whose alpha test keeps every fragment.
    uint32_t GetPlainLinkCount() const { return m_linkCount[EGlFragmentEnd_Plain]; }

private:
    static uint64_t Hash(std::string_view vertexBody, std::string_view fragmentBody, EGlFragmentEnd end);

    std::unordered_map<uint64_t, std::vector<std::unique_ptr<GlSharedProgram>>> m_programs;
    uint32_t m_linkCount[EGlFragmentEnd_Count] = {};
    uint32_t m_programCount = 0;
    uint64_t m_lastUserId = 0;
};
