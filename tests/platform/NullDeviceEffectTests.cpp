/*
 * Builds an effect on the null device from a payload written in memory and checks its parameters,
 * techniques, pass order, call log and texture references. SetUp makes a fresh effect for each
 * test, so values set in one test do not reach another. Names are turned into handles, which then
 * go to the value, texture and technique calls, and a handle of the wrong kind is refused. Drawing
 * follows a fixed order: SetTechnique, Begin, BeginPass, changes with CommitChanges, EndPass, End.
 */
#include "tests/support/NullGraphicsFixture.h"

#include "platform/effects/EffectPayloadWriter.h"

#include <array>
#include <cstring>

namespace
{
constexpr float kEffectColour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr uint16_t kDeclaredBones = 3;
// Sixteen floats of 4 bytes; the declared bones thus take 3 * 64 = 192 bytes.
constexpr uint32_t kMatrixBytes = 64;
/// A feature bit no device knows.
constexpr uint16_t kFutureFeature = 0x8000;
} // namespace

/// A null device and an effect made by its factory from a writer's payload.
class NullDeviceEffectTest : public NullGraphicsFixture
{
protected:
    // The order of the Add calls matters to the tests: parameters take indices 0 to 5 from it, and
    // the search for a valid technique goes through t_30, t_2x and t_11.
    static std::vector<uint8_t> Payload()
    {
        EffectPayloadWriter writer;
        writer.AddFloat("g_fAlpha", 0.5f);
        writer.AddVector("g_colour", kEffectColour);
        writer.AddMatrix("g_ObjectToWorld", kIdentity);
        writer.AddMatrixArray("g_mWorldMatrixArray", kDeclaredBones);
        writer.AddBool("g_bEnvAdditive", true);
        writer.AddTexture("g_samDiffuse", EParameterType_Sampler2D, 0);
        writer.AddTechnique("t_30", "v", "f", kFutureFeature);
        writer.AddTechnique("t_2x", "v", "f");
        writer.AddTechnique("t_11", "v", "f");
        return writer.Write();
    }

    void SetUp() override
    {
        NullGraphicsFixture::SetUp();
        const std::vector<uint8_t> bytes = Payload();
        std::string errors;
        ASSERT_EQ(Factory().CreateEffect(bytes.data(), uint32_t(bytes.size()), errors, m_effect.Out()), kDeviceOk)
            << errors;
        ASSERT_TRUE(m_effect);
    }

    EffectHandle Parameter(std::string_view name) const { return m_effect->GetParameterByName(name); }

    DeviceRef<DeviceEffect> m_effect;
};

TEST_F(NullDeviceEffectTest, DescribesItsParametersWithTheirDefaults)
{
    ASSERT_EQ(m_effect->GetParameterCount(), 6u);
    EXPECT_FALSE(m_effect->GetParameter(6).IsValid());
    struct Expected
    {
        const char* m_name;
        EParameterClass m_class;
        EParameterType m_type;
        uint32_t m_rows, m_columns, m_elements, m_bytes;
    };
    // A parameter that is not an array has 0 elements, not 1, and the sampler has no rows, columns
    // or bytes. The other sizes are rows * columns * 4: 16 for the vector, 64 for a matrix and 3 *
    // 64 = 192 for the array.
    const Expected expected[] = {
        {"g_fAlpha", EParameterClass_Scalar, EParameterType_Float, 1, 1, 0, 4},
        {"g_colour", EParameterClass_Vector, EParameterType_Float, 1, 4, 0, 16},
        {"g_ObjectToWorld", EParameterClass_MatrixRows, EParameterType_Float, 4, 4, 0, 64},
        {"g_mWorldMatrixArray", EParameterClass_MatrixRows, EParameterType_Float, 4, 4, kDeclaredBones,
         kDeclaredBones * kMatrixBytes},
        {"g_bEnvAdditive", EParameterClass_Scalar, EParameterType_Bool, 1, 1, 0, 4},
        {"g_samDiffuse", EParameterClass_Object, EParameterType_Sampler2D, 0, 0, 0, 0},
    };
    for (uint32_t i = 0; i < 6; ++i)
    {
        EffectParameterDesc desc;
        ASSERT_EQ(m_effect->GetParameterDesc(m_effect->GetParameter(i), desc), kDeviceOk);
        EXPECT_EQ(desc.m_name, expected[i].m_name);
        EXPECT_EQ(desc.m_class, expected[i].m_class);
        EXPECT_EQ(desc.m_type, expected[i].m_type);
        EXPECT_EQ(desc.m_rows, expected[i].m_rows);
        EXPECT_EQ(desc.m_columns, expected[i].m_columns);
        EXPECT_EQ(desc.m_elements, expected[i].m_elements);
        EXPECT_EQ(desc.m_bytes, expected[i].m_bytes);
        EXPECT_EQ(Parameter(expected[i].m_name), m_effect->GetParameter(i));
    }
    EXPECT_FALSE(Parameter("g_nothing").IsValid());

    float alpha = 0.0f;
    ASSERT_EQ(m_effect->GetValue(Parameter("g_fAlpha"), &alpha, sizeof alpha), kDeviceOk);
    EXPECT_EQ(alpha, 0.5f);
    std::array<float, 4> colour{};
    ASSERT_EQ(m_effect->GetValue(Parameter("g_colour"), colour.data(), sizeof colour), kDeviceOk);
    EXPECT_EQ(colour, std::to_array(kEffectColour));
    // A bool is read as a 4-byte integer, 1 for true.
    int32_t additive = 0;
    ASSERT_EQ(m_effect->GetValue(Parameter("g_bEnvAdditive"), &additive, sizeof additive), kDeviceOk);
    EXPECT_EQ(additive, 1);
    // Too small a buffer, a texture, a technique handle and the zero handle are refused.
    EXPECT_EQ(m_effect->GetValue(Parameter("g_colour"), colour.data(), 12), kDeviceInvalidCall);
    EXPECT_EQ(m_effect->GetValue(Parameter("g_samDiffuse"), colour.data(), sizeof colour), kDeviceInvalidCall);
    // Techniques and parameters share one handle type, so the compiler cannot catch this mix-up
    // and the effect has to.
    EXPECT_EQ(m_effect->GetValue(m_effect->GetTechniqueByName("t_2x"), &alpha, sizeof alpha), kDeviceInvalidCall);
    EffectParameterDesc desc;
    EXPECT_EQ(m_effect->GetParameterDesc(EffectHandle{}, desc), kDeviceInvalidCall);
}

