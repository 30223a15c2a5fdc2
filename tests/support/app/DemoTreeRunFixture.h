#pragma once

// The game on the null backends, its clock moving a fixed step each frame (so that its frames come
// by themselves and game time passes alike however busy the machine is), its data the content
// builder's demo tree (built once a process), put in memory beside the program,
// its traffic drawn from a fixed seed.
#include "core/time/PerfTimer.h"
#include "platform/PlatformBackends.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullGraphicsSystem.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/GameRunSeeds.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tools/content/DemoData.h"
#include "tests/support/app/RunForcedStart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DemoTreeRunFixture : public ::testing::Test
{
protected:
    /// The program's folder in the memory file system: the tree lies beside the program.
    static constexpr const char* kProgramFolder = "/game/";
    static constexpr const char* kProgramPath = "/game/tamsol-pelorand";

    static PlatformParts Parts() { return FrameClockedParts(1.0 / 60.0); }

    void SetUp() override
    {
        m_previous = InstallPlatform(&m_backends);
        PerfTimer::QueryFrequency();
        std::string error;
        m_tree = SharedDemoTreeBytes(TAMSOL_DATA_SRC_DIR, kRunForcedStart, error);
        ASSERT_NE(m_tree, nullptr) << error;
        Files().SetExecutablePath(kProgramPath);
    }

    void TearDown() override
    {
        InstallPlatform(m_previous);
        PerfTimer::QueryFrequency();
    }

    MemoryHostFileSystem& Files() { return static_cast<MemoryHostFileSystem&>(m_backends.GetFileSystem()); }
    NullGraphicsSystem& Graphics() { return static_cast<NullGraphicsSystem&>(m_backends.GetGraphics()); }

    /// The bytes the builder wrote for a file of its table (the tree is built once a process and
    /// kept in memory); empty when it wrote none.
    std::vector<uint8_t> ReadTreeFile(const DemoFile& file) const
    {
        if (m_tree != nullptr)
            for (const auto& [treePath, bytes] : m_tree->m_files)
                if (treePath == file.m_treePath)
                    return bytes;
        return {};
    }

    /// Puts a file of the tree into memory beside the program.
    bool AddTreeFile(const DemoFile& file, std::vector<uint8_t> bytes)
    {
        return Files().AddFile(kProgramFolder + file.m_treePath, std::move(bytes));
    }

    PlatformBackends m_backends{Parts()};
    PlatformBackends* m_previous = nullptr;
    ServiceRegistryScope m_registry;
    EnvironmentVariable m_screenshot{"TAMSOL_SCREENSHOT", nullptr};
    const DemoTreeBytes* m_tree = nullptr;
    GameRunSeeds m_seeds;
};
