/*
 * Builds effect payloads in memory with EffectPayloadWriter, reads them back with
 * EffectPayload::Read and checks what comes out. The round trip compares the payload read with the
 * specs the writer still holds, once plain and once deflated. The refusal tests start from the
 * same good payload, then cut it short or patch chosen bytes, and expect a result other than Ok
 * and empty tables. The patches find their place through offsets worked out from the format
 * constants, so the order in which MakeWriter adds parameters and the record layout must agree
 * with the indices and field offsets used here.
 */
#include "platform/effects/EffectPayload.h"
#include "platform/effects/EffectPayloadWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace F = EffectPayloadFormat;

constexpr float kColour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
// Sixteen different values, so a transposed or shifted matrix fails the byte comparison in the
// round trip.
constexpr float kMatrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const std::string kVertexSource = "void main() { gl_Position = QfxFinishVertex(vec4(0.0)); }";
const std::string kFragmentSource = "uniform vec4 g_colour;\nvoid main() { QfxFinishFragment(g_colour); }";
// Differs from kFragmentSource so that the round trip can tell which technique a source was read
// from.
const std::string kCheapFragment = "void main() { QfxFinishFragment(vec4(1.0)); }";

// Indices into the parameter table. The order must be the order of the Add calls in MakeWriter:
// the round trip looks up parameters by these values, and the damage cases turn them into byte
// offsets with ParameterRecord.
enum EParameterIndex
{
    EParam_Alpha,
    EParam_Colour,
    EParam_World,
    EParam_Bones,
    EParam_Additive,
    EParam_Diffuse,
    EParam_Environment,
    EParam_Count,
};

/// The writer of a payload with one parameter of each kind the renderer uses and two techniques.
EffectPayloadWriter MakeWriter()
{
    EffectPayloadWriter writer;
    writer.AddFloat("g_fAlpha", 0.5f);
    writer.AddVector("g_colour", kColour);
    writer.AddMatrix("g_ObjectToWorld", kMatrix);
    // Four matrices and no values: the round trip expects 4 * 64 = 256 zero bytes as the default
    // of this one.
    writer.AddMatrixArray("g_mWorldMatrixArray", 4);
    writer.AddBool("g_bEnvAdditive", true);
    writer.AddTexture("g_samDiffuse", EParameterType_Sampler2D, 0);
    // Filled in by hand because this parameter carries a sampler override. The sampler override
    // damage cases need one such parameter, and EParam_Environment must point at it.
    EffectParameterSpec environment;
    environment.m_name = "s_samEnvironment";
    environment.m_class = EParameterClass_Object;
    environment.m_type = EParameterType_SamplerCube;
    environment.m_rows = 0;
    environment.m_columns = 0;
    environment.m_textureUnit = 4;
    environment.m_hasSamplerOverride = true;
    environment.m_samplerOverride = EffectSamplerOverride{2, 2, 0, 3, 3, 3};
    writer.AddParameter(environment);
    writer.AddTechnique("t_2x", kVertexSource, kFragmentSource);
    // Shares the vertex source with the first technique but differs in fragment source and
    // required feature, so a reader that mixed up the two records would be noticed.
    writer.AddTechnique("t_11", kVertexSource, kCheapFragment, EEffectFeature_S3tc);
    return writer;
}

// Reads four bytes with the lowest first, whatever the host's byte order or the alignment of the
// offset: 34 12 00 00 gives 0x1234. Each byte is widened before its shift, since a byte shifted by
// 24 as a signed int could run into the sign bit. The caller must keep at + 3 inside the vector.
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}
// The reverse of Get32. It overwrites in place and leaves the size alone, so the other offsets in
// the payload still hold after a patch.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}
// Takes the parameter table to start right behind the header, where TechniqueRecord reads its
// table's offset from the payload. If the writer put anything between header and table, the
// parameter damage cases would patch the wrong bytes.
size_t ParameterRecord(uint32_t index) { return F::kHeaderBytes + index * F::kParameterRecordBytes; }
// The stride covers a technique record together with its pass records, so index 1 skips the first
// technique and its passes. The table offset comes from the bytes themselves, so work out the
// position before damaging that header field.
size_t TechniqueRecord(const std::vector<uint8_t>& bytes, uint32_t index)
{
    return Get32(bytes, F::kTechniqueTableOffset) +
           index * (F::kTechniqueRecordBytes + F::kPassRecordBytes * F::kPassesPerTechnique);
}