TEST_F(NullDeviceEffectTest, SetValuesReadBackAndArraysAreCutToTheirDeclaredSize)
{
    const float alpha = 0.125f;
    ASSERT_EQ(m_effect->SetValue(Parameter("g_fAlpha"), &alpha, sizeof alpha), kDeviceOk);
    float read = 0.0f;
    ASSERT_EQ(m_effect->GetValue(Parameter("g_fAlpha"), &read, sizeof read), kDeviceOk);
    EXPECT_EQ(read, alpha);

    // The binder hands up to 256 bones; the effect keeps the three it declares.
    constexpr uint32_t kHanded = 256;
    // 256 matrices of 16 floats make 4096 floats, or 16384 bytes, of which the effect keeps the
    // first 192.
    std::vector<float> bones(kHanded * 16);
    for (size_t i = 0; i < bones.size(); ++i)
        bones[i] = float(i);
    ASSERT_EQ(m_effect->SetValue(Parameter("g_mWorldMatrixArray"), bones.data(), uint32_t(bones.size() * 4)), kDeviceOk);
    // One float more than the value holds: 49 floats, 196 bytes. A read may offer a larger buffer,
    // and the last float must still be -1 afterwards.
    std::vector<float> kept(kDeclaredBones * 16 + 1, -1.0f);
    ASSERT_EQ(m_effect->GetValue(Parameter("g_mWorldMatrixArray"), kept.data(), uint32_t(kept.size() * 4)), kDeviceOk);
    for (size_t i = 0; i < kDeclaredBones * 16u; ++i)
        ASSERT_EQ(kept[i], float(i));
    EXPECT_EQ(kept.back(), -1.0f) << "wrote past the value";

    // Fewer bytes set the first elements only.
    const std::array<float, 16> first{};
    // 64 bytes cover one matrix, so floats 0 to 15 become 0 while the other two bones stay:
    // kept[15] goes from 15 to 0 and kept[16] is still 16. GetValue is stricter and refuses a
    // buffer smaller than the value.
    ASSERT_EQ(m_effect->SetValue(Parameter("g_mWorldMatrixArray"), first.data(), sizeof first), kDeviceOk);
    ASSERT_EQ(m_effect->GetValue(Parameter("g_mWorldMatrixArray"), kept.data(), uint32_t(kept.size() * 4)), kDeviceOk);
    EXPECT_EQ(kept[15], 0.0f);
    EXPECT_EQ(kept[16], 16.0f);

    // Fewer bytes than one 4-byte float, or none, are refused instead of being set in part.
    EXPECT_EQ(m_effect->SetValue(Parameter("g_fAlpha"), &alpha, 3), kDeviceInvalidCall);
    EXPECT_EQ(m_effect->SetValue(Parameter("g_fAlpha"), &alpha, 0), kDeviceInvalidCall);
    EXPECT_EQ(m_effect->SetValue(Parameter("g_samDiffuse"), &alpha, 4), kDeviceInvalidCall);
    EXPECT_EQ(m_effect->SetTexture(Parameter("g_fAlpha"), nullptr), kDeviceInvalidCall);
}

