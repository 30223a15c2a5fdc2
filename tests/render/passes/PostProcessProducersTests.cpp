/*
 * Checks the command lists that the post-processing builders produce: glow, glare, trail,
 * distortion, shadow resolves, clip planes and the occlusion query. Each test runs a builder on
 * the fixture's command list, turns the commands into lines of text and compares them with the
 * expected lines. While doing so, Lines also checks the view of each command and condenses the
 * sort keys into runs. Values that the text leaves out, mainly matrices, are read from the typed
 * command through At. Commands take their memory from the shared FrameArena, so the fixture resets
 * it before and after each test.
 */
#include "render/device/FrameArena.h"
#include "render/passes/PostProcessCommands.h"
#include "render/passes/PostProcessProducers.h"
#include "render/core/RenderParameters.h"
#include "render/core/RenderTweakables.h"
#include "render/core/ViewRenderParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Not zero, so a command whose view index was left at 0 fails the checks in Lines.
constexpr uint32_t kView = 3;
constexpr float kTolerance = 1e-5f;

// The values go straight to snprintf, so strings must be passed as const char* and floats are cast
// to double by the callers. Text beyond 255 characters is cut off, which is why longer lines are
// joined from several calls.
std::string Format(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, values...);
    return text;
}

std::string Describe(const Vector4& v)
{
    // %g keeps six significant digits, which hides float rounding: 0.35f prints as 0.35, and
    // 230/255 as 0.901961. Expected strings depend on this form.
    return Format("(%g,%g,%g,%g)", double(v.x), double(v.y), double(v.z), double(v.w));
}

// The comparison is exact. A matrix with the slightest rounding error counts as changed and shows
// up in the text.
bool IsIdentity(const Matrix44& m)
{
    const Matrix44 identity = Matrix44::Identity();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (m.m_rows[row][column] != identity.m_rows[row][column])
                return false;
    return true;
}

/// "" for identity, " at(x,y)" for a pure move, " matrix" for anything else (checked on its own).
std::string Describe(const Matrix44& m)
{
    // Clearing x and y of the last row leaves the identity only if the matrix does nothing but
    // move in the plane. A move along z, a scale or a turn remains in the copy and gives "
    // matrix".
    Matrix44 rest = m;
    rest.m_rows[3].x = 0.0f;
    rest.m_rows[3].y = 0.0f;
    if (!IsIdentity(rest))
        return " matrix";
    if (m.m_rows[3].x == 0.0f && m.m_rows[3].y == 0.0f)
        return "";
    return Format(" at(%g,%g)", double(m.m_rows[3].x), double(m.m_rows[3].y));
}

std::string DescribePass(const char* name, const PassCommand& pass)
{
    // The bin printed here is the pass's own m_renderBin. It is unrelated to the bin in the sort
    // key, which Lines reports through `runs`; a glow pass can print bin 27 while its key lies in
    // bin 50.
    std::string text = Format("%s %u bin %u flags %u x", name, pass.m_source, pass.m_renderBin, pass.m_renderFlags) +
                       Describe(pass.m_colourMultiplier) + Describe(pass.m_textureMatrix);
    // Offset and object matrix are printed only when they are set, so an expected line without
    // them also asserts that the producer left them alone.
    if (!pass.m_colourOffset.IsZero())
        text += " offset" + Describe(pass.m_colourOffset);
    if (!IsIdentity(pass.m_objectMatrix))
        text += " object";
    return text;
}

