// The weighted lists of vehicle models ambient traffic draws from.
#include "tests/world/WorldFrameFixture.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelTable.h"
#include "world/GameWorld.h"

#include <map>
#include <set>
#include <utility>

namespace
{
/// The loaded models, the model table, the spooler's ambient set and the reserved models of one case.
struct ModelWorld
{
    // The models the cache reports as held, in this order. The expected lists follow the same
    // order, without the skipped models.
    std::vector<uint32_t> m_loaded;
    // Flags by model id. An id that is missing here has no record in the model table, which is
    // different from a record with flags 0.
    std::map<uint32_t, uint32_t> m_recordFlags;
    // Model id and its ambient byte. The byte becomes the weight when it is above 2.
    std::vector<std::pair<uint16_t, uint8_t>> m_ambient;
    std::set<uint32_t> m_reserved;
    // Not read by a fake: Build hands these ids to the world before each build.
    std::vector<uint32_t> m_withheld;
};

// Shared by all the fakes and kept from one test to the next, so each test assigns it before it
// builds the lists.
ModelWorld s_models;

class FakeCache : public VehicleDefinitionCache
{
public:
    int32_t GetHeldModels(uint32_t* outIds, int32_t max) const override
    {
        // Never writes more than max ids, so the caller's buffer bounds the copy and further
        // models are left out.
        const int32_t count = int32_t(std::min<size_t>(s_models.m_loaded.size(), size_t(max)));
        std::copy_n(s_models.m_loaded.begin(), count, outIds);
        return count;
    }
};

class FakeModelTable : public VehicleModelTable
{
public:
    const VehicleModelRecord* FindModel(uint32_t modelId) const override
    {
        const auto found = s_models.m_recordFlags.find(modelId);
        if (found == s_models.m_recordFlags.end())
            return nullptr;
        // A map keeps its elements in place, so a pointer returned for one model stays valid when
        // another is looked up. The record is reset on every call so that no flags of an earlier
        // lookup remain.
        VehicleModelRecord& record = m_records[modelId];
        record = VehicleModelRecord{};
        record.m_flags = uint16_t(found->second);
        return &record;
    }

private:
    mutable std::map<uint32_t, VehicleModelRecord> m_records;
};

class FakeAmbientSpooler : public SpoolableResourceManager
{
public:
    // The arrays are rebuilt on every call, so the returned pointers hold only until the next one.
    // For another resource kind the pointers are still set, but the count is 0.
    int32_t GetAmbientIds(int kind, const uint16_t*& ids, const uint8_t*& flags) const override
    {
        m_ids.clear();
        m_flags.clear();
        for (const auto& [id, flag] : s_models.m_ambient)
        {
            m_ids.push_back(id);
            m_flags.push_back(flag);
        }
        ids = m_ids.data();
        flags = m_flags.data();
        return kind == EResourceKind_Vehicle ? int32_t(m_ids.size()) : 0;
    }
    mutable std::vector<uint16_t> m_ids;
    mutable std::vector<uint8_t> m_flags;
};

class FakeReservingVehicles : public FrameVehicleSystem
{
public:
    bool IsModelReserved(uint32_t modelId) const override { return s_models.m_reserved.count(modelId) != 0; }
};

using Weights = std::vector<std::pair<uint32_t, float>>;

Weights WeightsOf(const TrafficModelList& list)
{
    Weights weights;
    for (int32_t i = 0; i < list.m_count; ++i)
        weights.emplace_back(list.m_entries[i].m_modelId, list.m_entries[i].m_weight);
    return weights;
}

constexpr uint32_t kAmbient = VehicleModelTable::kFlagAmbient;
constexpr uint32_t kSpecial = VehicleModelTable::kFlagSpecial;
constexpr uint32_t kRare = VehicleModelTable::kFlagRare;

// The cases fill this by position, so the order of the fields here and in ModelWorld must match
// the braces below.
struct WeightCase
{
    const char* m_name;
    ModelWorld m_models;
    Weights m_all;
    // The sum of the weights before they are divided by it: two models of weight 3 give 6 here and
    // 0.5 each in the list.
    float m_allTotal;
    Weights m_plain;
    float m_plainTotal;
};

class TrafficModelWeightsTest : public WorldFrameFixture
{
protected:
    TrafficModelWeightsTest()
    {
        // The fakes stand in the table before the test body makes its GameWorld, and the
        // destructor empties the slots because the fakes end with the fixture.
        ServiceTable[EVehicleService_DefinitionCache] = &m_cache;
        ServiceTable[EVehicleService_ModelTable] = &m_table;
        ServiceTable[EService_SpoolableResourceManager] = &m_spooler;
        ServiceTable[EService_VehicleSystem] = &m_vehicles;
    }
    ~TrafficModelWeightsTest() override
    {
        // The ids come from different enums, and the list in the loop needs one common type, hence
        // the casts.
        for (const int id : {int(EVehicleService_DefinitionCache), int(EVehicleService_ModelTable),
                             int(EService_SpoolableResourceManager), int(EService_VehicleSystem)})
            ServiceTable[id] = nullptr;
    }