TEST_F(NullDeviceEffectTest, ValidatesTechniquesWithoutCompilingAndSkipsUnknownFeatures)
{
    const EffectHandle t30 = m_effect->GetTechniqueByName("t_30");
    const EffectHandle t2x = m_effect->GetTechniqueByName("t_2x");
    const EffectHandle t11 = m_effect->GetTechniqueByName("t_11");
    ASSERT_TRUE(t30.IsValid());
    EXPECT_FALSE(m_effect->GetTechniqueByName("t_14").IsValid());
    EXPECT_NE(t2x, t11);
    // kDeviceFail stands for a real technique that cannot run on this device; kDeviceInvalidCall,
    // given for the parameter below, means the handle is not a technique.
    EXPECT_EQ(m_effect->ValidateTechnique(t30), kDeviceFail);
    EXPECT_EQ(m_effect->ValidateTechnique(t2x), kDeviceOk);
    EXPECT_EQ(m_effect->ValidateTechnique(Parameter("g_fAlpha")), kDeviceInvalidCall);

    EffectHandle next;
    // A zero handle starts the search at the first technique; t_30 is skipped because it does not
    // validate.
    ASSERT_EQ(m_effect->FindNextValidTechnique(EffectHandle{}, next), kDeviceOk);
    EXPECT_EQ(next, t2x);
    // The same variable is both start and answer, so the start must be taken before the output is
    // written. After t_11 the search fails and leaves an invalid handle.
    ASSERT_EQ(m_effect->FindNextValidTechnique(next, next), kDeviceOk);
    EXPECT_EQ(next, t11);
    EXPECT_EQ(m_effect->FindNextValidTechnique(next, next), kDeviceNotFound);
    EXPECT_FALSE(next.IsValid());
    EXPECT_EQ(m_effect->SetTechnique(Parameter("g_fAlpha")), kDeviceInvalidCall);
    // A technique that does not validate does not begin its pass.
    ASSERT_EQ(m_effect->SetTechnique(t30), kDeviceOk);
    uint32_t passes = 0;
    ASSERT_EQ(m_effect->Begin(0, passes), kDeviceOk);
    // SetTechnique and Begin accept t_30, so a caller meets the failure here. Begin is still in
    // force and needs its End.
    EXPECT_EQ(m_effect->BeginPass(0), kDeviceFail);
    EXPECT_EQ(m_effect->End(), kDeviceOk);
    EXPECT_EQ(m_effect->OnLostDevice(), kDeviceOk);
    EXPECT_EQ(m_effect->OnResetDevice(), kDeviceOk);
}

TEST_F(NullDeviceEffectTest, RecordsItsCallsForTheExecutorsToBeChecked)
{
    DeviceRef<DeviceTexture> texture;
    ASSERT_EQ(Factory().CreateTexture(4, 4, 1, EUsage_None, EFormat_A8R8G8B8, EPool_Managed, texture.Out()), kDeviceOk);
    // Drops the calls that created the effect and the texture, so the log starts with SetTechnique
    // and its first object is the effect.
    Log().Clear();

    const EffectHandle t2x = m_effect->GetTechniqueByName("t_2x");
    ASSERT_EQ(m_effect->SetTechnique(t2x), kDeviceOk);
    uint32_t passes = 0;
    ASSERT_EQ(m_effect->Begin(EEffectBegin_DoNotSaveState, passes), kDeviceOk);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(m_effect->BeginPass(0), kDeviceOk);
    ASSERT_EQ(m_effect->SetValue(Parameter("g_colour"), kEffectColour, sizeof kEffectColour), kDeviceOk);
    const int32_t no = 0;
    ASSERT_EQ(m_effect->SetValue(Parameter("g_bEnvAdditive"), &no, sizeof no), kDeviceOk);
    ASSERT_EQ(m_effect->SetTexture(Parameter("g_samDiffuse"), texture.Get()), kDeviceOk);
    ASSERT_EQ(m_effect->CommitChanges(), kDeviceOk);
    ASSERT_EQ(m_effect->EndPass(), kDeviceOk);
    ASSERT_EQ(m_effect->End(), kDeviceOk);

    // The id is taken from the log itself; the test for an empty log keeps front() from being
    // called on nothing.
    const uint32_t effect = Log().GetCalls().empty() ? 0 : Log().GetCalls().front().m_object;
    const std::string id = "#" + std::to_string(effect);
    const std::string textureId = std::to_string(Log().Filter(EGraphicsCall_SetEffectTexture).at(0).Word(1));
    // The list must match in full, so an extra or reordered call fails. Handle lookups also run
    // after the clear but have no entry here. A value is logged with its byte count first, 16 for
    // four floats, then its contents.
    const std::vector<std::string> expected = {
        "SetTechnique(" + id + "," + std::to_string(t2x.m_value) + ")",
        "BeginEffect(" + id + ",1)",
        "BeginPass(" + id + ",0)",
        "SetEffectValue(" + id + "," + std::to_string(Parameter("g_colour").m_value) + ",16,0.25,0.5,0.75,1)",
        "SetEffectValue(" + id + "," + std::to_string(Parameter("g_bEnvAdditive").m_value) + ",4,0)",
        "SetEffectTexture(" + id + "," + std::to_string(Parameter("g_samDiffuse").m_value) + "," + textureId + ")",
        "CommitChanges(" + id + ")",
        "EndPass(" + id + ")",
        "EndEffect(" + id + ")",
    };
    EXPECT_EQ(Log().GetTexts(), expected);
    // The expected text was built from this id, so the comparison above could not notice a 0.
    EXPECT_NE(textureId, "0");
}

