/*
 * Checks how archive entries are parsed and how the registry loads, replaces, skips and unloads
 * the effects in them. Tests write small archives with the helpers below, load them through the
 * null device's factory and look at the registry, the collected reports and the number of live
 * device objects. The report hook, the definition masks and the render settings are shared by the
 * process, so the fixture or the test that changes them puts them back. Effects have to be
 * released before the device that made them, which sets the order of every clean-up here.
 */
#include "render/effects/EffectArchive.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/DataFileReport.h"
#include "core/files/FourCC.h"
#include "platform/effects/EffectPayloadEffect.h"
#include "render/effects/Effect.h"
#include "render/effects/EffectDefinitions.h"
#include "render/effects/NameId.h"
#include "render/device/RenderDevice.h"
#include "render/effects/ResourceRegistry.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/NullGraphicsFixture.h"
#include "tests/render/effects/EffectTestPayloads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace EffectTestPayloads;

namespace
{
constexpr const char* kPath = ResourceRegistry::kEffectArchivePath;
// PutArchive stores under this path while Load asks for kPath, so the two have to lead to the same
// file.
constexpr const char* kHostPath = "GPUPrograms/AllShaders.chunk";

/// One archive entry to write.
struct Entry
{
    uint32_t m_tag = EffectArchiveFormat::kTag;
    uint8_t m_version = EffectArchiveFormat::kWrittenVersion;
    std::vector<uint8_t> m_bytes;
};

/// A "GPUS" entry of the written version.
Entry Gpus(EffectKey key, const std::vector<uint8_t>& payload)
{
    // BuildEntry puts the key in front of the payload, so the entry is eight bytes longer than the
    // payload itself.
    return {EffectArchiveFormat::kTag, EffectArchiveFormat::kWrittenVersion,
            EffectArchiveFormat::BuildEntry(key, payload.data(), uint32_t(payload.size()))};
}

/// A version-0 entry: the mask, then the code.
Entry Version0(uint32_t mask, const std::vector<uint8_t>& payload)
{
    Entry entry{EffectArchiveFormat::kTag, 0, {}};
    // The mask goes out lowest byte first: 0x8334 becomes 34 83 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        entry.m_bytes.push_back(uint8_t(mask >> shift));
    entry.m_bytes.insert(entry.m_bytes.end(), payload.begin(), payload.end());
    return entry;
}

/// Collects development reports.
std::vector<std::string> s_archiveReports;
void CollectReport(const char* message)
{
    s_archiveReports.emplace_back(message);
}

// Gives each test an empty registry, an empty report list and cleared definition masks, and fails
// a test that leaves device objects behind.
class EffectArchiveTest : public NullGraphicsFixture
{
protected:
    void SetUp() override
    {
        NullGraphicsFixture::SetUp();
        ASSERT_TRUE(m_files.IsReady());
        s_archiveReports.clear();
        ForgetDataReports();
        m_previousHook = SetDataReportHook(&CollectReport);
        ClearEffectDefinitionMasks();
        // This baseline is taken after the base set-up and before a load, so EffectObjects counts
        // what the test itself made.
        m_deviceObjects = m_system.GetLiveObjectCount();   // the device's own surfaces
    }
    void TearDown() override
    {
        m_registry.reset();   // effects go before the device
        SetDataReportHook(m_previousHook);
        ForgetDataReports();
        ClearEffectDefinitionMasks();
        // With the registry gone the live count must be back at the baseline. The subtraction is
        // unsigned, so falling below the baseline would give a huge number and fail as well.
        EXPECT_EQ(EffectObjects(), 0u) << "effects left behind";
    }

    // Writes the entries in the order given, which fixes the index that a report names. A second
    // call stores a new archive under the same path. A failed assertion in here ends only this
    // helper, and the calling test still carries on.
    void PutArchive(const std::vector<Entry>& entries, EChunkLayout layout = EChunkLayout_Streamed)
    {
        ChunkArchiveWriter writer(layout);
        for (const Entry& entry : entries)
            ASSERT_TRUE(writer.AddEntry(entry.m_tag, entry.m_version, entry.m_bytes.data(),
                                        uint32_t(entry.m_bytes.size()), "effect"));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(writer.Write(bytes, error)) << error;
        m_files.Put(kHostPath, bytes);
    }

