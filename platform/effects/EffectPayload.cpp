/*
 * Reads a binary effect payload into parameters, techniques and shader sources, and refuses
 * malformed input with a result code and a message. EffectPayload::Read hands the bytes to a
 * parser, which checks the header, finds the four sections, loads the string table and then
 * decodes the parameter and technique records. The order matters: the records are bounded by the
 * sections, and their names and sources are views into the loaded string table. The first failing
 * step ends the parse, and Read then empties the payload, so callers never see a half-filled one.
 */
#include "platform/effects/EffectPayload.h"

#include "platform/effects/EffectPayloadBytes.h"
#include "platform/graphics/DeviceEffect.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

namespace F = EffectPayloadFormat;
using namespace EffectPayloadBytes;

namespace
{
/// A section of the payload: [begin, end) in payload bytes.
struct Section
{
    uint32_t m_begin = 0;
    uint32_t m_end = 0;
    // Cannot wrap, because ReadSections sorts the starts before it sets begin and end.
    uint32_t Size() const { return m_end - m_begin; }
};

// The types a scalar, vector or matrix may have; ReadParameter pairs the types of IsObjectType
// with the object class only.
bool IsNumericType(uint8_t type)
{
    return type == EParameterType_Bool || type == EParameterType_Int || type == EParameterType_Float;
}

bool IsObjectType(uint8_t type)
{
    return type == EParameterType_Texture2D || type == EParameterType_TextureCube ||
           type == EParameterType_Sampler2D || type == EParameterType_SamplerCube;
}
}

/// Reads one payload into an EffectPayload; each step refuses with a result and a message.
class EffectPayloadParser
{
public:
    // Keeps the pointers and the payload reference without copying, so the input bytes must stay
    // valid until Run returns.
    EffectPayloadParser(const uint8_t* bytes, uint32_t size, EffectPayload& payload, std::string* error)
        : m_bytes(bytes), m_size(size), m_payload(payload), m_error(error)
    {
    }

    EEffectPayloadResult Run();

private:
    // Hands the result back so that a check can refuse in one return statement. The message is
    // dropped when the caller passed no error string.
    EEffectPayloadResult Fail(EEffectPayloadResult result, const std::string& message)
    {
        if (m_error)
            *m_error = message;
        return result;
    }

    EEffectPayloadResult ReadSections();
    EEffectPayloadResult ReadStrings();
    /// The zero-terminated text at string offset `offset` with `bytes` bytes (or up to its
    /// terminator when `bytes` is negative); false when it leaves the table or is unterminated.
    bool ReadString(uint32_t offset, int64_t bytes, std::string_view& text) const;
    EEffectPayloadResult ReadParameters();
    EEffectPayloadResult ReadParameter(uint32_t index, const uint8_t* record, EffectPayloadParameter& parameter);
    EEffectPayloadResult ReadTechniques();

    const uint8_t* m_bytes;
    uint32_t m_size;
    // Filled in place while parsing, so after a failure it holds partial data until Read resets
    // it.
    EffectPayload& m_payload;
    std::string* m_error;

    uint16_t m_parameterCount = 0;
    uint16_t m_techniqueCount = 0;
    // The four sections stay empty until ReadSections has placed them.
    Section m_strings;
    Section m_parameters;
    Section m_techniques;
    Section m_defaults;
};

