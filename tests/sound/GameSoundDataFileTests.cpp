// The game's sound rules read by the sound manager from the game folder: a whole file is read in
// silence; a missing, empty, short, foreign or cut one is named once on the data report with why,
// and the manager keeps what is whole of it.
#include "core/files/DataFileReport.h"
#include "core/registry/ServiceTable.h"
#include "sound/GameAudioServices.h"
#include "sound/GameSoundData.h"
#include "sound/SoundManager.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/world/DataReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* kRulesPath = "SOUNDS\\GAMEDATA.DAT";
constexpr uint32_t kRulesImpactOffset = 108;
constexpr uint32_t kRulesBankOffset = 140;
constexpr uint32_t kRulesEnvironmentField = 68;

void PutRulesWord(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

/// A whole file of sound rules: one impact rule and a resident list of two banks.
std::vector<uint8_t> WholeRules()
{
    std::vector<uint8_t> bytes(kRulesBankOffset + 4, 0);
    PutRulesWord(bytes, 0, GameSoundData::kMagic);
    PutRulesWord(bytes, GameSoundData::EField_ImpactCount, 1);
    PutRulesWord(bytes, GameSoundData::EField_ImpactRules, kRulesImpactOffset);
    PutRulesWord(bytes, GameSoundData::EField_ResidentCount, 2);
    PutRulesWord(bytes, GameSoundData::EField_ResidentBanks, kRulesBankOffset);
    return bytes;
}

/// The least whole phrase file: one voice, its page of offsets all naming one blank phrase.
std::vector<uint8_t> LeastPhraseFile()
{
    std::vector<uint8_t> bytes(3 * 2048 + 32, 0);
    PutRulesWord(bytes, 0, CharacterPhraseTable::kMagic);
    PutRulesWord(bytes, 4, 8);
    PutRulesWord(bytes, 8, 2048);
    PutRulesWord(bytes, 12, 32);
    PutRulesWord(bytes, 16, 4096);
    PutRulesWord(bytes, 2048, 1);
    for (uint32_t word = 0; word < 512; ++word)
        PutRulesWord(bytes, 4096 + 4 * word, 6144);
    return bytes;
}

struct RulesFileCase
{
    const char* m_name;
    bool m_present;
    std::vector<uint8_t> m_bytes;
    const char* m_reason;   ///< null: no report
    bool m_kept;            ///< the manager holds the rules
};

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

/// The whole rules followed by the default environment's block, the last the file holds.
std::vector<uint8_t> RulesWithEnvironment()
{
    std::vector<uint8_t> bytes = WholeRules();
    PutRulesWord(bytes, kRulesEnvironmentField, uint32_t(bytes.size()));
    bytes.resize(bytes.size() + 16, 0);
    return bytes;
}

std::vector<uint8_t> WithoutMagic()
{
    std::vector<uint8_t> bytes = WholeRules();
    bytes[0] = 'X';
    return bytes;
}

class GameSoundDataFileTest : public testing::TestWithParam<RulesFileCase>
{
};

TEST_P(GameSoundDataFileTest, NamesADamagedFileOnceAndKeepsWhatIsWhole)
{
    FileSystemTestScope files(EPlatformBackend_Null);
    ASSERT_TRUE(files.IsReady());
    if (GetParam().m_present)
        files.Put("SOUNDS/GAMEDATA.DAT", GetParam().m_bytes);
    files.Put("SOUNDS/CHRSOUND.DAT", LeastPhraseFile());
    DataReportCapture reports;
    SoundManager manager;
    manager.Initialise(kRulesPath);
    EXPECT_TRUE(manager.IsInitialised());
    ASSERT_NE(GetService<CharacterSoundBank>(EService_CharacterSoundBank), nullptr);
    EXPECT_EQ(manager.HasGameData(), GetParam().m_kept);
    // The music files the playlist looks for are not in this folder: only the rules' lines count.
    std::vector<std::string> lines;
    for (const std::string& line : DataReportCapture::Lines())
        if (line.find("SOUNDS\\GAMEDATA.DAT") != std::string::npos)
            lines.push_back(line);
    if (GetParam().m_reason == nullptr)
    {
        EXPECT_TRUE(lines.empty()) << lines[0];
    }
    else
    {
        EXPECT_EQ(lines.size(), 1u);
        for (const std::string& line : lines)
            EXPECT_NE(line.find(GetParam().m_reason), std::string::npos) << line;
    }
    manager.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Files, GameSoundDataFileTest,
    testing::Values(RulesFileCase{"Whole", true, WholeRules(), nullptr, true},
                    RulesFileCase{"Missing", false, {}, "missing", false},
                    RulesFileCase{"Empty", true, {}, "empty", false},
                    RulesFileCase{"ShorterThanTheHeader", true, Cut(WholeRules(), 60), "108-byte header", false},
                    RulesFileCase{"NotSoundRules", true, WithoutMagic(), "GS33", false},
                    RulesFileCase{"CutInsideTheBankList", true, Cut(WholeRules(), kRulesBankOffset + 2),
                                  "a bank list lies past its end", true},
                    RulesFileCase{"CutInHalf", true, Cut(WholeRules(), 72), "108-byte header", false},
                    RulesFileCase{"WholeWithAnEnvironment", true, RulesWithEnvironment(), nullptr, true},
                    RulesFileCase{"CutBeforeItsLastBlock", true, Cut(RulesWithEnvironment(), kRulesBankOffset + 4),
                                  "a block its header names starts past its end", true},
                    RulesFileCase{"CutInsideTheImpactRules", true, Cut(WholeRules(), kRulesImpactOffset + 16),
                                  "impact rules lie past its end", true}),
    [](const testing::TestParamInfo<RulesFileCase>& entry) { return std::string(entry.param.m_name); });
} // namespace
