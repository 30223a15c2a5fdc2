// The effects placed with a model, read from its records: the effect records' ids and which start
// with the object, other classes passed over, and a record cut short by the span's end.
#include "world/static/LinkedEffects.h"
#include "world/static/PackedEntityRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Appends one record of the size its class calls for, zeroed, then writes the header and, right
// after it, the effect id.
void AppendRecord(std::vector<uint8_t>& bytes, uint32_t entityClass, uint16_t flags, uint32_t effectId)
{
    const size_t at = bytes.size();
    bytes.resize(at + PackedEntityRecord::GetSize(entityClass), 0);
    PackedEntityRecord record{};
    record.SetEntityClass(entityClass);
    record.SetFlag(flags, true);
    // Copied by bytes, since a record may start at any offset in the vector.
    std::memcpy(bytes.data() + at, &record, sizeof(record));
    // The id is stored as two 16-bit words with the high half first: 0x12345678 becomes 0x1234,
    // 0x5678.
    const uint16_t words[2] = {uint16_t(effectId >> 16), uint16_t(effectId & 0xFFFF)};
    std::memcpy(bytes.data() + at + PackedEntityRecord::kHeaderBytes, words, sizeof(words));
}
} // namespace

TEST(LinkedEffects, TheEffectRecordsOfAModelsSpanNameItsEffects)
{
    std::vector<uint8_t> bytes;
    AppendRecord(bytes, LinkedEffects::kEffectClass, LinkedEffects::kStartsWithObjectFlag, 0x12345678);
    // Class 2 carries an id-like value that must not be listed. To find the next effect the reader
    // has to step over this record by its own class's size.
    AppendRecord(bytes, 2, 0, 0x0BADF00D);
    AppendRecord(bytes, LinkedEffects::kEffectClass, 0, 0x00010002);
    // Marks the end of the third record, so the first case stops before the fourth although its
    // bytes follow.
    const size_t whole = bytes.size();
    AppendRecord(bytes, LinkedEffects::kEffectClass, 0, 0x00030004);

    struct Case
    {
        const char* m_name;
        size_t m_end;
        std::vector<std::pair<uint32_t, bool>> m_effects;
    };
    // Ends are byte offsets, exclusive. One byte less than the whole drops the last record
    // entirely instead of reading half of it.
    const Case cases[] = {
        {"three records", whole, {{0x12345678, true}, {0x00010002, false}}},
        {"the last record cut short", bytes.size() - 1, {{0x12345678, true}, {0x00010002, false}}},
        {"four records", bytes.size(), {{0x12345678, true}, {0x00010002, false}, {0x00030004, false}}},
        {"an empty span", 0, {}},
    };
    for (const Case& c : cases)
    {
        const LinkedEffects effects = LinkedEffects::FromRecords(bytes.data(), bytes.data() + c.m_end);
        std::vector<std::pair<uint32_t, bool>> read;
        for (uint32_t i = 0; i < effects.GetCount(); ++i)
            read.push_back({effects.Get(i).m_effectId, effects.Get(i).m_startsWithObject});
        // Comparing whole lists checks order, ids and start flags together, and that nothing extra
        // was read.
        EXPECT_EQ(read, c.m_effects) << c.m_name;
    }
}
