/*
 * Drives a RenderQueue without a renderer: packets are submitted by hand, sorted and executed for
 * one view, and a recording executor notes the pass and bins of each range. The pass cases and the
 * observer test pin down which bin range runs in which pass and when the shadow passes are left
 * out. Other tests cover the limits of the list, view groups, developer reports, render commands
 * and the pass after the last view. The final test uses the process-wide queue with its own
 * drawing path, to follow draw-once entries through the second opaque pass. Sorting has to come
 * before execution, since a range is a contiguous run of the sorted list.
 */
#include "render/queue/RenderQueue.h"

#include "render/effects/EffectInstance.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/core/RenderHandleTables.h"
#include "render/device/RenderSettings.h"
#include "render/device/RenderStateCache.h"
#include "render/core/RenderView.h"
#include "tests/render/queue/DrawListTestEntries.h"

#include "core/app/application/DevReport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
/// Logs every executed range as "<pass>:<bin>,<bin>...".
class RecordingRangeExecutor final : public DrawRangeExecutor
{
public:
    // The queue is passed in because the fixture owns a separate one; reading the pass from
    // RenderQueue::Instance() would report another queue's state.
    explicit RecordingRangeExecutor(RenderQueue& queue) : m_queue(queue) {}
    void ExecuteRange(DrawListEntry* first, DrawListEntry* last) override
    {
        std::string line = std::to_string(m_queue.GetCurrentPass()) + ":";
        for (DrawListEntry* entry = first; entry != last; ++entry)
            line += (entry == first ? "" : ",") + std::to_string(GetSortKeyBin(entry->m_key));
        m_log.push_back(line);
    }
    std::vector<std::string> m_log;

private:
    RenderQueue& m_queue;
};

// Counts how often the queue applies viewport and fog while it executes a view; the pass cases
// expect 3 with the shadow passes and 1 without them.
class CountingViewParameters final : public ViewParameters
{
public:
    void ApplyViewportAndFog() override { ++m_applied; }
    uint32_t m_applied = 0;
};

class RenderQueueTest : public testing::Test
{
protected:
    RenderQueueTest()
    {
        EXPECT_EQ(m_queue->Create(), 0);
        m_queue->SetRangeExecutor(&m_executor);
        // Shadows are on by default here, so a test that expects no shadow passes has to switch
        // them off itself.
        RenderSettings::SetShadowsEnabled(true);
    }
    ~RenderQueueTest() override
    {
        m_queue->Destroy();
        // The setting outlives the test, so the value saved when the fixture was constructed is
        // written back.
        RenderSettings::SetShadowsEnabled(m_shadowsWere);
    }

    /// A packet of the view that draws a sprite material of the bin.
    RenderPacket* Packet(uint32_t view, uint32_t kind = ERenderPacketKind_Model)
    {
        RenderPacket& packet = m_entries.m_packets.emplace_back();
        packet.m_kind = kind;
        packet.m_viewIndex = view;
        packet.m_id = m_nextId++;
        return &packet;
    }
    // Submits one packet whose bin is carried by its Substance material. The material parameter
    // set is null, which leaves the sprite material as the source of the key.
    void SubmitSprite(uint32_t view, uint32_t bin)
    {
        RenderMaterial& material = m_materials.emplace_back();
        material.m_renderBin = static_cast<uint8_t>(bin);
        SubstanceBlock& block = m_substances.emplace_back();
        block.m_material = &material;
        RenderPacket* packet = Packet(view);
        packet->m_componentMask = PacketComponentBit(EPacketComponent_Substance);
        packet->m_blocks[EPacketComponent_Substance] = &block;
        m_queue->Submit(packet, &m_entries.m_geometry, nullptr);
    }
    void SubmitBins(uint32_t view, std::initializer_list<uint32_t> bins)
    {
        for (uint32_t bin : bins)
            SubmitSprite(view, bin);
    }
    // Runs the steps in the order the queue needs: the ranges are taken from the sorted list, so
    // packets submitted later need another Sort before they can be executed.
    void SortAndExecute(uint32_t view)
    {
        m_queue->ResetBuffers();
        m_queue->Sort();
        m_queue->ExecuteView(view, m_view);
    }