// Checks the header fields before anything relies on them: the size before the first load, and
// both counts before they size an array or bound a loop.
EEffectPayloadResult EffectPayloadParser::Run()
{
    if (m_bytes == nullptr || m_size < F::kHeaderBytes)
        return Fail(EEffectPayloadResult_Truncated, "payload of " + std::to_string(m_size) +
                                                        " bytes is shorter than its 28-byte header");
    if (std::memcmp(m_bytes, F::kMagic, sizeof F::kMagic) != 0)
        return Fail(EEffectPayloadResult_BadMagic, "payload does not start with \"QFX1\"");
    const uint16_t version = LoadLe16(m_bytes + F::kVersionOffset);
    if (version != F::kVersion)
        return Fail(EEffectPayloadResult_BadVersion, "payload format version " + std::to_string(version) +
                                                         " is not 1");
    m_payload.m_flags = LoadLe16(m_bytes + F::kFlagsOffset);
    // A set bit outside the known ones refuses the payload, rather than reading it as if the bit
    // had no meaning.
    if ((m_payload.m_flags & ~F::kKnownFlags) != 0)
        return Fail(EEffectPayloadResult_UnknownFlags, "payload flags " + std::to_string(m_payload.m_flags) +
                                                           " hold unknown bits");
    m_parameterCount = LoadLe16(m_bytes + F::kParameterCountOffset);
    m_techniqueCount = LoadLe16(m_bytes + F::kTechniqueCountOffset);
    if (m_parameterCount > F::kMaxParameters)
        return Fail(EEffectPayloadResult_BadCounts, std::to_string(m_parameterCount) +
                                                        " parameters; an effect has at most 80");
    // An effect without parameters is accepted, but one without techniques is not.
    if (m_techniqueCount == 0 || m_techniqueCount > F::kMaxTechniques)
        return Fail(EEffectPayloadResult_BadCounts, std::to_string(m_techniqueCount) +
                                                        " techniques; an effect has 1 to 16");

    // Each step runs only if the one before succeeded, so the first failure's result and message
    // are the ones returned. Strings come before the records because the records' names point into
    // them.
    EEffectPayloadResult result = ReadSections();
    if (result == EEffectPayloadResult_Ok)
        result = ReadStrings();
    if (result == EEffectPayloadResult_Ok)
        result = ReadParameters();
    if (result == EEffectPayloadResult_Ok)
        result = ReadTechniques();
    return result;
}

// The header stores only where each section starts; the ends are derived from the sorted starts.
// In a 200-byte payload with starts 28, 100, 140 and 160, the sections are [28, 100), [100, 140),
// [140, 160) and [160, 200). A start equal to the payload size is allowed and gives an empty
// section.
EEffectPayloadResult EffectPayloadParser::ReadSections()
{
    // In the order the writer lays them out, which also settles equal starts: of two sections
    // that start at the same offset, the earlier one in this order is empty.
    struct Start
    {
        uint32_t m_offset;
        const char* m_name;
        Section* m_section;
    };
    std::array<Start, 4> starts = {{
        {LoadLe32(m_bytes + F::kParameterTableOffset), "parameter table", &m_parameters},
        {LoadLe32(m_bytes + F::kTechniqueTableOffset), "technique table", &m_techniques},
        {LoadLe32(m_bytes + F::kDefaultBlockOffset), "default-value block", &m_defaults},
        {LoadLe32(m_bytes + F::kStringTableOffset), "string table", &m_strings},
    }};
    for (const Start& start : starts)
        if (start.m_offset < F::kHeaderBytes || start.m_offset > m_size)
            return Fail(EEffectPayloadResult_BadSection, std::string(start.m_name) + " offset " +
                                                             std::to_string(start.m_offset) + " lies outside the " +
                                                             std::to_string(m_size) + "-byte payload");
    // The sort must be stable, because ties keep the order of the array above. If the default
    // block and the string table both start at 140 in a 200-byte payload, the defaults become
    // [140, 140) and the strings [140, 200).
    std::stable_sort(starts.begin(), starts.end(),
                     [](const Start& a, const Start& b) { return a.m_offset < b.m_offset; });
    // Each section runs to the next one's start, the last to the payload's end: none overlaps.
    for (size_t i = 0; i < starts.size(); ++i)
        *starts[i].m_section = {starts[i].m_offset, i + 1 < starts.size() ? starts[i + 1].m_offset : m_size};

    // This lets ReadParameters step through its records without further bounds checks. The section
    // may be larger than the records need, and the rest is ignored. The technique table is checked
    // record by record in ReadTechniques instead.
    if (uint64_t(m_parameterCount) * F::kParameterRecordBytes > m_parameters.Size())
        return Fail(EEffectPayloadResult_BadSection, "parameter table of " + std::to_string(m_parameterCount) +
                                                         " records does not fit before the next section");
    return EEffectPayloadResult_Ok;
}