// The error text is optional, and a null pointer is handed on as it is. For an empty vector data()
// may be null, so Read can be given a null pointer with size 0.
EEffectPayloadResult ReadBytes(const std::vector<uint8_t>& bytes, EffectPayload& payload, std::string* error = nullptr)
{
    return EffectPayload::Read(bytes.data(), uint32_t(bytes.size()), payload, error);
}

// The array length is deduced from the argument, so kColour gives 16 bytes and kMatrix 64. The
// floats are copied bit for bit, which makes the comparison with a stored default exact, without a
// tolerance.
template <size_t N>
std::vector<uint8_t> BytesOf(const float (&values)[N])
{
    std::vector<uint8_t> bytes(N * 4);
    std::memcpy(bytes.data(), values, bytes.size());
    return bytes;
}
} // namespace

// The parameter says whether the writer deflates; both runs must read back the same content.
class EffectPayloadRoundTrip : public testing::TestWithParam<bool>
{
};

TEST_P(EffectPayloadRoundTrip, ReadsBackEveryFieldTheWriterWrote)
{
    EffectPayloadWriter writer = MakeWriter();
    writer.SetDeflated(GetParam());
    std::vector<uint8_t> bytes = writer.Write();
    // The reader copies what it keeps: the bytes may go once read.
    EffectPayload payload;
    {
        // The inner scope ends the life of the error text. The read is asserted because everything
        // below indexes into the tables it fills.
        std::string error;
        ASSERT_EQ(ReadBytes(bytes, payload, &error), EEffectPayloadResult_Ok) << error;
        // The buffer is overwritten but not freed, so a view still pointing into it would show
        // 0xCD bytes and fail the comparisons below, instead of reading freed memory with an
        // unpredictable result.
        std::fill(bytes.begin(), bytes.end(), uint8_t(0xCD));
    }
    EXPECT_EQ(payload.GetFlags(), GetParam() ? F::kFlagDeflated : 0);

    const std::vector<EffectPayloadParameter>& parameters = payload.GetParameters();
    // Asserted, not just expected: the loop and the checks after it index up to EParam_Count - 1.
    ASSERT_EQ(parameters.size(), size_t(EParam_Count));
    for (uint32_t i = 0; i < EParam_Count; ++i)
    {
        const EffectParameterSpec& spec = writer.GetParameters()[i];
        const EffectPayloadParameter& read = parameters[i];
        SCOPED_TRACE(spec.m_name);
        EXPECT_EQ(read.m_name, spec.m_name);
        EXPECT_EQ(read.m_class, spec.m_class);
        EXPECT_EQ(read.m_type, spec.m_type);
        EXPECT_EQ(read.m_rows, spec.m_rows);
        EXPECT_EQ(read.m_columns, spec.m_columns);
        EXPECT_EQ(read.m_elements, spec.m_elements);
        EXPECT_EQ(read.m_textureUnit, spec.m_textureUnit);
        EXPECT_EQ(read.m_hasSamplerOverride, spec.m_hasSamplerOverride);
        // Without the flag the content of the override means nothing, so it is compared only where
        // the spec has one.
        if (spec.m_hasSamplerOverride)
        {
            EXPECT_EQ(read.m_samplerOverride, spec.m_samplerOverride);
        }
        // An empty default in the spec need not read back empty: the bone array comes back as
        // zeros. Only defaults the writer holds are compared here.
        if (!spec.m_defaultValue.empty())
        {
            EXPECT_EQ(read.m_defaultValue, spec.m_defaultValue);
        }
        // The index found must be the position in the table, and a name that is not there gives
        // -1, as checked below.
        EXPECT_EQ(payload.FindParameter(spec.m_name), int32_t(i));
    }
    // Compared with the constants and not with the writer's specs, so a value the writer took in
    // wrongly would show up too.
    EXPECT_EQ(parameters[EParam_Colour].m_defaultValue, BytesOf(kColour));
    EXPECT_EQ(parameters[EParam_World].m_defaultValue, BytesOf(kMatrix));
    // An array without a stored default reads as zeros of its full size.
    EXPECT_EQ(parameters[EParam_Bones].m_defaultValue, std::vector<uint8_t>(4 * 64, 0));
    // A sampler has no value in the default block; its rows and columns are not used to work out a
    // size.
    EXPECT_EQ(parameters[EParam_Diffuse].ValueBytes(), 0u);
    EXPECT_EQ(payload.FindParameter("g_missing"), -1);

    const std::vector<EffectPayloadTechnique>& techniques = payload.GetTechniques();
    ASSERT_EQ(techniques.size(), 2u);
    EXPECT_EQ(techniques[0].m_name, "t_2x");
    EXPECT_EQ(techniques[0].m_requiredFeatures, 0);
    ASSERT_EQ(techniques[0].m_passes.size(), 1u);
    EXPECT_EQ(techniques[0].m_passes[0].m_vertexSource, kVertexSource);
    EXPECT_EQ(techniques[0].m_passes[0].m_fragmentSource, kFragmentSource);
    EXPECT_EQ(techniques[1].m_requiredFeatures, EEffectFeature_S3tc);
    EXPECT_EQ(techniques[1].m_passes[0].m_fragmentSource, kCheapFragment);
    EXPECT_EQ(payload.FindTechnique("t_11"), 1);
    EXPECT_EQ(payload.FindTechnique("t_30"), -1);

    // A moved payload keeps its views valid.
    EffectPayload moved = std::move(payload);
    EXPECT_EQ(moved.GetTechniques()[0].m_passes[0].m_fragmentSource, kFragmentSource);
    EXPECT_EQ(moved.GetParameters()[EParam_Environment].m_name, "s_samEnvironment");
}