/// One line per command with what the producers choose; key, view and matrices that are more than
/// a move are checked separately.
std::string Describe(const RenderCommand& command)
{
    // The casts rely on m_type naming the record's real type. A type without a case becomes
    // "unknown", which matches no expected line and so fails the test.
    switch (command.m_type)
    {
    case ERenderCommandType_Pass:
        return DescribePass("pass", static_cast<const PassCommand&>(command));
    case ERenderCommandType_ThresholdPass:
    {
        const auto& pass = static_cast<const ThresholdPass&>(command);
        return DescribePass("threshold", pass) + " above" + Describe(pass.m_threshold);
    }
    case ERenderCommandType_FourTapPass:
    {
        const auto& pass = static_cast<const FourTapPass&>(command);
        std::string text = Format("4tap %u,%u,%u,%u bin %u flags %u", pass.m_sources[0], pass.m_sources[1],
                                  pass.m_sources[2], pass.m_sources[3], pass.m_renderBin, pass.m_renderFlags);
        // Each tap adds its colour and then its matrix, so in an expected line the "at" belongs to
        // the "x" just before it, and a tap with no "at" samples unmoved.
        for (uint32_t tap = 0; tap < FourTapPass::kTaps; ++tap)
            text += " x" + Describe(pass.m_colourModulations[tap]) + Describe(pass.m_textureMatrices[tap]);
        return text;
    }
    case ERenderCommandType_SetTarget:
    {
        const auto& target = static_cast<const SetTargetCommand&>(command);
        return Format("target %u/%u%s", target.m_colourTargetId, target.m_depthTargetId,
                      target.m_setViewport ? " viewport" : "");
    }
    case ERenderCommandType_Clear:
    {
        const auto& clear = static_cast<const ClearCommand&>(command);
        // The colour value is printed even when colour is not cleared, hence "clear stencil
        // 00000000" in the shadow tests.
        return Format("clear%s%s%s %08x", clear.m_clearColour ? " colour" : "", clear.m_clearDepth ? " depth" : "",
                      clear.m_clearStencil ? " stencil" : "", clear.m_colour);
    }
    case ERenderCommandType_ClipPlane:
        return Format("clip %g", double(static_cast<const ClipPlaneCommand&>(command).m_height));
    case ERenderCommandType_OcclusionQuery:
        return static_cast<const OcclusionQueryCommand&>(command).m_begin != 0 ? "query begin" : "query end";
    case ERenderCommandType_Copy:
    {
        const auto& copy = static_cast<const CopyCommand&>(command);
        return Format("copy %u>%u (%g,%g,%g,%g)", copy.m_source, copy.m_destination, double(copy.m_sourceRect[0]),
                      double(copy.m_sourceRect[1]), double(copy.m_sourceRect[2]), double(copy.m_sourceRect[3]));
    }
    default:
        return "unknown";
    }
}

uint32_t ViewOf(const RenderCommand& command)
{
    switch (command.m_type)
    {
    case ERenderCommandType_Pass:
    case ERenderCommandType_ThresholdPass:
        // A threshold pass is a PassCommand with a threshold added, so one cast serves both types.
        return static_cast<const PassCommand&>(command).m_viewIndex;
    case ERenderCommandType_FourTapPass:
        return static_cast<const FourTapPass&>(command).m_viewIndex;
    case ERenderCommandType_SetTarget:
        return static_cast<const SetTargetCommand&>(command).m_viewIndex;
    default:
        return kView;   // the other records carry their view in the key only
    }
}

// The text of the two commands EmitFill produces: EmitFill(true) multiplies colour by 0 and alpha
// by 1, EmitFill(false) the other way round. Both must follow the format of DescribePass.
const std::string kFillAlpha = "pass 5 bin 54 flags 18 x(0,0,0,1)";
const std::string kFillColour = "pass 5 bin 53 flags 18 x(1,1,1,0)";

class PostProcessProducersTests : public testing::Test
{
protected:
    // The arena is shared by the whole process. Resetting it again in the destructor keeps a test
    // that fills it from starving the next one.
    PostProcessProducersTests() { FrameArena::Instance().Reset(); }
    ~PostProcessProducersTests() override { FrameArena::Instance().Reset(); }

