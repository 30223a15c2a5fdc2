/*
 * Checks ConfigTokenizer in two ways: how it cuts text into words, quoted strings and numbers, and
 * how it loads a file into its buffer. The parsing side is a table: TokenCases pairs a text with a
 * script of steps, and RunStep plays them against one shared cursor, so a step starts where the
 * last one left off. The loading side uses MemoryConfigFiles, installed by a ConfigFilesScope, to
 * bring on busy, missing and unreadable files, and one test goes through the file system slots
 * instead.
 */
#include "core/files/ConfigTokenizer.h"
#include "tests/support/FileSystemTestScope.h"
#include "core/files/MemoryConfigFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
/// A tokenizer with one text loaded from memory files.
class Tokenizer
{
public:
    explicit Tokenizer(const std::string& text) : m_scope(&m_files)
    {
        m_files.Add("TEST.TXT", text);
        m_tokenizer.LoadFile("TEST.TXT");
        m_cursor = m_tokenizer.Buffer();
    }

    ConfigTokenizer m_tokenizer;
    const char* m_cursor = nullptr;

private:
    // Must stay ahead of m_scope, which is given its address: members are built in this order and
    // destroyed in reverse, so the scope never outlives the files.
    MemoryConfigFiles m_files;
    ConfigFilesScope m_scope;
};

enum EStep
{
    EStep_Word,
    EStep_Quoted,
    EStep_Float,
    EStep_Int,
    EStep_Float4,
    EStep_SkipLine,
    EStep_AtEnd, ///< the class at the cursor is end
};

struct Step
{
    EStep m_op;
    bool m_ok = true;
    std::string m_text = {};            ///< expected word or string
    std::vector<double> m_numbers = {}; ///< expected number(s)
    // Counts the terminating 0, so 4 leaves room for three characters; must not exceed the 64 byte
    // buffer in RunStep.
    uint32_t m_capacity = 32;           ///< for words and strings
};

Step Word(std::string text, uint32_t capacity = 32) { return {EStep_Word, true, std::move(text), {}, capacity}; }
Step Quoted(std::string text, uint32_t capacity = 32) { return {EStep_Quoted, true, std::move(text), {}, capacity}; }
Step Float(double value) { return {EStep_Float, true, {}, {value}}; }
Step Int(double value) { return {EStep_Int, true, {}, {value}}; }
Step Float4(double x, double y, double z, double w) { return {EStep_Float4, true, {}, {x, y, z, w}}; }
// Not for EStep_Float4, which RunStep expects to succeed whatever m_ok says.
Step Fails(EStep op) { return {op, false}; }
Step SkipLine() { return {EStep_SkipLine}; }
Step AtEnd() { return {EStep_AtEnd}; }

struct TokenCase
{
    const char* m_name;
    std::string m_text;
    std::vector<Step> m_steps;
};

// GoogleTest finds this by its name and prints the case name in messages instead of the raw bytes
// of the struct.
void PrintTo(const TokenCase& c, std::ostream* out)
{
    *out << c.m_name;
}

