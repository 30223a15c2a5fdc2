// Fuzz target: the key-mapping pages driven by lines of text. A line "~" followed by a byte presses
// that key scan code and runs one game tick (so the capture sees it), "^" and a byte releases it,
// and any other line is posted as an event with its argument. The section definitions list twelve
// vehicle actions, so the rows and pages reach past the records. The page stays within the page
// count (at least one), the edit copy never changes the game's table before acceptance, and every
// text asked for is answered.
#include "fuzz/ScriptLines.h"
#include "fuzz/FuzzCheck.h"
#include "control/input/KeyMappingScreen.h"
#include "control/input/UiActionDefinitions.h"
#include "core/files/ConfigTokenizerFiles.h"
#include "core/files/MemoryConfigFiles.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "core/time/PerfTimer.h"
#include "platform/PlatformBackends.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/NullParts.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "ui/GuiQueryChannel.h"

#include <cstring>
#include <memory>
#include <string>

namespace
{
const char* const kDefinitions = "SECTION Vehicle\n"
                                 "ACTION ACTION_STRING \"Vehicle_Steer\" DISPLAY_ID 20 END\n"
                                 "ACTION ACTION_STRING \"Vehicle_Accelerate\" DISPLAY_ID 21 END\n"
                                 "ACTION ACTION_STRING \"Vehicle_Reverse\" DISPLAY_ID 22 END\n"
                                 "ACTION ACTION_STRING \"Vehicle_Horn\" DISPLAY_ID 23 END\n"
                                 "ACTION ACTION_STRING \"Vehicle_Handbrake\" DISPLAY_ID 24 END\n"
                                 "ACTION ACTION_STRING \"Vehicle_Lean\" DISPLAY_ID 25 END\n"
                                 "ACTION ACTION_STRING \"Vehicle_Nitro\" DISPLAY_ID 26 END\n"
                                 "ACTION ACTION_STRING \"Vehicle_GetOut\" DISPLAY_ID 27 END\n"
                                 "ACTION ACTION_STRING \"Vehicle_Look_Back\" DISPLAY_ID 28 END\n"
                                 "ACTION ACTION_STRING \"Vehicle_Shoot\" DISPLAY_ID 29 END\n"
                                 "ACTION ACTION_STRING \"Vehicle_Weapon_Next\" DISPLAY_ID 30 END\n"
                                 "ACTION ACTION_STRING \"Unknown_Action\" DISPLAY_ID 31 END\n"
                                 "END\n"
                                 "SECTION Frontend END\n";

/// Answers every text and keeps it, so a null answer is seen.
class CheckedQuery final : public GuiQueryChannel
{
public:
    void SetText(const char16_t* text) override
    {
        Check(text != nullptr);
        for (const char16_t* c = text; *c != u'\0'; ++c)
            (void)*c;
        GuiQueryChannel::SetText(text);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlatformBackends backends(MakeNullParts());
    PlatformBackends* const previousPlatform = InstallPlatform(&backends);
    PerfTimer::QueryFrequency();
    auto& clock = static_cast<ManualHostClock&>(backends.GetClock());
    auto& keys = static_cast<ScriptedKeyboardMouseDevice&>(backends.GetKeyboardMouse());

    MemoryConfigFiles files;
    ConfigFileSlots* const previousFiles = InstallConfigFileSlots(&files);
    files.Add(UiActionDefinitions::kFileName, kDefinitions);
    const auto definitions = std::make_unique<UiActionDefinitions>();
    definitions->LoadUiDefinitions();
    const auto events = std::make_unique<EventDispatcher>();
    const auto query = std::make_unique<CheckedQuery>();
    const auto input = std::make_unique<InputService>();
    PlatformService platformService;
    ServiceTable[EService_PlatformService] = &platformService;
    ServiceTable[EService_InputActionMap] = definitions.get();
    ServiceTable[EService_EventDispatcher] = events.get();
    ServiceTable[EService_GuiQueryChannel] = query.get();
    ServiceTable[EService_InputService] = input.get();
    (void)input->Start();

    const InputBindingTable game = GetGlobalBindingTable();
    {
        KeyMappingScreen screen;
        screen.Initialise();
        std::string line;
        auto runLine = [&] {
            if (fuzzing::IsKeyLine(line))
            {
                keys.QueueKey(uint8_t(line[1]), line[0] == '~');
                clock.AdvanceSeconds(0.008);
                input->Update();
                screen.Update();
            }
            else
            {
                events->Post(line.c_str());
            }
            Check(screen.GetPageCount() >= 1);
            Check(screen.GetPage() >= 0 && screen.GetPage() < screen.GetPageCount());
            Check(screen.GetClosingCountdown() >= 0 && screen.GetClosingCountdown() <= KeyMappingScreen::kClosingTicks);
            line.clear();
        };
        fuzzing::ForEachScriptLine(data, size, line, runLine);
        screen.StopListening();
    }
    // Only an accepted page changes the game's bindings; put them back for the next input.
    GetGlobalBindingTable() = game;

    input->Stop();
    ServiceTable[EService_InputService] = nullptr;
    ServiceTable[EService_GuiQueryChannel] = nullptr;
    ServiceTable[EService_EventDispatcher] = nullptr;
    ServiceTable[EService_InputActionMap] = nullptr;
    ServiceTable[EService_PlatformService] = nullptr;
    InstallConfigFileSlots(previousFiles);
    InstallPlatform(previousPlatform);
    PerfTimer::QueryFrequency();
    return 0;
}