// Puts the string table into the payload's own storage, copied or inflated. Names and shader
// sources are views into that storage, so it must not be resized once ReadParameters has begun.
EEffectPayloadResult EffectPayloadParser::ReadStrings()
{
    const uint8_t* begin = m_bytes + m_strings.m_begin;
    if ((m_payload.m_flags & F::kFlagDeflated) == 0)
    {
        m_payload.m_strings.assign(begin, begin + m_strings.Size());
        return EEffectPayloadResult_Ok;
    }
    // A deflated table is a 4-byte little-endian inflated size followed by the zlib stream.
    if (m_strings.Size() < 4)
        return Fail(EEffectPayloadResult_BadDeflate, "deflated string table has no inflated size");
    const uint32_t inflated = LoadLe32(begin);
    // Checked before the resize, so a corrupt size cannot ask for a huge allocation.
    if (inflated == 0 || inflated > F::kMaxInflatedStringBytes)
        return Fail(EEffectPayloadResult_BadDeflate, "deflated string table claims " + std::to_string(inflated) +
                                                         " bytes; at most 1 MiB is accepted");
    m_payload.m_strings.resize(inflated);
    uLongf produced = inflated;
    const int status = uncompress(reinterpret_cast<Bytef*>(m_payload.m_strings.data()), &produced, begin + 4,
                                  m_strings.Size() - 4);
    // A stream longer than the stated size makes uncompress fail. A shorter one still returns
    // Z_OK, and only the comparison of sizes catches it.
    if (status != Z_OK || produced != inflated)
        return Fail(EEffectPayloadResult_BadDeflate, "deflated string table does not inflate to its " +
                                                         std::to_string(inflated) + " bytes");
    return EEffectPayloadResult_Ok;
}

bool EffectPayloadParser::ReadString(uint32_t offset, int64_t bytes, std::string_view& text) const
{
    const std::vector<char>& table = m_payload.m_strings;
    // An offset at the very end is refused too, since not even a terminator fits there. An empty
    // table therefore yields no string at all.
    if (offset >= table.size())
        return false;
    const char* start = table.data() + offset;
    const size_t room = table.size() - offset;
    // The length is 64 bits wide so that a stated 32-bit length such as 0xFFFFFFFF stays a large
    // positive number and is not mistaken for -1, which asks for a search.
    if (bytes < 0)
    {
        const void* terminator = std::memchr(start, 0, room);
        if (terminator == nullptr)
            return false;
        text = std::string_view(start, size_t(static_cast<const char*>(terminator) - start));
        return true;
    }
    // The stated length must end at the terminator, with no zero byte before it.
    if (uint64_t(bytes) >= room || start[bytes] != 0 || std::memchr(start, 0, size_t(bytes)) != nullptr)
        return false;
    // With the table bytes 'a', 'b', 0 and offset 0, a length of 2 is accepted. Length 1 fails
    // because 'b' is no terminator, and length 3 fails because it leaves no room for one. A length
    // of 0 is valid where the terminator comes first.
    text = std::string_view(start, size_t(bytes));
    return true;
}

EEffectPayloadResult EffectPayloadParser::ReadParameters()
{
    m_payload.m_parameters.resize(m_parameterCount);
    // Compares the text and not the offset, so two records that point at different copies of the
    // same name still collide.
    std::set<std::string_view> names;
    for (uint32_t i = 0; i < m_parameterCount; ++i)
    {
        const uint8_t* record = m_bytes + m_parameters.m_begin + i * F::kParameterRecordBytes;
        EffectPayloadParameter& parameter = m_payload.m_parameters[i];
        const EEffectPayloadResult result = ReadParameter(i, record, parameter);
        if (result != EEffectPayloadResult_Ok)
            return result;
        if (!names.insert(parameter.m_name).second)
            return Fail(EEffectPayloadResult_BadParameter, "parameter " + std::to_string(i) + " repeats the name \"" +
                                                               std::string(parameter.m_name) + "\"");
    }
    return EEffectPayloadResult_Ok;
}

