// The game run over the demo tree the content builder writes, with one of the files it reads
// missing, emptied or cut in half: the game still ends after its frames, and its standard error
// names the file, as the game names it and where it looked for it. Over the tree as written it
// names none. The files come from the builder's own table, so a file it starts writing is covered.
// The files a level start reads (moods, the HUD, the music, the sound rules) get a run that goes on
// until the level has started and played a few steps, however long its loading takes.
#include "app/GameMain.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/files/DataFileReport.h"
#include "core/time/PerfTimer.h"
#include "platform/PlatformBackends.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullGraphicsSystem.h"
#include "platform/null/NullParts.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/app/DemoTreeRunFixture.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoData.h"
#include "tools/content/DemoHudData.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoMusicData.h"
#include "tools/content/DemoSoundData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// Frames each run renders: the data is read as the game starts, a few frames show it in use.
constexpr const char* kFrames = "3";
constexpr size_t kFrameCount = 3;
/// Steps of play a run that starts the level waits for before it quits.
constexpr int32_t kLevelPlaySteps = 30;
/// How every line of the data report starts.
constexpr const char* kReportStart = "Data ";

enum EDamage
{
    EDamage_None,
    EDamage_Missing,
    EDamage_Emptied,
    EDamage_CutInHalf,
};

struct DamageCase
{
    DemoFile m_file;
    EDamage m_damage = EDamage_None;
};

const char* DamageName(EDamage damage)
{
    switch (damage)
    {
    case EDamage_Missing:
        return "Missing";
    case EDamage_Emptied:
        return "Emptied";
    case EDamage_CutInHalf:
        return "CutInHalf";
    default:
        return "Intact";
    }
}

void PrintTo(const DamageCase& value, std::ostream* out)
{
    *out << value.m_file.m_treePath << " " << DamageName(value.m_damage);
}

/// Each file the game reads on a normal run: missing and emptied, and a binary one cut in half.
std::vector<DamageCase> Cases()
{
    std::vector<DamageCase> cases;
    for (const DemoFile& file : DemoDataFiles())
    {
        if (!file.m_readOnNormalRun)
            continue;
        cases.push_back({file, EDamage_Missing});
        cases.push_back({file, EDamage_Emptied});
        if (file.m_form == EDemoFileForm_Binary)
            cases.push_back({file, EDamage_CutInHalf});
    }
    return cases;
}

/// The files a level start reads that are damaged in the listed ways.
std::vector<DamageCase> LevelStartCases()
{
    std::vector<std::pair<std::string, EDamage>> wanted;
    for (const char* path : DemoLevelData::kMoodFilePaths)
        wanted.emplace_back(path, EDamage_Missing);
    for (const std::string& path : {std::string(DemoHudData::kNowOverlayPath), std::string(DemoMusicData::kTracks[2].m_path),
                                   std::string(DemoMusicData::kTracks[3].m_path)})
        for (const EDamage damage : {EDamage_Missing, EDamage_Emptied, EDamage_CutInHalf})
            wanted.emplace_back(path, damage);
    wanted.emplace_back(DemoSoundData::kGameDataPath, EDamage_CutInHalf);
    std::vector<DamageCase> cases;
    for (const auto& [path, damage] : wanted)
        for (const DemoFile& file : DemoDataFiles())
            if (file.m_gamePath == path)
                cases.push_back({file, damage});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<DamageCase>& info)
{
    std::string name;
    for (char c : info.param.m_file.m_treePath)
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    return name + "_" + DamageName(info.param.m_damage);
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

/// Counts the steps of play and quits once the level has played its steps.
struct LevelPlaySeen
{
    int32_t m_playSteps = 0;
    bool m_quitPosted = false;
};
LevelPlaySeen s_levelPlay;

class LevelPlayCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        if (PlaySession() == nullptr)
            return;
        if (++s_levelPlay.m_playSteps >= kLevelPlaySteps)
            PostQuitOnce(s_levelPlay.m_quitPosted);
    }
};

/// The game run over the tree, the data report forgotten before and after.
class DamagedDataRun : public DemoTreeRunFixture
{
protected:
    void SetUp() override
    {
        DemoTreeRunFixture::SetUp();
        ForgetDataReports();
    }

    void TearDown() override
    {
        DemoTreeRunFixture::TearDown();
        ForgetDataReports();
    }