std::vector<TokenCase> TokenCases()
{
    using namespace std::string_literals;
    // Reads move on past trailing blanks or separators, so AtEnd can follow directly. A number
    // also swallows the character that ended it: "5x y" loses the x, and "3.5" read as ints gives
    // 3, drops the point, then gives 5. A cut token goes on where it was cut: with capacity 5 the
    // quoted "abcdefgh" yields abcd, then the word efgh, then the lone closing quote. Of a run of
    // forty digits ReadFloat uses the first 31 but passes over them all, so the next read starts
    // at the following number.
    return {
        {"WordThenNumberAcrossEquals", "ZoomRadius=3.0", {Word("ZoomRadius"), Float(3.0), AtEnd()}},
        {"CommentsAndSeparatorStretchesAreSkipped",
         "# heading\n  ; = ;\n\n()Speed # trailing words 99\n[ 12 ]\n",
         {Word("Speed"), Int(12), AtEnd()}},
        {"CommentWithoutLineFeedEndsAtTheEnd", "Name # no line feed", {Word("Name"), Fails(EStep_Word), AtEnd()}},
        {"FloatsSeparatedByCommaOrBlank", "1.5,2.5 -0.25", {Float(1.5), Float(2.5), Float(-0.25), AtEnd()}},
        {"IntsSeparatedByComma", "12,13", {Int(12), Int(13), AtEnd()}},
        {"IntStopsAtPointAndLeavesTheFraction", "3.5", {Int(3), Int(5), AtEnd()}},
        {"NumberFollowedByLetterConsumesIt", "5x y 7q", {Float(5), Word("y"), Int(7), AtEnd()}},
        {"MarkedWordsAreSingleWords", "!BUTTON_3 -STICK_1 ENDGLOBALSETTINGS",
         {Word("!BUTTON_3"), Word("-STICK_1"), Word("ENDGLOBALSETTINGS"), AtEnd()}},
        {"PointCommaQuoteAndOtherEndAWord", "ab.cd ef,gh ij\"k\" l=m",
         {Word("ab"), Word(".cd"), Word("ef"), Word(",gh"), Word("ij"), Quoted("k"), Word("l"), Word("m")}},
        {"LongWordIsCutAndContinues", "ABCDEFG", {Word("ABC", 4), Word("DEF", 4), Word("G", 4), AtEnd()}},
        {"QuotedStringsMaySpanLinesOrBeEmpty", "\"North Bridge\" \"\" \"two\nlines\" next",
         {Quoted("North Bridge"), Quoted(""), Quoted("two\nlines"), Word("next")}},
        {"LongQuotedStringIsCutAndTheRestReadOn", "\"abcdefgh\" x",
         {Quoted("abcd", 5), Word("efgh"), Word("\""), Word("x"), AtEnd()}},
        {"UnterminatedQuotedStringFailsInPlace", "\"abc", {Fails(EStep_Quoted), Word("\"abc"), AtEnd()}},
        {"PrimitivesRefuseOtherTokensWithoutConsuming", "abc .5",
         {Fails(EStep_Quoted), Fails(EStep_Float), Fails(EStep_Int), Word("abc"), Fails(EStep_Int), Float(0.5)}},
        {"NumberRunLongerThanTheBufferIsPassedWhole", "1234567890123456789012345678901234567890 7 "
                                                      "1234567890123456789012345678901234567890.5 8",
         {Int(INT_MAX), Int(7), Float(1234567890123456789012345678901.0), Int(8), AtEnd()}},
        {"NumberAtTheVeryEndStopsThere", "42", {Int(42), AtEnd(), Fails(EStep_Int), Fails(EStep_Float)}},
        {"SkipLineMovesToTheNextLine", "a b c\n  d", {Word("a"), SkipLine(), Word("d"), SkipLine(), AtEnd()}},
        {"TextEndsAtTheFirstZeroByte", "a\0b"s, {Word("a"), AtEnd(), Fails(EStep_Word)}},
        {"HighBytesAreBlanks", "\xC3\xA9name\x80", {Word("name"), AtEnd()}},
        {"Float4ReadsFourAndKeepsWhatFails", "1, 2 3,4 5 6 w", {Float4(1, 2, 3, 4), Float4(5, 6, -1, -1), Word("w")}},
    };
}

