// The game run three times over the demo data on the null backends with "-save:Run", the Documents
// folder kept in memory between the runs: the first run writes the named save and the user
// configuration, the second loads the save (edited by the builder's writers) and earns the reward
// of its distance into the configuration, the third finds both files damaged, reports each in one
// line naming the host file, leaves the save as it is and keeps the damaged configuration aside; a
// fourth finds the configuration damaged again and keeps that copy too, beside the first. Two more
// runs show the driving camera the player chose with C kept in the configuration for the next run.
#include "app/GameMain.h"
#include "control/camera/modes/CameraProfile.h"
#include "control/camera/modes/MainCamera.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/files/DataFileReport.h"
#include "core/time/PerfTimer.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/UserConfigBlock.h"
#include "platform/PlatformBackends.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullHostProcess.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/GameRunSeeds.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/ProfileFileWriter.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
const std::string kProfileRunFolder = "/home/player/Documents/My Games/Tamsol Pelorand";
const std::string kProfileRunSave = kProfileRunFolder + "/Run.QVRSave";
const std::string kProfileRunConfig = kProfileRunFolder + "/Config.QVRUser";
const std::string kProfileRunRefused = kProfileRunConfig + ".refused";
const std::string kProfileRunRefusedAgain = kProfileRunConfig + ".refused.2";

std::vector<std::string> s_profileRunReports;

void CollectProfileRunReport(const char* line)
{
    s_profileRunReports.emplace_back(line);
}

/// The Documents files that live on between runs, by host path.
using ProfileRunDocuments = std::map<std::string, std::vector<uint8_t>>;

/// Where a profile run stood: the game ticks it saw in play, and whether it asked the game to end.
struct ProfileRunProgress
{
    int m_ticksInPlay = 0;
    bool m_quitPosted = false;
};

ProfileRunProgress s_profileRunProgress;

/// Counts a game tick of play (from play's first world step: the mission places the player while
/// the level still loads); false outside play.
bool CountProfileRunTickInPlay()
{
    const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
    GameWorld* const world = GameWorld::Get();
    if (root == nullptr || root->GetCurrentStateId() != EService_PlayState || world == nullptr ||
        world->GetPlayer(0) == nullptr || PlaySession() == nullptr)
        return false;
    ++s_profileRunProgress.m_ticksInPlay;
    return true;
}

/// Game ticks of play a profile run waits for: the milestones have been checked by then.
constexpr int kProfileRunPlayTicks = 8;

/// Ends the run once play has taken its ticks.
class ProfileRunCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        if (CountProfileRunTickInPlay() && s_profileRunProgress.m_ticksInPlay >= kProfileRunPlayTicks)
            PostQuitOnce(s_profileRunProgress.m_quitPosted);
    }
};

/// One run of the game with "-save:Run" over the demo tree and `documents`, ended by the
/// countdown `registerServices` registers (by default once play has taken its ticks) within a
/// generous frame bound; afterwards `documents` holds the save folder's files as the run left them.
void RunProfileGame(
    ProfileRunDocuments& documents, const std::function<void()>& registerServices = [] {
        RegisterService(&CreateOnHeap<ProfileRunCountdown, CountdownTimer>, EService_CountdownTimer);
    })
{
    s_profileRunProgress = ProfileRunProgress{};
    PlatformParts parts = FrameClockedParts(1.0 / 120.0);
    static_cast<NullHostProcess&>(*parts.m_process).SetArguments({u"tamsol", u"-save:Run"});
    auto& files = static_cast<MemoryHostFileSystem&>(*parts.m_fileSystem);
    PlatformBackends platform(std::move(parts));
    std::string error;
    ASSERT_TRUE(PutDemoTreeInMemory(files, TAMSOL_DATA_SRC_DIR, error)) << error;
    for (const auto& [path, bytes] : documents)
        ASSERT_TRUE(files.AddFile(path, bytes)) << path;

    LevelData::Get().Reset();
    ForgetDataReports();
    s_profileRunReports.clear();
    const DataReportHook previousHook = SetDataReportHook(&CollectProfileRunReport);
    PlatformBackends* const previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    {
        ServiceRegistryScope registry;
        registerServices();
        FrameLimitVariable frames(kRunQuitFrameBound);
        EnvironmentVariable screenshot("TAMSOL_SCREENSHOT", nullptr);
        const GameRunSeeds seeds;
        EXPECT_EQ(GameMain(), 0);
    }
    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    SetDataReportHook(previousHook);
    LevelData::Get().Reset();
    EXPECT_TRUE(s_profileRunProgress.m_quitPosted)
        << "the run ended by its frame bound after " << s_profileRunProgress.m_ticksInPlay << " game ticks of play";

    documents.clear();
    for (const std::string& path : {kProfileRunSave, kProfileRunConfig, kProfileRunRefused, kProfileRunRefusedAgain})
    {
        std::vector<uint8_t> bytes;
        if (files.GetFileBytes(path, bytes))
            documents[path] = bytes;
    }
}