// Decodes one fixed-size record: name offset at 0, class, type, rows and columns in bytes 4 to 7,
// element count at 8, texture unit at 10, flags at 11, default offset and size at 12 and 16,
// sampler offset at 20. Shape and element count are checked before the value size is computed from
// them, which bounds the allocation for the default value.
EEffectPayloadResult EffectPayloadParser::ReadParameter(uint32_t index, const uint8_t* record,
                                                        EffectPayloadParameter& parameter)
{
    const std::string where = "parameter " + std::to_string(index);
    if (!ReadString(LoadLe32(record + 0), -1, parameter.m_name) || parameter.m_name.empty())
        return Fail(EEffectPayloadResult_BadString, where + " has no terminated name inside the string table");
    const std::string named = where + " \"" + std::string(parameter.m_name) + "\"";
    parameter.m_class = record[4];
    parameter.m_type = record[5];
    parameter.m_rows = record[6];
    parameter.m_columns = record[7];
    parameter.m_elements = LoadLe16(record + 8);
    parameter.m_textureUnit = record[10];
    parameter.m_flags = record[11];

    // Stays false for a class the switch does not know, so such a parameter is refused below.
    bool shapeOk = false;
    switch (parameter.m_class)
    {
    case EParameterClass_Scalar:
        shapeOk = IsNumericType(parameter.m_type) && parameter.m_rows == 1 && parameter.m_columns == 1;
        break;
    case EParameterClass_Vector:
        shapeOk = IsNumericType(parameter.m_type) && parameter.m_rows == 1 && parameter.m_columns >= 1 &&
                  parameter.m_columns <= 4;
        break;
    case EParameterClass_MatrixRows:
    case EParameterClass_MatrixColumns:
        shapeOk = IsNumericType(parameter.m_type) && parameter.m_rows >= 1 && parameter.m_rows <= 4 &&
                  parameter.m_columns >= 1 && parameter.m_columns <= 4;
        break;
    case EParameterClass_Object:
        // Objects carry no numeric value, so all their dimensions must be zero; this also rules
        // out arrays of objects.
        shapeOk = IsObjectType(parameter.m_type) && parameter.m_rows == 0 && parameter.m_columns == 0 &&
                  parameter.m_elements == 0;
        break;
    default:
        break;
    }
    if (!shapeOk)
        return Fail(EEffectPayloadResult_BadParameter,
                    named + " has class " + std::to_string(parameter.m_class) + ", type " +
                        std::to_string(parameter.m_type) + ", " + std::to_string(parameter.m_rows) + " x " +
                        std::to_string(parameter.m_columns) + ": not a shape effects hold");
    // With the shape limits above, a value has at most 4 x 4 x 256 = 4096 components.
    if (parameter.m_elements > F::kMaxElements)
        return Fail(EEffectPayloadResult_BadParameter, named + " has " + std::to_string(parameter.m_elements) +
                                                           " elements; at most 256");
    const bool object = parameter.IsObject();
    // An object may name a unit below the limit or none at all; a numeric parameter must hold the
    // "no unit" marker.
    if (object ? parameter.m_textureUnit != F::kNoTextureUnit && parameter.m_textureUnit >= F::kMaxTextureUnits
               : parameter.m_textureUnit != F::kNoTextureUnit)
        return Fail(EEffectPayloadResult_BadParameter, named + " has texture unit " +
                                                           std::to_string(parameter.m_textureUnit));
    // No parameter flags are defined for this format version, so the byte must be zero.
    if (parameter.m_flags != 0)
        return Fail(EEffectPayloadResult_BadParameter, named + " has unknown flags " +
                                                           std::to_string(parameter.m_flags));

    // Default value: none, or exactly the value's bytes inside the default block.
    const uint32_t defaultOffset = LoadLe32(record + 12);
    const uint32_t defaultBytes = LoadLe32(record + 16);
    const uint32_t valueBytes = parameter.ValueBytes();
    // Zero-filled first, so a parameter without a default gets a zero value of the right size.
    parameter.m_defaultValue.assign(valueBytes, 0);
    if (defaultBytes != 0)
    {
        // An object's value has 0 bytes, so this also refuses a default on a texture or sampler.
        if (defaultBytes != valueBytes)
            return Fail(EEffectPayloadResult_BadDefault, named + " has a default of " + std::to_string(defaultBytes) +
                                                             " bytes; its value has " + std::to_string(valueBytes));
        // Added in 64 bits: offset 0xFFFFFFF0 with 64 bytes would wrap to 48 in 32 bits and pass
        // the test. The offset counts from the start of the default block, not of the payload.
        if (uint64_t(defaultOffset) + defaultBytes > m_defaults.Size())
            return Fail(EEffectPayloadResult_BadDefault, named + "'s default lies outside the default-value block");
        const uint8_t* source = m_bytes + m_defaults.m_begin + defaultOffset;
        std::copy(source, source + defaultBytes, parameter.m_defaultValue.begin());
    }

    const uint32_t samplerOffset = LoadLe32(record + 20);
    // Absence needs its own marker value, since 0 is a valid offset into the default block.
    if (samplerOffset != F::kNoSamplerOverride)
    {
        if (!object)
            return Fail(EEffectPayloadResult_BadDefault, named + " is no texture but has a sampler override");
        if (uint64_t(samplerOffset) + F::kSamplerOverrideBytes > m_defaults.Size())
            return Fail(EEffectPayloadResult_BadDefault, named + "'s sampler override lies outside the default-value block");
        const uint8_t* source = m_bytes + m_defaults.m_begin + samplerOffset;
        EffectSamplerOverride& sampler = parameter.m_samplerOverride;
        sampler = {source[0], source[1], source[2], source[3], source[4], source[5]};
        // Filters run from 0 to 3 but addresses from 1 to 5, so a record of six zero bytes is
        // refused.
        const bool filtersOk = sampler.m_minFilter <= 3 && sampler.m_magFilter <= 3 && sampler.m_mipFilter <= 3;
        const auto addressOk = [](uint8_t a) { return a >= 1 && a <= 5; };
        if (!filtersOk || !addressOk(sampler.m_addressU) || !addressOk(sampler.m_addressV) ||
            !addressOk(sampler.m_addressW))
            return Fail(EEffectPayloadResult_BadDefault, named + "'s sampler override holds an unknown filter or address");
        parameter.m_hasSamplerOverride = true;
    }
    return EEffectPayloadResult_Ok;
}