    void Build(GameWorld& world, TrafficModelList& all, TrafficModelList& plain)
    {
        for (const uint32_t id : s_models.m_withheld)
            world.WithholdTrafficModel(id);
        world.BuildTrafficModelWeights(all, plain);
    }

    FakeCache m_cache;
    FakeModelTable m_table;
    FakeAmbientSpooler m_spooler;
    FakeReservingVehicles m_vehicles;
};

class TrafficModelWeightsCases : public TrafficModelWeightsTest, public testing::WithParamInterface<WeightCase>
{
};
} // namespace

TEST_P(TrafficModelWeightsCases, BuildsBothListsNormalisedByTheirOwnTotals)
{
    const WeightCase& c = GetParam();
    s_models = c.m_models;
    GameWorld world;
    TrafficModelList all;
    TrafficModelList plain;
    Build(world, all, plain);
    const Weights gotAll = WeightsOf(all);
    const Weights gotPlain = WeightsOf(plain);
    // A fatal check, because the loop below indexes both lists up to this size.
    ASSERT_EQ(gotAll.size(), c.m_all.size());
    for (size_t i = 0; i < gotAll.size(); ++i)
    {
        EXPECT_EQ(gotAll[i].first, c.m_all[i].first) << "entry " << i;
        EXPECT_FLOAT_EQ(gotAll[i].second, c.m_all[i].second) << "entry " << i;
    }
    ASSERT_EQ(gotPlain.size(), c.m_plain.size());
    for (size_t i = 0; i < gotPlain.size(); ++i)
    {
        EXPECT_EQ(gotPlain[i].first, c.m_plain[i].first) << "plain entry " << i;
        EXPECT_FLOAT_EQ(gotPlain[i].second, c.m_plain[i].second) << "plain entry " << i;
    }
    EXPECT_FLOAT_EQ(all.m_total, c.m_allTotal);
    EXPECT_FLOAT_EQ(plain.m_total, c.m_plainTotal);
    // Whether a list can be drawn from follows from its total and not from its length: two entries
    // of weight zero still give false.
    EXPECT_EQ(all.CanDrawFrom(), c.m_allTotal > 0.0f);
    EXPECT_EQ(plain.CanDrawFrom(), c.m_plainTotal > 0.0f);
}

