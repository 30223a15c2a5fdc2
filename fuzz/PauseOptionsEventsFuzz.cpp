// Fuzz target: the events and queries the pause menu and the options pages post, as lines of text
// ("mu_file 3", "stat_cheat 12", "pm_progress_time_-4", "tr_inc_generic" ...). A line "~" and a
// byte presses that key and runs one tick of the pause menu (its code typing reads the keys), "^"
// and a byte releases it, and any other line is posted to the profile and the pause menu handler.
// The settings stay within their ranges, a confirmation never waits longer than its 30 ticks, and
// every text answered is a terminated one.
#include "fuzz/ScriptLines.h"
#include "fuzz/FuzzCheck.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "core/time/PerfTimer.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/PauseMenuHandler.h"
#include "platform/PlatformBackends.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullParts.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "ui/GuiQueryChannel.h"

#include <memory>
#include <string>

namespace
{
/// Reads every text answered to its end.
class CheckedAnswers final : public GuiQueryChannel
{
public:
    void SetText(const char16_t* text) override
    {
        Check(text != nullptr);
        size_t length = 0;
        for (const char16_t* c = text; *c != u'\0'; ++c)
            ++length;
        Check(length < 4096);
        GuiQueryChannel::SetText(text);
    }
};

void CheckSettings(PlayerProfile& profile)
{
    using namespace SettingsLayout;
    uint32_t size = 0;
    const uint8_t* const s = profile.GetSettingsBlock(size);
    Check(s[kEffectsVolume] <= 100 && s[kMusicVolume] <= 100);
    const int16_t channels = LoadI16(s, kChannels);
    Check(channels == 32 || channels == 48 || channels == 64);
    Check(LoadF32(s, kGamma) >= 0.5f && LoadF32(s, kGamma) <= 2.5f);
    Check(LoadF32(s, kTrafficDensity) >= 0.5f && LoadF32(s, kTrafficDensity) <= 1.0f);
    Check(LoadF32(s, kDeadZone) >= 0.0f && LoadF32(s, kDeadZone) <= 0.5f);
    Check(s[kAspect] < 3);
    Check(s[kTextLanguage] < 14 && s[kAudioLanguage] < 14);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlatformBackends backends(MakeNullParts());
    PlatformBackends* const previousPlatform = InstallPlatform(&backends);
    PerfTimer::QueryFrequency();
    auto& clock = static_cast<ManualHostClock&>(backends.GetClock());
    auto& keys = static_cast<ScriptedKeyboardMouseDevice&>(backends.GetKeyboardMouse());
    GameFlowFlags::Get() = GameFlowFlags{};

    const auto events = std::make_unique<EventDispatcher>();
    const auto answers = std::make_unique<CheckedAnswers>();
    const auto input = std::make_unique<InputService>();
    PlatformService platformService;
    ServiceTable[EService_PlatformService] = &platformService;
    ServiceTable[EService_EventDispatcher] = events.get();
    ServiceTable[EService_GuiQueryChannel] = answers.get();
    ServiceTable[EService_InputService] = input.get();
    (void)input->Start();
    MemoryHostFileSystem files;
    {
        PlayerProfile profile(&files);
        ServiceTable[EService_PlayerProfile] = &profile;
        (void)events->Subscribe(&profile);
        PauseMenuHandler pause;
        pause.Open(PauseMenuHandler::EPage_Main, false);
        std::string line;
        auto runLine = [&] {
            if (fuzzing::IsKeyLine(line))
            {
                keys.QueueKey(uint8_t(line[1]), line[0] == '~');
                clock.AdvanceSeconds(0.008);
                input->Update();
                pause.Update();
            }
            else if (!line.empty())
                events->Post(line.c_str());
            CheckSettings(profile);
            Check(pause.GetPendingConfirmation() >= 0 && pause.GetPendingConfirmation() <= 3);
            Check(pause.GetDeadCredit() >= 0);
            line.clear();
        };
        fuzzing::ForEachScriptLine(data, size, line, runLine);
        pause.Close();
        events->Unsubscribe(&profile);
        ServiceTable[EService_PlayerProfile] = nullptr;
    }
    input->Stop();
    ServiceTable[EService_InputService] = nullptr;
    ServiceTable[EService_GuiQueryChannel] = nullptr;
    ServiceTable[EService_EventDispatcher] = nullptr;
    ServiceTable[EService_PlatformService] = nullptr;
    GameFlowFlags::Get() = GameFlowFlags{};
    InstallPlatform(previousPlatform);
    PerfTimer::QueryFrequency();
    return 0;
}
