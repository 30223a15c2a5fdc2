// The buffer table (service 6) on its own: numbering, the lowest free slot, a full table and
// releases. No renderer exists here, so the buffers hold no render resource.
#include "render/services/DynamicBufferTable.h"

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/services/DynamicVertexBuffer.h"
#include "render/resources/RenderContainerBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The two counts differ, so a mix-up of sub-buffers and vertices would show in the getters.
constexpr uint32_t kSubBuffers = 3;
constexpr uint32_t kVertices = 8;
constexpr uint32_t kTableTexture = 0xFFFF0000u;

/// The registry's table as service 6, with service 4 empty; every buffer made is released again.
class DynamicBufferTableTest : public testing::Test
{
protected:
    // Both services are remembered before they are replaced. With the renderer entry empty, the
    // buffers come without a render resource.
    DynamicBufferTableTest()
        : m_previousRenderer(GetService<RendererService>(EService_RendererService)),
          m_previousTable(GetService<DynamicBufferTable>(EService_DynamicBufferTable))
    {
        SetService<RendererService>(EService_RendererService, nullptr);
        SetService<DynamicBufferTable>(EService_DynamicBufferTable, nullptr);
        m_table = StoreCreatedService<DynamicBufferTable>(EService_DynamicBufferTable);
    }
    ~DynamicBufferTableTest() override
    {
        // The buffers go back while the table still exists. Entries may be null after a test
        // released them, which Release ignores, and the table is null where a test destroyed it
        // itself.
        for (DynamicVertexBuffer*& buffer : m_made)
            if (m_table != nullptr)
                m_table->Release(buffer);
        DestroyService<DynamicBufferTable>(EService_DynamicBufferTable);
        SetService<DynamicBufferTable>(EService_DynamicBufferTable, m_previousTable);
        SetService<RendererService>(EService_RendererService, m_previousRenderer);
    }

    // Records what it creates so that the destructor can release it; a refused creation is not
    // recorded. It uses m_table unchecked, which is why the tests assert the table first.
    DynamicVertexBuffer* Make()
    {
        DynamicVertexBuffer* const buffer = m_table->Create(EBufferTopology_QuadList, kSubBuffers, kVertices, kTableTexture);
        if (buffer != nullptr)
            m_made.push_back(buffer);
        return buffer;
    }

    RendererService* m_previousRenderer;
    DynamicBufferTable* m_previousTable;
    DynamicBufferTable* m_table = nullptr;
    // While buffers are made without a release in between, entry i is the buffer in slot i. A
    // buffer that refills a freed slot is appended at the end instead.
    std::vector<DynamicVertexBuffer*> m_made;
};
} // namespace

TEST_F(DynamicBufferTableTest, TheRegistriesMakeTheTableAndItsBuffers)
{
    ASSERT_NE(m_table, nullptr);
    EXPECT_EQ(GetDynamicBufferTable(), m_table);
    auto* const buffer = CreateObjectOfType<DynamicVertexBuffer>(EObjectType_DynamicVertexBuffer);
    ASSERT_NE(buffer, nullptr);
    // A buffer fresh from the registry has neither a number nor sizes; those come with the table's
    // Create.
    EXPECT_EQ(buffer->GetId(), DynamicVertexBuffer::kNone);
    EXPECT_EQ(buffer->GetSubBufferCount(), DynamicVertexBuffer::kNone);
    EXPECT_EQ(buffer->GetVerticesPerSubBuffer(), DynamicVertexBuffer::kNone);
    DeleteObject(buffer);
}