    /// Every command's line; checks on the way that each is for the view and that keys rise by one
    /// within a run. `runs` gets each run of consecutive keys as its bin, "+n" when it does not
    /// start at the bin's first key, " last" when it ends right before the next bin.
    std::vector<std::string> Lines(std::vector<std::string>* runs = nullptr) const
    {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < m_commands.GetCount(); ++i)
        {
            const RenderCommand& command = *m_commands.GetCommand(i);
            lines.push_back(Describe(command));
            EXPECT_EQ(ViewOf(command), kView) << lines.back();
            EXPECT_EQ(GetSortKeyViewGroup(command.m_key), kView) << lines.back();
            // Only a key exactly one above its predecessor continues a run; anything else,
            // including a jump backwards, starts a new one. A builder that emits one command in
            // bin 36, then some in bin 31, then returns to 36 gives "36", "31", "36+1".
            const bool continues = i > 0 && command.m_key == m_commands.GetCommand(i - 1)->m_key + 1;
            if (continues || runs == nullptr)
                continue;
            const uint32_t bin = GetSortKeyBin(command.m_key);
            const RenderSortKey first = SortKey(kView, bin);
            if (command.m_key == first)
                runs->push_back(Format("%u", bin));
            else if (command.m_key + 1 == SortKey(kView, bin + 1))
                runs->push_back(Format("%u last", bin));
            else
                runs->push_back(Format("%u+%llu", bin, static_cast<unsigned long long>(command.m_key - first)));
        }
        return lines;
    }

    template <class Command>
    const Command& At(uint32_t index) const
    {
        // The cast is unchecked: the caller must know from the order of emission which type stands
        // at this index.
        return *static_cast<const Command*>(m_commands.GetCommand(index));
    }

    // Left 0.25, top 0.5, width 0.5, height 0.25. Copies use edges instead of sizes, so their
    // rectangle reads (0.25,0.5,0.75,0.75). Left and top differ, so exchanging them would show.
    PostProcessCommands m_commands{kView, ViewportFractions{0.25f, 0.5f, 0.5f, 0.25f}};
};

GlowSettings DefaultGlowSettings()
{
    // An empty parameter block is passed, so the settings rest on the tweakables' defaults; tests
    // then change single fields.
    RendererTweakableTable tweakables;
    tweakables.FillDefaults();
    return FillGlowSettings(tweakables, RenderParameterBlock{});
}
} // namespace

// ---- The shared emitters ---------------------------------------------------------------------------

TEST_F(PostProcessProducersTests, SetTargetSetsTheViewportExactlyForTheBackBufferOrItsDepth)
{
    // The emitters are called directly here, so the test has to choose the bin itself. The
    // builders tested below pick their own bins.
    m_commands.StartBin(40);
    m_commands.EmitSetTarget(1, 0);
    // The colour target is not the back buffer, but depth target 2 alone is enough to bring the
    // viewport along. The next two have neither and go without it.
    m_commands.EmitSetTarget(8, 2);
    m_commands.EmitSetTarget(9, 0);
    m_commands.EmitSetTarget(3, 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"target 1/0 viewport", "target 8/2 viewport", "target 9/0",
                                                 "target 3/0"}));
}

TEST_F(PostProcessProducersTests, CopyReadsTheViewsRectangleOfTheCurrentTarget)
{
    m_commands.StartBin(40);
    m_commands.EmitCopyViewTo(14);
    m_commands.EmitFill(true);
    m_commands.EmitFill(false);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"copy 1>14 (0.25,0.5,0.75,0.75)", kFillAlpha, kFillColour}));
}

// ---- Glow -------------------------------------------------------------------------------------------