    // Initialised before the constructor body changes the setting, so it holds the value from
    // before the test.
    bool m_shadowsWere = RenderSettings::GetShadowsEnabled();
    // Declared ahead of m_executor, which binds a reference to *m_queue; members are initialised
    // in the order of declaration.
    std::unique_ptr<RenderQueue> m_queue = std::make_unique<RenderQueue>();
    RecordingRangeExecutor m_executor{*m_queue};
    CountingViewParameters m_view;
    DrawListTestEntries m_entries;
    // Blocks point to materials and packets to blocks, so the containers must not move their
    // elements as more are submitted; a deque does not when it grows at the end.
    std::deque<RenderMaterial> m_materials;
    std::deque<SubstanceBlock> m_substances;
    uint32_t m_nextId = 0;
};

struct PassCase
{
    const char* m_name;
    bool m_shadowByte;
    bool m_shadowSetting;
    std::vector<uint32_t> m_bins;
    std::vector<std::string> m_expected;
    uint32_t m_viewportApplications;
};

class RenderQueuePassTest : public RenderQueueTest, public testing::WithParamInterface<PassCase>
{
};

TEST_P(RenderQueuePassTest, RunsThePassesOverTheBinRangesOfTheView)
{
    const PassCase& c = GetParam();
    // The shadow passes need both switches: the queue's own flag, off in the night case, and the
    // global setting. The cases turn off one at a time.
    m_queue->SetShadowPassesEnabled(c.m_shadowByte);
    RenderSettings::SetShadowsEnabled(c.m_shadowSetting);
    for (uint32_t bin : c.m_bins)
        SubmitSprite(3, bin);
    SubmitBins(4, {0, 34, 60});   // another view's work is never touched
    SortAndExecute(3);
    EXPECT_EQ(m_executor.m_log, c.m_expected) << c.m_name;
    EXPECT_EQ(m_view.m_applied, c.m_viewportApplications) << c.m_name;
    EXPECT_EQ(m_queue->GetCurrentViewIndex(), 3u);
}

// One or two bins for each range, in no sorted order. Bin 94 is in no expected line: it is queued,
// but no pass draws it.
const std::vector<uint32_t> kAllRanges = {60, 40, 36, 34, 33, 12, 0, 94};
// Shadow bins run only if the view also has opaque work, so 34, 36 and 56 give just "2:56". With
// 12 and 70 there is no shadow work and therefore no redraw in pass 8; bin 12 runs in pass 2 and
// again in 17. As no translucent range follows to set pass 2 again, bin 70 is drawn in pass 17.
// Pass 17 draws bin 12 but not bin 0, although both belong to the opaque range.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderQueuePassTest,
    testing::Values(
        PassCase{"day with shadows", true, true, kAllRanges,
                 {"2:0,12", "2:33", "4:34", "5:34", "6:36", "8:0,12", "17:12", "2:40", "2:60"}, 3},
        PassCase{"night never runs 34 and 36 and draws the opaque range once", false, true, kAllRanges,
                 {"2:0,12", "2:33", "17:12", "2:40", "2:60"}, 1},
        PassCase{"shadows switched off", true, false, kAllRanges, {"2:0,12", "2:33", "17:12", "2:40", "2:60"}, 1},
        PassCase{"no opaque work, no shadow passes", true, true, {34, 36, 56}, {"2:56"}, 1},
        PassCase{"the last range keeps the pass it finds", true, true, {12, 70}, {"2:12", "17:12", "17:70"}, 1}),
    [](const testing::TestParamInfo<PassCase>& entry) { return "Case" + std::to_string(entry.index); });

/// Logs into the executor's log what it is told around each pass, as "[<stage> <entries>" and "]".
class RecordingPassObserver final : public RenderPassObserver
{
public:
    // Writes into the executor's log, so that brackets and ranges appear in the order in which
    // they really happen.
    explicit RecordingPassObserver(std::vector<std::string>& log) : m_log(log) {}
    void BeginPass(uint32_t viewIndex, ERenderPassStage stage, const DrawListEntry* first,
                   const DrawListEntry* last) override
    {
        m_log.push_back("[" + std::string(RenderPassStageName(stage)) + " " + std::to_string(last - first) + " v" +
                        std::to_string(viewIndex));
    }
    void EndPass(uint32_t, ERenderPassStage) override { m_log.push_back("]"); }

private:
    std::vector<std::string>& m_log;
};

