/*
 * Decides whether a save payload can be used, by a chain of tests in which the first failure is
 * the result, and turns that result into text. The size test guards every read after it, and the
 * checksum and version come before the single fields, whose limits assume this layout. The payload
 * is only read, never repaired.
 */
#include "game/codec/SavePayloadCheck.h"

#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"

#include <cmath>

ESavePayloadCheck CheckSavePayload(const uint8_t* payload, size_t length, int32_t levelCount)
{
    using namespace ProgressLayout;
    // Has to be first: the loads below use fixed offsets without looking at the length.
    if (length != SavePayloadLayout::kSize)
        return ESavePayloadCheck_WrongSize;
    if (LoadU32(payload, kChecksum) != ComputeSavePayloadChecksum(payload, length))
        return ESavePayloadCheck_WrongChecksum;
    if (LoadU32(payload, kVersionWord) != kVersion)
        return ESavePayloadCheck_WrongVersion;
    if (LoadU32(payload, kProgressCount) > kMaxProgressEntries)
        return ESavePayloadCheck_TooManyProgress;
    if (payload[kPickupCount[0]] > kMaxPickups || payload[kPickupCount[1]] > kMaxPickups)
        return ESavePayloadCheck_TooManyPickups;
    const int32_t level = LoadI32(payload, kLevelIndex);
    // With a level count of 0 every index is refused.
    if (level < 0 || level >= levelCount)
        return ESavePayloadCheck_LevelOutside;
    const int32_t garage = LoadI32(payload, kGarageIndex);
    if (garage < kNoGarage || garage > kLastGarage)
        return ESavePayloadCheck_GarageOutside;
    const int32_t money = LoadI32(payload, kMoney);
    if (money < 0 || money > kMaxMoney)
        return ESavePayloadCheck_MoneyOutside;
    const float distance = LoadF32(payload, kDistance);
    // The range test alone would let NaN and positive infinity through, because neither compares
    // as less than zero.
    if (!std::isfinite(distance) || distance < 0.0f)
        return ESavePayloadCheck_BadDistance;
    return ESavePayloadCheck_Ok;
}

const char* DescribeSavePayloadCheck(ESavePayloadCheck check)
{
    // The texts spell out the limits as literals, so a changed limit in ProfileLayout.h needs its
    // phrase changed too.
    switch (check)
    {
    case ESavePayloadCheck_Ok: return "valid";
    case ESavePayloadCheck_WrongSize: return "the payload is not 37300 bytes";
    case ESavePayloadCheck_WrongChecksum: return "the payload checksum does not match";
    case ESavePayloadCheck_WrongVersion: return "the progress block version is not 0x00010015";
    case ESavePayloadCheck_TooManyProgress: return "more than 256 mission progress entries";
    case ESavePayloadCheck_TooManyPickups: return "more than 50 pickups in an era";
    case ESavePayloadCheck_LevelOutside: return "the level index is outside the level list";
    case ESavePayloadCheck_GarageOutside: return "the garage index is outside -1..3";
    case ESavePayloadCheck_MoneyOutside: return "the money is outside 0..999999";
    case ESavePayloadCheck_BadDistance: return "the distance driven is negative or not finite";
    }
    // Reached only by a value that is none of the enumerators.
    return "unknown";
}
