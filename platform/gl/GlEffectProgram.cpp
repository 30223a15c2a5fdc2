/*
 * Ties the parameters of one effect to the uniforms of a program that several techniques may
 * share. Use checks the link result and lets MapUniforms match each active uniform to a parameter
 * by name, type and array size, keeping locations and sampler units. At draw time TakeValues must
 * come first, to claim the program and set its samplers, then Upload sends numeric values. The
 * bytes last sent are stored in the shared program, not here, so techniques that alternate on it
 * skip values it already holds.
 */
#include "platform/gl/GlEffectProgram.h"


#include <epoxy/gl.h>

#include <algorithm>
#include <utility>

namespace
{
/// The GLSL type a parameter is declared with in the texts; 0 for shapes GLSL has no type for.
/// A Direct3D matrix of R rows and C columns is a GLSL matCxR (C columns of R), uploaded
/// transposed from the row-major values.
GLenum ExpectedType(const EffectPayloadParameter& parameter)
{
    // Object parameters that are not cube maps are all expected to be sampler2D.
    if (parameter.IsObject())
    {
        const bool cube = parameter.m_type == EParameterType_TextureCube || parameter.m_type == EParameterType_SamplerCube;
        return cube ? GL_SAMPLER_CUBE : GL_SAMPLER_2D;
    }
    static constexpr GLenum kFloat[5] = {0, GL_FLOAT, GL_FLOAT_VEC2, GL_FLOAT_VEC3, GL_FLOAT_VEC4};
    static constexpr GLenum kInt[5] = {0, GL_INT, GL_INT_VEC2, GL_INT_VEC3, GL_INT_VEC4};
    static constexpr GLenum kBool[5] = {0, GL_BOOL, GL_BOOL_VEC2, GL_BOOL_VEC3, GL_BOOL_VEC4};
    // [columns][rows], 2-4 each.
    static constexpr GLenum kMatrix[5][5] = {
        {},
        {},
        {0, 0, GL_FLOAT_MAT2, GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4},
        {0, 0, GL_FLOAT_MAT3x2, GL_FLOAT_MAT3, GL_FLOAT_MAT3x4},
        {0, 0, GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3, GL_FLOAT_MAT4},
    };
    if (parameter.IsMatrix())
        return parameter.m_type == EParameterType_Float ? kMatrix[parameter.m_columns][parameter.m_rows] : 0;
    switch (parameter.m_type)
    {
    case EParameterType_Float: return kFloat[parameter.m_columns];
    case EParameterType_Int: return kInt[parameter.m_columns];
    case EParameterType_Bool: return kBool[parameter.m_columns];
    default: return 0;
    }
}

// The key is columns then rows, in the order of the GLSL names: 3 rows and 4 columns give 43 and
// glUniformMatrix4x3fv. GL_TRUE makes OpenGL transpose the row-major values. The cases must cover
// the same shapes as kMatrix, because a shape missing here would be dropped without an error.
void UploadMatrix(const EffectPayloadParameter& parameter, GLint location, GLsizei count, const GLfloat* values)
{
    switch (parameter.m_columns * 10 + parameter.m_rows)
    {
    case 22: glUniformMatrix2fv(location, count, GL_TRUE, values); break;
    case 23: glUniformMatrix2x3fv(location, count, GL_TRUE, values); break;
    case 24: glUniformMatrix2x4fv(location, count, GL_TRUE, values); break;
    case 32: glUniformMatrix3x2fv(location, count, GL_TRUE, values); break;
    case 33: glUniformMatrix3fv(location, count, GL_TRUE, values); break;
    case 34: glUniformMatrix3x4fv(location, count, GL_TRUE, values); break;
    case 42: glUniformMatrix4x2fv(location, count, GL_TRUE, values); break;
    case 43: glUniformMatrix4x3fv(location, count, GL_TRUE, values); break;
    case 44: glUniformMatrix4fv(location, count, GL_TRUE, values); break;
    default: break;
    }
}

void UploadVector(const EffectPayloadParameter& parameter, GLint location, GLsizei count, const void* values)
{
    if (parameter.m_type == EParameterType_Float)
    {
        const auto* floats = static_cast<const GLfloat*>(values);
        switch (parameter.m_columns)
        {
        case 1: glUniform1fv(location, count, floats); break;
        case 2: glUniform2fv(location, count, floats); break;
        case 3: glUniform3fv(location, count, floats); break;
        default: glUniform4fv(location, count, floats); break;
        }
        return;
    }
    // Ints, and bools (which OpenGL sets from ints).
    const auto* ints = static_cast<const GLint*>(values);
    switch (parameter.m_columns)
    {
    case 1: glUniform1iv(location, count, ints); break;
    case 2: glUniform2iv(location, count, ints); break;
    case 3: glUniform3iv(location, count, ints); break;
    default: glUniform4iv(location, count, ints); break;
    }
}

} // namespace