TEST_F(PostProcessProducersTests, GlowWithTheDefaultTweakablesBlursFourRoundsAndCompositesAtPointFour)
{
    const GlowSettings settings = DefaultGlowSettings();
    EXPECT_NEAR(settings.m_initialCopyRadius, 0.0055f, kTolerance);
    ASSERT_TRUE(BuildGlowChain(m_commands, settings));

    std::vector<std::string> runs;
    const std::vector<std::string> lines = Lines(&runs);
    // One run means the whole chain sits in bin 50 with gapless keys, so sorting cannot reorder
    // its steps.
    EXPECT_EQ(runs, std::vector<std::string>{"50"});
    std::vector<std::string> expected = {
        "target 1/0 viewport",
        kFillAlpha,
        "copy 1>8 (0.25,0.5,0.75,0.75)",
        "target 8/0",
        kFillAlpha,
        "target 10/0",
        "4tap 8,8,8,8 bin 10 flags 112 x(0.25,0.25,0.25,1) at(0,-0.0055) x(0.25,0.25,0.25,1) at(0.0055,0) "
        "x(0.25,0.25,0.25,1) at(0,0.0055) x(0.25,0.25,0.25,1) at(-0.0055,0)",
        kFillAlpha,
        "target 9/0",
        "threshold 10 bin 10 flags 116 x(0.25,0.25,0.25,0.25) above(0.901961,0.901961,0.901961,0)",
    };
    // Four rounds whose radius starts at 0.002 and grows by 0.004. Each takes five commands:
    // target 9 is blurred into 10 with four diagonal taps, then drawn back into 9. A target is
    // never read while it is being written.
    for (const char* r : {"0.002", "0.006", "0.01", "0.014"})
    {
        const std::string m = "-" + std::string(r);
        const std::string tap = "x(0.25,0.25,0.25,1)";
        expected.push_back("target 10/0");
        expected.push_back("clear colour 00000000");
        expected.push_back("4tap 9,9,9,9 bin 27 flags 120 " + tap + " at(" + m + "," + m + ") " + tap + " at(" + r +
                           "," + m + ") " + tap + " at(" + r + "," + r + ") " + tap + " at(" + m + "," + r + ")");
        expected.push_back("target 9/0");
        expected.push_back("pass 10 bin 27 flags 120 x(1,1,1,1)");
    }
    expected.push_back(kFillAlpha);
    expected.push_back("target 1/0 viewport");
    // The blurred picture goes over the back buffer at alpha 0.4; after it the depth target is
    // bound again for whatever follows.
    expected.push_back("pass 9 bin 27 flags 8312 x(1,1,1,0.4)");
    expected.push_back("target 1/2 viewport");
    EXPECT_EQ(lines, expected);
}

TEST_F(PostProcessProducersTests, GlowWithoutRoundsCompositesTheThresholdedPicture)
{
    GlowSettings settings = DefaultGlowSettings();
    settings.m_filterPassCount = 0;
    settings.m_glowMultiply = 2.0f;
    ASSERT_TRUE(BuildGlowChain(m_commands, settings));
    const std::vector<std::string> lines = Lines();
    // Ten opening commands up to the threshold pass plus four closing ones; with no rounds,
    // nothing stands between them.
    ASSERT_EQ(lines.size(), 14u);
    // rfind with position 0 tests for a prefix. The rest of the line is left open because the
    // multiply of 2 set above may change its colours.
    EXPECT_EQ(lines[9].rfind("threshold 10", 0), 0u);
    EXPECT_EQ(lines[10], kFillAlpha);
    EXPECT_EQ(lines[13], "target 1/2 viewport");
}

TEST_F(PostProcessProducersTests, GlowRoundsScaleWithTheMultiplyAndStopWhereTheListIsFull)
{
    GlowSettings settings = DefaultGlowSettings();
    settings.m_glowMultiply = 3.0f;
    settings.m_perPassBlend = 50;
    // 100 rounds of five commands and the 14 fixed ones would make 514. The builder has to stop
    // adding rounds early and still keep room for the closing commands.
    settings.m_filterPassCount = 100;   // the tweakable's maximum: more rounds than one list holds
    ASSERT_TRUE(BuildGlowChain(m_commands, settings));
    const uint32_t count = m_commands.GetCount();
    EXPECT_LE(count, PostProcessCommands::kCapacity);
    // One more round of five would not have fitted, so the list was filled as far as whole rounds
    // allow.
    EXPECT_GT(count + 5, PostProcessCommands::kCapacity);
    // Ten opening commands, then the target and the clear, put the first blur at 12 and its pass
    // back at 14. Each tap's colour is 0.25 x 3 = 0.75 while alpha stays 1, and a blend of 50
    // becomes 0.5.
    const auto& blur = At<FourTapPass>(12);
    EXPECT_FLOAT_EQ(blur.m_colourModulations[2].x, 0.75f);
    EXPECT_FLOAT_EQ(blur.m_colourModulations[2].w, 1.0f);
    EXPECT_FLOAT_EQ(At<PassCommand>(14).m_colourMultiplier.w, 0.5f);
    EXPECT_EQ(Lines().back(), "target 1/2 viewport");
}

// ---- Glare ------------------------------------------------------------------------------------------

