/*
 * Packs the project's effect sources into an archive and checks that the registry turns each entry
 * into a usable effect. The fixture does the packing in its set-up and stores the archive in a
 * test file system, so a test starts with the archive in place, an empty registry and a report
 * count of zero. The test then loads through the null device's factory and compares the registry
 * with the packer's own list of entries.
 */
#include "core/files/DataFileReport.h"
#include "platform/effects/EffectPayloadEffect.h"
#include "render/effects/Effect.h"
#include "render/effects/EffectDefinitions.h"
#include "render/effects/NameId.h"
#include "render/effects/ResourceRegistry.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/NullGraphicsFixture.h"
#include "tools/content/EffectArchivePacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
int s_reports = 0;
void CountReport(const char*)
{
    ++s_reports;
}

/// The effect archive the content builder packs from the project's effect sources, loaded by
/// the game's loader onto the null device.
class PackedEffectArchiveLoad : public NullGraphicsFixture
{
protected:
    void SetUp() override
    {
        NullGraphicsFixture::SetUp();
        ASSERT_TRUE(m_files.IsReady());
        const std::filesystem::path sources =
            std::filesystem::path(TAMSOL_DATA_SRC_DIR) / EffectArchivePacker::kSourceFolder;
        std::vector<uint8_t> archive;
        std::string error;
        ASSERT_TRUE(m_packer.Pack(sources, archive, error)) << error;
        m_files.Put("GPUPrograms/AllShaders.chunk", archive);
        s_reports = 0;
        ForgetDataReports();
        // The hook is shared by the whole process, so the earlier one is kept and TearDown puts it
        // back.
        m_previousHook = SetDataReportHook(&CountReport);
    }
    void TearDown() override
    {
        // Dropping the registry first lets its effects go while this test's hook is still
        // installed.
        m_registry.reset();
        SetDataReportHook(m_previousHook);
        ForgetDataReports();
        ClearEffectDefinitionMasks();
    }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    EffectArchivePacker m_packer;
    std::unique_ptr<ResourceRegistry> m_registry = std::make_unique<ResourceRegistry>();
    DataReportHook m_previousHook = nullptr;
};
} // namespace

TEST_F(PackedEffectArchiveLoad, EveryPackedEntryBecomesAnEffectUnderItsKey)
{
    const uint32_t loaded = m_registry->LoadEffectArchive(Factory(), ResourceRegistry::kEffectArchivePath, true);
    const auto& entries = m_packer.GetEntries();
    // With no entries, the count comparisons and the loop below could pass without testing a
    // single effect.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(loaded, entries.size());
    // A repeated key would count twice in the load result but appear once in this list, so both
    // sizes matching the entry count also shows that the packed keys are distinct.
    EXPECT_EQ(m_registry->GetLoadedEffects().size(), entries.size());
    EXPECT_EQ(s_reports, 0);
    for (const auto& entry : entries)
    {
        SCOPED_TRACE(entry.m_name);
        Effect* const effect = m_registry->FindEffect(entry.m_key);
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(effect->GetTechnique().IsValid());
        for (const uint32_t level : {1u, 2u, 3u})
            EXPECT_EQ(effect->SelectTechnique(level), kDeviceOk);
    }

    // The draw code's keys for a plain world material find their effect, with the parameters the
    // binders look up.
    const Effect* world = m_registry->FindEffect(StaticEffectKey(0));
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(world->FindParameter(NameId("g_ObjectToWorld")).m_handle.IsValid());
    EXPECT_NE(m_registry->FindEffect(PlainEffectKey(EEffectType_PostProcessSingleTransform)), nullptr);

    m_registry->UnloadEffects();
    // The node count covers more than effects: a load that builds definitions also adds a built-in
    // shadow set, and unloading has to remove that too.
    EXPECT_EQ(m_registry->GetNodeCount(), 0u);
}