/// The driving camera seen in play: when the player first sits in the car, and after C.
struct CameraChoiceSeen
{
    int32_t m_first = -1;
    int32_t m_afterC = -1;
};

CameraChoiceSeen s_cameraChoice;
bool s_cameraChoicePressesC = false;
constexpr uint8_t kCameraChoiceKey = 46; // C
constexpr int kCameraChoiceTickOfC = 3;
constexpr int kCameraChoiceTicks = 8;

int32_t CameraChoiceMode()
{
    const MainCamera* const camera = GetMainCamera();
    return camera != nullptr ? camera->GetModeType() : -1;
}

/// Notes the camera once the player sits in the car and, when asked, presses C; then the run ends.
class CameraChoiceCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        if (!CountProfileRunTickInPlay())
            return;
        const int tick = s_profileRunProgress.m_ticksInPlay;
        auto& keys = static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse());
        if (tick == 1)
            s_cameraChoice.m_first = CameraChoiceMode();
        else if (tick == kCameraChoiceTickOfC && s_cameraChoicePressesC)
            keys.QueueKey(kCameraChoiceKey, true);
        else if (tick == kCameraChoiceTickOfC + 1 && s_cameraChoicePressesC)
            keys.QueueKey(kCameraChoiceKey, false);
        else if (tick == kCameraChoiceTicks)
        {
            s_cameraChoice.m_afterC = CameraChoiceMode();
            PostQuitOnce(s_profileRunProgress.m_quitPosted);
        }
    }
};

