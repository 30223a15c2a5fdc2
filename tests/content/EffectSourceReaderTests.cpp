/*
 * Checks how effect source text becomes parameters and techniques, and how damaged text is
 * refused. One well-formed source is read twice, with and without a component defined, to cover
 * shapes, defaults, texture units, stage code and conditional sections. A table of damaged sources
 * then pairs a single fault with its exact message, and a generated source goes past the parameter
 * limit. Most messages name a line, so moving text within a source changes the expected results
 * too.
 */
#include "tools/content/EffectSourceReader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kWellFormed = R"(// a test effect
parameter float4x4 g_ObjectToWorld = identity;
parameter float4 g_v4DiffuseMultiplier = 1, 0.5, -2, 1e-3;
parameter float3x4 g_Rows;
parameter float4x4 g_mWorldMatrixArray[40];
parameter bool g_bEnvAdditive = true;
parameter int g_Count = -3;
parameter float g_fAlpha = 0.25;
parameter sampler2D g_samDiffuse : unit 0;
parameter textureCube s_samEnvironment : unit 5;
#if defined(Component_Fog)
parameter float4 s_FogParams = 0, 1, 0, 0;
#endif

technique t_2x {
    pass p0
    {
        vertex:
        void main()
        {
            if (true) { gl_Position = QfxFinishVertex(vec4(0.0)); }
        }
        fragment:
        void main() { QfxFinishFragment(vec4(1.0)); }
    }
}
technique t_11
{
    pass p0
    {
        fragment:
        void main() { QfxFinishFragment(vec4(0.5)); }
        vertex:
        void main() { gl_Position = vec4(0.0); }
    }
}
)";

TEST(EffectSourceReader, ReadsParametersWithTheirShapesDefaultsAndUnits)
{
    EffectSource source;
    std::string error;
    ASSERT_TRUE(EffectSourceReader::ReadVariant(kWellFormed, {"Component_Fog"}, source, error)) << error;
    // Nine parameters stand outside the conditional section; s_FogParams is the tenth and is there
    // only because Component_Fog is passed in.
    ASSERT_EQ(source.m_parameters.size(), 10u);

    const EffectSourceParameter* world = source.FindParameter("g_ObjectToWorld");
    // A missing parameter comes back as null, so this must stop the test before the pointer is
    // used.
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->m_class, EParameterClass_MatrixRows);
    EXPECT_EQ(world->m_type, EParameterType_Float);
    EXPECT_EQ(world->m_rows, 4);
    EXPECT_EQ(world->m_columns, 4);
    // The word identity is expanded to the full 4 x 4 = 16 values, with ones at indices 0, 5, 10
    // and 15.
    EXPECT_EQ(world->m_defaults, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(world->m_line, 2u);

    const EffectSourceParameter* multiplier = source.FindParameter("g_v4DiffuseMultiplier");
    EXPECT_EQ(multiplier->m_class, EParameterClass_Vector);
    EXPECT_EQ(multiplier->m_rows, 1);
    EXPECT_EQ(multiplier->m_columns, 4);
    EXPECT_EQ(multiplier->m_defaults, (std::vector<float>{1.0f, 0.5f, -2.0f, 1e-3f}));

    const EffectSourceParameter* rows = source.FindParameter("g_Rows");
    // In float3x4 the first number is the rows and the second the columns; a square matrix could
    // not show a swap of the two.
    EXPECT_EQ(rows->m_rows, 3);
    EXPECT_EQ(rows->m_columns, 4);
    // A parameter declared without a value has an empty default list, not a list of zeros.
    EXPECT_TRUE(rows->m_defaults.empty());

    const EffectSourceParameter* bones = source.FindParameter("g_mWorldMatrixArray");
    EXPECT_EQ(bones->m_elements, 40);
    // A parameter without a unit holds this marker, because 0 is a valid unit, the one
    // g_samDiffuse takes.
    EXPECT_EQ(bones->m_unit, EffectSourceParameter::kNoUnit);

    EXPECT_EQ(source.FindParameter("g_bEnvAdditive")->m_type, EParameterType_Bool);
    // Defaults are stored as floats whatever the declared type, so true becomes 1 here and the int
    // below becomes -3.
    EXPECT_EQ(source.FindParameter("g_bEnvAdditive")->m_defaults, std::vector<float>{1.0f});
    EXPECT_EQ(source.FindParameter("g_Count")->m_type, EParameterType_Int);
    EXPECT_EQ(source.FindParameter("g_Count")->m_defaults, std::vector<float>{-3.0f});
    EXPECT_EQ(source.FindParameter("g_fAlpha")->m_class, EParameterClass_Scalar);

    const EffectSourceParameter* environment = source.FindParameter("s_samEnvironment");
    EXPECT_EQ(environment->m_class, EParameterClass_Object);
    EXPECT_EQ(environment->m_type, EParameterType_TextureCube);
    EXPECT_EQ(environment->m_unit, 5);
    EXPECT_EQ(source.FindParameter("g_samDiffuse")->m_type, EParameterType_Sampler2D);
    EXPECT_NE(source.FindParameter("s_FogParams"), nullptr);
}

