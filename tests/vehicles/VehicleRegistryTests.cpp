// The three vehicle data services over a real chunk loader reading builder-made archives.
#include "tests/vehicles/VehicleDataTestScope.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkLoader.h"
#include "core/files/FourCC.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/world/DataReportCapture.h"
#include "vehicles/VehicleHandlingFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>

namespace
{
/// One entry of an asset: tag and data.
using AssetEntry = std::pair<uint32_t, std::vector<uint8_t>>;

/// A streamed archive whose entries are inner images of the given entries, one asset each.
std::vector<uint8_t> RegistryTestArchive(const std::vector<std::vector<AssetEntry>>& assets)
{
    // Each asset becomes one entry of the outer archive, in the order given, so the index passed
    // to Load is the asset's index in this list. The helper returns a value, so it can only use
    // EXPECT; the ASSERT macros need a void function.
    ChunkArchiveWriter outer(EChunkLayout_Streamed);
    std::string error;
    for (const std::vector<AssetEntry>& asset : assets)
    {
        ChunkArchiveWriter inner(EChunkLayout_Image);
        for (const auto& [tag, data] : asset)
            EXPECT_TRUE(inner.AddEntry(tag, 1, data.data(), uint32_t(data.size()), "Entry"));
        std::vector<uint8_t> image;
        EXPECT_TRUE(inner.Write(image, error)) << error;
        EXPECT_TRUE(outer.AddEntry(fourCC("SPAS"), 1, image.data(), uint32_t(image.size()), "Asset"));
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(outer.Write(bytes, error)) << error;
    return bytes;
}

/// Loaders over the three services, one per asset of the archive.
class VehicleRegistryTest : public testing::Test
{
protected:
    void Open(const std::vector<std::vector<AssetEntry>>& assets)
    {
        // A failed ASSERT leaves only Open, not the test that called it, so the test goes on with
        // an archive that was not opened.
        ASSERT_TRUE(m_scope.m_files.IsReady());
        m_scope.m_files.Put("Vehicles.sp", RegistryTestArchive(assets));
        ASSERT_TRUE(m_archive.OpenStreamed("Vehicles.sp"));
    }

    /// Loads entry i on a loader of its own; answers the loader's index.
    size_t Load(uint32_t entry)
    {
        // The same three services receive the chunks of every loader, so two loaders compete for
        // the same cache, registry and table. That is what the duplicate tests rely on.
        ChunkResource* const receivers[] = {&m_scope.m_cache, &m_scope.m_registry, &m_scope.m_table};
        m_loaders.push_back(std::make_unique<ChunkLoader>());
        ChunkLoader& loader = *m_loaders.back();
        EXPECT_TRUE(loader.Init(std::begin(receivers), std::end(receivers), 0, nullptr));
        EXPECT_TRUE(loader.LoadEntry(&m_archive, entry));
        // Loading finishes over several polls. The limit of 100 keeps a load that never completes
        // from hanging the test; the checks that follow then fail instead.
        for (int poll = 0; poll < 100 && !loader.Poll(); ++poll)
        {
        }
        return m_loaders.size() - 1;
    }

    // Detaches everything the loader attached, with the notification first, then polls until the
    // loader is done. TearDown calls this for every loader, including those a test has already
    // unloaded, so a second call on one loader has to be harmless.
    void Unload(size_t loader)
    {
        m_loaders[loader]->NotifyBeforeDetach();
        m_loaders[loader]->DetachAll();
        for (int poll = 0; poll < 100 && !m_loaders[loader]->Poll(); ++poll)
        {
        }
    }

    void TearDown() override
    {
        // Loaders let go in the order they were loaded, while the archive and the services still
        // exist. Clearing the vector first would skip the detach steps.
        for (size_t i = 0; i < m_loaders.size(); ++i)
            Unload(i);
        m_loaders.clear();
    }

    // Builds a car model whose first collision shape is raised to the given height. The height
    // shows in GetBoxTop, so two models with one id can be told apart.
    static std::vector<uint8_t> Model(uint32_t id, float boxCentreHeight)
    {
        VehicleModelSpec spec = DemoVehicleData::CarModel(uint16_t(id));
        spec.m_modelId = id;
        Matrix44 matrix = Matrix44::Identity();
        // Row 3 of the matrix holds the translation; its y is the height of the box centre.
        matrix.m_rows[3] = {0.0f, boxCentreHeight, 0.0f, 1.0f};
        spec.m_shapeSets[0].m_shapes[0].m_localMatrix = matrix;
        return WriteVehicleModel(spec);
    }

    VehicleDataTestScope m_scope;
    ChunkArchive m_archive;
    std::vector<std::unique_ptr<ChunkLoader>> m_loaders;
};

constexpr uint32_t kUpvh = fourCC("UPVH");
constexpr uint32_t kVsct = fourCC("VSCT");
constexpr uint32_t kVo3k = fourCC("VO3K");

TEST_F(VehicleRegistryTest, AModelAttachedTwiceKeepsItsFirstDefinitionThroughTheSecondsDetach)
{
    Open({{{kUpvh, Model(11, 0.5f)}}, {{kUpvh, Model(11, 0.9f)}}});
    Load(0);
    VehicleDefinition* const first = m_scope.m_cache.GetDefinition(11);
    ASSERT_NE(first, nullptr);
    // The second model has the same id but a box centre at 0.9. The cache keeps one definition,
    // and the pointer taken before must stay valid and unchanged.
    const size_t second = Load(1);
    EXPECT_EQ(m_scope.m_cache.GetCount(), 1);
    EXPECT_EQ(m_scope.m_cache.GetDefinition(11), first);
    Unload(second);
    EXPECT_EQ(m_scope.m_cache.GetDefinition(11), first);
    // The first model's centre at 0.5 plus a half height of 0.45 gives 0.95. Had the second model
    // replaced it, the top would be 1.35.
    EXPECT_FLOAT_EQ(first->GetBoxTop(), 0.95f);
    Unload(0);
    EXPECT_EQ(m_scope.m_cache.GetCount(), 0);
    EXPECT_EQ(m_scope.m_cache.GetDefinition(11), nullptr);
}

TEST_F(VehicleRegistryTest, HeldModelsListAscendingAndAnUnheldModelGetsTheSmallest)
{
    // The ids arrive as 45, 12, 30 over two loaders, so neither load order nor entry order gives
    // the ascending list expected below.
    Open({{{kUpvh, Model(45, 0.5f)}}, {{kUpvh, Model(12, 0.5f)}, {kUpvh, Model(30, 0.5f)}}});
    Load(0);
    Load(1);
    uint32_t held[17] = {};
    ASSERT_EQ(m_scope.m_cache.GetHeldModels(held, 17), 3);
    EXPECT_EQ(held[0], 12u);
    EXPECT_EQ(held[1], 30u);
    EXPECT_EQ(held[2], 45u);
    EXPECT_EQ(m_scope.m_cache.GetDefinition(99)->GetModelId(), 12u);
    // A use takes model 12 out of the ones on offer: HasDefinition answers false for it, and the
    // fallback for the unknown id 99 moves on to the next smallest, 30.
    m_scope.m_cache.AddUse(12);
    EXPECT_FALSE(m_scope.m_cache.HasDefinition(12));
    EXPECT_EQ(m_scope.m_cache.GetDefinition(99)->GetModelId(), 30u);
    m_scope.m_cache.RemoveUse(12);
    // The second removal has no use left to take away. It must not upset the count, so model 12 is
    // on offer again afterwards.
    m_scope.m_cache.RemoveUse(12);
    EXPECT_TRUE(m_scope.m_cache.HasDefinition(12));
}

TEST_F(VehicleRegistryTest, ASecondModelTableIsIgnoredAndItsDetachLeavesTheFirst)
{
    const DemoVehicleData::VehicleRow first[] = {{5, "First", 2, 0x02}};
    const DemoVehicleData::VehicleRow second[] = {{5, "Second", 3, 0x02}, {6, "Other", 1, 0}};
    Open({{{kVsct, DemoVehicleData::BuildModelTable(first, 1)}},
          {{kVsct, DemoVehicleData::BuildModelTable(second, 2)}}});
    Load(0);
    const size_t later = Load(1);
    ASSERT_NE(m_scope.m_table.FindModel(5), nullptr);
    EXPECT_STREQ(m_scope.m_table.FindModel(5)->m_name, "First");
    // The first table has one row, with id 5, yet counts six records: they are indexed by id, from
    // 0 to 5. Taking in the second table, whose highest id is 6, would have changed this.
    EXPECT_EQ(m_scope.m_table.GetRecordCount(), 6u);
    EXPECT_EQ(m_scope.m_table.FindModel(6), nullptr);
    // The lookup ignores the high bit in 0x1005, so both ids reach the same record.
    EXPECT_EQ(m_scope.m_table.FindModel(0x1005), m_scope.m_table.FindModel(0x0005));
    Unload(later);
    EXPECT_STREQ(m_scope.m_table.FindModel(5)->m_name, "First");
    Unload(0);
    EXPECT_EQ(m_scope.m_table.FindModel(5), nullptr);
}

// Handling blobs follow the opposite rule to models and model tables: the newest one for a key
// replaces the older. Detaching the older must then not remove the entry, because it now belongs
// to the newer blob.
TEST_F(VehicleRegistryTest, TwoBlobsOfOneKeyTheLaterWinsAndTheEarliersDetachLeavesIt)
{
    std::vector<uint8_t> earlier = DemoVehicleData::BuildHandlingBlob(11);
    // A blob starts with its key as a 32-bit little-endian number, here 11, and the handling image
    // follows. The image sets word 0 to the bits of 2000.0f, a value that identifies this blob.
    std::vector<uint8_t> later = {11, 0, 0, 0};
    const std::vector<uint8_t> image = DemoVehicleData::BuildHandlingImage({{0, std::bit_cast<uint32_t>(2000.0f)}});
    later.insert(later.end(), image.begin(), image.end());
    Open({{{kVo3k, earlier}}, {{kVo3k, later}}});
    const size_t first = Load(0);
    Load(1);
    // ReadImage writes into a block that is already filled, so a class preset serves as the base
    // and word 0 shows whether the later image was applied.
    HandlingBlock block = VehicleDefinition::GetClassPreset(1);
    size_t size = 0;
    const uint8_t* const found = m_scope.m_registry.FindImage(11, size);
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(VehicleHandlingFile::ReadImage(block, found, size));
    EXPECT_EQ(block.GetFloat(0), 2000.0f);
    Unload(first);
    EXPECT_NE(m_scope.m_registry.FindImage(11, size), nullptr);
    EXPECT_EQ(m_scope.m_registry.GetCount(), 1);
}

TEST_F(VehicleRegistryTest, TheUpvhHandlerRefusesAttachesPastItsStackAndDetachesInStep)
{
    // The handler is driven directly here, without a loader, so the test controls each attach and
    // detach itself.
    VehicleDefinitionRefStack stack;
    std::vector<std::vector<uint8_t>> models;
    ChunkArchiveWriter writer(EChunkLayout_Image);
    for (uint32_t id = 1; id <= 18; ++id)
    {
        // models keeps the bytes of each entry alive until the archive is written. When the outer
        // vector grows it moves the inner ones, so the data pointers already given to the writer
        // stay valid.
        models.push_back(Model(id, 0.5f));
        ASSERT_TRUE(writer.AddEntry(kUpvh, 1, models.back().data(), uint32_t(models.back().size()), "Model"));
    }
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(writer.Write(image, error));
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(image.data(), image.size()));
    for (uint32_t i = 0; i < 18; ++i)
        stack.AttachChunk(archive, i);
    // Eighteen models were offered and seventeen taken. The refused one still has to be matched by
    // a detach, since each attached chunk gets one.
    EXPECT_EQ(stack.GetCount(), 17);
    EXPECT_EQ(m_scope.m_cache.GetCount(), 17);
    stack.DetachChunk(); // the refused eighteenth
    EXPECT_EQ(m_scope.m_cache.GetCount(), 17);
    // Detaches run in reverse order of attaches, so this one releases model 17 and leaves model 16
    // in place.
    stack.DetachChunk();
    EXPECT_FALSE(m_scope.m_cache.HasDefinition(17));
    EXPECT_TRUE(m_scope.m_cache.HasDefinition(16));
    for (int i = 0; i < 16; ++i)
        stack.DetachChunk();
    EXPECT_EQ(m_scope.m_cache.GetCount(), 0);
}
TEST_F(VehicleRegistryTest, AModelThatCannotGiveAVehicleBodyIsRefusedWithOneLineNamingIt)
{
    // Whole and sound; damaged (its node count runs past the entry); sound but without nodes or
    // collision shapes (an old version's layout).
    std::vector<uint8_t> damaged = Model(22, 0.5f);
    // The count is written over bytes 16 to 19 of the finished model, so the id can still be read
    // and named in the report.
    const uint32_t pastTheEntry = 0x10000000u;
    std::memcpy(damaged.data() + 16, &pastTheEntry, sizeof pastTheEntry);
    VehicleModelSpec old = DemoVehicleData::CarModel(23);
    old.m_modelId = 23;
    old.m_version = 4;
    const std::vector<std::vector<uint8_t>> models = {Model(21, 0.5f), damaged, WriteVehicleModel(old)};
    ChunkArchiveWriter writer(EChunkLayout_Image);
    for (const std::vector<uint8_t>& model : models)
        ASSERT_TRUE(writer.AddEntry(kUpvh, 1, model.data(), uint32_t(model.size()), "Model"));
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(writer.Write(image, error));
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(image.data(), image.size()));

    DataReportCapture reports;
    VehicleDefinitionRefStack stack;
    for (uint32_t i = 0; i < 3; ++i)
        stack.AttachChunk(archive, i);
    EXPECT_EQ(m_scope.m_cache.GetCount(), 1);
    EXPECT_TRUE(m_scope.m_cache.HasDefinition(21));
    EXPECT_FALSE(m_scope.m_cache.HasDefinition(22));
    EXPECT_FALSE(m_scope.m_cache.HasDefinition(23));
    // One line for each refused model and none for the sound one.
    ASSERT_EQ(DataReportCapture::Lines().size(), 2u);
    EXPECT_TRUE(DataReportCapture::Holds("model 22 is damaged or has no collision shape"));
    EXPECT_TRUE(DataReportCapture::Holds("model 23 is damaged or has no collision shape"));
    // Three attaches need three detaches, although only the first one put a model in the cache.
    // The two refused ones come off first.
    for (int i = 0; i < 3; ++i)
        stack.DetachChunk();
    EXPECT_EQ(m_scope.m_cache.GetCount(), 0);
}

} // namespace