/// One run that notes the camera, pressing C when asked.
void RunCameraChoiceGame(ProfileRunDocuments& documents, bool pressC)
{
    s_cameraChoice = CameraChoiceSeen{};
    s_cameraChoicePressesC = pressC;
    // As in a new process, whatever the cameras hold of their own starts afresh.
    CameraProfile::Get().SetDefaultCamera(74);
    RunProfileGame(documents, [] {
        RegisterService(&CreateOnHeap<CameraChoiceCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    ASSERT_GE(s_profileRunProgress.m_ticksInPlay, kCameraChoiceTicks) << "the player reached the car";
}

int CountReportsNaming(const std::string& file)
{
    int count = 0;
    for (const std::string& line : s_profileRunReports)
        count += line.find(file) != std::string::npos ? 1 : 0;
    return count;
}
} // namespace

TEST(ProfileRun, TheNamedSaveAndTheConfigurationSurviveRunsAndDamagedOnesAreRefused)
{
    ProfileRunDocuments documents;
    RunProfileGame(documents);
    ASSERT_EQ(documents.count(kProfileRunSave), 1u) << "run 1 saves the fresh profile under its name";
    ASSERT_EQ(documents.count(kProfileRunConfig), 1u) << "run 1 writes the configuration";
    size_t payloadOffset = 0;
    ASSERT_TRUE(ProfileFileWriter::SavePayloadOf(documents[kProfileRunSave], payloadOffset));
    ASSERT_EQ(documents[kProfileRunSave].size() - payloadOffset, SavePayloadLayout::kSize);

    // The player's files, edited with the builder's writers.
    std::vector<uint8_t> payload(documents[kProfileRunSave].begin() + long(payloadOffset),
                                 documents[kProfileRunSave].end());
    StoreF32(payload.data(), ProgressLayout::kDistance, 1080000.0f);
    ProfileFileWriter::SealSavePayload(payload);
    const std::vector<uint8_t> editedSave = ProfileFileWriter::SaveFile(u"Run", payload);
    std::vector<uint8_t> config = documents[kProfileRunConfig];
    ASSERT_EQ(config.size(), SettingsLayout::kSize);
    EXPECT_EQ(config[SettingsLayout::kRewardFlags], 0) << "nothing earned yet";
    config[SettingsLayout::kRewardFlags + 3] = 3;
    StoreF32(config.data(), SettingsLayout::kSensitivity, 1.2f);
    ProfileFileWriter::SealUserConfig(config);
    documents[kProfileRunSave] = editedSave;
    documents[kProfileRunConfig] = config;

    RunProfileGame(documents);
    ASSERT_EQ(documents.count(kProfileRunConfig), 1u);
    const std::vector<uint8_t>& after = documents[kProfileRunConfig];
    ASSERT_EQ(CheckUserConfigBytes(after.data(), after.size()), EUserConfigCheck_Ok);
    EXPECT_EQ(after[SettingsLayout::kRewardFlags] & 1, 1) << "reward 0 earned from the save's 671 miles";
    EXPECT_EQ(after[SettingsLayout::kRewardFlags + 3], 3) << "reward 3 earned and on, from the configuration";
    EXPECT_EQ(LoadF32(after.data(), SettingsLayout::kSensitivity), 1.2f);
    EXPECT_EQ(documents[kProfileRunSave], editedSave) << "loading leaves the save as it is";
    EXPECT_EQ(documents.count(kProfileRunRefused), 0u);
    EXPECT_EQ(CountReportsNaming("Run.QVRSave"), 0);
    EXPECT_EQ(CountReportsNaming("Config.QVRUser"), 0);

    std::vector<uint8_t> damagedSave = documents[kProfileRunSave];
    damagedSave[payloadOffset + 3000] ^= 0x20;
    std::vector<uint8_t> damagedConfig = documents[kProfileRunConfig];
    damagedConfig[100] ^= 0x20;
    documents[kProfileRunSave] = damagedSave;
    documents[kProfileRunConfig] = damagedConfig;

    RunProfileGame(documents);
    EXPECT_EQ(CountReportsNaming("Run.QVRSave"), 1);
    EXPECT_EQ(CountReportsNaming("Config.QVRUser"), 1);
    EXPECT_EQ(CountReportsNaming("(" + kProfileRunSave + ")"), 1) << "the report names the host file";
    EXPECT_EQ(CountReportsNaming("(" + kProfileRunConfig + ")"), 1) << "the report names the host file";
    EXPECT_EQ(documents[kProfileRunSave], damagedSave) << "a refused save is never written over";
    EXPECT_EQ(documents[kProfileRunRefused], damagedConfig) << "the damaged configuration is kept aside";
    const std::vector<uint8_t>& rewritten = documents[kProfileRunConfig];
    EXPECT_EQ(CheckUserConfigBytes(rewritten.data(), rewritten.size()), EUserConfigCheck_Ok);

    std::vector<uint8_t> damagedAgain = documents[kProfileRunConfig];
    damagedAgain.resize(1000);
    documents[kProfileRunConfig] = damagedAgain;
    RunProfileGame(documents);
    EXPECT_EQ(documents[kProfileRunRefused], damagedConfig) << "the first refused copy is kept";
    EXPECT_EQ(documents[kProfileRunRefusedAgain], damagedAgain) << "the second one is kept beside it";
    EXPECT_EQ(CountReportsNaming("kept as Config.QVRUser.refused.2"), 1);
    for (const std::string& line : s_profileRunReports)
    {
        if (line.find("Config.QVRUser") != std::string::npos)
        {
            EXPECT_EQ(line.find('\\'), std::string::npos) << "the configuration's report names it with '/': " << line;
        }
    }
}

TEST(ProfileRun, TheDrivingCameraChosenWithCIsKeptForTheNextRun)
{
    ProfileRunDocuments documents;
    RunCameraChoiceGame(documents, true);
    EXPECT_EQ(s_cameraChoice.m_first, 74) << "a new configuration starts on the chase camera";
    EXPECT_EQ(s_cameraChoice.m_afterC, 77) << "C changes to the bonnet camera";
    ASSERT_EQ(documents.count(kProfileRunConfig), 1u);
    EXPECT_EQ(LoadU32(documents[kProfileRunConfig].data(), SettingsLayout::kCameraMode), 77u)
        << "the choice is in the configuration";

    RunCameraChoiceGame(documents, false);
    EXPECT_EQ(s_cameraChoice.m_first, 77) << "the next run starts on the camera of the configuration";
    EXPECT_EQ(s_cameraChoice.m_afterC, 77);
}
