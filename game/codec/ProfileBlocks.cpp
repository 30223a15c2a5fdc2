/*
 * Writes the starting contents of the two blocks of a save payload, translates mission ids into
 * field positions, and counts progress for the description of a save. The fill functions build on
 * each other: a whole progress block is its two header words plus the field reset, and a whole
 * garage is each slot emptied and then given a fresh snapshot. They work on raw bytes through the
 * offsets of ProfileLayout.h and check no lengths, so the caller supplies the full block or slot.
 * The checksum is not computed here.
 */
#include "game/codec/ProfileBlocks.h"

#include "game/codec/StoredVehicleSetup.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace
{
// The position in this table is the index of a mission's record and grade in stored profiles, so
// moving or inserting an entry would change what existing saves mean. Id 359 stands at positions
// 54 and 58: a search by id gives 54, while MissionTableId returns 359 for both.
constexpr uint32_t kMissionTable[ProgressLayout::kMissionTableSize] = {
    136, 137, 138, 146, 151, 114, 133, 134, 135, 260, 261, 262, 263, 264, 265, 8,   9,   10,  86,  209,
    210, 90,  361, 362, 363, 364, 2,   3,   4,   158, 199, 99,  101, 103, 266, 267, 268, 448, 143, 353,
    354, 355, 356, 130, 131, 132, 139, 140, 141, 351, 352, 117, 278, 279, 359, 88,  357, 358, 359, 360,
    177, 178, 179, 171, 172, 173, 269, 270, 271, 272, 273, 274, 174, 175, 176, 92,  345, 346, 97,  375,
    376, 377, 378, 39,  350, 24,  104, 111, 106, 108, 110, 275, 276, 277, 452, 184, 367, 368, 369, 370,
    168, 169, 170, 180, 181, 182, 365, 366, 123, 187, 186, 95,  371, 372, 373, 374};

/// The game's own missions outside the table, in the order of the spare grade fields.
constexpr uint32_t kSpareGradeMissions[ProgressLayout::kMissionGradeFields - ProgressLayout::kMissionTableSize] = {
    11, 12, 13, 14};

// These ids are in kMissionTable as well, so such a mission has both a table position and an extra
// field: 177 is at table position 60 and extra field 3.
constexpr uint32_t kExtraMissions[6] = {136, 137, 138, 177, 178, 179};

constexpr uint32_t kStoryMissions[ProgressBlock::kStoryMissionCount] = {
    15, 18, 20, 444, 457, 22, 25, 27, 29, 34, 36, 43, 45, 47, 51, 64, 67,
    70, 81, 84, 89,  91,  94, 96, 100, 102, 105, 107, 109, 113, 116, 118, 124, 127};

// The status word that makes a progress entry count as completed; entries with another value are
// passed over.
constexpr uint32_t kCompletedStatus = 3;

// Together these fill the first ten bytes of a snapshot: two single bytes, then 16-bit values at
// offsets 2, 4, 6 and 8.
constexpr uint8_t kSnapshotHeaderBytes[2] = {4, 12};
constexpr int16_t kSnapshotHeaderValues[4] = {-1, -1, -1, 0};

/// The entries of a block A's progress part that lie inside its fixed table.
uint32_t StoredProgressEntries(const uint8_t* block)
{
    // The count word is read from the block and may exceed the table. With 300 stored, the loops
    // stop after 256 entries instead of reading on into the fields behind it.
    return std::min(LoadU32(block, ProgressLayout::kProgressCount), ProgressLayout::kMaxProgressEntries);
}
}  // namespace

void ResetProgressFields(uint8_t* block)
{
    using namespace ProgressLayout;
    // Clears the 3496 bytes from offset 8 to the end, so it has to come before the non-zero fields
    // are stored.
    std::memset(block + kProgressCount, 0, kSize - kProgressCount);
    StoreI32(block, kLevelIndex, kFreshLevelIndex);
    StoreI32(block, kGarageIndex, kNoGarage);
    // Model 47 is bit 7 of byte 5 of the set, so byte 2073 becomes 0x80. Plain assignment is
    // enough because the set has just been cleared.
    block[kVehicleSet + kFreshVehicleModel / 8] = uint8_t(1u << (kFreshVehicleModel % 8));
}

void FillFreshProgressBlock(uint8_t* block)
{
    StoreU32(block, ProgressLayout::kChecksum, 0);
    StoreU32(block, ProgressLayout::kVersionWord, ProgressLayout::kVersion);
    ResetProgressFields(block);
}