struct GlareCase
{
    const char* m_name;
    // A value above zero is used as it stands, without the limit of 1 that holds for a computed
    // intensity. Zero selects the computed one.
    float m_fixedIntensity;
    float m_alignmentScale;   ///< the scale of a computed intensity (directions aligned, threshold 0)
    bool m_made;
    float m_alpha;            ///< the third tap's alpha in the composite
};

class PostProcessGlareTests : public PostProcessProducersTests, public testing::WithParamInterface<GlareCase>
{
};

TEST_P(PostProcessGlareTests, IntensityDecidesWhetherAndHowStronglyTheGlareIsDrawn)
{
    const GlareCase& c = GetParam();
    GlareDescription glare;
    glare.m_colour = {1.0f, 0.5f, 0.25f, 1.0f};
    // Equal unit directions give full alignment, so the computed intensity equals the scale: 0.25
    // stays 0.25 and 5 is limited to 1.
    glare.m_directionA = {0.0f, 0.0f, 1.0f, 0.0f};
    glare.m_directionB = {0.0f, 0.0f, 1.0f, 0.0f};
    glare.m_size = 0.5f;
    glare.m_aspect = 2.0f;
    glare.m_scale = c.m_alignmentScale;
    glare.m_fixedIntensity = c.m_fixedIntensity;
    EXPECT_EQ(BuildLightGlare(m_commands, glare), c.m_made);
    if (!c.m_made)
    {
        // A glare that is not drawn must leave the list untouched, without even a target switch.
        EXPECT_EQ(m_commands.GetCount(), 0u);
        return;
    }
    ASSERT_EQ(m_commands.GetCount(), 11u);
    EXPECT_FLOAT_EQ(At<FourTapPass>(9).m_colourModulations[2].w, c.m_alpha);
}

