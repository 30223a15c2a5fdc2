// Fuzz target: 1284 bytes taken as the stored binding table (the profile's copy; shorter inputs
// are padded with zeros), then read by the three action domains and updated against an input
// service. No count word, kind byte, slot count or input code may index past the table or the
// service's arrays; every state reads a value in [-1, 1] (no input is down), and the display
// texts of every action are found or fall back.
#include "fuzz/FuzzCheck.h"
#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "control/input/UiActionDefinitions.h"
#include "core/input/InputActions.h"
#include "core/input/InputBinding.h"
#include "core/input/InputService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(UiActionDefinitions::kBindingTableSize, 0);
    if (size != 0)
        std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    const auto definitions = std::make_unique<UiActionDefinitions>();
    definitions->SetBindingTable(bytes.data());
    Check(std::memcmp(definitions->GetBindingTable(), bytes.data(), bytes.size()) == 0);

    const auto input = std::make_unique<InputService>();
    InputService* const previous = GetService<InputService>(EService_InputService);
    SetService<InputService>(EService_InputService, input.get());
    {
        FrontendActionFlags frontend;
        SimulationActionFlags simulation;
        VisualsActionFlags visuals;
        InputActionDomain* const domains[] = {&frontend, &simulation, &visuals};
        for (InputActionDomain* domain : domains)
        {
            domain->Reset();
            domain->Update();
            domain->BlockAllHeld();
            domain->Update();
            const InputDomainRange& range = kInputDomainRanges[domain->GetDomain()];
            for (int action = 0; action < EInputAction_Count; ++action)
            {
                const InputActionState* const state = domain->GetActionState(action);
                Check((state != nullptr) == range.HasRecord(action));
                if (state != nullptr)
                    Check(std::isfinite(state->m_value) && state->m_value >= -1.0f && state->m_value <= 1.0f);
            }
        }
    }
    SetService<InputService>(EService_InputService, previous);

    InputActionMap& map = GetGlobalActionMap();
    for (int action = 0; action < EInputAction_Count; ++action)
    {
        const char16_t* second = nullptr;
        const char16_t* const first = map.GetActionButtonText(GetInputActionName(action), &second);
        (void)first;
        (void)second;
    }
    return 0;
}
