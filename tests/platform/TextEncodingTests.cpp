/*
 * Checks the conversions between UTF-8 and UTF-16 against tables of exact input and output.
 * Malformed input is not an error: each bad byte, or each unpaired surrogate, becomes one U+FFFD
 * and decoding goes on with the next unit. The tables sit at the edges of each sequence length,
 * where a wrong bound would show. A last test sends mixed text both ways.
 */
#include "platform/host/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// UTF-8 bytes and the UTF-16 text they decode to.
struct DecodeCase
{
    // Becomes part of the test's name through CaseName, so it must be unique within its table and
    // hold just letters, digits or underscores.
    const char* m_name;
    // A std::string rather than a pointer, so that a zero byte inside the text counts.
    std::string m_bytes;
    std::u16string m_text;
};

class Utf8ToUtf16Test : public ::testing::TestWithParam<DecodeCase>
{
};

/// UTF-16 text and the UTF-8 bytes it encodes to.
struct EncodeCase
{
    const char* m_name;
    std::u16string m_text;
    std::string m_bytes;
};

class Utf16ToUtf8Test : public ::testing::TestWithParam<EncodeCase>
{
};

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.m_name;
}
} // namespace

// A bad sequence is replaced byte by byte, not as a whole: E0 9F BF is overlong and gives three
// U+FFFD.
TEST_P(Utf8ToUtf16Test, DecodesWellFormedSequencesAndReplacesEachBadByte)
{
    EXPECT_EQ(Utf8ToUtf16(GetParam().m_bytes), GetParam().m_text);
}

// C0 AF would spell "/" in two bytes and ED A0 80 the surrogate D800; both must be refused. The
// literal after E6 97 is split because the "a" would otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToUtf16Test,
    ::testing::Values(
        DecodeCase{"Empty", "", u""},
        DecodeCase{"Ascii", "a/b \x7F", u"a/b \u007F"},
        DecodeCase{"EmbeddedZero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        DecodeCase{"TwoBytesAtTheirLimits", "\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
        DecodeCase{"ThreeBytesAtTheirLimits", "\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"},
        DecodeCase{"ThreeBytesAroundTheSurrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},
        DecodeCase{"FourBytesBecomeASurrogatePair", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF"},
        DecodeCase{"StrayContinuations", "\x80x\xBF", u"\uFFFDx\uFFFD"},
        DecodeCase{"BytesThatStartNothing", "\xF8\xFF", u"\uFFFD\uFFFD"},
        DecodeCase{"OverlongTwoBytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        DecodeCase{"OverlongThreeBytes", "\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"EncodedSurrogate", "\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},
        DecodeCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"CutShortAtTheEnd", "ok\xE6\x97", u"ok\uFFFD\uFFFD"},
        DecodeCase{"CutShortByTheNextCharacter", "\xE6\x97" "a\xF0\x9F" "b", u"\uFFFD\uFFFDa\uFFFD\uFFFDb"}),
    CaseName<DecodeCase>);

TEST_P(Utf16ToUtf8Test, EncodesEachCodePointAndReplacesUnpairedSurrogates)
{
    EXPECT_EQ(Utf16ToUtf8(GetParam().m_text), GetParam().m_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16ToUtf8Test,
    ::testing::Values(
        EncodeCase{"Empty", u"", ""},
        EncodeCase{"Ascii", u"Save 01\u007F", "Save 01\x7F"},
        EncodeCase{"TwoBytesAtTheirLimits", u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
        EncodeCase{"ThreeBytesAtTheirLimits", u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
        EncodeCase{"SurrogatePairsBecomeFourBytes", u"\U00010000\U0001F697\U0010FFFF",
                   "\xF0\x90\x80\x80\xF0\x9F\x9A\x97\xF4\x8F\xBF\xBF"},
        EncodeCase{"LoneLowSurrogate", std::u16string{u'a', char16_t(0xDC00), u'b'}, "a\xEF\xBF\xBD" "b"},
        EncodeCase{"HighSurrogateAtTheEnd", std::u16string{u'a', char16_t(0xDBFF)}, "a\xEF\xBF\xBD"},
        EncodeCase{"HighSurrogateBeforeANonSurrogate", std::u16string{char16_t(0xD800), u'x'}, "\xEF\xBF\xBDx"},
        EncodeCase{"TwoHighSurrogatesThenALow",
                   std::u16string{char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE97)},
                   "\xEF\xBF\xBD\xF0\x9F\x9A\x97"},
        EncodeCase{"LowBeforeHighIsNoPair", std::u16string{char16_t(0xDC00), char16_t(0xD800)},
                   "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    CaseName<EncodeCase>);

// U+FFFD is in the text as a character of its own and must come back as one. Malformed text could
// not make this trip, since its replacements do not turn back.
TEST(TextEncodingTest, WellFormedTextSurvivesARoundTrip)
{
    const std::u16string text = u"Stra\u00dfe \u65e5\U0001F697 \uFFFD\u0001";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}