// The cases enclose the cut-off between 0.15 and 0.25. NaN needs its own case because every
// ordered comparison with it is false, so a limit written the wrong way round would let it
// through. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Intensities, PostProcessGlareTests,
                         testing::Values(GlareCase{"FixedTooFaint", 0.1f, 0.0f, false, 0.0f},
                                         GlareCase{"FixedAboveOneIsKept", 3.0f, 0.0f, true, 3.0f},
                                         GlareCase{"ComputedIsLimitedToOne", 0.0f, 5.0f, true, 1.0f},
                                         GlareCase{"ComputedJustBright", 0.0f, 0.25f, true, 0.25f},
                                         GlareCase{"ComputedTooFaint", 0.0f, 0.15f, false, 0.0f},
                                         GlareCase{"ComputedNegative", 0.0f, -2.0f, false, 0.0f},
                                         GlareCase{"ComputedNaN", 0.0f, NAN, false, 0.0f}),
                         [](const testing::TestParamInfo<GlareCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(PostProcessProducersTests, GlareStreaksTowardsTheCentreAndCompositesTheFalloffMask)
{
    GlareDescription glare;
    glare.m_colour = {1.0f, 0.5f, 0.25f, 1.0f};
    glare.m_size = 0.004f;   // below the smallest size: drawn at 0.01
    glare.m_aspect = 2.0f;
    // A fixed intensity needs no directions, so they are left unset.
    glare.m_fixedIntensity = 0.5f;
    ASSERT_TRUE(BuildLightGlare(m_commands, glare));

    std::vector<std::string> runs;
    const std::vector<std::string> lines = Lines(&runs);
    EXPECT_EQ(runs, std::vector<std::string>{"49"});
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "copy 1>14 (0.25,0.5,0.75,0.75)");
    EXPECT_EQ(lines[1], "target 8/0");
    EXPECT_EQ(lines[2], "clear colour 00000000");
    // The tap weights 0.35, 0.3, 0.2 and 0.15 add up to 1 and are multiplied by the glare's
    // colour: 0.35 x (1, 0.5, 0.25). The intensity does not appear until the composite.
    EXPECT_EQ(lines[3], "4tap 14,14,14,14 bin 10 flags 112 x(0.35,0.175,0.0875,0.35) x(0.3,0.15,0.075,0.3) "
                        "x(0.2,0.1,0.05,0.2) x(0.15,0.075,0.0375,0.15)");
    EXPECT_EQ(lines[4], "target 14/0");
    EXPECT_EQ(lines[5].rfind("4tap 8,8,8,8 bin 10 flags 112", 0), 0u);
    EXPECT_EQ(lines[6], "target 8/0");
    EXPECT_EQ(lines[7].rfind("4tap 14,14,14,14 bin 10 flags 112", 0), 0u);
    EXPECT_EQ(lines[8], "target 1/0 viewport");
    // The composite takes half of each of the last two streak pictures, 8 and 14, and from the
    // mask only alpha, which carries the intensity 0.5. The fourth tap has no source and weighs
    // nothing.
    EXPECT_EQ(lines[9], "4tap 8,14,6,0 bin 27 flags 112 x(0.5,0.5,0.5,0) x(0.5,0.5,0.5,0) x(0,0,0,0.5) matrix "
                        "x(0,0,0,0)");
    EXPECT_EQ(lines[10], "target 1/2 viewport");

    // Tap k of the streak passes samples (1 − 2D) of the texture from (D, D), D = k × 0.01875.
    const float weights[4] = {0.35f, 0.3f, 0.2f, 0.15f};
    // The taps run on across both passes: k = 0 to 3 belong to command 5, and 4 to 7 to command 7.
    // For k = 7, D is 0.13125 and the scale 0.7375. Since D + 0.5 x (1 - 2D) = 0.5, the centre
    // stays fixed.
    for (uint32_t k = 0; k < 8; ++k)
    {
        const FourTapPass& pass = At<FourTapPass>(k < 4 ? 5 : 7);
        const Matrix44& m = pass.m_textureMatrices[k % 4];
        const float d = float(k) * 0.01875f;
        EXPECT_NEAR(m.m_rows[0].x, 1.0f - 2.0f * d, kTolerance) << k;
        EXPECT_NEAR(m.m_rows[1].y, 1.0f - 2.0f * d, kTolerance) << k;
        EXPECT_NEAR(m.m_rows[3].x, d, kTolerance) << k;
        EXPECT_NEAR(m.m_rows[3].y, d, kTolerance) << k;
        EXPECT_EQ(m.m_rows[0].y, 0.0f);
        EXPECT_NEAR(pass.m_colourModulations[k % 4].y, 0.5f * weights[k % 4], kTolerance) << k;
    }
    // The mask tap: size 0.01 and aspect 2 scale by (50, 100) and keep the texture's centre in place.
    const Matrix44& mask = At<FourTapPass>(9).m_textureMatrices[2];
    // 1 / (0.01 x 2) = 50 across and 1 / 0.01 = 100 down. The move of 0.5 minus half the scale
    // keeps the centre at 0.5. Values this large need a wider tolerance than kTolerance.
    EXPECT_NEAR(mask.m_rows[0].x, 50.0f, 1e-3f);
    EXPECT_NEAR(mask.m_rows[1].y, 100.0f, 1e-3f);
    EXPECT_NEAR(mask.m_rows[3].x, 0.5f - 25.0f, 1e-3f);
    EXPECT_NEAR(mask.m_rows[3].y, 0.5f - 50.0f, 1e-3f);
    EXPECT_TRUE(IsIdentity(At<FourTapPass>(9).m_textureMatrices[0]));
}

// ---- Trail, distortion, shadows, clip planes, occlusion query --------------------------------------

TEST_F(PostProcessProducersTests, TrailOfStrengthZeroStillDrawsAndKeepsThePictureForTheNextFrame)
{
    // The pass is drawn with alpha 0 and changes nothing visible, but the copy into target 8 must
    // still happen, or a later trail would show an outdated picture.
    ASSERT_TRUE(BuildTrail(m_commands, 0.0f));
    std::vector<std::string> runs;
    EXPECT_EQ(Lines(&runs), (std::vector<std::string>{"target 1/0 viewport", "pass 8 bin 27 flags 16 x(1,1,1,0)",
                                                      "copy 1>8 (0.25,0.5,0.75,0.75)", "target 8/0", kFillAlpha,
                                                      "target 1/2 viewport"}));
    EXPECT_EQ(runs, (std::vector<std::string>{"48", "51"}));
}