/// Runs one step at the cursor; reports a mismatch with the step's number.
void RunStep(const ConfigTokenizer& tokenizer, const char*& cursor, const Step& step, size_t index)
{
    // Puts the step number into failure messages. A failed ASSERT ends just this step, and the
    // caller's loop carries on with the cursor wherever it stands, so later failures may merely
    // follow from the first.
    SCOPED_TRACE("step " + std::to_string(index));
    char text[64] = {};
    switch (step.m_op)
    {
    case EStep_Word:
        ASSERT_EQ(tokenizer.ReadWord(cursor, text, step.m_capacity), step.m_ok);
        if (step.m_ok)
        {
            EXPECT_EQ(std::string(text), step.m_text);
        }
        break;
    case EStep_Quoted:
        ASSERT_EQ(tokenizer.ReadQuotedString(cursor, text, step.m_capacity), step.m_ok);
        if (step.m_ok)
        {
            EXPECT_EQ(std::string(text), step.m_text);
        }
        break;
    case EStep_Float:
    {
        float value = -1;
        ASSERT_EQ(tokenizer.ReadFloat(cursor, value), step.m_ok);
        if (step.m_ok)
        {
            EXPECT_FLOAT_EQ(value, float(step.m_numbers[0]));
        }
        break;
    }
    case EStep_Int:
    {
        int value = -1;
        ASSERT_EQ(tokenizer.ReadInt(cursor, value), step.m_ok);
        if (step.m_ok)
        {
            EXPECT_EQ(value, int(step.m_numbers[0]));
        }
        break;
    }
    case EStep_Float4:
    {
        // The -1 fill shows which numbers were not read: for "5 6 w" the last two stay -1, while
        // the call still returns true and w is left for the next read.
        float values[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(tokenizer.ReadFloat4(cursor, values));
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(values[i], float(step.m_numbers[i])) << i;
        break;
    }
    case EStep_SkipLine:
        tokenizer.SkipLine(cursor);
        break;
    case EStep_AtEnd:
        // Looks at the byte under the cursor without skipping anything, so a leftover blank would
        // fail here.
        EXPECT_EQ(tokenizer.ClassifyChar(cursor), ECharClass_End);
        break;
    }
}
}

class ConfigTokenizerInputs : public testing::TestWithParam<TokenCase>
{
};

TEST_P(ConfigTokenizerInputs, ReadAsTheirTokens)
{
    const TokenCase& c = GetParam();
    Tokenizer file(c.m_text);
    ASSERT_NE(file.m_cursor, nullptr);
    for (size_t i = 0; i < c.m_steps.size(); ++i)
        RunStep(file.m_tokenizer, file.m_cursor, c.m_steps[i], i);
    // The cursor never leaves the loaded text and its terminating 0.
    EXPECT_LE(file.m_cursor, file.m_tokenizer.Buffer() + file.m_tokenizer.Size());
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Texts, ConfigTokenizerInputs, testing::ValuesIn(TokenCases()),
                         [](const testing::TestParamInfo<TokenCase>& entry) { return entry.param.m_name; });

TEST(ConfigTokenizerClasses, EveryByteHasItsClass)
{
    const struct
    {
        char m_byte;
        ECharClass m_class;
    } cases[] = {
        {'\x01', ECharClass_Blank}, {' ', ECharClass_Blank},   {'\x7F', ECharClass_Other}, {'\x80', ECharClass_Blank},
        {'\xFF', ECharClass_Blank}, {'0', ECharClass_Number},  {'9', ECharClass_Number},   {'-', ECharClass_Number},
        {'+', ECharClass_Number},   {'a', ECharClass_Word},    {'Z', ECharClass_Word},     {'_', ECharClass_Word},
        {'.', ECharClass_Point},    {'"', ECharClass_Quote},   {',', ECharClass_Comma},    {'#', ECharClass_Comment},
        {'!', ECharClass_Bang},     {'=', ECharClass_Other},   {';', ECharClass_Other},    {']', ECharClass_Other},
    };
    for (const auto& c : cases)
    {
        Tokenizer file(std::string(1, c.m_byte));
        EXPECT_EQ(file.m_tokenizer.ClassifyChar(file.m_cursor), c.m_class) << int(c.m_byte);
        // Past the loaded size is the end.
        EXPECT_EQ(file.m_tokenizer.ClassifyChar(file.m_cursor + file.m_tokenizer.Size()), ECharClass_End);
    }
    // Without a loaded buffer no address lies inside the text, so even a letter counts as the end.
    ConfigTokenizer empty;
    EXPECT_EQ(empty.ClassifyChar("a"), ECharClass_End);
}

// ---------------------------------------------------------------------------------------------

class ConfigTokenizerLoad : public testing::Test
{
protected:
    ConfigTokenizerLoad() : m_scope(&m_files) {}

    MemoryConfigFiles m_files;
    ConfigFilesScope m_scope;
    ConfigTokenizer m_tokenizer;
};

