/*
 * Checks how TextFormatter turns a format, its arguments and a context into UTF-16 text. The
 * parameterised fixture builds one context per case from an in-memory string table and a fake
 * source of action texts, and each row of kFormatCases gives a format and the exact text expected.
 * The separate test at the end passes an empty context and narrow formats to check the length
 * limit and what happens without those services.
 */
#include "core/text/StringTable.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextFormat.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
/// Bound inputs by action name: the first text, and the second (empty for none).
class FakeActionTexts final : public ActionButtonTextSource
{
public:
    std::map<std::string, std::pair<std::u16string, std::u16string>> m_bindings;

    // Null for an unknown name is what leaves "#Nothing" as written in the output. The returned
    // pointers point into m_bindings, so they hold only while that entry is unchanged.
    const char16_t* GetActionButtonText(const char* name, const char16_t** second) override
    {
        *second = nullptr;
        const auto found = m_bindings.find(name);
        if (found == m_bindings.end())
            return nullptr;
        if (!found->second.second.empty())
            *second = found->second.second.c_str();
        return found->second.first.c_str();
    }
};

struct FormatCase
{
    const char* m_name;
    const char16_t* m_format;
    std::vector<TextFormatArg> m_args;
    std::u16string m_expected;
};

class TextFormatCases : public testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        m_actions.m_bindings["Accept"] = {u"Enter", u""};
        m_actions.m_bindings["Steer"] = {u"Left", u"Right"};
        // The size is passed in bytes, two for each char16_t. The first table loaded gets index 0,
        // which the context then uses for %t.
        m_table = m_manager.LoadTableFromMemory(m_text.data(), uint32_t(m_text.size() * 2));
        ASSERT_EQ(m_table, 0);
        m_context.m_strings = &m_manager;
        m_context.m_table = m_table;
        m_context.m_actions = &m_actions;
    }

    // Declared before m_manager so that it is destroyed after it and the table text outlives the
    // manager.
    std::u16string m_text = u"\uFEFF<ID>00002</ID><TEXT>Hold #Steer, then go</TEXT>";
    FakeActionTexts m_actions;
    StringTableManager m_manager;
    int m_table = -1;
    TextFormatContext m_context;
};

TEST_P(TextFormatCases, FormatsAsExpected)
{
    const FormatCase& c = GetParam();
    TextFormatter formatter;
    const uint32_t length = formatter.Format(c.m_format, c.m_args, m_context);
    EXPECT_EQ(std::u16string(formatter.Text()), c.m_expected);
    EXPECT_EQ(length, c.m_expected.size());
}

// A conversion that doesn't fit the next argument is copied and uses up nothing: in "%d %s %d"
// with 1, 2, 3 the %s stays and the second %d prints 2. Action references are replaced after
// insertion too, so %t with id 2 yields 'Left Right' from the table's #Steer.
const FormatCase kFormatCases[] = {
    {"Integer", u"%d", {1234}, u"1234"},
    {"PaddedFixed", u"%05.1f", {3.14159}, u"003.1"},
    {"Percent", u"100%%", {}, u"100%"},
    {"Mixed", u"%s: %i/%u %x %X %c", {"Lap", -3, 7u, 255, 255, char16_t(u'Z')}, u"Lap: -3/7 ff FF Z"},
    {"WideString", u"[%S]", {u"w\u00E9"}, u"[w\u00E9]"},
    {"StringIdFromTheTable", u"%t!", {2}, u"Hold 'Left Right', then go!"},
    {"MissingIdIsEmpty", u"<%t>", {7}, u"<>"},
    {"ActionInTheFormat", u"Press #Accept.", {}, u"Press 'Enter'."},
    {"ActionAtTheEnd", u"Press #Accept", {}, u"Press 'Enter'"},
    {"ActionInAnInsertedString", u"%s", {"#Accept or #Steer"}, u"'Enter' or 'Left Right'"},
    {"UnknownActionKept", u"#Nothing here", {}, u"#Nothing here"},
    // A translation asking for arguments that were never passed reads nothing.
    {"ConversionsWithoutArguments", u"%s and %d and %f", {}, u"%s and %d and %f"},
    {"ConversionOfTheWrongKind", u"%s then %d", {5}, u"%s then 5"},
    {"ArgumentsStayInOrder", u"%d %s %d", {1, 2, 3}, u"1 %s 2"},
    {"UnknownConversionCopied", u"%-5q %d", {9}, u"%-5q 9"},
    {"TrailingPercent", u"50%", {}, u"50%"},
    {"WidthBounded", u"%99999999999d|", {1}, std::u16string(TextFormatter::kMaxWidth - 1, u' ') + u"1|"},
    {"PrecisionBounded", u"%.999f", {1.0}, u"1." + std::u16string(TextFormatter::kMaxPrecision, u'0')},
};

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TextFormatCases, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase>& entry) { return entry.param.m_name; });

TEST(TextFormat, NarrowFormatsAndTheBufferLimit)
{
    TextFormatter formatter;
    const TextFormatArg args[] = {42};
    EXPECT_EQ(formatter.Format("score %03d", args, {}), 9u);
    EXPECT_EQ(std::u16string(formatter.Text()), u"score 042");

    // Characters past the 1022nd are dropped, whatever produced them.
    const std::string longText(3000, 'a');
    const TextFormatArg longArgs[] = {longText.c_str(), 12345};
    // The 3000 letters fill the buffer alone, so the number adds nothing and the returned length
    // is the stored one, not the length wanted.
    EXPECT_EQ(formatter.Format("%s%d", longArgs, {}), TextFormatter::kMaxChars);
    EXPECT_EQ(formatter.Text()[TextFormatter::kMaxChars], 0);
    EXPECT_EQ(formatter.Text()[TextFormatter::kMaxChars - 1], u'a');

    // No table service, no action source: %t is empty and references stay as written.
    const TextFormatArg id[] = {0};
    formatter.Format("%t#Accept", id, {});
    EXPECT_EQ(std::u16string(formatter.Text()), u"#Accept");
}
}  // namespace
