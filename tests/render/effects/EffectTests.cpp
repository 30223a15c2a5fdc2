/*
 * Checks a single effect made from a compiled payload: the parameter table built from it, the
 * choice of technique by shader level, the setters and the release. Tests write a payload, create
 * the effect on the null device and compare the effect's own view with the device effect behind
 * it. The table keeps the values as they were loaded, and the last release writes some of them
 * back before the device effect goes. Technique choice runs as a parameterised test with one named
 * case for each rule.
 */
#include "render/effects/Effect.h"

#include "platform/effects/EffectPayloadEffect.h"
#include "render/effects/NameId.h"
#include "tests/support/NullGraphicsFixture.h"
#include "tests/render/effects/EffectTestPayloads.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace EffectTestPayloads;

namespace
{
// All sixteen values differ, so a transposed or shifted matrix cannot pass the comparison.
constexpr std::array<float, 16> kMatrix = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

/// Every kind of parameter the table tells apart.
std::vector<uint8_t> ParameterPayload(float alpha = 2.5f)
{
    EffectPayloadWriter writer;
    writer.AddBool("g_bEnvAdditive", true);
    writer.AddFloat("g_fAlpha", alpha);
    const float vector[4] = {1, 2, 3, 4};
    writer.AddVector("s_FogColour", vector);
    writer.AddMatrix("g_ObjectToWorld", kMatrix);
    writer.AddMatrixArray("g_mWorldMatrixArray", 8);
    writer.AddTexture("g_samDiffuse", EParameterType_Sampler2D, 0);
    // The class and type keep the defaults of the spec, and four elements make the table see a
    // float array.
    EffectParameterSpec floats;
    floats.m_name = "g_TimeAndConstants";
    floats.m_elements = 4;
    writer.AddParameter(floats);
    EffectParameterSpec vectors;
    vectors.m_name = "g_Tex4ColourMod";
    vectors.m_class = EParameterClass_Vector;
    vectors.m_columns = 4;
    vectors.m_elements = 3;
    writer.AddParameter(vectors);
    // The table has no kind for integers, so this parameter is listed with the value type None.
    // That makes it the case of a parameter that is present but holds no stored value.
    EffectParameterSpec integer;
    integer.m_name = "g_iCount";
    integer.m_type = EParameterType_Int;
    writer.AddParameter(integer);
    AddTechniques(writer, {{"t_2x"}});
    return writer.Write();
}

class EffectFileTest : public NullGraphicsFixture
{
protected:
    /// An effect made from the payload; fails the test when it is refused.
    std::unique_ptr<Effect> Make(const std::vector<uint8_t>& payload, EffectKey key = {0x334, 8})
    {
        // The check does not stop the test, because a function that returns a value cannot use the
        // fatal form. A refused payload therefore still returns an effect, only an empty one.
        auto effect = std::make_unique<Effect>(key);
        EXPECT_TRUE(effect->CreateFromCompiled(Factory(), payload.data(), uint32_t(payload.size())))
            << effect->GetErrors();
        return effect;
    }

    static const EffectPayloadEffect& Device(const Effect& effect)
    {
        // The cast is valid because the factory used here makes EffectPayloadEffect objects.
        return static_cast<const EffectPayloadEffect&>(*effect.GetDeviceEffect());
    }

    // Finds the name by going the other way: it asks the device for the handle of each technique
    // name and compares it with the effect's current handle. If none matches, the result is
    // "(none)".
    static std::string TechniqueName(const Effect& effect)
    {
        const EffectPayloadEffect& device = Device(effect);
        for (const EffectPayloadTechnique& technique : device.GetPayload().GetTechniques())
            if (device.GetTechniqueByName(technique.m_name) == effect.GetTechnique())
                return std::string(technique.m_name);
        return "(none)";
    }
};
} // namespace

