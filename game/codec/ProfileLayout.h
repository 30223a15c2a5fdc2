/*
 * Gives the offsets, sizes and limits by which the codec reads and writes the stored blocks, and
 * the functions that move single values in and out of them. Most offsets are plain numbers that
 * depend on each other: a table's start plus its entries gives the next field's offset, so
 * changing a size or count means shifting what follows. Code passes a block pointer and an offset
 * to the Load and Store functions, which check no bounds.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The byte layouts of the player profile's three stored blocks: the progress block and the garage
// block (together the payload of a save file) and the settings block (the user configuration
// file). All values are little-endian; signed values are two's complement.

namespace ProgressLayout
{
constexpr size_t kSize = 3504;
constexpr uint32_t kVersion = 0x00010015;

constexpr size_t kChecksum = 0;
constexpr size_t kVersionWord = 4;
// The number of used entries in the table that starts at kProgressEntries.
constexpr size_t kProgressCount = 8;
constexpr size_t kProgressEntries = 12;
// The table ends at 12 + 256 * 8 = 2060, where kLevelIndex begins, so a larger count would run
// into the fields behind it.
constexpr uint32_t kMaxProgressEntries = 256;
// A mission id in the first four bytes, its status in the other four.
constexpr size_t kProgressEntryBytes = 8;
constexpr size_t kLevelIndex = 2060;
constexpr size_t kGarageIndex = 2064;
// One bit for each vehicle model: bit model % 8 of byte model / 8. Stored little-endian, the same
// bits can be read as 32-bit words.
constexpr size_t kVehicleSet = 2068;
// Seven words hold 224 bits and end at 2068 + 28 = 2096, the weapon mask.
constexpr size_t kVehicleSetWords = 7;
constexpr uint32_t kFreshVehicleModel = 47;
constexpr size_t kWeaponMask = 2096;
// The span up to kMoney is 72 bytes, four for each of the 18 weapon types.
constexpr size_t kAmmunition = 2100;
constexpr int kWeaponTypes = 18;
constexpr size_t kMoney = 2172;
constexpr int32_t kMaxMoney = 999999;
constexpr size_t kReservedByte = 2176;
constexpr size_t kDistance = 2180;
constexpr size_t kStoryStage = 2184;
constexpr size_t kCompletion = 2188;
/// The count byte of each era's pickup list, and the list itself.
constexpr size_t kPickupCount[2] = {2192, 2600};
// Each list has room for 50 entries of 8 bytes: 2200 + 400 = 2600 and 2608 + 400 = 3008, where the
// next field starts.
constexpr size_t kPickupList[2] = {2200, 2608};
constexpr uint32_t kMaxPickups = 50;
constexpr size_t kPickupEntryBytes = 8;
// The 464 bytes up to the grades give each of the 116 table missions four bytes.
constexpr size_t kMissionRecords = 3008;
constexpr int kMissionTableSize = 116;
constexpr size_t kMissionGrades = 3472;
/// The grades' 30 bytes hold 120 two-bit fields: the table's 116, then four spare ones.
constexpr int kMissionGradeFields = 120;
// The last two bytes of the block have 16 bits, enough for the six two-bit fields numbered by
// FindExtraMissionField.
constexpr size_t kExtraGrades = 3502;
// Four grades share a byte, so 120 fields take 30 bytes: 3472 + 30 = 3502. Changing the field
// count without moving kExtraGrades stops the build here.
static_assert(kMissionGrades + kMissionGradeFields / 4 == kExtraGrades);
/// Garage indices a stored profile may name: none (-1) or one of the four garages.
constexpr int32_t kNoGarage = -1;
constexpr int32_t kLastGarage = 3;
constexpr int32_t kFreshLevelIndex = 1;
}  // namespace ProgressLayout

namespace GarageLayout
{
// The leading word and the slots: 4 + 128 * 264 = 33796.
constexpr size_t kSize = 33796;
constexpr size_t kReserved = 0;
constexpr size_t kFirstSlot = 4;
constexpr int kSlotCount = 128;
constexpr size_t kSlotSize = 264;

// Offsets inside a slot.
constexpr size_t kSlotKind = 0;
constexpr size_t kModelWord = 4;
constexpr size_t kFelony = 8;
constexpr size_t kSetup = 12;
// 12 + 124 = 136, the start of the snapshot, which in turn fills the slot to 136 + 128 = 264.
constexpr size_t kSetupSize = 124;
constexpr size_t kSnapshot = 136;
constexpr size_t kSnapshotSize = 128;

constexpr uint32_t kEmptySlotKind = 2;
constexpr uint32_t kEmptyModelWord = 201;

// The slot must be 0 to 127, as nothing is checked here. Slot 127 starts at 4 + 127 * 264 = 33532
// and ends exactly at kSize.
constexpr size_t SlotOffset(int slot) { return kFirstSlot + size_t(slot) * kSlotSize; }
}  // namespace GarageLayout

namespace SavePayloadLayout
{
constexpr size_t kProgress = 0;
// The garage block follows the progress block without a gap, so its offsets need 3504 added when
// they are used on a whole payload.
constexpr size_t kGarage = ProgressLayout::kSize;
constexpr size_t kSize = ProgressLayout::kSize + GarageLayout::kSize;
static_assert(kSize == 37300);
}  // namespace SavePayloadLayout

namespace SettingsLayout
{
constexpr size_t kSize = 3320;
constexpr uint32_t kVersion = 0x00010008;

constexpr size_t kChecksum = 0;
constexpr size_t kVersionWord = 4;
constexpr size_t kCameraMode = 8;
constexpr size_t kMotionBlur = 12;
constexpr size_t kUnusedFloat = 16;
constexpr size_t kCameraBlur = 20;
constexpr size_t kReserved21 = 21;
constexpr size_t kCrashEffects = 22;
constexpr size_t kSpeedEffects = 23;
constexpr size_t kAudioLanguage = 24;
constexpr size_t kTextLanguage = 25;
constexpr size_t kSoundOutputMode = 28;
constexpr size_t kMasterVolume = 29;
constexpr size_t kEffectsVolume = 30;
constexpr size_t kMusicVolume = 31;
constexpr size_t kChannels = 32;
constexpr size_t kSoundDevice = 34;
constexpr size_t kEax = 35;
constexpr size_t kSampleRate = 36;
// 48 records of 36 bytes end at 40 + 1728 = 1768, where the play order starts with one byte per
// entry.
constexpr size_t kMusicTracks = 40;
constexpr int kTrackCount = 48;
constexpr size_t kTrackRecordSize = 36;
/// The track's file name at the start of each record.
constexpr size_t kTrackNameBytes = 32;
constexpr size_t kPlayOrder = 1768;
constexpr size_t kReserved1816 = 1816;
constexpr size_t kNumberOfTracks = 1817;
constexpr size_t kPlaylistFlag = 1818;
constexpr size_t kCurrentTrack = 1820;
constexpr size_t kPlaylistPosition = 1822;
constexpr size_t kDisplayByte0 = 1888;
constexpr size_t kDisplayByte1 = 1889;
constexpr size_t kAspect = 1890;
constexpr size_t kShadows = 1891;
constexpr size_t kScreenOffsetX = 1892;
constexpr size_t kScreenOffsetY = 1894;
// The mode offsets below are relative to this record: the width, for example, is at 1896 + 68 =
// 1964 of the block.
constexpr size_t kDisplayMode = 1896;
constexpr size_t kDisplayModeSize = 84;
// Offsets inside the display mode record.
constexpr size_t kModeIndex = 0;
constexpr size_t kModeText = 4;
constexpr int kModeTextUnits = 32;
constexpr size_t kModeWidth = 68;
constexpr size_t kModeHeight = 72;
constexpr size_t kModeRefresh = 76;
constexpr size_t kModeFormat = 80;
constexpr size_t kAntiAliasing = 1980;
constexpr size_t kVerticalSync = 1981;
constexpr size_t kNormalMaps = 1982;
constexpr size_t kShaderLevel = 1983;
constexpr size_t kGamma = 1984;
constexpr size_t kTextureResolution = 1988;
constexpr size_t kReserved1992 = 1992;
constexpr size_t kInputDeviceKind = 1993;
constexpr size_t kVibration = 1994;
constexpr size_t kInvertLook = 1995;
constexpr size_t kSensitivity = 1996;
constexpr size_t kDeadZone = 2000;
constexpr size_t kBindingTable = 2004;
constexpr size_t kBindingTableSize = 1284;
constexpr size_t kFlags = 3288;
constexpr size_t kReserved3289 = 3289;
/// The cop difficulty option, 0-3 (0 by default).
constexpr size_t kCopDifficulty = 3290;
constexpr size_t kTrafficDensity = 3292;
constexpr size_t kRewardFlags = 3296;
constexpr int kRewardFlagCount = 12;
constexpr size_t kReserved3308 = 3308;
constexpr size_t kReserved3312 = 3312;
constexpr size_t kLegalNoticeSeen = 3316;
}  // namespace SettingsLayout

// Little-endian access to the blocks.
inline uint32_t LoadU32(const uint8_t* block, size_t offset)
{
    const uint8_t* p = block + offset;
    // Each byte is widened to unsigned first, since shifting a promoted int left by 24 could reach
    // its sign bit. Assembling bytes works at any alignment and host byte order: 15 00 01 00 gives
    // 0x00010015.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// The bit pattern is kept, so FF FF FF FF loads as -1.
inline int32_t LoadI32(const uint8_t* block, size_t offset) { return int32_t(LoadU32(block, offset)); }
inline uint16_t LoadU16(const uint8_t* block, size_t offset)
{
    return uint16_t(block[offset] | (block[offset + 1] << 8));
}
inline int16_t LoadI16(const uint8_t* block, size_t offset) { return int16_t(LoadU16(block, offset)); }
inline float LoadF32(const uint8_t* block, size_t offset)
{
    const uint32_t bits = LoadU32(block, offset);
    float value;
    // Copying the bits gives the float without reading an integer through a float pointer, which
    // the aliasing rules forbid.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
inline void StoreU32(uint8_t* block, size_t offset, uint32_t value)
{
    uint8_t* p = block + offset;
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}
inline void StoreI32(uint8_t* block, size_t offset, int32_t value) { StoreU32(block, offset, uint32_t(value)); }
inline void StoreU16(uint8_t* block, size_t offset, uint16_t value)
{
    block[offset] = uint8_t(value);
    block[offset + 1] = uint8_t(value >> 8);
}
inline void StoreI16(uint8_t* block, size_t offset, int16_t value) { StoreU16(block, offset, uint16_t(value)); }
inline void StoreF32(uint8_t* block, size_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    StoreU32(block, offset, bits);
}