void EmptyGarageSlot(uint8_t* slot)
{
    StoreU32(slot, GarageLayout::kSlotKind, GarageLayout::kEmptySlotKind);
    StoreU32(slot, GarageLayout::kModelWord, GarageLayout::kEmptyModelWord);
    StoreF32(slot, GarageLayout::kFelony, 0.0f);
    ResetStoredVehicleSetup(slot + GarageLayout::kSetup);
}

void FillFreshSnapshot(uint8_t* slot)
{
    uint8_t* const snapshot = slot + GarageLayout::kSnapshot;
    std::memset(snapshot, 0, GarageLayout::kSnapshotSize);
    snapshot[0] = kSnapshotHeaderBytes[0];
    snapshot[1] = kSnapshotHeaderBytes[1];
    for (size_t i = 0; i < std::size(kSnapshotHeaderValues); ++i)
        StoreI16(snapshot, 2 + 2 * i, kSnapshotHeaderValues[i]);
}

void FillFreshGarageBlock(uint8_t* block)
{
    StoreU32(block, GarageLayout::kReserved, 0);
    for (int slot = 0; slot < GarageLayout::kSlotCount; ++slot)
    {
        uint8_t* const bytes = block + GarageLayout::SlotOffset(slot);
        // Emptying a slot does not touch its snapshot, so both calls are needed for every byte of
        // a new slot to be written.
        EmptyGarageSlot(bytes);
        FillFreshSnapshot(bytes);
    }
}

int FindMissionPosition(uint32_t missionId)
{
    const auto* const found = std::find(std::begin(kMissionTable), std::end(kMissionTable), missionId);
    return found == std::end(kMissionTable) ? -1 : int(found - std::begin(kMissionTable));
}

int FindMissionGradeField(uint32_t missionId)
{
    const int position = FindMissionPosition(missionId);
    if (position >= 0)
        return position;
    // Only ids missing from the table get here. Id 12 is second in the spare list and gets field
    // 116 + 1 = 117.
    const auto* const spare = std::find(std::begin(kSpareGradeMissions), std::end(kSpareGradeMissions), missionId);
    return spare == std::end(kSpareGradeMissions)
               ? -1
               : ProgressLayout::kMissionTableSize + int(spare - std::begin(kSpareGradeMissions));
}

int FindExtraMissionField(uint32_t missionId)
{
    const auto* const found = std::find(std::begin(kExtraMissions), std::end(kExtraMissions), missionId);
    return found == std::end(kExtraMissions) ? -1 : int(found - std::begin(kExtraMissions));
}

uint32_t MissionTableId(int position)
{
    // 0 is the answer for a position outside the table; no entry has that value.
    return position >= 0 && position < ProgressLayout::kMissionTableSize ? kMissionTable[position] : 0;
}

namespace ProgressBlock
{
int CountCompletedMissions(const uint8_t* block)
{
    int count = 0;
    const uint32_t entries = StoredProgressEntries(block);
    for (uint32_t i = 0; i < entries; ++i)
    {
        // An entry is the mission id followed by its status, hence the status is read four bytes
        // in.
        const size_t entry = ProgressLayout::kProgressEntries + i * ProgressLayout::kProgressEntryBytes;
        count += LoadU32(block, entry + 4) == kCompletedStatus ? 1 : 0;
    }
    return count;
}

int GetStoryMissionCount()
{
    return kStoryMissionCount;
}

int CountCompletedStoryMissions(const uint8_t* block)
{
    int count = 0;
    const uint32_t entries = StoredProgressEntries(block);
    for (uint32_t i = 0; i < entries; ++i)
    {
        const size_t entry = ProgressLayout::kProgressEntries + i * ProgressLayout::kProgressEntryBytes;
        if (LoadU32(block, entry + 4) != kCompletedStatus)
            continue;
        const uint32_t id = LoadU32(block, entry);
        count += std::find(std::begin(kStoryMissions), std::end(kStoryMissions), id) != std::end(kStoryMissions) ? 1 : 0;
    }
    return count;
}

int CountCollectedVehicles(const uint8_t* block)
{
    int count = 0;
    // Each set bit is one model. In a fresh profile model 47 shows up as bit 15 of word 1, which
    // makes the count 1.
    for (size_t word = 0; word < ProgressLayout::kVehicleSetWords; ++word)
        count += std::popcount(LoadU32(block, ProgressLayout::kVehicleSet + 4 * word));
    return count;
}

int CountUnlockedWeapons(const uint8_t* block)
{
    return std::popcount(LoadU32(block, ProgressLayout::kWeaponMask));
}

int32_t GetMoney(const uint8_t* block)
{
    return LoadI32(block, ProgressLayout::kMoney);
}
}  // namespace ProgressBlock
