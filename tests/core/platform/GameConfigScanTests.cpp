/*
 * Runs the game configuration scanner over short texts held in memory and checks what it marks:
 * text languages, audio languages, the first language, display aspects and the font scale. Each
 * text goes through Scan, and Marked or MarkedAspects then turns the flag arrays into lists of
 * numbers that can be compared in one line. Languages and font scales are driven by case tables,
 * while the aspects and a complete file have tests of their own. No state is shared between tests,
 * so they can run in any order.
 */
#include "core/platform/GameConfigScan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
/// Scans a copy of the text in a buffer of exactly its size, so that a read past the end
/// is caught by the address sanitizer.
GameConfigScan Scan(const std::string& text)
{
    const std::vector<uint8_t> exact(text.begin(), text.end());
    // An empty text is passed as null with size zero, so the EmptyFile case also covers a scan
    // with no buffer at all.
    return ScanGameConfig(exact.empty() ? nullptr : exact.data(), exact.size());
}

// Lists the set flags in ascending enum order, not in the order of the text.
// "LANGUAGE=FRE\nLANGUAGE=ENG" therefore gives English before French, and expected lists must be
// written that way.
std::vector<int> Marked(const std::array<bool, ELanguage_Count>& marks)
{
    std::vector<int> languages;
    for (int language = 0; language < ELanguage_Count; ++language)
    {
        if (marks[language])
            languages.push_back(language);
    }
    return languages;
}

std::vector<int> MarkedAspects(const GameConfigScan& scan)
{
    std::vector<int> aspects;
    for (int aspect = 0; aspect < EDisplayAspect_Count; ++aspect)
    {
        if (scan.m_displayAspects[aspect])
            aspects.push_back(aspect);
    }
    return aspects;
}

struct LanguageCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* m_name;
    std::string m_text;
    std::vector<int> m_textLanguages;
    std::vector<int> m_audioLanguages;
    // The first text entry's language, or the first audio entry's when no text entry matches, or
    // kNoLanguage when neither does.
    int m_first;
};

class GameConfigLanguageScan : public testing::TestWithParam<LanguageCase>
{
};

// Keys must match in case but values need not, and a value may run on after its code. The case
// with an embedded zero gives its length, 12 + 1 + 12 = 25, because a string built from the
// literal alone would stop at the zero and lose the second entry.
const LanguageCase kLanguageCases[] = {
    {"FirstTextEntryLeadsAudioFollows", "LANGUAGE=FRE\nLANGUAGE=ENG\nAUDIO=GER\n",
     {ELanguage_English, ELanguage_French}, {ELanguage_German}, ELanguage_French},
    {"AudioEntriesBeforeTextStillComeSecond", "AUDIO=SPA\nLANGUAGE=ITA\n", {ELanguage_Italian}, {ELanguage_Spanish},
     ELanguage_Italian},
    {"AudioAloneGivesTheFirstLanguage", "AUDIO=KOR AUDIO=POR", {}, {ELanguage_Korean, ELanguage_Portuguese},
     ELanguage_Korean},
    {"ValuesIgnoreCaseAndMatchByPrefix", "LANGUAGE=english\nLANGUAGE=Japanese\nLANGUAGE=chi\nLANGUAGE=TAIWAN",
     {ELanguage_English, ELanguage_Japanese, ELanguage_Chinese, ELanguage_Taiwanese}, {}, ELanguage_English},
    {"KeysAreMatchedAsWritten", "language=FRE\nLanguage=GER\nAUDIO=ita", {}, {ELanguage_Italian}, ELanguage_Italian},
    {"UnknownCodesAreSkipped", "LANGUAGE=XYZ\nLANGUAGE=\nLANGUAGE=GER", {ELanguage_German}, {}, ELanguage_German},
    {"ExtraTextLanguagesKeepTheirOwnNumbers", "LANGUAGE=OTHER1 LANGUAGE=other4",
     {ELanguage_Other1, ELanguage_Other4}, {}, ELanguage_Other1},
    {"EveryExtraAudioLanguageMarksTheFirstExtra", "AUDIO=OTHER3\nAUDIO=OTHER2\nAUDIO=OTHER4", {}, {ELanguage_Other1},
     ELanguage_Other1},
    {"AnIncompleteExtraCodeMatchesNothing", "LANGUAGE=OTHER5 LANGUAGE=OTHER", {}, {}, GameConfigScan::kNoLanguage},
    {"EntriesCutByTheEndOfTheFileMatchNothing", "AUDIO=GER\nLANGUAGE=FR", {}, {ELanguage_German}, ELanguage_German},
    {"AKeyAtTheVeryEndMatchesNothing", "LANGUAGE=", {}, {}, GameConfigScan::kNoLanguage},
    {"AnExtraCodeCutByTheEnd", "AUDIO=OTHER", {}, {}, GameConfigScan::kNoLanguage},
    {"EmptyFile", "", {}, {}, GameConfigScan::kNoLanguage},
    {"BytesAfterAZeroAreStillText", std::string("LANGUAGE=SPA\0LANGUAGE=POR", 25),
     {ELanguage_Spanish, ELanguage_Portuguese}, {}, ELanguage_Spanish},
};