// Walks a table whose records differ in length: each technique record is followed directly by its
// passes. The offset moves past both, so the third technique begins after two technique records
// and their passes. Each stretch is checked against the section before it is read.
EEffectPayloadResult EffectPayloadParser::ReadTechniques()
{
    m_payload.m_techniques.resize(m_techniqueCount);
    std::set<std::string_view> names;
    uint64_t offset = 0;   // within the technique table
    for (uint32_t i = 0; i < m_techniqueCount; ++i)
    {
        const std::string where = "technique " + std::to_string(i);
        if (offset + F::kTechniqueRecordBytes > m_techniques.Size())
            return Fail(EEffectPayloadResult_BadSection, where + " lies outside the technique table");
        const uint8_t* record = m_bytes + m_techniques.m_begin + offset;
        EffectPayloadTechnique& technique = m_payload.m_techniques[i];
        if (!ReadString(LoadLe32(record), -1, technique.m_name) || technique.m_name.empty())
            return Fail(EEffectPayloadResult_BadString, where + " has no terminated name inside the string table");
        const uint16_t passCount = LoadLe16(record + 4);
        technique.m_requiredFeatures = LoadLe16(record + 6);
        // The pass count is stored in the record, but only one value is accepted; the loop below
        // would handle others.
        if (passCount != F::kPassesPerTechnique)
            return Fail(EEffectPayloadResult_BadTechnique, where + " has " + std::to_string(passCount) +
                                                               " passes; effects have one");
        if (!names.insert(technique.m_name).second)
            return Fail(EEffectPayloadResult_BadTechnique, where + " repeats the name \"" +
                                                               std::string(technique.m_name) + "\"");
        offset += F::kTechniqueRecordBytes;
        // Covers all the passes at once, before the resize, so the pass loop needs no bounds check
        // of its own.
        if (offset + uint64_t(passCount) * F::kPassRecordBytes > m_techniques.Size())
            return Fail(EEffectPayloadResult_BadSection, where + "'s passes lie outside the technique table");
        technique.m_passes.resize(passCount);
        for (uint32_t p = 0; p < passCount; ++p)
        {
            const uint8_t* pass = m_bytes + m_techniques.m_begin + offset;
            EffectPayloadPass& out = technique.m_passes[p];
            // Unlike names, sources come with a stated size, and ReadString accepts them only if
            // the terminator sits exactly there. An empty source passes with size 0.
            if (!ReadString(LoadLe32(pass + 0), LoadLe32(pass + 4), out.m_vertexSource) ||
                !ReadString(LoadLe32(pass + 8), LoadLe32(pass + 12), out.m_fragmentSource))
                return Fail(EEffectPayloadResult_BadString, where + " pass " + std::to_string(p) +
                                                                " has a source that leaves the string table or is "
                                                                "not terminated at its stated size");
            offset += F::kPassRecordBytes;
        }
    }
    return EEffectPayloadResult_Ok;
}