TEST_F(RenderQueueTest, APassObserverIsToldAroundEveryPassWithItsEntriesAndNoneAfterItGoes)
{
    RecordingPassObserver observer(m_executor.m_log);
    m_queue->SetPassObserver(&observer);
    SubmitBins(3, {60, 40, 36, 34, 33, 12, 0});
    SortAndExecute(3);
    // Every range stands between its own pair of brackets, and the count in the opening one equals
    // the number of bins listed after it. The opaque and the reduced-light pass report the same 2
    // entries.
    const std::vector<std::string> expected = {
        "[opaque 2 v3",        "2:0,12", "]", "[after opaque 1 v3", "2:33", "]",
        "[shadow 1 1 v3",      "4:34",   "]", "[shadow 2 1 v3",     "5:34", "]",
        "[after shadow 1 v3",  "6:36",   "]", "[reduced light 2 v3", "8:0,12", "]",
        "[trees 2 1 v3",       "17:12",  "]", "[translucent 1 v3",  "2:40", "]",
        "[last (post, HUD) 1 v3", "2:60", "]"};
    EXPECT_EQ(m_executor.m_log, expected);

    // The observer is a local and has to be removed before the test ends. The list is still
    // sorted, so the view can be executed again: 9 ranges and no brackets.
    m_queue->SetPassObserver(nullptr);
    m_executor.m_log.clear();
    m_queue->ExecuteView(3, m_view);
    EXPECT_EQ(m_executor.m_log.front(), "2:0,12");
    EXPECT_EQ(m_executor.m_log.size(), 9u);
}

TEST_F(RenderQueueTest, AnEmptyListExecutesNothing)
{
    // With no entries even the last range is skipped, although a view with work gets it when it is
    // empty.
    SortAndExecute(0);
    m_queue->EndViews();
    EXPECT_TRUE(m_executor.m_log.empty());
    EXPECT_EQ(m_view.m_applied, 0u);
}

TEST_F(RenderQueueTest, PassesReachTheRenderStateCache)
{
    // Bin 0 runs in pass 2, bin 34 in 4 and 5, then bin 0 again in 8. There is no bin 12 or
    // translucent work to change the pass afterwards, so 8 remains in the queue and in the state
    // cache's pending material.
    SubmitBins(0, {0, 34});
    SortAndExecute(0);
    EXPECT_EQ(m_queue->GetCurrentPass(), uint32_t{ERenderPassId_ReducedLight});
    EXPECT_EQ(RenderStateCache::Instance().GetPendingMaterial().m_passMode, uint32_t{ERenderPassId_ReducedLight});
}

TEST_F(RenderQueueTest, PacketsOfKindFourNeverReachTheListAndKindFiveAlways)
{
    // The packet is turned away in Submit itself, so the count is already 0 before any sorting.
    m_queue->Submit(Packet(0, ERenderPacketKind_NotQueued), &m_entries.m_geometry, nullptr);
    EXPECT_EQ(m_queue->GetDrawList()->GetCount(), 0u);
    m_queue->Submit(Packet(0, ERenderPacketKind_MemoryDraw5), &m_entries.m_geometry, nullptr);
    EXPECT_EQ(m_queue->GetDrawList()->GetCount(), 1u);
}

TEST_F(RenderQueueTest, TheEntryBeyondTheCapacityIsDroppedAndTheFrameStillRuns)
{
    // These packets have no Substance material and so land in bin 0; the one submitted after them
    // is for bin 40, so its loss can be seen in the log.
    for (uint32_t i = 0; i < DrawList::kCapacity; ++i)
        m_queue->Submit(Packet(0), &m_entries.m_geometry, nullptr);
    SubmitSprite(0, 40);
    EXPECT_EQ(m_queue->GetDrawList()->GetCount(), DrawList::kCapacity);
    SortAndExecute(0);
    // Had the extra entry been kept, a "2:40" line would stand between the two. The second line is
    // the empty last range.
    ASSERT_EQ(m_executor.m_log.size(), 2u);
    // With n entries the line has n digits "0" and n - 1 commas after "2:", hence 2n - 1
    // characters; the whole list was executed.
    EXPECT_EQ(m_executor.m_log[0].size(), std::string("2:").size() + 2 * DrawList::kCapacity - 1);
    EXPECT_EQ(m_executor.m_log[1], "2:");
    m_queue->Clear();
    EXPECT_EQ(m_queue->GetDrawList()->GetCount(), 0u);
}