TEST_F(PostProcessProducersTests, DistortionOfZeroDrawsThreeInvisibleUnmovedPasses)
{
    // The time of 12.5 must not matter, because the phase is multiplied by the amount. The missing
    // "at" and "matrix" prove that all three texture matrices are exact identities.
    ASSERT_TRUE(BuildDistortion(m_commands, 0.0f, 12.5f));
    std::vector<std::string> runs;
    EXPECT_EQ(Lines(&runs),
              (std::vector<std::string>{"target 1/0 viewport", "pass 15 bin 27 flags 16 x(1,1,1,0)",
                                        "pass 15 bin 27 flags 16 x(1,1,1,0)", "pass 15 bin 27 flags 16 x(1,1,1,0)",
                                        "copy 1>15 (0.25,0.5,0.75,0.75)", "target 15/0", kFillAlpha,
                                        "target 1/2 viewport"}));
    // Bin 46 is emitted second but has the lower keys: the order of emission is not the sort
    // order.
    EXPECT_EQ(runs, (std::vector<std::string>{"47", "46"}));
}

TEST_F(PostProcessProducersTests, DistortionTurnsAndSquashesEachPassAboutItsPivot)
{
    const float amount = 0.2f;
    const float time = 3.0f;
    ASSERT_TRUE(BuildDistortion(m_commands, amount, time));
    struct Expected
    {
        float m_alpha, m_angleAmplitude, m_angleFrequency, m_xAmplitude, m_xFrequency, m_yAmplitude, m_yFrequency;
        float m_pivotX, m_pivotY;
    };
    const Expected table[3] = {{0.6f, 0.3f, 0.2f, 0.25f, 0.25f, 0.26f, 0.23f, 0.5f, 0.5f},
                               {0.5f, 0.4f, 0.15f, 0.3f, 0.31f, 0.29f, 0.35f, 0.33f, 0.5f},
                               {0.25f, 0.5f, 0.13f, 0.35f, 0.33f, 0.34f, 0.36f, 0.66f, 0.5f}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const Expected& e = table[i];
        // Command 0 is the target switch, so the three passes follow at 1 to 3.
        const PassCommand& pass = At<PassCommand>(1 + i);
        EXPECT_NEAR(pass.m_colourMultiplier.w, e.m_alpha, kTolerance) << i;
        // The phase is 3 x 0.2 x 6.28318 = 3.77. For the first pass this gives an angle of
        // sin(0.754) x 0.3 x 0.2 = 0.041 radians and an x scale of 1 - 0.2 x (1 - 0.809) x 0.25 =
        // 0.990.
        const double phase = double(time) * amount * 6.28318;
        const double angle = std::sin(e.m_angleFrequency * phase) * e.m_angleAmplitude * amount;
        const double sx = 1.0 - amount * (1.0 - std::sin(e.m_xFrequency * phase)) * e.m_xAmplitude;
        const double sy = 1.0 - amount * (1.0 - std::sin(e.m_yFrequency * phase)) * e.m_yAmplitude;
        const Matrix44& m = pass.m_textureMatrix;
        EXPECT_NEAR(m.m_rows[0].x, std::cos(angle) * sx, kTolerance) << i;
        EXPECT_NEAR(m.m_rows[0].y, std::sin(angle) * sx, kTolerance) << i;
        EXPECT_NEAR(m.m_rows[1].x, -std::sin(angle) * sy, kTolerance) << i;
        EXPECT_NEAR(m.m_rows[1].y, std::cos(angle) * sy, kTolerance) << i;
        // Sending the pivot through the matrix checks the translation row without repeating its
        // formula: only the right move brings the pivot back onto itself.
        const Vector4 pivot = m.TransformPoint({e.m_pivotX, e.m_pivotY, 0.0f, 1.0f});
        EXPECT_NEAR(pivot.x, e.m_pivotX, kTolerance) << i;
        EXPECT_NEAR(pivot.y, e.m_pivotY, kTolerance) << i;
        EXPECT_GT(std::fabs(angle), 1e-3) << "the case must turn the picture";
    }
}