TEST_F(ConfigTokenizerLoad, LoadsThePaddedFileWithZerosAfterTheText)
{
    m_files.Add("Vehicles\\vvars.txt", "speed 12");
    m_files.SetBusyPolls(5);
    const char* buffer = m_tokenizer.LoadFile("Vehicles\\vvars.txt");
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(m_tokenizer.IsLoaded());
    EXPECT_EQ(m_tokenizer.Size(), 2048u);
    EXPECT_EQ(std::string(buffer), "speed 12");
    // Size is the 8 bytes of text padded to 2048; one more byte, outside that size, holds a
    // closing 0.
    EXPECT_EQ(buffer[2048], 0);
    EXPECT_EQ(m_files.OpenCount(), 0);
}

TEST_F(ConfigTokenizerLoad, MissingOrUnreadableFileLeavesTheCurrentBuffer)
{
    EXPECT_EQ(m_tokenizer.LoadFile("MISSING.TXT"), nullptr);
    m_files.Add("A.TXT", "first");
    const char* first = m_tokenizer.LoadFile("A.TXT");
    ASSERT_NE(first, nullptr);
    // A failed load returns the buffer from before, so a result that is not null does not prove
    // that this file was loaded.
    EXPECT_EQ(m_tokenizer.LoadFile("MISSING.TXT"), first);
    m_files.Add("B.TXT", "second");
    m_files.RefuseReads(true);
    // The file exists this time and its read fails; the open count below shows that it was closed
    // all the same.
    EXPECT_EQ(m_tokenizer.LoadFile("B.TXT"), first);
    EXPECT_EQ(std::string(m_tokenizer.Buffer()), "first");
    EXPECT_EQ(m_files.OpenCount(), 0);
}

TEST_F(ConfigTokenizerLoad, LoadingAnotherFileReplacesTheBuffer)
{
    m_files.Add("A.TXT", "first");
    m_files.Add("B.TXT", std::string(3000, 'b'));
    m_tokenizer.LoadFile("A.TXT");
    const char* second = m_tokenizer.LoadFile("B.TXT");
    ASSERT_NE(second, nullptr);
    // 3000 bytes need two blocks of 2048. The comparison after it also shows that zeros follow the
    // text, since the string would otherwise run on.
    EXPECT_EQ(m_tokenizer.Size(), 4096u);
    EXPECT_EQ(std::string(second), std::string(3000, 'b'));
    m_tokenizer.FreeBuffer();
    EXPECT_EQ(m_tokenizer.Buffer(), nullptr);
}

TEST_F(ConfigTokenizerLoad, EmptyFileLoadsAnEmptyText)
{
    m_files.Add("EMPTY.TXT", "");
    const char* buffer = m_tokenizer.LoadFile("EMPTY.TXT");
    ASSERT_NE(buffer, nullptr);
    // Nothing is padded here, yet the buffer is not null: an empty file stays distinct from a
    // failed first load, and the cursor starts on the closing 0.
    EXPECT_EQ(m_tokenizer.Size(), 0u);
    const char* cursor = buffer;
    EXPECT_EQ(m_tokenizer.SkipBlanks(cursor), ECharClass_End);
}

TEST(ConfigTokenizerNoFiles, WithoutAFileSystemNothingLoads)
{
    ConfigFilesScope none(nullptr);
    ConfigTokenizer tokenizer;
    EXPECT_EQ(tokenizer.LoadFile("ANY.TXT"), nullptr);
}

TEST(ConfigTokenizerFileSystem, ReadsThroughTheFileSystemSlotsAndRefusesAFailedRead)
{
    FileSystemTestScope scope(EPlatformBackend_Null);
    ASSERT_TRUE(scope.IsReady());
    scope.Put("CITIES/LEVELS.TXT", "level \"Then\" 12");
    scope.Put("BROKEN.TXT", "never read");
    MemoryReadScript failing;
    failing.m_failingReads = 100;
    scope.Script("BROKEN.TXT", failing);

    ConfigTokenizer tokenizer;
    // Case and slash differ from the name the file was stored under; the lookup has to treat both
    // spellings as one file.
    const char* text = tokenizer.LoadFile("Cities\\Levels.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(tokenizer.Size(), 2048u);
    EXPECT_STREQ(text, "level \"Then\" 12");

    // A fresh tokenizer, because one that had loaded before would return its old buffer instead of
    // null.
    ConfigTokenizer broken;
    EXPECT_EQ(broken.LoadFile("BROKEN.TXT"), nullptr);
}