TEST_F(NullDeviceEffectTest, PassesKeepTheirOrder)
{
    ASSERT_EQ(m_effect->SetTechnique(m_effect->GetTechniqueByName("t_2x")), kDeviceOk);
    uint32_t passes = 7;
    EXPECT_EQ(m_effect->BeginPass(0), kDeviceInvalidCall) << "a pass outside Begin";
    EXPECT_EQ(m_effect->CommitChanges(), kDeviceInvalidCall);
    EXPECT_EQ(m_effect->End(), kDeviceInvalidCall);
    ASSERT_EQ(m_effect->Begin(0, passes), kDeviceOk);
    EXPECT_EQ(m_effect->Begin(0, passes), kDeviceInvalidCall);
    EXPECT_EQ(m_effect->SetTechnique(m_effect->GetTechniqueByName("t_11")), kDeviceInvalidCall)
        << "the technique changes between Begin and End";
    // The technique has one pass, so index 1 is out of range.
    EXPECT_EQ(m_effect->BeginPass(1), kDeviceInvalidCall);
    EXPECT_EQ(m_effect->EndPass(), kDeviceInvalidCall);
    ASSERT_EQ(m_effect->BeginPass(0), kDeviceOk);
    EXPECT_EQ(m_effect->BeginPass(0), kDeviceInvalidCall);
    // End closes the open pass.
    EXPECT_EQ(m_effect->End(), kDeviceOk);
    EXPECT_EQ(m_effect->EndPass(), kDeviceInvalidCall);
    // EndPass was called twice and refused both times. The count of 2 shows that refusals are
    // logged and that the pass closed by End adds no entry.
    EXPECT_EQ(Log().Count(EGraphicsCall_EndPass), 2u);
}

TEST_F(NullDeviceEffectTest, HoldsItsTexturesUntilReplacedOrReleased)
{
    // A raw pointer instead of a DeviceRef, so the test can give up its reference by hand and read
    // how many remain.
    DeviceTexture* texture = nullptr;
    ASSERT_EQ(Factory().CreateTexture(4, 4, 1, EUsage_None, EFormat_A8R8G8B8, EPool_Managed, texture), kDeviceOk);
    ASSERT_EQ(m_effect->SetTexture(Parameter("g_samDiffuse"), texture), kDeviceOk);
    // Creation and SetTexture account for one reference each, and Release takes 2 down to 1. From
    // here the effect alone keeps the texture alive.
    EXPECT_EQ(texture->Release(), 1u) << "the effect keeps its reference";
    const size_t destroyedBefore = Log().Count(EGraphicsCall_Destroy);
    ASSERT_EQ(m_effect->SetTexture(Parameter("g_samDiffuse"), nullptr), kDeviceOk);
    EXPECT_EQ(Log().Count(EGraphicsCall_Destroy), destroyedBefore + 1);
}

TEST_F(NullDeviceEffectTest, FactoryRefusesDamagedPayloadsWithTheReason)
{
    std::vector<uint8_t> bytes = Payload();
    bytes[0] = 'X';
    std::string errors;
    // Starts non-null, so the check below shows that the factory writes null on failure; the
    // pointer is not dereferenced.
    DeviceEffect* effect = reinterpret_cast<DeviceEffect*>(this);
    EXPECT_EQ(Factory().CreateEffect(bytes.data(), uint32_t(bytes.size()), errors, effect), kDeviceFail);
    EXPECT_EQ(effect, nullptr);
    EXPECT_NE(errors.find("QFX1"), std::string::npos) << errors;
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_CreateEffect).back(),
              "CreateEffect(" + std::to_string(bytes.size()) + ")=Fail");

    // A scripted failure wins over a sound payload.
    m_system.QueueResult(EGraphicsCall_CreateEffect, kDeviceOutOfMemory);
    const std::vector<uint8_t> good = Payload();
    EXPECT_EQ(Factory().CreateEffect(good.data(), uint32_t(good.size()), errors, effect), kDeviceOutOfMemory);
    EXPECT_EQ(effect, nullptr);
}
