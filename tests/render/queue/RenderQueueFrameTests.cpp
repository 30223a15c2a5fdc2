#include "render/queue/RenderQueue.h"

#include "render/effects/GeometryRecord.h"
#include "render/core/RenderHandleTables.h"
#include "render/effects/RenderPacket.h"
#include "render/device/RenderSettings.h"
#include "tests/render/core/RendererTestFixture.h"

#include <deque>
#include <string>
#include <vector>

namespace
{
/// Logs every executed range as "<view>/<pass>:<bin>,<bin>...".
class ViewRangeLog final : public DrawRangeExecutor
{
public:
    void ExecuteRange(DrawListEntry* first, DrawListEntry* last) override
    {
        const RenderQueue& queue = RenderQueue::Instance();
        std::string line = std::to_string(queue.GetCurrentViewIndex()) + "/" + std::to_string(queue.GetCurrentPass()) + ":";
        for (DrawListEntry* entry = first; entry != last; ++entry)
            line += (entry == first ? "" : ",") + std::to_string(GetSortKeyBin(entry->m_key));
        m_log.push_back(line);
    }
    std::vector<std::string> m_log;
};

/// Each view submits one sprite per bin of its list.
class SubmittingDrawHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        for (uint32_t bin : view.GetId() == 0 ? m_binsOfView0 : m_binsOfOthers)
        {
            RenderMaterial& material = m_materials.emplace_back();
            material.m_renderBin = static_cast<uint8_t>(bin);
            SubstanceBlock& block = m_blocks.emplace_back();
            block.m_material = &material;
            RenderPacket& packet = m_packets.emplace_back();
            packet.m_kind = ERenderPacketKind_Model;
            packet.m_viewIndex = view.GetId();
            packet.m_componentMask = PacketComponentBit(EPacketComponent_Substance);
            packet.m_blocks[EPacketComponent_Substance] = &block;
            RenderQueue::Instance().Submit(&packet, &m_geometry, nullptr);
        }
    }
    std::vector<uint32_t> m_binsOfView0 = {60, 0};
    std::vector<uint32_t> m_binsOfOthers = {40, 10};

private:
    GeometryRecord m_geometry{};
    std::deque<RenderMaterial> m_materials;
    std::deque<SubstanceBlock> m_blocks;
    std::deque<RenderPacket> m_packets;
};

/// The process's queue as the renderer's frame queue.
class RenderQueueFrameTest : public RendererTest
{
protected:
    RenderQueueFrameTest()
    {
        EXPECT_EQ(RenderQueue::Instance().Create(), 0);
        RenderQueue::Instance().SetRangeExecutor(&m_ranges);
        m_renderer.SetFrameQueue(&RenderQueue::Instance());
    }
    ~RenderQueueFrameTest() override
    {
        m_renderer.SetFrameQueue(nullptr);
        RenderQueue::Instance().SetRangeExecutor(nullptr);
        RenderQueue::Instance().Destroy();
    }

    ViewRangeLog m_ranges;
    SubmittingDrawHook m_hook;
};

TEST_F(RenderQueueFrameTest, TheFrameRunsEachViewsOwnEntriesHighestViewFirstAndStartsEmptyEachFrame)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    RenderView* views[3] = {};
    for (RenderView*& view : views)
        m_renderer.CreateBackBufferView(view, &m_hook);
    m_renderer.DestroyView(views[1]);

    for (int frame = 0; frame < 2; ++frame)
    {
        m_ranges.m_log.clear();
        m_renderer.RenderFrame();
        EXPECT_EQ(RenderQueue::Instance().GetDrawList()->GetCount(), 4u) << "frame " << frame;
        const std::vector<std::string> expected = {"2/2:10", "2/2:40", "2/2:", "0/2:0", "0/2:60"};
        EXPECT_EQ(m_ranges.m_log, expected) << "frame " << frame;
    }
    // View group 0 has work in the last bins: the views end at pass 15.
    EXPECT_EQ(RenderQueue::Instance().GetCurrentPass(), uint32_t{ERenderPassId_ViewsEnded});
    m_renderer.DestroyView(views[0]);
    m_renderer.DestroyView(views[2]);
}
}
