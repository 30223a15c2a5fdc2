#pragma once

#include <cstddef>
#include <cstdint>

/// What checking a save payload found. Saves come from outside: a matching checksum proves
/// nothing, so every field that indexes or bounds something is checked too.
enum ESavePayloadCheck
{
    ESavePayloadCheck_Ok,
    ESavePayloadCheck_WrongSize,         ///< not the 37,300 bytes of the two blocks
    ESavePayloadCheck_WrongChecksum,
    ESavePayloadCheck_WrongVersion,      ///< block A's version word is not the one this game writes
    ESavePayloadCheck_TooManyProgress,   ///< more than 256 mission progress entries
    ESavePayloadCheck_TooManyPickups,    ///< an era with more than 50 collected pickups
    ESavePayloadCheck_LevelOutside,      ///< a level index outside the level list
    ESavePayloadCheck_GarageOutside,     ///< a garage index outside -1..3
    ESavePayloadCheck_MoneyOutside,      ///< money outside 0..999999
    ESavePayloadCheck_BadDistance,       ///< a distance driven that is negative or not finite
};

/// Checks a whole save payload (block A then block B) against the game's limits; `levelCount`
/// is the number of levels in the level list.
ESavePayloadCheck CheckSavePayload(const uint8_t* payload, size_t length, int32_t levelCount);

/// A short English phrase for a result ("more than 256 mission progress entries").
const char* DescribeSavePayloadCheck(ESavePayloadCheck check);
