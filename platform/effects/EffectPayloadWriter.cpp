/*
 * Collects parameters and techniques in memory and turns them into the bytes of a QFX payload. The
 * Add methods only append to two lists, so the order of the calls fixes the order of the records.
 * Write builds each section in a byte vector of its own, gathers names and shader sources in one
 * string table, and joins the sections once their sizes, and so their offsets, are known. It
 * leaves the lists as they are, so more can be added afterwards and Write called again.
 */
#include "platform/effects/EffectPayloadWriter.h"

#include "platform/effects/EffectPayloadBytes.h"

#include <zlib.h>

#include <cstring>

namespace F = EffectPayloadFormat;
using namespace EffectPayloadBytes;

namespace
{
// Copies each float's bits into an integer, which is then stored low byte first whatever the
// host's byte order: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
std::vector<uint8_t> FloatBytes(std::span<const float> values)
{
    std::vector<uint8_t> bytes(values.size() * F::kBytesPerComponent);
    for (size_t i = 0; i < values.size(); ++i)
    {
        uint32_t word = 0;
        std::memcpy(&word, &values[i], sizeof word);
        StoreLe32(bytes.data() + i * F::kBytesPerComponent, word);
    }
    return bytes;
}

/// The string table being built: texts appended with their terminators.
class StringTable
{
public:
    uint32_t Add(const std::string& text)
    {
        // The size before the append is where the text will begin: "Tint" then "Glow" get offsets
        // 0 and 5, as the terminator takes the fifth byte. Equal texts are stored again each time.
        const uint32_t offset = uint32_t(m_bytes.size());
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        m_bytes.push_back(0);
        return offset;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

void Append32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t word[4];
    StoreLe32(word, value);
    out.insert(out.end(), word, word + 4);
}

void Append16(std::vector<uint8_t>& out, uint16_t value)
{
    uint8_t half[2];
    StoreLe16(half, value);
    out.insert(out.end(), half, half + 2);
}
}

uint32_t EffectPayloadWriter::AddParameter(const EffectParameterSpec& spec)
{
    // Names are not compared, so a repeated name makes a second record.
    m_parameters.push_back(spec);
    return uint32_t(m_parameters.size() - 1);
}

uint32_t EffectPayloadWriter::AddBool(std::string_view name, bool value)
{
    EffectParameterSpec spec;
    spec.m_name = name;
    spec.m_type = EParameterType_Bool;
    spec.m_defaultValue.assign(F::kBytesPerComponent, 0);
    // A bool is stored as the 32-bit integer 0 or 1, not as a float.
    StoreLe32(spec.m_defaultValue.data(), value ? 1 : 0);
    return AddParameter(spec);
}

uint32_t EffectPayloadWriter::AddFloat(std::string_view name, float value)
{
    EffectParameterSpec spec;
    spec.m_name = name;
    spec.m_defaultValue = FloatBytes(std::span<const float>(&value, 1));
    return AddParameter(spec);
}

uint32_t EffectPayloadWriter::AddVector(std::string_view name, std::span<const float, 4> value)
{
    EffectParameterSpec spec;
    spec.m_name = name;
    spec.m_class = EParameterClass_Vector;
    spec.m_columns = 4;
    spec.m_defaultValue = FloatBytes(value);
    return AddParameter(spec);
}

uint32_t EffectPayloadWriter::AddMatrix(std::string_view name, std::span<const float, 16> value)
{
    EffectParameterSpec spec;
    spec.m_name = name;
    spec.m_class = EParameterClass_MatrixRows;
    spec.m_rows = 4;
    spec.m_columns = 4;
    spec.m_defaultValue = FloatBytes(value);
    return AddParameter(spec);
}

uint32_t EffectPayloadWriter::AddMatrixArray(std::string_view name, uint16_t elements)
{
    EffectParameterSpec spec;
    spec.m_name = name;
    spec.m_class = EParameterClass_MatrixRows;
    spec.m_rows = 4;
    spec.m_columns = 4;
    spec.m_elements = elements;
    // The default value stays empty, which Write records as a size of 0.
    return AddParameter(spec);
}

uint32_t EffectPayloadWriter::AddTexture(std::string_view name, EParameterType type, uint8_t unit)
{
    EffectParameterSpec spec;
    spec.m_name = name;
    spec.m_class = EParameterClass_Object;
    spec.m_type = type;
    // A texture has no value bytes, hence no rows, columns or default.
    spec.m_rows = 0;
    spec.m_columns = 0;
    spec.m_textureUnit = unit;
    return AddParameter(spec);
}

void EffectPayloadWriter::AddTechnique(std::string_view name, std::string_view vertexSource,
                                       std::string_view fragmentSource, uint16_t requiredFeatures)
{
    m_techniques.push_back({std::string(name), std::string(vertexSource), std::string(fragmentSource), requiredFeatures});
}

std::vector<uint8_t> EffectPayloadWriter::Write() const
{
    StringTable strings;
    std::vector<uint8_t> parameters;
    std::vector<uint8_t> techniques;
    std::vector<uint8_t> defaults;

    for (const EffectParameterSpec& spec : m_parameters)
    {
        Append32(parameters, strings.Add(spec.m_name));
        parameters.push_back(uint8_t(spec.m_class));
        parameters.push_back(uint8_t(spec.m_type));
        parameters.push_back(spec.m_rows);
        parameters.push_back(spec.m_columns);
        Append16(parameters, spec.m_elements);
        parameters.push_back(spec.m_textureUnit);
        parameters.push_back(0);   // flags
        // The offset counts from the start of the defaults section and is taken before the bytes
        // go in. Two floats get 0 and 4; a parameter without a default gets offset 0 and size 0.
        Append32(parameters, spec.m_defaultValue.empty() ? 0 : uint32_t(defaults.size()));
        Append32(parameters, uint32_t(spec.m_defaultValue.size()));
        defaults.insert(defaults.end(), spec.m_defaultValue.begin(), spec.m_defaultValue.end());
        if (spec.m_hasSamplerOverride)
        {
            // The override lies in the defaults section too, right after this parameter's own
            // default, so its offset must be taken after that insert and before the next one.
            Append32(parameters, uint32_t(defaults.size()));
            const EffectSamplerOverride& s = spec.m_samplerOverride;
            const uint8_t record[F::kSamplerOverrideBytes] = {s.m_minFilter, s.m_magFilter, s.m_mipFilter,
                                                              s.m_addressU,  s.m_addressV,  s.m_addressW, 0, 0};
            defaults.insert(defaults.end(), record, record + F::kSamplerOverrideBytes);
        }
        else
        {
            Append32(parameters, F::kNoSamplerOverride);
        }
    }
    for (const TechniqueSpec& technique : m_techniques)
    {
        Append32(techniques, strings.Add(technique.m_name));
        Append16(techniques, uint16_t(F::kPassesPerTechnique));
        Append16(techniques, technique.m_requiredFeatures);
        Append32(techniques, strings.Add(technique.m_vertexSource));
        // The size leaves out the terminator that the table adds after the source.
        Append32(techniques, uint32_t(technique.m_vertexSource.size()));
        Append32(techniques, strings.Add(technique.m_fragmentSource));
        Append32(techniques, uint32_t(technique.m_fragmentSource.size()));
    }

    std::vector<uint8_t> stringSection = strings.Bytes();
    bool deflate = false;
    if (m_deflated && EffectPayload::CanInflate())
    {
        // compress2 needs room for its worst case and puts the real packed size back into
        // packedBytes. The four bytes in front keep the unpacked size. If packing fails, the plain
        // table is written and the flag stays clear.
        uLongf packedBytes = compressBound(uLong(stringSection.size()));
        std::vector<uint8_t> packed(4 + packedBytes);
        StoreLe32(packed.data(), uint32_t(stringSection.size()));
        if (compress2(packed.data() + 4, &packedBytes, stringSection.data(), uLong(stringSection.size()),
                      Z_BEST_COMPRESSION) == Z_OK)
        {
            packed.resize(4 + packedBytes);
            stringSection = std::move(packed);
            deflate = true;
        }
    }

    // The sections follow one another without gaps. Parameter and technique records take 24 bytes
    // each, so two parameters and one technique put the techniques at kHeaderBytes + 48 and the
    // defaults at kHeaderBytes + 72. The strings come last, so packing them moves no other
    // section.
    const uint32_t parameterOffset = F::kHeaderBytes;
    const uint32_t techniqueOffset = parameterOffset + uint32_t(parameters.size());
    const uint32_t defaultOffset = techniqueOffset + uint32_t(techniques.size());
    const uint32_t stringOffset = defaultOffset + uint32_t(defaults.size());

    std::vector<uint8_t> out(F::kMagic, F::kMagic + sizeof F::kMagic);
    out.reserve(stringOffset + stringSection.size());
    // The magic and the fields up to the first section must fill exactly kHeaderBytes, since the
    // offsets above build on that size.
    Append16(out, F::kVersion);
    Append16(out, deflate ? F::kFlagDeflated : 0);
    Append16(out, uint16_t(m_parameters.size()));
    Append16(out, uint16_t(m_techniques.size()));
    Append32(out, stringOffset);
    Append32(out, parameterOffset);
    Append32(out, techniqueOffset);
    Append32(out, defaultOffset);
    out.insert(out.end(), parameters.begin(), parameters.end());
    out.insert(out.end(), techniques.begin(), techniques.end());
    out.insert(out.end(), defaults.begin(), defaults.end());
    out.insert(out.end(), stringSection.begin(), stringSection.end());
    return out;
}