TEST_F(RenderQueueTest, View17DrawsInTheGroupOfView1)
{
    SubmitBins(1, {10});
    // The group has four bits, 17 & 15 = 1, so executing view 17 finds the entry submitted by view
    // 1.
    SortAndExecute(17);
    EXPECT_EQ(m_executor.m_log, (std::vector<std::string>{"2:10", "2:"}));
}

// The report hook is a plain function without a context argument, so the collecting vector has to
// be reached through a global. It must be set whenever CollectReport is installed.
std::vector<std::string>* g_reports = nullptr;
void CollectReport(const char* message, const char*, const char*, int)
{
    g_reports->push_back(message);
}

TEST_F(RenderQueueTest, AViewPastTheKeysViewGroupsIsReportedWhenItSubmits)
{
    std::vector<std::string> reports;
    g_reports = &reports;
    const DevReportHook previous = SetDevReportHook(CollectReport);
    // View 15 is the highest index with a group of its own, so it reports nothing.
    SubmitBins(15, {10});
    EXPECT_TRUE(reports.empty());
    // Two submissions by the same view must give one report, not two.
    SubmitBins(17, {10, 11});
    SubmitBins(16, {10});
    // The earlier hook goes back in before the pointer is cleared, so no report can reach
    // CollectReport with a null vector.
    SetDevReportHook(previous);
    g_reports = nullptr;
    ASSERT_EQ(reports.size(), 2u) << "once per view";
    EXPECT_NE(reports[0].find("view 17"), std::string::npos) << reports[0];
    EXPECT_TRUE(reports[0].ends_with("drawn with view 1")) << reports[0];
    EXPECT_NE(reports[1].find("view 16"), std::string::npos) << reports[1];
    // One entry from view 15, two from view 17 and one from view 16: the report does not reject
    // the packet.
    EXPECT_EQ(m_queue->GetDrawList()->GetCount(), 4u) << "the entries are still queued";
}

TEST_F(RenderQueueTest, EndViewsSetsPass15OnlyForLastBinWorkOfViewGroup0)
{
    // Bin 60 is last-range work but belongs to view 1, and view 0 has only opaque work, so
    // EndViews must leave the pass alone.
    SubmitBins(1, {60});
    SubmitBins(0, {10});
    SortAndExecute(0);
    m_queue->EndViews();
    EXPECT_EQ(m_queue->GetCurrentPass(), uint32_t{ERenderPassId_Main});
    // The list was not cleared, so this adds to the two earlier entries. Now group 0 has
    // last-range work and EndViews moves on to the final pass.
    SubmitBins(0, {93});
    SortAndExecute(0);
    m_queue->EndViews();
    EXPECT_EQ(m_queue->GetCurrentPass(), uint32_t{ERenderPassId_ViewsEnded});
    EXPECT_EQ(RenderStateCache::Instance().GetPendingMaterial().m_passMode, uint32_t{ERenderPassId_ViewsEnded});
}

TEST_F(RenderQueueTest, RenderCommandsBecomeCommandEntriesAndTheCommandListEmpties)
{
    // The keys differ only in their lowest bits, which SortKey leaves at zero, so sorting must
    // compare the whole key and not just its fields. The pointers are appended in reverse, so the
    // order checked below can only come from Sort.
    RenderCommand commands[2] = {{5, SortKey(0, 60) + 1}, {5, SortKey(0, 60) + 2}};
    RenderCommand* pointers[2] = {&commands[1], &commands[0]};
    EXPECT_EQ(m_queue->GetCommandList().AppendAll(pointers, 2), 2u);
    // Moves the commands into the draw list as entries that point back to them, so the commands
    // must live until those entries are no longer used.
    m_queue->ExecuteCommands();
    EXPECT_EQ(m_queue->GetCommandList().GetCount(), 0u);
    ASSERT_EQ(m_queue->GetDrawList()->GetCount(), 2u);
    m_queue->Sort();
    DrawListEntry* entries = m_queue->GetDrawList()->begin();
    EXPECT_EQ(entries[0].GetCommand(), &commands[0]);
    EXPECT_EQ(entries[1].GetCommand(), &commands[1]);
    // A command entry has no material, so code that walks the list must not assume one.
    EXPECT_EQ(entries[0].m_material, nullptr);
}