TEST_F(EffectFileTest, ParametersAreTabledByNameHashWithTheirKindsAndValues)
{
    const auto effect = Make(ParameterPayload());
    EXPECT_EQ(effect->GetReferenceCount(), 1u);
    EXPECT_EQ(effect->GetEffectKey(), EffectKey(0x334, 8));
    const Effect::Table& table = effect->GetParameters();
    ASSERT_EQ(table.Count(), 9u);

    struct Expected
    {
        const char* m_name;
        EParameterValueType m_type;
        uint32_t m_count;
    };
    // The count is the number of elements for arrays and 1 for a single matrix, while other single
    // values have 0.
    const Expected expected[] = {
        {"g_bEnvAdditive", EParameterValueType_Bool, 0},    {"g_fAlpha", EParameterValueType_Float, 0},
        {"s_FogColour", EParameterValueType_Vector, 0},     {"g_ObjectToWorld", EParameterValueType_Matrix, 1},
        {"g_mWorldMatrixArray", EParameterValueType_MatrixArray, 8},
        {"g_samDiffuse", EParameterValueType_Texture, 0},   {"g_TimeAndConstants", EParameterValueType_FloatArray, 4},
        {"g_Tex4ColourMod", EParameterValueType_VectorArray, 3}, {"g_iCount", EParameterValueType_None, 0},
    };
    uint32_t nameIdSum = 0;
    uint64_t presence = 0;
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.m_name);
        const uint32_t id = NameId(e.m_name);
        nameIdSum += id;
        // The low six bits of the hash pick the bit, so a hash of 70 sets bit 6. Two names can
        // share a bit, which means a set bit says a name may be present and a clear one that it is
        // not.
        presence |= uint64_t(1) << (id & 63);
        const auto* entry = table.Find(id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_value.m_type, e.m_type);
        EXPECT_EQ(entry->m_value.m_count, e.m_count);
        const EffectParameterRef found = effect->FindParameter(id);
        EXPECT_EQ(found.m_handle, effect->GetDeviceEffect()->GetParameterByName(e.m_name));
        EXPECT_EQ(found.m_type, e.m_type);
    }
    // The sum does not depend on the order of the parameters, and it wraps in 32 bits on both
    // sides of the comparison.
    EXPECT_EQ(table.Summary().m_nameIdSum, nameIdSum);
    EXPECT_EQ(table.Summary().m_presenceMask, presence);

    const auto value = [&](const char* name) { return table.Find(NameId(name))->m_value; };
    EXPECT_EQ(value("g_bEnvAdditive").m_data.m_words[0], 1u);
    EXPECT_EQ(value("g_fAlpha").m_data.m_floats[0], 2.5f);
    EXPECT_EQ(value("s_FogColour").m_data.m_floats[3], 4.0f);
    const float* matrix = value("g_ObjectToWorld").m_data.m_matrices;
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(std::memcmp(matrix, kMatrix.data(), sizeof(kMatrix)), 0);
    const float* bones = value("g_mWorldMatrixArray").m_data.m_matrices;
    ASSERT_NE(bones, nullptr);
    // The payload gives the array no values, so all 8 * 16 = 128 floats must read as zero.
    EXPECT_TRUE(std::all_of(bones, bones + 8 * 16, [](float f) { return f == 0.0f; }));

    // An unknown name is no error: it gives a reference whose handle is not valid, and callers
    // test for that.
    EXPECT_FALSE(effect->FindParameter(NameId("g_fMissing")).m_handle.IsValid());
}

TEST_F(EffectFileTest, ContentHashFollowsTheStoredValues)
{
    const auto first = Make(TechniquePayload({{"t_2x"}}, 0.5f));
    const auto same = Make(TechniquePayload({{"t_2x"}}, 0.5f));
    const auto other = Make(TechniquePayload({{"t_2x"}}, 0.75f));
    EXPECT_EQ(first->GetParameters().Summary(), same->GetParameters().Summary());
    // The content hash covers the values, so 0.5 and 0.75 give different hashes, while the name
    // sum on the next line depends on names alone and stays equal.
    EXPECT_NE(first->GetParameters().Summary().m_contentHash, other->GetParameters().Summary().m_contentHash);
    EXPECT_EQ(first->GetParameters().Summary().m_nameIdSum, other->GetParameters().Summary().m_nameIdSum);
}

TEST_F(EffectFileTest, RefusedCodeLeavesTheEffectEmpty)
{
    const std::vector<uint8_t> garbage(64, 0x5A);
    // Counting before the attempt shows afterwards that the refused code left no device object
    // behind.
    const size_t deviceObjects = m_system.GetLiveObjectCount();
    Effect effect({0, 2});
    EXPECT_FALSE(effect.CreateFromCompiled(Factory(), garbage.data(), uint32_t(garbage.size())));
    EXPECT_EQ(effect.GetDeviceEffect(), nullptr);
    EXPECT_EQ(effect.GetParameters().Count(), 0u);
    // Without a device effect the selection reports failure, so an effect whose creation failed
    // can still be asked.
    EXPECT_EQ(effect.SelectTechnique(2), kDeviceFail);
    EXPECT_EQ(m_system.GetLiveObjectCount(), deviceObjects);
}