TEST_F(PostProcessProducersTests, ShadowResolveClearsTheStencilAndCoversTheShadowedPixels)
{
    ASSERT_TRUE(BuildShadowResolve(m_commands));
    std::vector<std::string> runs;
    EXPECT_EQ(Lines(&runs), (std::vector<std::string>{"clear stencil 00000000", "target 1/2 viewport", kFillColour,
                                                      "pass 5 bin 5 flags 8213 x(1,1,1,1)"}));
    EXPECT_EQ(runs, (std::vector<std::string>{"31", "36"}));
}

TEST_F(PostProcessProducersTests, SoftShadowResolveBlursTheMaskAcrossThenDown)
{
    ASSERT_TRUE(BuildSoftShadowResolve(m_commands));
    std::vector<std::string> runs;
    // The same four weights serve both blurs. Only the offsets differ, 0.006 apart and symmetrical
    // about the pixel: along x from target 9 into 10, then along y back into 9.
    const std::string mod = " x(0.3,0.4,0.4,0.3)";
    EXPECT_EQ(Lines(&runs),
              (std::vector<std::string>{
                  "target 1/2 viewport",
                  "target 1/0 viewport",
                  kFillColour,
                  "target 1/2 viewport",
                  "pass 5 bin 5 flags 8215 x(1,1,1,1)",
                  "clear stencil 00000000",
                  "pass 5 bin 6 flags 8215 x(1,1,1,0)",
                  "copy 1>9 (0.25,0.5,0.75,0.75)",
                  "target 10/0",
                  "4tap 9,9,9,9 bin 9 flags 112" + mod + " at(-0.009,0)" + mod + " at(-0.003,0)" + mod +
                      " at(0.003,0)" + mod + " at(0.009,0)",
                  "target 9/0",
                  "4tap 10,10,10,10 bin 9 flags 112" + mod + " at(0,-0.009)" + mod + " at(0,-0.003)" + mod +
                      " at(0,0.003)" + mod + " at(0,0.009)",
                  "target 1/0 viewport",
                  "pass 9 bin 4 flags 8215 x(1,1,1,1)",
                  "target 1/2 viewport",
                  "pass 5 bin 5 flags 8215 x(1,1,1,1)",
                  "target 1/2 viewport",
              }));
    // The first target switch of bin 36 runs before the rest of that bin.
    EXPECT_EQ(runs, (std::vector<std::string>{"36", "31", "36+1"}));
}

TEST_F(PostProcessProducersTests, ClipPlanesAndOcclusionQueryBracketTheirBins)
{
    ASSERT_TRUE(BuildClipPlanes(m_commands, 0.75f));
    ASSERT_TRUE(BuildOcclusionQuery(m_commands));
    std::vector<std::string> runs;
    EXPECT_EQ(Lines(&runs), (std::vector<std::string>{"clip 0.75", "clip 0", "query begin", "query end"}));
    // The plane is set in bin 25 and returned to 0 in bin 26. The query begins on the first key of
    // bin 33 and ends on its last, so commands with keys in between are enclosed.
    EXPECT_EQ(runs, (std::vector<std::string>{"25", "26", "33", "33 last"}));
}

// ---- Running out of room -----------------------------------------------------------------------------

TEST_F(PostProcessProducersTests, AGroupCutShortByTheFrameArenaIsTakenBackWhole)
{
    ASSERT_TRUE(BuildClipPlanes(m_commands, 0.5f));
    // Taken after a group that succeeded, so the test can tell removing the failed group from
    // emptying the whole list.
    const uint32_t before = m_commands.GetCount();
    // Leave room for a few commands only.
    FrameArena& arena = FrameArena::Instance();
    constexpr uint32_t kRoomBytes = 1024;
    // Claims all that is left except 1024 bytes. The offset is read after the clip planes were
    // built, so their memory is already counted.
    ASSERT_NE(arena.Allocate(arena.GetCapacity() - arena.GetOffset() - kRoomBytes, 16), nullptr);
    EXPECT_FALSE(BuildGlowChain(m_commands, DefaultGlowSettings()));
    EXPECT_EQ(m_commands.GetCount(), before);
    // The earlier group must survive with its contents intact, not merely with the right count.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"clip 0.5", "clip 0"}));
}