/// A sprite slot instance that draws nothing on a device: it logs the ids of the packets it draws.
class LoggingSpriteInstance final : public EffectInstance
{
public:
    explicit LoggingSpriteInstance(std::vector<uint32_t>& drawn) : m_drawn(drawn) {}
    uint32_t Begin() override { return 1; }
    void BeginPass(uint32_t) override {}
    void EndPass() override {}
    void End() override {}
    DeviceResult CommitChanges() override { return kDeviceOk; }
    void Draw(const RenderPacket& packet, const GeometryRecord&) override { m_drawn.push_back(packet.m_id); }

private:
    std::vector<uint32_t>& m_drawn;
};

// No range executor is installed here: the queue draws through the effect slot itself, because
// that path is what writes the skip marker.
TEST(RenderQueueDrawOnceTest, DrawOnceEntriesBecomeASkipMarkerThatTheSecondOpaquePassPasses)
{
    const bool shadowsWere = RenderSettings::GetShadowsEnabled();
    RenderSettings::SetShadowsEnabled(true);
    RenderQueue& queue = RenderQueue::Instance();
    ASSERT_EQ(queue.Create(), 0);
    // The instance writes through a reference to this vector, so it must exist until the queue has
    // finished drawing.
    std::vector<uint32_t> drawn;
    queue.SetEffectSlot(EEffectType_Sprite, new LoggingSpriteInstance(drawn));
    queue.SetShadowPassesEnabled(true);

    GeometryRecord geometry{};
    geometry.m_drawKind = EGeometryDrawKind_FromBuffer;
    RenderMaterial shadowMaterial;
    shadowMaterial.m_renderBin = kRenderBinShadow;
    SubstanceBlock shadowSubstance{};
    shadowSubstance.m_material = &shadowMaterial;
    RenderPacket packets[5] = {};
    for (uint32_t id = 0; id < 5; ++id)
    {
        packets[id].m_kind = ERenderPacketKind_Model;
        packets[id].m_effectType = EEffectType_Sprite;
        packets[id].m_id = id;
        packets[id].m_flags = id < 3 ? RenderPacket::kDrawOnceFlag : 0;   // 0-2 draw once, 3 always
    }
    // Only packet 4 has a material and goes to the shadow bin. Without that shadow work there
    // would be no second opaque pass to test.
    packets[4].m_componentMask = PacketComponentBit(EPacketComponent_Substance);
    packets[4].m_blocks[EPacketComponent_Substance] = &shadowSubstance;
    for (RenderPacket& packet : packets)
        queue.Submit(&packet, &geometry, nullptr);

    CountingViewParameters view;
    queue.ResetBuffers();
    queue.Sort();
    queue.ExecuteView(0, view);

    // Pass 2 draws the opaque range (the draw-once entries sort after the other by their key bit),
    // the shadow passes draw 4 twice, and pass 8 draws the opaque range again without 0-2.
    EXPECT_EQ(drawn, (std::vector<uint32_t>{3, 0, 1, 2, 4, 4, 3}));
    // The sorted opaque range is 3, 0, 1, 2. The draw-once run starts at index 1, so the first of
    // its entries has become the marker, and its count of 3 is the length of the run.
    const DrawListEntry& marker = queue.GetDrawList()->begin()[1];
    EXPECT_TRUE(marker.IsControl());
    EXPECT_EQ(marker.GetControlKind(), uint32_t{EDrawControlKind_Skip});
    EXPECT_EQ(marker.GetControlSkipCount(), 3u);
    EXPECT_EQ(GetSortKeyBin(marker.m_key), 0u) << "the marker keeps its key, so later searches still work";

    EXPECT_EQ(queue.Destroy(), 0);
    RenderSettings::SetShadowsEnabled(shadowsWere);
}
}
