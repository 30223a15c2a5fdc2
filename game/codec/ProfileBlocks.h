#pragma once

#include "game/codec/ProfileLayout.h"

#include <cstddef>
#include <cstdint>

/// Block A with the values of a fresh profile from offset 8 to its end (gaps zero); the checksum
/// and version words are left as they are.
void ResetProgressFields(uint8_t* block);
/// A whole fresh block A: checksum 0, the version, then ResetProgressFields.
void FillFreshProgressBlock(uint8_t* block);
/// Makes a garage slot empty: kind 2, model word 201, felony 0, set-up reset
/// (ResetStoredVehicleSetup). The snapshot is left as it is.
void EmptyGarageSlot(uint8_t* slot);
/// The snapshot header of a fresh slot: the bytes 4 and 12, then -1, -1, -1, 0 as 16-bit values;
/// the rest of the snapshot zero.
void FillFreshSnapshot(uint8_t* slot);
/// A whole fresh block B: reserved word 0, 128 empty slots with fresh snapshots.
void FillFreshGarageBlock(uint8_t* block);

/// The mission table: the position of a mission's record and grade, -1 when the id is not in it
/// (the first match counts).
int FindMissionPosition(uint32_t missionId);
/// The grade field of a mission: its table position, or for the game's own missions that the table
/// does not hold (ids 11-14) one of the four spare fields after the table's (116-119); -1 for any
/// other id. Those missions have a grade but no record.
int FindMissionGradeField(uint32_t missionId);
/// The 2-bit field of the six extra mission ids, -1 for any other id.
int FindExtraMissionField(uint32_t missionId);
uint32_t MissionTableId(int position);

/// The counters the save description reads from a block A taken from a save payload.
namespace ProgressBlock
{
constexpr int kStoryMissionCount = 34;
/// Only the first 256 entries are looked at, whatever the count word says.
int CountCompletedMissions(const uint8_t* block);
int GetStoryMissionCount();
int CountCompletedStoryMissions(const uint8_t* block);
int CountCollectedVehicles(const uint8_t* block);
int CountUnlockedWeapons(const uint8_t* block);
int32_t GetMoney(const uint8_t* block);
}  // namespace ProgressBlock
