/*
 * Keeps every program made from a pair of shader bodies and a fragment ending, so that the same
 * request never compiles twice. Link first looks the request up through Find; only on a miss does
 * it build the full sources, link them, list the active uniforms and store the entry. Find narrows
 * the search by hash and then compares the texts themselves. Entries stay at their address until
 * DeletePrograms, which leaves every pointer and reference handed out before it dangling.
 */
#include "platform/gl/GlProgramCache.h"

#include "platform/gl/GlProgram.h"
#include "platform/gl/GlShaderSources.h"

#include <epoxy/gl.h>

namespace
{
constexpr GLsizei kMaxUniformName = 256;
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

// FNV-1a, continued from the hash passed in so that calls can be chained. The cast to uint8_t
// keeps characters above 127 from being sign-extended into the upper bits.
uint64_t HashBytes(uint64_t hash, std::string_view text)
{
    for (const char c : text)
        hash = (hash ^ uint8_t(c)) * kFnvPrime;
    return hash;
}

/// The uniforms the program declares outside uniform blocks, built-ins left out.
std::vector<GlSharedProgram::ActiveUniform> ReadActiveUniforms(GLuint program)
{
    std::vector<GlSharedProgram::ActiveUniform> uniforms;
    GLint active = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    for (GLuint i = 0; i < GLuint(active); ++i)
    {
        GLint block = -1;
        glGetActiveUniformsiv(program, 1, &i, GL_UNIFORM_BLOCK_INDEX, &block);
        // Block members have no location of their own and are filled through a buffer; -1 marks a
        // uniform of the default block.
        if (block != -1)
            continue;   // the fixed-state block
        char text[kMaxUniformName] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, i, kMaxUniformName, &length, &size, &type, text);
        GlSharedProgram::ActiveUniform uniform;
        uniform.m_name.assign(text, size_t(length));
        uniform.m_location = glGetUniformLocation(program, uniform.m_name.c_str());
        uniform.m_size = size;
        uniform.m_type = type;
        std::string& name = uniform.m_name;
        // OpenGL reports an array by its first element: "u_Bones[0]", 10 characters, is cut to
        // "u_Bones", while m_size still holds the element count.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
            name.resize(name.size() - 3);
        if (name.rfind("gl_", 0) == 0)
            continue;
        uniforms.push_back(std::move(uniform));
    }
    return uniforms;
}
} // namespace

uint64_t GlProgramCache::Hash(std::string_view vertexBody, std::string_view fragmentBody, EGlFragmentEnd end)
{
    // The lengths are hashed ahead of the texts, so the border between the bodies counts: "ab"
    // with "c" and "a" with "bc" are the same bytes in a row, but start from 2, 1 and 1, 2.
    const uint64_t lengths[3] = {vertexBody.size(), fragmentBody.size(), uint64_t(end)};
    uint64_t hash = HashBytes(kFnvOffset, std::string_view(reinterpret_cast<const char*>(lengths), sizeof(lengths)));
    return HashBytes(HashBytes(hash, vertexBody), fragmentBody);
}

GlSharedProgram* GlProgramCache::Find(std::string_view vertexBody, std::string_view fragmentBody,
                                      EGlFragmentEnd end) const
{
    const auto found = m_programs.find(Hash(vertexBody, fragmentBody, end));
    if (found == m_programs.end())
        return nullptr;
    // Different texts can share a hash, so a bucket may hold several programs and only a full
    // match is answered.
    for (const std::unique_ptr<GlSharedProgram>& program : found->second)
        if (program->m_end == end && program->m_vertexBody == vertexBody && program->m_fragmentBody == fragmentBody)
            return program.get();
    return nullptr;
}

GlSharedProgram& GlProgramCache::Link(std::string_view vertexBody, std::string_view fragmentBody, EGlFragmentEnd end)
{
    if (GlSharedProgram* const known = Find(vertexBody, fragmentBody, end))
        return *known;
    // Nothing else is inserted into the map before the push_back below, so this reference stays
    // valid. The unique_ptr elements keep the programs in place when the bucket grows.
    std::vector<std::unique_ptr<GlSharedProgram>>& bucket = m_programs[Hash(vertexBody, fragmentBody, end)];

    auto made = std::make_unique<GlSharedProgram>();
    made->m_vertexBody = vertexBody;
    made->m_fragmentBody = fragmentBody;
    made->m_end = end;
    made->m_name = LinkGlProgram(BuildGlShaderSource(EGlShaderStage_Vertex, vertexBody),
                                 BuildGlShaderSource(EGlShaderStage_Fragment, fragmentBody, end), made->m_log);
    // A failed link is stored too, with name 0, its log and no uniforms, so the same broken texts
    // are not compiled again.
    if (made->m_name != 0)
        made->m_uniforms = ReadActiveUniforms(made->m_name);
    ++m_linkCount[end];
    if (end == EGlFragmentEnd_AlphaTested)
        ++m_programCount;
    bucket.push_back(std::move(made));
    return *bucket.back();
}

void GlProgramCache::DeletePrograms()
{
    // Entries whose link failed hold name 0, which DeleteGlProgram ignores. The counters are not
    // reset.
    for (auto& [hash, bucket] : m_programs)
        for (const std::unique_ptr<GlSharedProgram>& program : bucket)
            DeleteGlProgram(program->m_name);
    m_programs.clear();
}