bool GlEffectProgram::Use(GlSharedProgram& shared, uint64_t userId, const EffectPayload& payload, std::string& log)
{
    // MapUniforms reads m_shared, so it is set before the checks and cleared again on failure.
    // With a null m_shared, GetName answers 0 while TakeValues and Upload do nothing. The pointer
    // is kept, so the cache entry has to stay at its address as long as this object uses it.
    m_shared = &shared;
    m_userId = userId;
    if (!m_shared->IsLinked())
    {
        log = m_shared->m_log;
        m_shared = nullptr;
        return false;
    }
    if (!MapUniforms(payload, log))
    {
        m_shared = nullptr;
        return false;
    }
    return true;
}

bool GlEffectProgram::MapUniforms(const EffectPayload& payload, std::string& log)
{
    const std::vector<EffectPayloadParameter>& parameters = payload.GetParameters();
    // Parameters that no active uniform names keep location -1, which Upload skips.
    m_uniforms.assign(parameters.size(), Uniform{});
    m_samplers.clear();
    // The records belong to the shared program. When a second technique maps the same program the
    // size is already right, so resize leaves the recorded bytes in place.
    m_shared->m_sentValues.resize(m_shared->m_uniforms.size());
    for (uint32_t active = 0; active < m_shared->m_uniforms.size(); ++active)
    {
        const GlSharedProgram::ActiveUniform& uniform = m_shared->m_uniforms[active];
        const std::string& name = uniform.m_name;
        const int32_t index = payload.FindParameter(name);
        if (index < 0)
        {
            log = "uniform \"" + name + "\" is no parameter of the effect";
            return false;
        }
        const EffectPayloadParameter& parameter = parameters[size_t(index)];
        const GLenum expected = ExpectedType(parameter);
        // An element count of 0 means the parameter is no array; it counts as one element.
        const uint32_t declared = std::max<uint32_t>(1, parameter.m_elements);
        // A uniform array needs an array parameter, but the lengths may differ, as the count is
        // cut to the shorter one below.
        if (expected == 0 || uniform.m_type != expected || (uniform.m_size > 1 && parameter.m_elements == 0))
        {
            log = "uniform \"" + name + "\" does not match its parameter's class, type, shape or array";
            return false;
        }
        if (parameter.IsObject())
        {
            if (parameter.m_textureUnit == EffectPayloadFormat::kNoTextureUnit)
            {
                log = "sampler \"" + name + "\" has no texture unit";
                return false;
            }
            // Samplers go into their own list and leave their m_uniforms entry at -1, so Upload
            // never treats a texture parameter as numeric bytes.
            m_samplers.push_back(Sampler{uniform.m_location, int32_t(parameter.m_textureUnit)});
            continue;
        }
        // With 60 elements in the parameter and 20 in the program, m_count is 20.
        m_uniforms[size_t(index)] =
            Uniform{uniform.m_location, std::min<uint32_t>(declared, uint32_t(uniform.m_size)), active};
    }
    return true;
}

// Another technique may have put the same samplers on other units, so a change of owner sets them
// all again. The caller answers true by marking all values unsent; Upload still compares them with
// m_sentValues, so only real differences reach OpenGL.
bool GlEffectProgram::TakeValues() const
{
    if (m_shared == nullptr || m_shared->m_lastUser == m_userId)
        return false;
    m_shared->m_lastUser = m_userId;
    for (const Sampler& sampler : m_samplers)
        glUniform1i(sampler.m_location, sampler.m_unit);
    return true;
}

void GlEffectProgram::Upload(const EffectPayloadEffect& effect, const EffectPayloadEffect::ParameterMask& changed) const
{
    if (m_shared == nullptr)
        return;
    const std::vector<EffectPayloadParameter>& parameters = effect.GetPayload().GetParameters();
    for (size_t i = 0; i < m_uniforms.size(); ++i)
    {
        const Uniform& uniform = m_uniforms[i];
        if (!changed.test(i) || uniform.m_location < 0)
            continue;
        const EffectPayloadParameter& parameter = parameters[i];
        const std::vector<uint8_t>& value = effect.GetValueBytes(uint32_t(i));
        // The bytes of the elements the program declares.
        const size_t elementBytes = parameter.ValueBytes() / std::max<uint32_t>(1, parameter.m_elements);
        // For an array of 10 four-float vectors, ValueBytes is 160 and one element takes 16 bytes;
        // a program that declares 4 of them gets 64 bytes.
        const size_t bytes = std::min(value.size(), elementBytes * uniform.m_count);
        std::vector<uint8_t>& sent = m_shared->m_sentValues[uniform.m_active];
        // A record of another length counts as different. That includes the empty record of a
        // uniform that was never sent, so the first value always goes up.
        if (sent.size() == bytes && std::equal(sent.begin(), sent.end(), value.begin()))
            continue;
        // The record must follow each upload exactly, or a later change back to an old value would
        // be skipped by mistake.
        sent.assign(value.begin(), value.begin() + std::ptrdiff_t(bytes));
        if (parameter.IsMatrix())
            UploadMatrix(parameter, uniform.m_location, GLsizei(uniform.m_count),
                         reinterpret_cast<const GLfloat*>(value.data()));
        else
            UploadVector(parameter, uniform.m_location, GLsizei(uniform.m_count), value.data());
    }
}