TEST_F(DynamicBufferTableTest, BuffersAreNumberedFrom1024AndTheLowestFreeSlotIsReused)
{
    ASSERT_NE(m_table, nullptr);
    DynamicVertexBuffer* const first = Make();
    DynamicVertexBuffer* const second = Make();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetId(), 1024);
    EXPECT_EQ(second->GetId(), 1025);
    // The id fills the upper 16 bits and the sub-buffer the lower ones: 1024 and 2 give
    // 0x04000002.
    EXPECT_EQ(first->GetDrawHandle(2), (1024u << 16) | 2u);
    EXPECT_EQ(first->GetSubBufferCount(), int32_t(kSubBuffers));
    EXPECT_EQ(first->GetVerticesPerSubBuffer(), int32_t(kVertices));
    EXPECT_EQ(first->GetResource(), nullptr) << "no renderer, no resource";
    for (uint32_t sub = 0; sub < kSubBuffers; ++sub)
        EXPECT_EQ(first->GetVertexCount(sub), 0u) << "counts start at zero";

    // `taken` is a copy, so Release clears that copy and not the list entry.
    DynamicVertexBuffer* taken = m_made[0];
    m_table->Release(taken);
    // Without this the destructor would release the deleted buffer a second time.
    m_made[0] = nullptr;
    EXPECT_EQ(taken, nullptr) << "the caller's variable is cleared";
    EXPECT_EQ(m_table->GetSlot(0), nullptr);
    EXPECT_EQ(m_table->GetSlot(1), second);

    // Slot 1 is still held, so a search from the start finds slot 0 first, and the id follows from
    // the slot: 1024 + 0.
    DynamicVertexBuffer* const again = Make();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetId(), 1024);
    EXPECT_EQ(m_table->GetSlot(0), again);
}

TEST_F(DynamicBufferTableTest, AFullTableAnswersNullUntilASlotIsFreed)
{
    ASSERT_NE(m_table, nullptr);
    for (uint32_t slot = 0; slot < DynamicBufferTable::kSlotCount; ++slot)
        ASSERT_NE(Make(), nullptr) << "slot " << slot;
    // Ids run from 1024 to 2091, which makes 1068 slots.
    EXPECT_EQ(m_made.back()->GetId(), 2091);
    EXPECT_EQ(Make(), nullptr) << "the 1069th buffer";

    // The list element itself is passed, so Release sets it to null and the destructor does not
    // meet a deleted buffer.
    m_table->Release(m_made[500]);
    DynamicVertexBuffer* const refill = Make();
    ASSERT_NE(refill, nullptr);
    EXPECT_EQ(refill->GetId(), 1024 + 500);
}

TEST_F(DynamicBufferTableTest, ReleasingABufferTheTableDoesNotHoldStillDeletesItAndNullIsIgnored)
{
    ASSERT_NE(m_table, nullptr);
    DynamicVertexBuffer* const held = Make();
    ASSERT_NE(held, nullptr);
    // A buffer of no table (made straight from the registry): the leak check would see it kept.
    DynamicVertexBuffer* stray = CreateObjectOfType<DynamicVertexBuffer>(EObjectType_DynamicVertexBuffer);
    ASSERT_NE(stray, nullptr);
    m_table->Release(stray);
    EXPECT_EQ(stray, nullptr);
    EXPECT_EQ(m_table->GetSlot(0), held) << "no slot is cleared for a buffer the table does not hold";

    // Release takes the pointer by reference in order to clear it, so null has to be passed in a
    // variable.
    DynamicVertexBuffer* none = nullptr;
    m_table->Release(none);
    EXPECT_EQ(m_table->GetSlot(0), held);
}

TEST_F(DynamicBufferTableTest, DestroyingTheTableLeavesItsBuffersToTheirOwners)
{
    ASSERT_NE(m_table, nullptr);
    DynamicVertexBuffer* const buffer = Make();
    ASSERT_NE(buffer, nullptr);
    // This test deletes the buffer itself at the end, so the list must not keep it for the
    // destructor.
    m_made.clear();
    DestroyService<DynamicBufferTable>(EService_DynamicBufferTable);
    // Tells the destructor that there is no table left to release buffers through.
    m_table = nullptr;
    // Still a live object (ASan would report a use after free): its owner deletes it.
    EXPECT_EQ(buffer->GetId(), 1024);
    DeleteObject(buffer);
}

TEST_F(DynamicBufferTableTest, ABufferThatCannotBeMadeLeavesItsSlotFree)
{
    ASSERT_NE(m_table, nullptr);
    // No count array of 2^31 sub-buffers can be had.
    EXPECT_EQ(m_table->Create(EBufferTopology_QuadList, 0x80000000u, kVertices, kTableTexture), nullptr);
    EXPECT_EQ(m_table->GetSlot(0), nullptr);
    // The id 1024 shows that the failed creation used up neither the slot nor its number.
    DynamicVertexBuffer* const buffer = Make();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetId(), 1024);
}