INSTANTIATE_TEST_SUITE_P(PlainAndDeflated, EffectPayloadRoundTrip, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& entry) { return entry.param ? "Deflated" : "Plain"; });

// The source is 200 nearly equal lines of 52 characters plus the digits of the counter, 10 + 180 +
// 300 = 490 of them, which makes 10,890 characters. Text this repetitive must pack well, so the
// fourfold limit leaves plenty of room.
TEST(EffectPayloadTest, DeflatingShrinksLongSources)
{
    // Without inflate support the packed payload could not be read back at the end of the test.
    ASSERT_TRUE(EffectPayload::CanInflate());
    EffectPayloadWriter writer;
    std::string source;
    for (int i = 0; i < 200; ++i)
        source += "    colour += texture(g_samDiffuse, uv + vec2(" + std::to_string(i) + ".0));\n";
    writer.AddTechnique("t_2x", source, source);
    const size_t plain = writer.Write().size();
    // The same writer is written a second time with only this setting changed, so the two sizes
    // are of the same content.
    writer.SetDeflated(true);
    const std::vector<uint8_t> packed = writer.Write();
    // Multiplying the packed size avoids the rounding of an integer division.
    EXPECT_LT(packed.size() * 4, plain);
    EffectPayload payload;
    ASSERT_EQ(ReadBytes(packed, payload), EEffectPayloadResult_Ok);
    EXPECT_EQ(payload.GetTechniques()[0].m_passes[0].m_vertexSource, source);
}

// Tries each length from 0 up to one byte less than the whole. The last byte matters as well, so a
// payload must not end in bytes the reader ignores.
TEST(EffectPayloadTest, EveryShorterPrefixIsRefused)
{
    for (bool deflated : {false, true})
    {
        EffectPayloadWriter writer = MakeWriter();
        writer.SetDeflated(deflated);
        const std::vector<uint8_t> bytes = writer.Write();
        for (size_t size = 0; size < bytes.size(); ++size)
        {
            EffectPayload payload;
            // Each prefix gets a vector of its own instead of a smaller size over the full buffer.
            // A read past the end then leaves the vector's elements, where a memory checker can
            // see it, and does not quietly find the good bytes.
            const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
            EXPECT_NE(ReadBytes(prefix, payload), EEffectPayloadResult_Ok) << size << " of " << bytes.size();
            EXPECT_TRUE(payload.GetParameters().empty());
        }
    }
}

/// A good payload with one fault put in.
struct DamageCase
{
    const char* m_name;
    // Edits the written bytes in place and may also change their number.
    std::function<void(std::vector<uint8_t>&)> m_damage;
    // The reader must get as far as the check that gives this result, so the damage must not trip
    // an earlier check with another result.
    EEffectPayloadResult m_expected;
    // Set for damage aimed at the deflated string section; the default lets the other cases leave
    // it out.
    bool m_deflated = false;
};

class EffectPayloadDamage : public testing::TestWithParam<DamageCase>
{
};

TEST_P(EffectPayloadDamage, IsRefusedWithItsReason)
{
    EffectPayloadWriter writer = MakeWriter();
    writer.SetDeflated(GetParam().m_deflated);
    std::vector<uint8_t> bytes = writer.Write();
    GetParam().m_damage(bytes);
    EffectPayload payload;
    std::string error;
    // The operands of the message are evaluated only when the comparison fails, so the second read
    // does not happen in a passing run.
    EXPECT_EQ(ReadBytes(bytes, payload, &error), GetParam().m_expected)
        << EffectPayload::DescribeResult(ReadBytes(bytes, payload)) << ": " << error;
    // A refusal must come with a text as well as a code, and must leave nothing half read in the
    // payload.
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(payload.GetParameters().empty());
    EXPECT_TRUE(payload.GetTechniques().empty());
}