namespace
{
// One row of the technique test: the techniques in payload order, the level to select and the name
// that must win.
struct TechniqueCase
{
    const char* m_what;
    std::vector<TechniqueSpec> m_techniques;
    uint32_t m_level;
    const char* m_expected;
};

class EffectTechniqueTest : public EffectFileTest, public testing::WithParamInterface<TechniqueCase>
{
};

std::string TechniqueCaseName(const testing::TestParamInfo<TechniqueCase>& info)
{
    // The text becomes part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from row to row.
    return info.param.m_what;
}
} // namespace

TEST_P(EffectTechniqueTest, LevelChoosesTheRichestValidTechniqueItAllows)
{
    const TechniqueCase& c = GetParam();
    EffectPayloadWriter writer;
    // AddTechniques takes an initializer list, which a vector cannot be turned into, so the
    // techniques go in one by one and keep their order.
    for (const TechniqueSpec& technique : c.m_techniques)
        AddTechniques(writer, {technique});
    const auto effect = Make(writer.Write());
    EXPECT_EQ(effect->SelectTechnique(c.m_level), kDeviceOk);
    EXPECT_EQ(TechniqueName(*effect), c.m_expected);
    // Technique handles count from the base plus one, so the technique at index 0 has the value
    // base + 1, and zero-based indexes never produce the bare base.
    EXPECT_EQ(Device(*effect).GetTechniqueByName(c.m_expected).m_value,
              EffectPayloadEffect::kTechniqueHandleBase + 1 + Device(*effect).GetCurrentTechnique());
}

// Level 1 starts its search at "t_14", level 2 at "t_2x" and level 3 at "t_30", and an unset level
// of 9999 behaves like 3. A technique the device refuses is passed over. When no name fits the
// level, the first valid technique in the payload serves, which is how level 1 can end up with
// "t_2x".
INSTANTIATE_TEST_SUITE_P(
    Levels, EffectTechniqueTest,
    testing::Values(TechniqueCase{"Level1TakesT11", {{"t_2x"}, {"t_11"}}, 1, "t_11"},
                    TechniqueCase{"Level2TakesT2x", {{"t_2x"}, {"t_11"}}, 2, "t_2x"},
                    TechniqueCase{"Level3TriesT30First", {{"t_2x"}, {"t_30"}}, 3, "t_30"},
                    TechniqueCase{"Level2SkipsT30", {{"t_30"}, {"t_2x"}}, 2, "t_2x"},
                    TechniqueCase{"UnsetLevelTriesT30First", {{"t_2x"}, {"t_30"}}, 9999, "t_30"},
                    TechniqueCase{"Level1StartsAtT14", {{"t_13"}, {"t_14"}, {"t_2x"}}, 1, "t_14"},
                    TechniqueCase{"InvalidTechniqueIsPassedOver", {{"t_13"}, {"t_14", kUnknownFeature}}, 1, "t_13"},
                    TechniqueCase{"InvalidT30FallsToT2x", {{"t_30", kUnknownFeature}, {"t_2x"}}, 3, "t_2x"},
                    TechniqueCase{"NoNamedTechniqueTakesFirstValid",
                                  {{"fancy", kUnknownFeature}, {"plain"}, {"other"}}, 2, "plain"},
                    TechniqueCase{"Level1WithOnlyT2xFallsBackToIt", {{"t_2x"}}, 1, "t_2x"}),
    TechniqueCaseName);

TEST_F(EffectFileTest, NoValidTechniqueFailsAndKeepsTheCurrentOne)
{
    // Both techniques ask for a feature the device lacks, so neither the names nor the fallback to
    // the first valid one can succeed.
    const auto effect = Make(TechniquePayload({{"t_2x", kUnknownFeature}, {"t_11", kUnknownFeature}}));
    const EffectHandle before = effect->GetTechnique();
    Log().Clear();
    EXPECT_EQ(effect->SelectTechnique(2), kDeviceFail);
    EXPECT_EQ(effect->GetTechnique(), before);
    // A failed selection must not reach the device at all, so the technique set before it stays
    // current.
    EXPECT_EQ(Log().Count(EGraphicsCall_SetTechnique), 0u);
}