TEST_P(GameConfigLanguageScan, MarksTheLanguagesTheEntriesName)
{
    const LanguageCase& c = GetParam();
    const GameConfigScan scan = Scan(c.m_text);
    EXPECT_EQ(Marked(scan.m_textLanguages), c.m_textLanguages);
    EXPECT_EQ(Marked(scan.m_audioLanguages), c.m_audioLanguages);
    EXPECT_EQ(scan.m_firstLanguage, c.m_first);
}

INSTANTIATE_TEST_SUITE_P(GameConfigTexts, GameConfigLanguageScan, testing::ValuesIn(kLanguageCases),
                         [](const testing::TestParamInfo<LanguageCase>& entry) { return entry.param.m_name; });

TEST(GameConfigScanTest, DisplayAspectsAreMarkedByTheirOwnNames)
{
    EXPECT_EQ(MarkedAspects(Scan("DISPLAYASPECT=4:3")), std::vector<int>{EDisplayAspect_FourByThree});
    // The value matches in either case here: LETTERBOX is found as well as the Letterbox of the
    // whole-file test.
    EXPECT_EQ(MarkedAspects(Scan("DISPLAYASPECT=LETTERBOX\nDISPLAYASPECT=16:9")),
              (std::vector<int>{EDisplayAspect_Letterbox, EDisplayAspect_SixteenByNine}));
    // A cut or unknown aspect marks nothing.
    EXPECT_EQ(MarkedAspects(Scan("DISPLAYASPECT=16:10 DISPLAYASPECT=Letterbo")), std::vector<int>{});
    EXPECT_EQ(MarkedAspects(Scan("DISPLAYASPECT=16:")), std::vector<int>{});
    EXPECT_EQ(MarkedAspects(Scan("displayaspect=4:3")), std::vector<int>{});
}

struct FontScaleCase
{
    const char* m_name;
    std::string m_text;
    // True whenever the key is present, even if its value is unusable and the scale becomes 1.
    bool m_found;
    float m_scale;
};

class GameConfigFontScale : public testing::TestWithParam<FontScaleCase>
{
};

// Values below 0.1, and those that are not finite numbers, turn into 1 instead of being clamped:
// 0.05 gives 1.0, but 0.1 is kept. Reading stops at the first character that cannot belong to the
// number, so "2e-1x" gives 0.2.
const FontScaleCase kFontScaleCases[] = {
    {"ReadsTheNumber", "FONTSCALE=1.25\n", true, 1.25f},
    {"TooSmallBecomesOne", "FONTSCALE=0.05\n", true, 1.0f},
    {"SmallestKeptValue", "FONTSCALE=0.1\n", true, 0.1f},
    {"NegativeBecomesOne", "FONTSCALE=-2", true, 1.0f},
    {"OnlyTheFirstEntryCounts", "FONTSCALE=1.5\nFONTSCALE=2.0\n", true, 1.5f},
    {"LeadingBlanksAndExponent", "FONTSCALE=  2e-1x", true, 0.2f},
    {"NotANumberBecomesOne", "FONTSCALE=big", true, 1.0f},
    {"UndefinedBecomesOne", "FONTSCALE=nan", true, 1.0f},
    {"InfiniteBecomesOne", "FONTSCALE=inf", true, 1.0f},
    {"NumberAtTheVeryEnd", "LANGUAGE=ENG\nFONTSCALE=1.75", true, 1.75f},
    {"KeyAtTheVeryEnd", "LANGUAGE=ENG\nFONTSCALE=", true, 1.0f},
    {"NoEntryLeavesItAlone", "LANGUAGE=ENG\n", false, 1.0f},
};

TEST_P(GameConfigFontScale, TakesTheFirstEntry)
{
    const FontScaleCase& c = GetParam();
    const GameConfigScan scan = Scan(c.m_text);
    EXPECT_EQ(scan.m_hasFontScale, c.m_found);
    EXPECT_FLOAT_EQ(scan.m_fontScale, c.m_scale);
}

INSTANTIATE_TEST_SUITE_P(GameConfigTexts, GameConfigFontScale, testing::ValuesIn(kFontScaleCases),
                         [](const testing::TestParamInfo<FontScaleCase>& entry) { return entry.param.m_name; });

TEST(GameConfigScanTest, ReadsAWholeTerritoryFile)
{
    const GameConfigScan scan =
        Scan("LANGUAGE=ENG\r\nLANGUAGE=FRE\r\nLANGUAGE=GER\r\nAUDIO=ENG\r\nDISPLAYASPECT=4:3\r\n"
             "DISPLAYASPECT=Letterbox\r\nDISPLAYASPECT=16:9\r\nFONTSCALE=1.0\r\n");
    EXPECT_EQ(Marked(scan.m_textLanguages), (std::vector<int>{ELanguage_English, ELanguage_French, ELanguage_German}));
    EXPECT_EQ(Marked(scan.m_audioLanguages), std::vector<int>{ELanguage_English});
    EXPECT_EQ(scan.m_firstLanguage, ELanguage_English);
    EXPECT_EQ(MarkedAspects(scan), (std::vector<int>{0, 1, 2}));
    // The scale in the file equals the default of 1, so only this flag shows that the entry was
    // read.
    EXPECT_TRUE(scan.m_hasFontScale);
    EXPECT_FLOAT_EQ(scan.m_fontScale, 1.0f);
}
}  // namespace