namespace
{
using PayloadBytes = std::vector<uint8_t>;

// The field is a byte offset inside the parameter record. The cases below use 0 for the name
// offset, 4 class, 5 type, 6 rows, 7 columns, 8 the 16-bit element count, 10 texture unit, 11
// flags, 12 default offset, 16 default size and 20 the sampler override offset.
void SetParameterByte(PayloadBytes& b, uint32_t parameter, size_t field, uint8_t value)
{
    b[ParameterRecord(parameter) + field] = value;
}

// Several values are picked for their arithmetic. In DefaultBeyondBlock the offset 0xFFFFFFF0 plus
// the matrix's 64 bytes is 0x30 in 32 bits, so a range check that adds them in 32 bits would pass;
// a source size of 0xFFFFFFFF plus its terminator becomes 0 likewise. DefaultOfWrongSize states 12
// bytes where four floats take 16. LastSourceUnterminated relies on the payload ending with a
// string's terminator. A deflated string section begins with its 32-bit inflated size, so the
// stream damage at byte 8 lies behind that field.
const DamageCase kDamageCases[] = {
    {"Empty", [](PayloadBytes& b) { b.clear(); }, EEffectPayloadResult_Truncated},
    {"ShorterThanHeader", [](PayloadBytes& b) { b.resize(F::kHeaderBytes - 1); }, EEffectPayloadResult_Truncated},
    {"WrongMagic", [](PayloadBytes& b) { b[3] = '2'; }, EEffectPayloadResult_BadMagic},
    {"LaterVersion", [](PayloadBytes& b) { Put16(b, F::kVersionOffset, 2); }, EEffectPayloadResult_BadVersion},
    {"UnknownFlag", [](PayloadBytes& b) { Put16(b, F::kFlagsOffset, 2); }, EEffectPayloadResult_UnknownFlags},
    {"EightyOneParameters", [](PayloadBytes& b) { Put16(b, F::kParameterCountOffset, 81); }, EEffectPayloadResult_BadCounts},
    {"NoTechnique", [](PayloadBytes& b) { Put16(b, F::kTechniqueCountOffset, 0); }, EEffectPayloadResult_BadCounts},
    {"SeventeenTechniques", [](PayloadBytes& b) { Put16(b, F::kTechniqueCountOffset, 17); }, EEffectPayloadResult_BadCounts},
    {"StringTableBeyondEnd", [](PayloadBytes& b) { Put32(b, F::kStringTableOffset, uint32_t(b.size()) + 1); },
     EEffectPayloadResult_BadSection},
    {"ParameterTableInHeader", [](PayloadBytes& b) { Put32(b, F::kParameterTableOffset, 4); }, EEffectPayloadResult_BadSection},
    {"MoreParametersThanTheTableHolds", [](PayloadBytes& b) { Put16(b, F::kParameterCountOffset, EParam_Count + 1); },
     EEffectPayloadResult_BadSection},
    {"MoreTechniquesThanTheTableHolds", [](PayloadBytes& b) { Put16(b, F::kTechniqueCountOffset, 3); },
     EEffectPayloadResult_BadSection},
    {"NameBeyondStringTable", [](PayloadBytes& b) { Put32(b, ParameterRecord(EParam_Alpha), 0xFFFFFF00u); },
     EEffectPayloadResult_BadString},
    {"LastSourceUnterminated", [](PayloadBytes& b) { b.back() = 'x'; }, EEffectPayloadResult_BadString},
    {"SourceLongerThanStated", [](PayloadBytes& b) { Put32(b, TechniqueRecord(b, 0) + 12, Get32(b, TechniqueRecord(b, 0) + 12) - 1); },
     EEffectPayloadResult_BadString},
    {"SourceShorterThanStated", [](PayloadBytes& b) { Put32(b, TechniqueRecord(b, 0) + 20, Get32(b, TechniqueRecord(b, 0) + 20) + 1); },
     EEffectPayloadResult_BadString},
    {"SourceSizeWrapsAround", [](PayloadBytes& b) { Put32(b, TechniqueRecord(b, 0) + 12, 0xFFFFFFFFu); },
     EEffectPayloadResult_BadString},
    {"UnknownClass", [](PayloadBytes& b) { SetParameterByte(b, EParam_Alpha, 4, 5); }, EEffectPayloadResult_BadParameter},
    {"StringType", [](PayloadBytes& b) { SetParameterByte(b, EParam_Alpha, 5, EParameterType_String); },
     EEffectPayloadResult_BadParameter},
    {"ScalarOfTwoRows", [](PayloadBytes& b) { SetParameterByte(b, EParam_Alpha, 6, 2); }, EEffectPayloadResult_BadParameter},
    {"VectorOfFiveColumns", [](PayloadBytes& b) { SetParameterByte(b, EParam_Colour, 7, 5); }, EEffectPayloadResult_BadParameter},
    {"TextureOfFloatType", [](PayloadBytes& b) { SetParameterByte(b, EParam_Diffuse, 5, EParameterType_Float); },
     EEffectPayloadResult_BadParameter},
    {"ArrayOfSamplers", [](PayloadBytes& b) { Put16(b, ParameterRecord(EParam_Diffuse) + 8, 2); }, EEffectPayloadResult_BadParameter},
    {"ArrayBeyondBonePalette", [](PayloadBytes& b) { Put16(b, ParameterRecord(EParam_Bones) + 8, 257); },
     EEffectPayloadResult_BadParameter},
    {"FloatOnATextureUnit", [](PayloadBytes& b) { SetParameterByte(b, EParam_Alpha, 10, 0); }, EEffectPayloadResult_BadParameter},
    {"TextureUnitBeyondStages", [](PayloadBytes& b) { SetParameterByte(b, EParam_Diffuse, 10, F::kMaxTextureUnits); },
     EEffectPayloadResult_BadParameter},
    {"UnknownParameterFlag", [](PayloadBytes& b) { SetParameterByte(b, EParam_Alpha, 11, 1); }, EEffectPayloadResult_BadParameter},
    {"RepeatedParameterName", [](PayloadBytes& b) { Put32(b, ParameterRecord(EParam_Colour), Get32(b, ParameterRecord(EParam_Alpha))); },
     EEffectPayloadResult_BadParameter},
    {"DefaultOfWrongSize", [](PayloadBytes& b) { Put32(b, ParameterRecord(EParam_Colour) + 16, 12); }, EEffectPayloadResult_BadDefault},
    {"DefaultBeyondBlock", [](PayloadBytes& b) { Put32(b, ParameterRecord(EParam_World) + 12, 0xFFFFFFF0u); },
     EEffectPayloadResult_BadDefault},
    {"SamplerOverrideOnAFloat", [](PayloadBytes& b) { Put32(b, ParameterRecord(EParam_Alpha) + 20, 0); }, EEffectPayloadResult_BadDefault},
    {"SamplerOverrideBeyondBlock", [](PayloadBytes& b) { Put32(b, ParameterRecord(EParam_Environment) + 20, 0x7FFFFFFFu); },
     EEffectPayloadResult_BadDefault},
    {"SamplerOverrideUnknownAddress",
     [](PayloadBytes& b) { b[Get32(b, F::kDefaultBlockOffset) + Get32(b, ParameterRecord(EParam_Environment) + 20) + 3] = 9; },
     EEffectPayloadResult_BadDefault},
    {"TwoPasses", [](PayloadBytes& b) { Put16(b, TechniqueRecord(b, 0) + 4, 2); }, EEffectPayloadResult_BadTechnique},
    {"RepeatedTechniqueName", [](PayloadBytes& b) { Put32(b, TechniqueRecord(b, 1), Get32(b, TechniqueRecord(b, 0))); },
     EEffectPayloadResult_BadTechnique},
    {"FlaggedButNotDeflated", [](PayloadBytes& b) { Put16(b, F::kFlagsOffset, F::kFlagDeflated); }, EEffectPayloadResult_BadDeflate},
    {"DeflatedStreamDamaged", [](PayloadBytes& b) { b[Get32(b, F::kStringTableOffset) + 8] ^= 0x5A; },
     EEffectPayloadResult_BadDeflate, true},
    {"DeflatedSizeOverstated",
     [](PayloadBytes& b) { Put32(b, Get32(b, F::kStringTableOffset), Get32(b, Get32(b, F::kStringTableOffset)) + 1); },
     EEffectPayloadResult_BadDeflate, true},
    {"DeflatedSizeBeyondLimit", [](PayloadBytes& b) { Put32(b, Get32(b, F::kStringTableOffset), F::kMaxInflatedStringBytes + 1); },
     EEffectPayloadResult_BadDeflate, true},
};
} // namespace

// The case's name becomes part of the test's name, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EffectPayloadDamage, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& entry) { return std::string(entry.param.m_name); });
