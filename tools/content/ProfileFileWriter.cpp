/*
 * Builds save payloads, whole save files and user configurations in memory, leaving the block
 * contents and checksum sums to the codec functions. Each payload or configuration is filled first
 * and sealed last, and any later change to its bytes calls for sealing it again. SaveFile puts a
 * header in front of a payload, and SavePayloadOf finds where the payload starts in such a file.
 */
#include "tools/content/ProfileFileWriter.h"

#include "core/files/SaveHeader.h"
#include "game/codec/ProfileBlocks.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"

#include <algorithm>
#include <cstddef>

namespace ProfileFileWriter
{
std::vector<uint8_t> FreshSavePayload()
{
    std::vector<uint8_t> payload(SavePayloadLayout::kSize);
    FillFreshProgressBlock(payload.data());
    FillFreshGarageBlock(payload.data() + SavePayloadLayout::kGarage);
    SealSavePayload(payload);
    return payload;
}

std::vector<uint8_t> ProgressSavePayload(const std::vector<int32_t>& completedMissions, int32_t money,
                                         const std::vector<int32_t>& openMissions)
{
    constexpr int32_t kCompleted = 3;
    constexpr int32_t kAvailable = 1;
    // Starts from a complete fresh save, so whatever is not overwritten below keeps its fresh
    // value.
    std::vector<uint8_t> payload = FreshSavePayload();
    uint8_t* const block = payload.data() + SavePayloadLayout::kProgress;
    size_t count = 0;
    const auto add = [&](int32_t missionId, int32_t status) {
        // Missions beyond the table's capacity are dropped without an error. Completed missions
        // are added first, so the open ones are the first to lose their place.
        if (count >= size_t(ProgressLayout::kMaxProgressEntries))
            return;
        const size_t entry = ProgressLayout::kProgressEntries + count * ProgressLayout::kProgressEntryBytes;
        StoreI32(block, entry, missionId);
        StoreI32(block, entry + 4, status);
        ++count;
    };
    for (const int32_t missionId : completedMissions)
        add(missionId, kCompleted);
    for (const int32_t missionId : openMissions)
        add(missionId, kAvailable);
    // Stores the number of entries really written, which is less than the two lists together when
    // the table filled up.
    StoreU32(block, ProgressLayout::kProgressCount, uint32_t(count));
    StoreI32(block, ProgressLayout::kMoney, std::clamp(money, 0, ProgressLayout::kMaxMoney));
    // The fresh payload was sealed before these edits, so its checksum has to be worked out again.
    SealSavePayload(payload);
    return payload;
}

void SealSavePayload(std::vector<uint8_t>& payload)
{
    // A payload shorter than the 4-byte checksum is left untouched.
    if (payload.size() >= 4)
        StoreU32(payload.data(), ProgressLayout::kChecksum, ComputeSavePayloadChecksum(payload.data(), payload.size()));
}

std::vector<uint8_t> SaveFile(std::u16string_view name, const std::vector<uint8_t>& payload)
{
    const SaveHeaderBytes header = BuildSaveHeader(name, u"", 0);
    // Sized once and copied into: inserting the payload after the header made GCC 12 warn about
    // the vector's own reallocation.
    std::vector<uint8_t> file(header.size() + payload.size());
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(payload.begin(), payload.end(), file.begin() + std::ptrdiff_t(header.size()));
    return file;
}

bool SavePayloadOf(const std::vector<uint8_t>& file, size_t& offset)
{
    SaveHeader header;
    SavePayloadSpan span;
    // `offset` is set only when the check passes; after a false return it still holds the caller's
    // value.
    if (CheckSaveFile(file.data(), file.size(), file.size(), header, span) != ESaveHeaderResult_Ok)
        return false;
    offset = size_t(span.m_offset);
    return true;
}

std::vector<uint8_t> DefaultUserConfig(const UserConfigDefaults& defaults)
{
    std::vector<uint8_t> config(SettingsLayout::kSize);
    FillDefaultSettings(config.data(), defaults);
    SealUserConfig(config);
    return config;
}

void SealUserConfig(std::vector<uint8_t>& config)
{
    // The sum covers exactly the settings size: extra bytes at the end are left out of it, and a
    // shorter buffer is left unsealed.
    if (config.size() >= SettingsLayout::kSize)
        StoreU32(config.data(), SettingsLayout::kChecksum, ComputeUserConfigChecksum(config.data(), SettingsLayout::kSize));
}
}  // namespace ProfileFileWriter
