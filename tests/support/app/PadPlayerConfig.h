#pragma once

// The user configuration of a player with the demo's bindings (of the keyboard or the pad), for game
// runs driven by scripted keys or pad buttons.
#include "control/input/UiActionDefinitions.h"
#include "core/files/MemoryConfigFiles.h"
#include "core/input/InputService.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/UserConfigBlock.h"
#include "tools/content/DemoInputData.h"
#include "tools/content/ProfileFileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

/// Where a game run finds the user configuration.
inline const std::string kPadRunConfig = "/home/player/Documents/My Games/Tamsol Pelorand/Config.QVRUser";

/// A player's configuration: the bindings of the demo's binding files of `bindingSet` and the
/// device slot chosen.
inline std::vector<uint8_t> PlayerConfigWithBindings(size_t bindingSet, int deviceSlot)
{
    MemoryConfigFiles files;
    for (size_t domain = 0; domain < DemoInputData::kDomains; ++domain)
    {
        std::vector<uint8_t> text;
        std::string error;
        EXPECT_TRUE(DemoInputData::BuildBindingFile(bindingSet, domain, text, error)) << error;
        files.Add(DemoInputData::kBindingFilePaths[bindingSet][domain], std::string(text.begin(), text.end()));
    }
    ConfigFileSlots* const previous = InstallConfigFileSlots(&files);
    UiActionDefinitions bindings;
    for (size_t domain = 0; domain < DemoInputData::kDomains; ++domain)
    {
        bindings.ResetDomain(int(domain));
        EXPECT_TRUE(bindings.ParseBindingFile(int(domain), DemoInputData::kBindingFilePaths[bindingSet][domain]));
    }
    InstallConfigFileSlots(previous);
    UserConfigDefaults defaults;
    defaults.m_bindingTable = bindings.GetBindingTable();
    std::vector<uint8_t> config = ProfileFileWriter::DefaultUserConfig(defaults);
    config[SettingsLayout::kInputDeviceKind] = uint8_t(deviceSlot);
    ProfileFileWriter::SealUserConfig(config);
    return config;
}

/// The configuration of a player who chose the pad: the pad's slot and the pad's bindings, as the
/// demo's pad binding files give them.
inline std::vector<uint8_t> PadPlayerConfig()
{
    return PlayerConfigWithBindings(2, InputService::kPadSlot);
}
