/*
 * Checks which lines of an effect source survive comment removal and conditional sections, and
 * which message a malformed source gives. Two tables of source texts drive two parameterized
 * tests: one flattens the kept lines into a single string and compares it, the other expects a
 * refusal and compares the error text. Both results carry line numbers counted in the unprocessed
 * text, so dropping a line must not renumber those after it.
 */
#include "tools/content/EffectSourcePreprocessor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
/// The kept lines joined by '|', each as "number:text".
std::string Kept(const std::vector<EffectSourceLine>& lines)
{
    // An entry holds at least a number and a colon, so the text is empty only before the first one
    // and the separator stays right even if a kept line had no text.
    std::string text;
    for (const EffectSourceLine& line : lines)
        text += (text.empty() ? "" : "|") + std::to_string(line.m_number) + ":" + line.m_text;
    return text;
}

struct KeptCase
{
    const char* m_name;
    const char* m_text;
    const char* m_kept;   ///< with Component_Fog and g_bEnvAlphaBound defined
};

// GoogleTest finds this overload through the namespace of the struct and prints the case name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const KeptCase& value, std::ostream* out)
{
    *out << value.m_name;
}

class EffectSourcePreprocessorKeeps : public testing::TestWithParam<KeptCase>
{
};

TEST_P(EffectSourcePreprocessorKeeps, TheLinesOfTheTakenBranches)
{
    const EffectSourcePreprocessor preprocessor({"Component_Fog", "g_bEnvAlphaBound"});
    std::vector<EffectSourceLine> lines;
    std::string error;
    // Stops the case on a refusal, because the lines are then no result worth comparing.
    ASSERT_TRUE(preprocessor.Run(GetParam().m_text, lines, error)) << error;
    EXPECT_EQ(Kept(lines), GetParam().m_kept);
}

const KeptCase kKeptCases[] = {
    {"CommentsAndBlanksGo", "  a; // note\n\n\t/* one\n two */ b;\n/**/c", "1:a;|4:b;|5:c"},
    {"CommentKeepsTokensApart", "x/*gap*/y", "1:x y"},
    {"DefinedTaken", "#if defined(Component_Fog)\nfog\n#endif\nafter", "2:fog|4:after"},
    {"UndefinedDropped", "#if defined(Component_Bones)\nbones\n#endif", ""},
    {"DefinedWithoutParentheses", "#if defined Component_Fog\nfog\n#endif", "2:fog"},
    {"BareNameIsItsDefinition", "#if Component_Fog && !Component_Bones\nyes\n#endif", "2:yes"},
    {"Numbers", "#if 0\nno\n#elif 1\nyes\n#endif", "4:yes"},
    {"ElseBranch", "#if defined(Component_Bones)\nbones\n#else\nrigid\n#endif", "4:rigid"},
    {"FirstTrueElifOnly", "#if 0\na\n#elif Component_Fog\nb\n#elif 1\nc\n#else\nd\n#endif", "4:b"},
    {"Ifdef", "#ifdef Component_Fog\nfog\n#endif\n#ifndef Component_Fog\nnone\n#endif", "2:fog"},
    {"Precedence", "#if 0 && 0 || 1\nyes\n#endif", "2:yes"},
    {"Parentheses", "#if !(Component_Fog || Component_Bones)\nno\n#else\nyes\n#endif", "4:yes"},
    {"NestedInDroppedStaysDropped", "#if 0\n#if 1\na\n#else\nb\n#endif\n#else\nc\n#endif", "8:c"},
    {"NestedInKept", "#if 1\n#if Component_Bones\na\n#else\nb\n#endif\n#endif", "5:b"},
    // A component named like a parameter is only tested, never substituted.
    {"NamesAreNotSubstituted", "#if defined(g_bEnvAlphaBound)\nif (g_bEnvAlphaBound) x;\n#endif",
     "2:if (g_bEnvAlphaBound) x;"},
    {"DirectiveInsideCommentIgnored", "/*\n#if 0\n*/\nkept", "4:kept"},
    {"SpaceAfterHash", "#  if Component_Fog\nfog\n#  endif", "2:fog"},
};

// The generated names become part of the test names, so m_name must be unique within the table and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EffectSourcePreprocessorKeeps, testing::ValuesIn(kKeptCases),
                         [](const testing::TestParamInfo<KeptCase>& entry) { return entry.param.m_name; });

struct RefusedCase
{
    const char* m_name;
    const char* m_text;
    const char* m_error;
};

void PrintTo(const RefusedCase& value, std::ostream* out)
{
    *out << value.m_name;
}

class EffectSourcePreprocessorRefuses : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(EffectSourcePreprocessorRefuses, WithTheLineAtFault)
{
    const EffectSourcePreprocessor preprocessor({"Component_Fog"});
    std::vector<EffectSourceLine> lines;
    std::string error;
    // Does not stop on failure, so the message is still compared when a bad source is accepted.
    EXPECT_FALSE(preprocessor.Run(GetParam().m_text, lines, error));
    EXPECT_EQ(error, GetParam().m_error);
}

const RefusedCase kRefusedCases[] = {
    {"OpenComment", "a\n/* never\nclosed", "line 2: comment not closed"},
    {"UnknownDirective", "a\n#define X 1", "line 2: unknown directive #define"},
    {"IfNotClosed", "#if 1\n#if 0\n#endif\nb", "line 1: #if not closed by #endif"},
    {"EndifWithoutIf", "a\n#endif", "line 2: #endif without #if"},
    {"ElseWithoutIf", "#else", "line 1: #else without #if"},
    {"SecondElse", "#if 1\n#else\n#else\n#endif", "line 3: second #else"},
    {"ElifAfterElse", "#if 1\n#else\n#elif 1\n#endif", "line 3: #elif after #else"},
    {"ElifWithoutIf", "#elif 1", "line 1: #elif without #if"},
    {"EmptyCondition", "#if\n#endif", "line 1: #if without a condition"},
    {"MissingParenthesis", "#if (1\n#endif", "line 1: missing ) in condition"},
    {"DefinedWithoutName", "#if defined()\n#endif", "line 1: name expected after defined"},
    {"TrailingText", "#if 1 2\n#endif", "line 1: unexpected text in condition"},
    {"DanglingOperator", "#if 1 &&\n#endif", "line 1: name or number expected in condition"},
    {"IfdefTakesOneName", "#ifdef A B\n#endif", "line 1: #ifdef takes one name"},
    {"TextAfterEndif", "#if 1\n#endif junk", "line 2: text after #endif"},
    {"BadNumber", "#if 1x\n#endif", "line 1: bad number in condition"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EffectSourcePreprocessorRefuses, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& entry) { return entry.param.m_name; });
}