bool EffectPayloadParameter::IsObject() const { return m_class == EParameterClass_Object; }

bool EffectPayloadParameter::IsMatrix() const
{
    return m_class == EParameterClass_MatrixRows || m_class == EParameterClass_MatrixColumns;
}

// The size of the whole value, arrays included. An element count of 0 means a single value and
// counts as 1: a 4 x 4 matrix with 0 elements has 16 components, and three vectors of 4 columns
// have 12.
uint32_t EffectPayloadParameter::ValueBytes() const
{
    if (IsObject())
        return 0;
    return uint32_t(m_rows) * m_columns * F::kBytesPerComponent * std::max<uint32_t>(1, m_elements);
}

// The result owns copies of the strings and default values, so the caller may free the input
// afterwards. Null data is answered with Truncated. The error text is written only on failure; on
// success it keeps what it held before.
EEffectPayloadResult EffectPayload::Read(const void* data, uint32_t bytes, EffectPayload& payload, std::string* error)
{
    // Clears whatever an earlier read left, so that old flags or records cannot mix with the new
    // ones.
    payload = EffectPayload();
    EffectPayloadParser parser(static_cast<const uint8_t*>(data), bytes, payload, error);
    const EEffectPayloadResult result = parser.Run();
    if (result != EEffectPayloadResult_Ok)
        payload = EffectPayload();
    return result;
}

// True because this reader inflates string tables with zlib.
bool EffectPayload::CanInflate() { return true; }

// The texts are literals, so the pointer stays valid. There is no default case, which lets
// compilers warn when a new result is not listed here; a value outside the enum gives "Unknown".
const char* EffectPayload::DescribeResult(EEffectPayloadResult result)
{
    switch (result)
    {
    case EEffectPayloadResult_Ok: return "Ok";
    case EEffectPayloadResult_Truncated: return "Truncated";
    case EEffectPayloadResult_BadMagic: return "BadMagic";
    case EEffectPayloadResult_BadVersion: return "BadVersion";
    case EEffectPayloadResult_UnknownFlags: return "UnknownFlags";
    case EEffectPayloadResult_BadDeflate: return "BadDeflate";
    case EEffectPayloadResult_BadCounts: return "BadCounts";
    case EEffectPayloadResult_BadSection: return "BadSection";
    case EEffectPayloadResult_BadString: return "BadString";
    case EEffectPayloadResult_BadParameter: return "BadParameter";
    case EEffectPayloadResult_BadDefault: return "BadDefault";
    case EEffectPayloadResult_BadTechnique: return "BadTechnique";
    }
    return "Unknown";
}

// Answers the index, or -1 when the name is not there. The match is exact and case-sensitive.
// ReadParameters refuses repeated names, so in a payload that was read the first match is the only
// one.
int32_t EffectPayload::FindParameter(std::string_view name) const
{
    for (size_t i = 0; i < m_parameters.size(); ++i)
        if (m_parameters[i].m_name == name)
            return int32_t(i);
    return -1;
}

// Works as FindParameter does, with the index counting techniques; ReadTechniques keeps these
// names unique as well.
int32_t EffectPayload::FindTechnique(std::string_view name) const
{
    for (size_t i = 0; i < m_techniques.size(); ++i)
        if (m_techniques[i].m_name == name)
            return int32_t(i);
    return -1;
}