    uint32_t Load(bool buildDefinitions = true)
    {
        return m_registry->LoadEffectArchive(Factory(), kPath, buildDefinitions);
    }

    /// Device objects made since the test began (the effects').
    size_t EffectObjects() const { return m_system.GetLiveObjectCount() - m_deviceObjects; }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    size_t m_deviceObjects = 0;
    std::unique_ptr<ResourceRegistry> m_registry = std::make_unique<ResourceRegistry>();
    DataReportHook m_previousHook = nullptr;
};
} // namespace

TEST(EffectArchiveFormat, EntriesRoundTripAndShortOrLargeOnesAreRefused)
{
    const std::vector<uint8_t> code = {1, 2, 3};
    // The entry is a type word, a mask word and the code: 4 + 4 + 3 = 11 bytes.
    const std::vector<uint8_t> bytes = EffectArchiveFormat::BuildEntry({0x8334, 8}, code.data(), 3);
    EffectArchiveEntry entry;
    ASSERT_EQ(EffectArchiveFormat::ParseEntry(1, bytes.data(), uint32_t(bytes.size()), entry), EEffectEntryResult_Ok);
    EXPECT_EQ(entry.m_key, EffectKey(0x8334, 8));
    ASSERT_EQ(entry.m_codeBytes, 3u);
    EXPECT_EQ(std::vector<uint8_t>(entry.m_code, entry.m_code + 3), code);

    // Version 0: the first word is the mask and the type is the uber effect's.
    ASSERT_EQ(EffectArchiveFormat::ParseEntry(0, bytes.data(), uint32_t(bytes.size()), entry), EEffectEntryResult_Ok);
    // Read as version 0, the same 11 bytes give the type word 8 as the mask, and the remaining 11
    // - 4 = 7 bytes, the mask word included, count as code.
    EXPECT_EQ(entry.m_key, EffectKey(8, 8));
    EXPECT_EQ(entry.m_codeBytes, 7u);

    struct Damaged
    {
        const char* m_what;
        uint8_t m_version;
        uint32_t m_bytes;
        EEffectEntryResult m_expected;
    };
    // One zeroed buffer serves all rows, since each row passes its own length. It is one byte over
    // the limit so that the largest length still lies inside it.
    const std::vector<uint8_t> big(EffectArchiveFormat::kMaxEntryBytes + 1, 0);
    const Damaged damaged[] = {
        {"version 1 without its mask", 1, 7, EEffectEntryResult_TooShort},
        {"version 0 without its mask", 0, 3, EEffectEntryResult_TooShort},
        {"empty", 2, 0, EEffectEntryResult_TooShort},
        {"one byte over 32 KB", 1, EffectArchiveFormat::kMaxEntryBytes + 1, EEffectEntryResult_TooLarge},
    };
    for (const Damaged& d : damaged)
        EXPECT_EQ(EffectArchiveFormat::ParseEntry(d.m_version, big.data(), d.m_bytes, entry), d.m_expected)
            << d.m_what;
    // The limit itself is allowed: an entry of exactly kMaxEntryBytes parses, and one byte more is
    // too large.
    EXPECT_EQ(EffectArchiveFormat::ParseEntry(1, big.data(), EffectArchiveFormat::kMaxEntryBytes, entry),
              EEffectEntryResult_Ok);
}

TEST_F(EffectArchiveTest, EntriesRegisterUnderTheKeyTheirVersionGives)
{
    // The version-0 entry stores no type, so it must turn up under type 8, while the other two
    // carry their type with them.
    PutArchive({Version0(0x8334, TechniquePayload({{"t_2x"}})), Gpus({0, 2}, TechniquePayload({{"t_2x"}})),
                Gpus({0x374, 8}, TechniquePayload({{"t_2x"}}))});
    EXPECT_EQ(Load(), 3u);
    EXPECT_NE(m_registry->FindEffect({0x8334, 8}), nullptr);
    Effect* particle = m_registry->FindEffect({0, 2});
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->GetEffectKey(), EffectKey(0, 2));
    EXPECT_TRUE(particle->FindParameter(NameId("g_fAlpha")).m_handle.IsValid());
    EXPECT_NE(m_registry->FindEffect({0x374, 8}), nullptr);
    // A lookup is limited to its category: the key {0, 2} belongs to an effect, so asking for a
    // parameter set under it finds nothing.
    EXPECT_EQ(m_registry->Find(0, 2, EResourceCategory_ParameterSet), nullptr);
    // The list keeps the order of the archive and is not sorted by key.
    EXPECT_EQ(m_registry->GetLoadedEffects(),
              (std::vector<EffectKey>{{0x8334, 8}, {0, 2}, {0x374, 8}}));
    // Built definitions: the draw code's keys now carry the required masks.
    EXPECT_EQ(GetEffectDefinitionMasks().m_static, 0x334u);
    EXPECT_TRUE(s_archiveReports.empty());

    m_registry->UnloadEffects();
    EXPECT_TRUE(m_registry->GetLoadedEffects().empty());
    EXPECT_EQ(m_registry->GetNodeCount(), 0u);
    EXPECT_EQ(EffectObjects(), 0u);
}