TEST(EffectSourceReader, ReadsTechniquesWithTheirStagesWhateverTheirOrder)
{
    EffectSource source;
    std::string error;
    // With no names defined the #if section is dropped before the parameters are read.
    ASSERT_TRUE(EffectSourceReader::ReadVariant(kWellFormed, {}, source, error)) << error;
    EXPECT_EQ(source.FindParameter("s_FogParams"), nullptr) << "its section is not taken";
    ASSERT_EQ(source.m_techniques.size(), 2u);
    const EffectSourceTechnique& first = source.m_techniques[0];
    EXPECT_EQ(first.m_name, "t_2x");
    ASSERT_EQ(first.m_passes.size(), 1u);
    EXPECT_EQ(first.m_passes[0].m_name, "p0");
    // The GLSL's own braces do not end the pass; indentation and blank lines are gone.
    EXPECT_EQ(first.m_passes[0].m_vertex,
              "void main()\n{\nif (true) { gl_Position = QfxFinishVertex(vec4(0.0)); }\n}\n");
    // The closing brace of main stands on the same line as its code and stays in the stage text;
    // the pass ends at the later brace that balances its own.
    EXPECT_EQ(first.m_passes[0].m_fragment, "void main() { QfxFinishFragment(vec4(1.0)); }\n");
    EXPECT_EQ(source.m_techniques[1].m_name, "t_11");
    // The fragment code comes first in this technique, so the text must be assigned by its label
    // and not by its position.
    EXPECT_EQ(source.m_techniques[1].m_passes[0].m_vertex, "void main() { gl_Position = vec4(0.0); }\n");
}

struct DamagedCase
{
    const char* m_name;
    const char* m_text;
    // Owns its text because some table entries build the message from the reader's limits at run
    // time; a plain pointer into such a temporary string would dangle once the table is built.
    std::string m_error;
};

// Has to stay in the same namespace as the struct, or GoogleTest's lookup misses it and prints
// bytes instead of the name.
void PrintTo(const DamagedCase& value, std::ostream* out)
{
    *out << value.m_name;
}

class EffectSourceReaderRefuses : public testing::TestWithParam<DamagedCase>
{
};

TEST_P(EffectSourceReaderRefuses, DamagedSourcesNamingTheLine)
{
    EffectSource source;
    std::string error;
    // No names are defined for these cases, so a conditional section in the table can depend only
    // on literal numbers.
    EXPECT_FALSE(EffectSourceReader::ReadVariant(GetParam().m_text, {}, source, error));
    EXPECT_EQ(error, GetParam().m_error);
}

// A minimal technique to follow the declarations under test.
#define TECHNIQUE "technique t\n{\npass p\n{\nvertex:\nv\nfragment:\nf\n}\n}\n"