    /// Puts every file of the builder's table into memory, the damaged one as the case says.
    void LoadTree(const DemoFile* damaged, EDamage damage)
    {
        for (const DemoFile& file : DemoDataFiles())
        {
            std::vector<uint8_t> bytes = ReadTreeFile(file);
            ASSERT_FALSE(bytes.empty()) << "the builder wrote no " << file.m_treePath;
            if (damaged != nullptr && file.m_treePath == damaged->m_treePath)
            {
                if (damage == EDamage_Missing)
                    continue;
                bytes.resize(damage == EDamage_Emptied ? 0 : bytes.size() / 2);
            }
            ASSERT_TRUE(AddTreeFile(file, std::move(bytes)));
        }
    }

    static void ExpectNoReport(const std::string& output)
    {
        for (const std::string& line : Lines(output))
            EXPECT_NE(line.rfind(kReportStart, 0), 0u) << line;
    }

    /// Whether a line of the output starts with the report's naming of the file: the game's name
    /// for it, then the host file it resolved to.
    static bool NamesFile(const std::string& output, const DemoFile& file, std::string& expected)
    {
        expected = Lower("Data file \"" + file.m_gamePath + "\" (" + kProgramFolder + file.m_treePath + ")");
        for (const std::string& line : Lines(output))
            if (Lower(line).rfind(expected, 0) == 0)
                return true;
        return false;
    }

    /// Runs the game for its frames; answers what it wrote to the standard error stream.
    std::string Run(const char* frameLimit = kFrames, size_t frameCount = kFrameCount)
    {
        FrameLimitVariable frames(frameLimit);
        ::testing::internal::CaptureStderr();
        const int result = GameMain();
        const std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0);
        // A slow pass can let the ticker render twice before the loop looks at the count again.
        EXPECT_GE(Graphics().GetLog().Count(EGraphicsCall_Present), frameCount)
            << "the game did not run its frames to the end";
        return output;
    }

    /// Runs the game until the level has started and played a little; answers what it wrote to the
    /// standard error stream.
    std::string RunIntoPlay()
    {
        s_levelPlay = LevelPlaySeen{};
        RegisterService(&CreateOnHeap<LevelPlayCountdown, CountdownTimer>, EService_CountdownTimer);
        FrameLimitVariable frames(kRunQuitFrameBound);
        ::testing::internal::CaptureStderr();
        const int result = GameMain();
        const std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(s_levelPlay.m_quitPosted)
            << "the run ended by its frame bound after " << s_levelPlay.m_playSteps << " steps of play";
        return output;
    }
};

class DamagedDataFileRun : public DamagedDataRun, public ::testing::WithParamInterface<DamageCase>
{
};

class DamagedLevelFileRun : public DamagedDataFileRun
{
};
} // namespace

TEST_F(DamagedDataRun, OverTheTreeAsWrittenNoDataFileIsReported)
{
    LoadTree(nullptr, EDamage_None);
    ASSERT_FALSE(HasFatalFailure());

    ExpectNoReport(Run());
}

TEST_P(DamagedDataFileRun, TheGameEndsAfterItsFramesAndNamesTheFile)
{
    const DemoFile& file = GetParam().m_file;
    LoadTree(&file, GetParam().m_damage);
    ASSERT_FALSE(HasFatalFailure());

    const std::string output = Run();

    std::string expected;
    EXPECT_TRUE(NamesFile(output, file, expected)) << "no line starts with " << expected << "; the game wrote:\n" << output;
}

INSTANTIATE_TEST_SUITE_P(BuilderFiles, DamagedDataFileRun, ::testing::ValuesIn(Cases()), CaseName);

TEST_F(DamagedDataRun, OverTheTreeAsWrittenTheLevelStartsWithoutAReport)
{
    LoadTree(nullptr, EDamage_None);
    ASSERT_FALSE(HasFatalFailure());

    ExpectNoReport(RunIntoPlay());
}

TEST_P(DamagedLevelFileRun, TheLevelStartsAndPlaysOnAndTheGameNamesTheFile)
{
    const DemoFile& file = GetParam().m_file;
    LoadTree(&file, GetParam().m_damage);
    ASSERT_FALSE(HasFatalFailure());

    const std::string output = RunIntoPlay();

    std::string expected;
    EXPECT_TRUE(NamesFile(output, file, expected)) << "no line starts with " << expected << "; the game wrote:\n" << output;
}

INSTANTIATE_TEST_SUITE_P(LevelStartFiles, DamagedLevelFileRun, ::testing::ValuesIn(LevelStartCases()), CaseName);