TEST_F(EffectArchiveTest, PackedArchiveLoadsTheSame)
{
    // Only the writer is told the layout. Load is called as for a streamed archive, so the loader
    // has to work it out from the file.
    PutArchive({Gpus({0, 5}, TechniquePayload({{"t_2x"}})), Gpus({0, 6}, TechniquePayload({{"t_2x"}}))},
               EChunkLayout_Packed);
    EXPECT_EQ(Load(), 2u);
    EXPECT_NE(m_registry->FindEffect({0, 5}), nullptr);
    EXPECT_NE(m_registry->FindEffect({0, 6}), nullptr);
}

TEST_F(EffectArchiveTest, DuplicateKeyReplacesTheEarlierEffectAndKeepsItsReferences)
{
    PutArchive({Gpus({0, 2}, TechniquePayload({{"t_2x"}}, 0.25f))});
    ASSERT_EQ(Load(), 1u);
    Effect* first = m_registry->FindEffect({0, 2});
    ASSERT_NE(first, nullptr);
    // The count is now two, one for the registry and one for this outside holder, and the
    // replacement is expected to take over both.
    first->AddRef();   // a holder besides the registry
    const EffectHandle firstAlpha = first->FindParameter(NameId("g_fAlpha")).m_handle;
    ASSERT_TRUE(firstAlpha.IsValid());

    // Loading again: the same key, a different effect.
    PutArchive({Gpus({0, 2}, TechniquePayload({{"t_2x"}}, 0.75f)), Gpus({0, 3}, TechniquePayload({{"t_2x"}}))});
    // Clearing the log here makes the Destroy count below cover the second load alone.
    Log().Clear();
    EXPECT_EQ(Load(), 2u);
    Effect* second = m_registry->FindEffect({0, 2});
    ASSERT_NE(second, nullptr);
    // The new effect starts with the two references of the one it replaced, so the outside
    // holder's later release still balances. The old pointer is not used after the reload.
    EXPECT_EQ(second->GetReferenceCount(), 2u);
    const auto* alpha = second->GetParameters().Find(NameId("g_fAlpha"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->m_value.m_data.m_floats[0], 0.75f);
    // The first effect had its last release: its device effect is gone.
    EXPECT_EQ(Log().Count(EGraphicsCall_Destroy), 1u);
    // The replaced key is not added again: {0, 2} is still listed once, ahead of the new {0, 3}.
    EXPECT_EQ(m_registry->GetLoadedEffects(), (std::vector<EffectKey>{{0, 2}, {0, 3}}));
}

TEST_F(EffectArchiveTest, DuplicateWithinOneArchiveIsListedOnce)
{
    PutArchive({Gpus({0x10, 8}, TechniquePayload({{"t_2x"}}, 0.25f)),
                Gpus({0x10, 8}, TechniquePayload({{"t_2x"}}, 0.5f))});
    // The result counts entries that loaded, not distinct keys, so two entries with one key give
    // 2.
    EXPECT_EQ(Load(), 2u);
    EXPECT_EQ(m_registry->GetLoadedEffects(), std::vector<EffectKey>{EffectKey(0x10, 8)});
    EXPECT_EQ(m_registry->GetNodeCount(), 2u);   // the effect and the built-in shadow set
    // The later entry wins: the value is its 0.5 and not the 0.25 of the first.
    EXPECT_EQ(m_registry->FindEffect({0x10, 8})->GetParameters().Find(NameId("g_fAlpha"))->m_value.m_data.m_floats[0],
              0.5f);
    // The replaced effect's device object is already released at this point, without waiting for
    // an unload.
    EXPECT_EQ(EffectObjects(), 1u);
}

TEST_F(EffectArchiveTest, OversizedDamagedAndForeignEntriesAreSkippedAndTheRestLoads)
{
    // A payload padded past 32 KB by a long technique source.
    EffectPayloadWriter big;
    big.AddFloat("g_fAlpha", 1.0f);
    // The run of spaces is as long as the whole limit, so the payload is too large even before its
    // other content and the key are added.
    big.AddTechnique("t_2x", std::string(EffectArchiveFormat::kMaxEntryBytes, ' ') + "void main() {}", "void main() {}");
    const std::vector<uint8_t> bigPayload = big.Write();
    const std::vector<uint8_t> garbage(100, 0xAB);
    // The payload would load under the right tag, so it is the tag that keeps this entry out. It
    // is passed over without a report, which is why three reports and not four are expected below.
    Entry foreign{fourCC("MDXB"), 9, TechniquePayload({{"t_2x"}})};
    // Six bytes cannot hold the type and mask words, which need eight.
    Entry shortEntry{EffectArchiveFormat::kTag, 1, {1, 0, 0, 0, 2, 0}};

    // The indexes are 0 good, 1 oversized, 2 foreign, 3 short, 4 refused by the device and 5 good.
    // Foreign entries take up an index too, so the reports name 1, 3 and 4.
    PutArchive({Gpus({0, 1}, TechniquePayload({{"t_2x"}})), Gpus({0, 4}, bigPayload), foreign, shortEntry,
                Gpus({0, 5}, garbage), Gpus({0, 7}, TechniquePayload({{"t_2x"}}))});
    EXPECT_EQ(Load(), 2u);
    EXPECT_NE(m_registry->FindEffect({0, 1}), nullptr);
    EXPECT_EQ(m_registry->FindEffect({0, 4}), nullptr);   // over 32 KB: refused
    EXPECT_EQ(m_registry->FindEffect({0, 5}), nullptr);   // code the device refuses
    EXPECT_NE(m_registry->FindEffect({0, 7}), nullptr);
    EXPECT_EQ(m_registry->GetLoadedEffects(), (std::vector<EffectKey>{{0, 1}, {0, 7}}));
    // The oversized and the short entry, and the one whose code the device refuses, each by its index.
    ASSERT_EQ(s_archiveReports.size(), 3u);
    EXPECT_NE(s_archiveReports[0].find("entry 1 \"GPUS\": effect skipped"), std::string::npos) << s_archiveReports[0];
    EXPECT_NE(s_archiveReports[0].find("limit"), std::string::npos) << s_archiveReports[0];
    EXPECT_NE(s_archiveReports[1].find("entry 3 \"GPUS\": effect skipped"), std::string::npos) << s_archiveReports[1];
    EXPECT_NE(s_archiveReports[1].find("shorter"), std::string::npos) << s_archiveReports[1];
    EXPECT_NE(s_archiveReports[2].find("entry 4 \"GPUS\": the graphics device cannot make"), std::string::npos)
        << s_archiveReports[2];
    // The two effects that loaded are the only device objects left, so the refused code left
    // nothing behind.
    EXPECT_EQ(EffectObjects(), 2u);
}

TEST_F(EffectArchiveTest, MissingArchiveLoadsNothingButStillBuildsDefinitions)
{
    // The masks were cleared in the set-up. Without the flag they stay zero, and with it they are
    // filled even though there is no archive to read.
    EXPECT_EQ(Load(false), 0u);
    EXPECT_EQ(GetEffectDefinitionMasks().m_car, 0u);
    EXPECT_EQ(Load(true), 0u);
    EXPECT_EQ(GetEffectDefinitionMasks().m_car, 0x374u);
    EXPECT_EQ(m_registry->GetNodeCount(), 1u);   // only the built-in shadow set
}

TEST_F(EffectArchiveTest, EffectThatKeyIsTakenByAnotherCategoryIsNotRegistered)
{
    // The registry keeps the address of this local object, which dies with the test body, while
    // the registry lives until TearDown. The Remove at the end must therefore stay.
    RegistryEntry set(0x20, 8);
    ASSERT_TRUE(m_registry->Insert(EResourceCategory_ParameterSet, &set));
    PutArchive({Gpus({0x20, 8}, TechniquePayload({{"t_2x"}}))});
    EXPECT_EQ(Load(), 0u);
    EXPECT_EQ(m_registry->Find(0x20, 8, EResourceCategory_Any), &set);
    EXPECT_TRUE(m_registry->GetLoadedEffects().empty());
    // The effect that could not be registered must be released again, or its device object would
    // still be counted here.
    EXPECT_EQ(EffectObjects(), 0u);
    m_registry->Remove(0x20, 8);
}

TEST_F(EffectArchiveTest, ShaderLevelChangeReselectsEveryLoadedTechnique)
{
    PutArchive({Gpus({0, 1}, TechniquePayload({{"t_2x"}, {"t_11"}})),
                Gpus({0x334, 8}, TechniquePayload({{"t_30"}, {"t_2x"}}))});
    ASSERT_EQ(Load(), 2u);
    // The device effect keeps an index into its payload's techniques, and this turns the index
    // back into a name. The cast relies on the factory making EffectPayloadEffect objects.
    const auto name = [&](EffectKey key) {
        const Effect* effect = m_registry->FindEffect(key);
        const auto& device = static_cast<const EffectPayloadEffect&>(*effect->GetDeviceEffect());
        return std::string(device.GetPayload().GetTechniques()[device.GetCurrentTechnique()].m_name);
    };
    // Made with the first valid technique.
    EXPECT_EQ(name({0, 1}), "t_2x");
    EXPECT_EQ(name({0x334, 8}), "t_30");

    RenderSettings::RestoreLoadValues();
    // A level change reaches the loaded effects through this selector, which is the registry here.
    RenderSettings::SetTechniqueSelector(m_registry.get());
    RenderSettings::SetShaderLevel(1);
    EXPECT_EQ(name({0, 1}), "t_11");
    EXPECT_EQ(name({0x334, 8}), "t_30");   // level 1 looks no higher than "t_14": the first valid one serves
    RenderSettings::SetShaderLevel(2);
    EXPECT_EQ(name({0, 1}), "t_2x");
    // Level 2 does not consider "t_30", although it is valid and comes first in the payload.
    EXPECT_EQ(name({0x334, 8}), "t_2x");
    // The settings outlive this test, so the selector is cleared before TearDown destroys the
    // registry it points to.
    RenderSettings::SetTechniqueSelector(nullptr);
    RenderSettings::RestoreLoadValues();
}

TEST_F(EffectArchiveTest, RendererLoadUsesTheRenderDeviceAndJoinsItsLossAndLevelWalks)
{
    PutArchive({Gpus({0, 1}, TechniquePayload({{"t_2x"}, {"t_11"}}))});
    RenderDevice& device = GetRenderDevice();
    EXPECT_EQ(m_registry->LoadEffectArchive(kPath, true), 0u);   // no device yet: nothing loaded
    ASSERT_EQ(device.Initialise(reinterpret_cast<WindowHandle>(uintptr_t(0x1234))), kDeviceOk);
    ASSERT_EQ(device.CreateDevice(0, 0, true), kDeviceOk);

    RenderSettings::RestoreLoadValues();
    EXPECT_EQ(m_registry->LoadEffectArchive(kPath, true), 1u);
    // The load that finds the device by itself also signs the registry up as the device's effects
    // listener, and UnloadEffects signs it off again.
    EXPECT_EQ(device.GetListener(ERenderDeviceClient_Effects), m_registry.get());
    RenderSettings::SetShaderLevel(1);
    const Effect* effect = m_registry->FindEffect({0, 1});
    ASSERT_NE(effect, nullptr);
    // The test sets no technique selector of its own, so the switch to "t_11" shows that level
    // changes reach the registry without the caller's help.
    EXPECT_EQ(effect->GetTechnique(), effect->GetDeviceEffect()->GetTechniqueByName("t_11"));

    // Unloading comes before Shutdown because the effects were made on this device and must be
    // released while it exists.
    m_registry->UnloadEffects();
    EXPECT_EQ(device.GetListener(ERenderDeviceClient_Effects), nullptr);
    device.Shutdown();
    RenderSettings::RestoreLoadValues();
}