// A recorded ambient model weighs 3, but membership in the ambient set takes precedence: byte 5
// weighs 5 and byte 2 weighs 0, record or not. In the subset case 50 and 52 weigh 3 each and 51
// weighs 6, so the total is 12 and the shares are 0.25, 0.5 and 0.25. Model 51 is special and
// stays out of the plain list, whose total of 6 gives 0.5 and 0.5. A model without a record also
// stays out of the plain list. With a total of 0 the weights remain 0 instead of being divided.
INSTANTIATE_TEST_SUITE_P(
    Models, TrafficModelWeightsCases,
    testing::Values(
        WeightCase{"ARecordedModelWeighsThreeAndTheListSumsToOne",
                   {{10, 11}, {{10, kAmbient}, {11, kAmbient}}, {}, {}, {}},
                   {{10, 0.5f}, {11, 0.5f}}, 6.0f, {{10, 0.5f}, {11, 0.5f}}, 6.0f},
        WeightCase{"ReservedWithheldAndVariantModelsAreSkipped",
                   {{10, 11, 12, 0x1010, 0x8011}, {{10, kAmbient}, {11, kAmbient}, {12, kAmbient},
                                                   {0x1010, kAmbient}, {0x8011, kAmbient}},
                    {{12, 9}}, {10}, {11}},
                   {{12, 1.0f}}, 9.0f, {{12, 1.0f}}, 9.0f},
        WeightCase{"AnAmbientByteAboveTwoIsTheWeightElseZero",
                   {{20, 21, 22}, {{20, kAmbient}, {21, kAmbient}, {22, kAmbient}}, {{20, 5}, {21, 2}, {22, 3}}, {}, {}},
                   {{20, 5.0f / 8.0f}, {21, 0.0f}, {22, 3.0f / 8.0f}}, 8.0f,
                   {{20, 5.0f / 8.0f}, {21, 0.0f}, {22, 3.0f / 8.0f}}, 8.0f},
        WeightCase{"AnAmbientModelNeedsNoRecord",
                   {{30}, {}, {{30, 4}}, {}, {}}, {{30, 1.0f}}, 4.0f, {}, 0.0f},
        WeightCase{"WithoutFlag02ARecordedModelIsSkippedAndFlag20WeighsNothing",
                   {{40, 41, 42}, {{40, 0}, {41, kAmbient | kRare}, {42, kAmbient}}, {}, {}, {}},
                   {{41, 0.0f}, {42, 1.0f}}, 3.0f, {{41, 0.0f}, {42, 1.0f}}, 3.0f},
        WeightCase{"ThePlainListIsASubsetNormalisedOnItsOwn",
                   {{50, 51, 52}, {{50, kAmbient}, {51, kAmbient | kSpecial}, {52, kAmbient}}, {{51, 6}}, {}, {}},
                   {{50, 0.25f}, {51, 0.5f}, {52, 0.25f}}, 12.0f, {{50, 0.5f}, {52, 0.5f}}, 6.0f},
        WeightCase{"AZeroTotalKeepsItsZerosAndCannotBeDrawnFrom",
                   {{60, 61}, {{60, kAmbient | kRare}, {61, kAmbient | kRare}}, {}, {}, {}},
                   {{60, 0.0f}, {61, 0.0f}}, 0.0f, {{60, 0.0f}, {61, 0.0f}}, 0.0f},
        WeightCase{"NoLoadedModelsGiveEmptyLists", {{}, {}, {}, {}, {}}, {}, 0.0f, {}, 0.0f}),
    [](const testing::TestParamInfo<WeightCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(TrafficModelWeightsTest, AModelThatLeavesTheAmbientSetKeepsItsLastWeight)
{
    // Model 70 has no record and takes 7 from its ambient byte, while 71 has a record and weighs
    // 3, so the total is 10.
    s_models = ModelWorld{{70, 71}, {{71, kAmbient}}, {{70, 7}}, {}, {}};
    GameWorld world;
    TrafficModelList all;
    TrafficModelList plain;
    Build(world, all, plain);
    ASSERT_EQ(all.m_count, 2);
    EXPECT_FLOAT_EQ(all.m_total, 10.0f);

    s_models.m_ambient.clear();
    // Built again with the same world. Model 70 now has neither a record nor an ambient byte, so
    // only the weight from the first build can keep it in the list.
    Build(world, all, plain);
    ASSERT_EQ(all.m_count, 2) << "a model without a record stays through its remembered weight";
    EXPECT_FLOAT_EQ(all.m_total, 10.0f);
    // Still 7 / 10, as before the ambient set was emptied.
    EXPECT_FLOAT_EQ(all.m_entries[0].m_weight, 0.7f);
}

TEST_F(TrafficModelWeightsTest, AModelBothWithheldAndAmbientIsInNeitherList)
{
    // Withholding wins over the ambient byte of 9, so 80 adds nothing to the total and 81 is left
    // with 3 / 3 = 1.
    s_models = ModelWorld{{80, 81}, {{80, kAmbient}, {81, kAmbient}}, {{80, 9}}, {}, {80}};
    GameWorld world;
    TrafficModelList all;
    TrafficModelList plain;
    Build(world, all, plain);
    // Exact comparison works here because 3 / 3 is exactly 1, whereas the table of cases needs a
    // float tolerance for its quotients.
    EXPECT_EQ(WeightsOf(all), (Weights{{81, 1.0f}}));
    EXPECT_EQ(WeightsOf(plain), (Weights{{81, 1.0f}}));
}
