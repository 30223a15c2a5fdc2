/*
 * Lends the payloads of kept GEBR chunks to a fixed array of slots that other code reads directly.
 * The handler's two hooks drive it: one binds a free slot once the data is kept, the other finds
 * that slot again by its payload address and clears it. A slot points into the handler's data, so
 * it must be cleared before that data goes.
 */
#include "world/chunks/GebrChunkManager.h"

#include "core/app/application/DevReport.h"
#include "world/chunks/LevelChunkKinds.h"

#include <cstring>

namespace
{
/// A GEBR handler hands its data to its manager's slots instead of keeping it to itself.
class GebrHandler final : public ChunkHandler
{
public:
    GebrHandler(GebrChunkManager& manager, const ChunkKindRule& rule) : ChunkHandler(manager, rule), m_gebr(manager) {}

protected:
    // The result is dropped: a refused handler gets no slot, and its later FreeData finds no match
    // and changes nothing.
    void OnDataKept() override { m_gebr.BindData(*this); }
    void OnDataReleasing() override { m_gebr.FreeData(*this); }

private:
    GebrChunkManager& m_gebr;
};
} // namespace

GebrChunkManager::GebrChunkManager() : ChunkManager(LevelChunkKinds::kGebrRule, UINT32_MAX, 0)
{
}

std::unique_ptr<ChunkHandler> GebrChunkManager::MakeHandler()
{
    return std::make_unique<GebrHandler>(*this, Rule());
}

bool GebrChunkManager::BindData(const ChunkHandler& handler)
{
    // The decrement happens inside the test, so the unsigned index runs from 9 down to 0 without
    // wrapping.
    for (uint32_t i = kSlotCount; i-- > 0;)
    {
        Slot& slot = m_slots[i];
        if (slot.m_slot.IsBound())
            continue;
        slot.m_slot.Bind(handler.Data().Data() + kHeaderBytes);
        std::memcpy(slot.m_header, handler.Data().Data(), sizeof(slot.m_header));
        // CheckGebr demands at least 652 bytes, so this cannot wrap; 652 bytes of data leave a
        // payload of 640.
        slot.m_size = uint32_t(handler.Data().Size() - kHeaderBytes);
        ++slot.m_bindCount;
        return true;
    }
    // Rebinding a live slot would take its region from under the vehicle AI.
    TAMSOL_DEV_REPORT("all %u road region slots are bound; a further region is refused\n", kSlotCount);
    return false;
}

void GebrChunkManager::FreeData(const ChunkHandler& handler)
{
    if (!handler.HasData())
        return;
    const uint8_t* const payload = handler.Data().Data() + kHeaderBytes;
    for (Slot& slot : m_slots)
    {
        if (slot.m_slot.m_data == payload)
        {
            slot.m_slot.Bind(nullptr);
            std::memset(slot.m_header, 0, sizeof(slot.m_header));
            slot.m_size = 0;
            // Unbinding counts too, so one bind and release moves the count by two.
            ++slot.m_bindCount;
            return;
        }
    }
}
