/*
 * Converts a preprocessed effect variant into payload bytes. Build copies every parameter into the
 * writer's table with its defaults encoded, then passes each technique's two stage texts through
 * WithUniforms, which prepends declarations for the parameters that stage names. A parameter that
 * neither stage names still stays in the table.
 */
#include "tools/content/EffectSourcePayload.h"

#include "platform/effects/EffectPayloadBytes.h"
#include "platform/effects/EffectPayloadWriter.h"

#include <cctype>
#include <cstring>

namespace EffectSourcePayload
{
namespace
{
// The cast matters where char is signed: isalnum is undefined for negative values other than EOF.
bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

/// Whether `name` stands in `text` as a whole identifier.
bool Names(std::string_view text, std::string_view name)
{
    // Looking for g_Tint in "g_TintScale g_Tint", the first hit fails because S follows it; the
    // search resumes one character on and accepts the second.
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1))
    {
        const bool startOk = at == 0 || !IsNameChar(text[at - 1]);
        const size_t end = at + name.size();
        const bool endOk = end == text.size() || !IsNameChar(text[end]);
        if (startOk && endOk)
            return true;
    }
    return false;
}

// The type settles bool, int and textures; the rest follow the class, with anything neither scalar
// nor vector read as a matrix. Rows and columns swap for a matrix: 4 rows by 3 columns gives
// mat3x4.
std::string GlslType(const EffectSourceParameter& parameter)
{
    switch (parameter.m_type)
    {
    case EParameterType_Bool:
        return "bool";
    case EParameterType_Int:
        return "int";
    case EParameterType_Texture2D:
    case EParameterType_Sampler2D:
        return "sampler2D";
    case EParameterType_TextureCube:
    case EParameterType_SamplerCube:
        return "samplerCube";
    default:
        break;
    }
    if (parameter.m_class == EParameterClass_Scalar)
        return "float";
    if (parameter.m_class == EParameterClass_Vector)
        return "vec" + std::to_string(parameter.m_columns);
    // The renderer's R x C matrix, uploaded transposed, is GLSL's matCxR (C columns, R rows).
    if (parameter.m_rows == parameter.m_columns)
        return "mat" + std::to_string(parameter.m_rows);
    return "mat" + std::to_string(parameter.m_columns) + "x" + std::to_string(parameter.m_rows);
}

std::vector<uint8_t> DefaultBytes(const EffectSourceParameter& parameter)
{
    std::vector<uint8_t> bytes(parameter.m_defaults.size() * EffectPayloadFormat::kBytesPerComponent);
    // A bool or int is stored as its integer value and a float as its bit pattern, so 1.0 becomes
    // the word 1 or 0x3F800000.
    const bool integral = parameter.m_type == EParameterType_Bool || parameter.m_type == EParameterType_Int;
    for (size_t i = 0; i < parameter.m_defaults.size(); ++i)
    {
        uint32_t word = 0;
        if (integral)
            word = uint32_t(int32_t(parameter.m_defaults[i]));
        else
            std::memcpy(&word, &parameter.m_defaults[i], sizeof word);
        EffectPayloadBytes::StoreLe32(bytes.data() + i * EffectPayloadFormat::kBytesPerComponent, word);
    }
    return bytes;
}
}

std::string UniformDeclaration(const EffectSourceParameter& parameter)
{
    std::string text = "uniform " + GlslType(parameter) + " " + parameter.m_name;
    if (parameter.m_elements != 0)
    {
        text += '[';
        text += std::to_string(parameter.m_elements);
        text += ']';
    }
    return text + ";\n";
}

std::string WithUniforms(const EffectSource& source, std::string_view body)
{
    std::string text;
    // Declarations follow the parameter list's order, whichever order the body uses the names in.
    for (const EffectSourceParameter& parameter : source.m_parameters)
        if (Names(body, parameter.m_name))
            text += UniformDeclaration(parameter);
    text += body;
    return text;
}

std::vector<uint8_t> Build(const EffectSource& source, bool deflate)
{
    EffectPayloadWriter writer;
    for (const EffectSourceParameter& parameter : source.m_parameters)
    {
        EffectParameterSpec spec;
        spec.m_name = parameter.m_name;
        spec.m_class = parameter.m_class;
        spec.m_type = parameter.m_type;
        spec.m_rows = parameter.m_rows;
        spec.m_columns = parameter.m_columns;
        spec.m_elements = parameter.m_elements;
        spec.m_textureUnit = parameter.m_unit;
        spec.m_defaultValue = DefaultBytes(parameter);
        writer.AddParameter(spec);
    }
    for (const EffectSourceTechnique& technique : source.m_techniques)
    {
        // The first pass supplies both stages, so a technique must have at least one: front() on
        // an empty vector is undefined.
        const EffectSourcePass& pass = technique.m_passes.front();
        writer.AddTechnique(technique.m_name, WithUniforms(source, pass.m_vertex),
                            WithUniforms(source, pass.m_fragment));
    }
    writer.SetDeflated(deflate);
    return writer.Write();
}
}