TEST_F(EffectFileTest, SettersForwardAndBoolIsTrueOnlyForOne)
{
    const auto effect = Make(ParameterPayload());
    const EffectHandle flag = effect->FindParameter(NameId("g_bEnvAdditive")).m_handle;
    const EffectHandle alpha = effect->FindParameter(NameId("g_fAlpha")).m_handle;
    const EffectHandle fog = effect->FindParameter(NameId("s_FogColour")).m_handle;
    const auto word = [&](EffectHandle handle) {
        uint32_t value = 0;
        // Parameter handles count from one while the value list counts from zero, hence the minus
        // one.
        std::memcpy(&value, Device(*effect).GetValueBytes(handle.m_value - 1).data(), sizeof(value));
        return value;
    };
    // Only the value 1 means true. Passing 2 succeeds but stores 0, so a caller with another
    // non-zero flag has to turn it into 1 first.
    EXPECT_EQ(effect->SetBool(flag, 2), kDeviceOk);
    EXPECT_EQ(word(flag), 0u);
    EXPECT_EQ(effect->SetBool(flag, 1), kDeviceOk);
    EXPECT_EQ(word(flag), 1u);
    EXPECT_EQ(effect->SetFloat(alpha, 0.25f), kDeviceOk);
    float stored = 0;
    std::memcpy(&stored, Device(*effect).GetValueBytes(alpha.m_value - 1).data(), sizeof(stored));
    EXPECT_EQ(stored, 0.25f);
    EXPECT_EQ(effect->SetVector(fog, Vector4(5, 6, 7, 8)), kDeviceOk);
    // Twelve bytes in is the fourth float of the vector, so 8 arriving there shows that all four
    // components were sent.
    std::memcpy(&stored, Device(*effect).GetValueBytes(fog.m_value - 1).data() + 12, sizeof(stored));
    EXPECT_EQ(stored, 8.0f);
    // Setting no texture is a valid call and is passed on to the device like any other.
    EXPECT_EQ(effect->SetTexture(effect->FindParameter(NameId("g_samDiffuse")).m_handle, kNoHandle), kDeviceOk);
    EXPECT_EQ(Log().Count(EGraphicsCall_SetEffectTexture), 1u);
}

TEST_F(EffectFileTest, LastReleaseRestoresLoadedValuesThenReleasesTheDeviceEffect)
{
    const auto effect = Make(ParameterPayload(2.5f));
    const EffectHandle alpha = effect->FindParameter(NameId("g_fAlpha")).m_handle;
    // Moves the device's value away from the loaded 2.5, so that the restored value can be told
    // apart from one that never changed.
    effect->SetFloat(alpha, 9.0f);
    EXPECT_EQ(effect->AddRef(), 2u);
    Log().Clear();
    EXPECT_EQ(effect->Release(), 1u);
    EXPECT_NE(effect->GetDeviceEffect(), nullptr);   // still referenced
    EXPECT_EQ(Log().Count(EGraphicsCall_SetEffectValue), 0u);

    EXPECT_EQ(effect->Release(), 0u);
    // The last release drops the device effect but not the Effect object, which the test still
    // owns and goes on asking.
    EXPECT_EQ(effect->GetDeviceEffect(), nullptr);
    bool restored = false;
    for (const RecordedCall& call : Log().Filter(EGraphicsCall_SetEffectValue))
        restored = restored || (call.Word(0) == alpha.m_value && call.m_arguments[2] == 2.5);
    EXPECT_TRUE(restored) << "the float's loaded value is written back";
    // Of the nine parameters only these three are written back. The matrix, the texture, the
    // arrays and the integer are left alone.
    EXPECT_EQ(Log().Count(EGraphicsCall_SetEffectValue), 3u);   // the bool, the float and the vector
    EXPECT_EQ(Log().Count(EGraphicsCall_Destroy), 1u);
    EXPECT_EQ(effect->Release(), 0u);   // a further release changes nothing
    EXPECT_EQ(Log().Count(EGraphicsCall_Destroy), 1u);
}