const DamagedCase kDamagedCases[] = {
    {"NoTechnique", "parameter float a;\n", "no technique"},
    {"StrayText", "\nhello\n" TECHNIQUE, "line 2: parameter or technique expected"},
    {"UnknownType", "parameter half a;\n" TECHNIQUE, "line 1: unknown parameter type 'half'"},
    {"BadVectorSize", "parameter float5 a;\n" TECHNIQUE, "line 1: unknown parameter type 'float5'"},
    {"MissingName", "parameter float ;\n" TECHNIQUE, "line 1: parameter name expected"},
    {"MissingSemicolon", "parameter float a\n" TECHNIQUE, "line 1: a: ';' expected"},
    {"TextAfterSemicolon", "parameter float a; b\n" TECHNIQUE, "line 1: a: text after ';'"},
    {"TooFewValues", "parameter float4 a = 1, 2, 3;\n" TECHNIQUE, "line 1: a: 4 values expected, 3 given"},
    {"TooManyValues", "parameter float a = 1, 2;\n" TECHNIQUE, "line 1: a: 1 values expected, 2 given"},
    {"BadValue", "parameter float a = one;\n" TECHNIQUE, "line 1: a: bad value 'one'"},
    {"BoolTakesWords", "parameter bool a = 1;\n" TECHNIQUE, "line 1: a: bad value '1'"},
    {"IntTakesWholeNumbers", "parameter int a = 1.5;\n" TECHNIQUE, "line 1: a: an int takes a whole number"},
    {"IdentityNeedsSquare", "parameter float4 a = identity;\n" TECHNIQUE,
     "line 1: a: identity needs a square matrix"},
    {"ArrayDefault", "parameter float4 a[2] = 1, 1, 1, 1;\n" TECHNIQUE,
     "line 1: a: arrays and textures take no default"},
    {"ArrayOfOne", "parameter float4 a[1];\n" TECHNIQUE,
     "line 1: a: array length of 2-" + std::to_string(EffectSourceReader::kMaxArrayElements) + " expected"},
    {"ArrayTooLong", "parameter float4x4 a[65537];\n" TECHNIQUE,
     "line 1: a: array length of 2-" + std::to_string(EffectSourceReader::kMaxArrayElements) + " expected"},
    {"TextureArray", "parameter sampler2D a[2] : unit 0;\n" TECHNIQUE, "line 1: a: textures cannot be arrays"},
    {"TextureWithoutUnit", "parameter sampler2D a;\n" TECHNIQUE, "line 1: a: a texture needs ': unit N'"},
    {"UnitOutOfRange", "parameter sampler2D a : unit 200;\n" TECHNIQUE,
     "line 1: a: ': unit N' with N 0-" + std::to_string(EffectSourceReader::kTextureUnits - 1) + " expected"},
    {"UnitOnValue", "parameter float a : unit 1;\n" TECHNIQUE, "line 1: a: only textures and samplers have a unit"},
    {"UnitTaken", "parameter sampler2D a : unit 1;\nparameter samplerCube b : unit 1;\n" TECHNIQUE,
     "line 2: b: unit 1 already taken by a"},
    {"DeclaredTwice", "parameter float a;\n\nparameter float4 a;\n" TECHNIQUE, "line 3: a declared twice"},
    {"TechniqueWithoutName", "technique\n{\n}\n", "line 1: parameter or technique expected"},
    {"TechniqueWithoutBrace", "technique t\npass p\n", "line 1: '{' expected after technique t"},
    {"TechniqueNotClosed", "technique t\n{\npass p\n{\nvertex:\nv\nfragment:\nf\n}\n",
     "line 1: technique t not closed"},
    {"TechniqueWithoutPass", "technique t\n{\n}\n", "line 1: technique t has no pass"},
    {"TechniqueTwice", TECHNIQUE TECHNIQUE, "line 11: technique t declared twice"},
    {"SecondPass", "technique t\n{\npass p\n{\nvertex:\nv\nfragment:\nf\n}\npass q\n{\n}\n}\n",
     "line 10: technique t has a second pass"},
    {"PassNotClosed", "technique t\n{\npass p\n{\nvertex:\nv {\nfragment:\n}\n", "line 3: pass p not closed"},
    {"CodeBeforeLabel", "technique t\n{\npass p\n{\nvoid main();\n}\n}\n", "line 5: vertex: or fragment: expected"},
    {"MissingFragment", "technique t\n{\npass p\n{\nvertex:\nv\n}\n}\n",
     "line 3: pass p needs vertex: and fragment: code"},
    {"EmptyStage", "technique t\n{\npass p\n{\nvertex:\nfragment:\nf\n}\n}\n",
     "line 3: pass p needs vertex: and fragment: code"},
    {"SecondVertexLabel", "technique t\n{\npass p\n{\nvertex:\nv\nvertex:\n}\n}\n",
     "line 7: second vertex: in pass p"},
    {"UnbalancedBrace", "technique t\n{\npass p\n{\nvertex:\nv; }\n}\n}\n", "line 6: unbalanced '}' in pass p"},
    // The preprocessor's refusals come through with their lines.
    {"PreprocessorFault", "parameter float a;\n#if 1\n" TECHNIQUE, "line 2: #if not closed by #endif"},
};

#undef TECHNIQUE

// A new case needs a name not yet used in the table, since test names within a suite must differ.
INSTANTIATE_TEST_SUITE_P(Cases, EffectSourceReaderRefuses, testing::ValuesIn(kDamagedCases),
                         [](const testing::TestParamInfo<DamagedCase>& entry) { return entry.param.m_name; });

TEST(EffectSourceReader, RefusesMoreParametersThanAnEffectHolds)
{
    std::string text;
    for (size_t i = 0; i <= EffectSourceReader::kMaxParameters; ++i)
        text += "parameter float p" + std::to_string(i) + ";\n";
    // A complete technique follows, so the number of parameters is the only fault in the text.
    text += "technique t\n{\npass p\n{\nvertex:\nv\nfragment:\nf\n}\n}\n";
    EffectSource source;
    std::string error;
    EXPECT_FALSE(EffectSourceReader::ReadVariant(text, {}, source, error));
    // The numbers are written out here, unlike the loop bound, so a change of kMaxParameters has
    // to be repeated in this message.
    EXPECT_EQ(error, "line 81: more than 80 parameters");
}
}
