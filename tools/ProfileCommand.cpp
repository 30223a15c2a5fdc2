/*
 * Prints the fields of two kinds of file, a save and a user configuration. Both commands check the
 * argument count, read the file whole through ReadCommandFile, run the game's checks and print
 * after those have passed. The fixed offsets used for printing rely on the checks, so the order
 * matters. A refusal goes through Refuse, which writes to standard error and gives exit code 1.
 * The configuration command also builds a corrected copy, to show what replaces a value out of
 * range.
 */
#include "tools/ProfileCommand.h"

#include "tools/CommandFiles.h"

#include "core/files/SaveHeader.h"
#include "game/codec/ProfileBlocks.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/SavePayloadCheck.h"
#include "game/codec/UserConfigBlock.h"
#include "world/levels/LevelData.h"

#include <cstdio>
#include <string>
#include <vector>

const char* const kProfileUsage =
    "  profile FILE           print a save's header and payload fields, one \"key: value\" per line\n"
    "  userconfig FILE        print a user configuration file's fields, \"-> default\" where the game replaces one\n";

namespace
{
/// Larger than any save or configuration file the game reads.
constexpr uint64_t kLargestFile = 16u << 20;

int Refuse(const char* command, const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data %s: %s: %s\n", command, file.c_str(), what.c_str());
    return 1;
}

/// Reads the command's file whole: 0, or the exit code after the line that refuses it.
int ReadCommandFile(const char* command, const std::string& file, std::vector<uint8_t>& bytes)
{
    std::string error;
    return ReadWholeFile(file, kLargestFile, bytes, error) ? 0 : Refuse(command, file, error);
}

// The kind picks the reading: text of either width goes through OneLineText, floats get nine
// significant digits, and other kinds are printed as whole numbers. No range is checked here, so
// the function serves the raw block and the corrected one alike.
std::string FieldValueText(const uint8_t* block, const UserConfigField& field)
{
    if (field.m_kind == UserConfigField::EKind_Text8)
    {
        std::u16string text;
        // Text ends at the first zero or after m_count characters, whichever comes first, so a
        // full field needs no terminator. A byte becomes one UTF-16 unit of the same value: 0xE9
        // becomes U+00E9.
        for (int i = 0; i < field.m_count && block[field.m_offset + i] != 0; ++i)
            text += char16_t(block[field.m_offset + i]);
        return OneLineText(text);
    }
    if (field.m_kind == UserConfigField::EKind_Text16)
    {
        std::u16string text;
        for (int i = 0; i < field.m_count; ++i)
        {
            // m_count is in 16-bit units here, not bytes, hence the factor 2: unit 3 is read at
            // m_offset + 6.
            const char16_t unit = char16_t(LoadU16(block, field.m_offset + 2 * size_t(i)));
            if (unit == 0)
                break;
            text += unit;
        }
        return OneLineText(text);
    }
    if (field.m_kind == UserConfigField::EKind_F32)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%.9g", double(LoadF32(block, field.m_offset)));
        return text;
    }
    return std::to_string(static_cast<long long>(ReadUserConfigField(block, field)));
}
}  // namespace

int RunProfileCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    if (const int refused = ReadCommandFile("profile", file, bytes))
        return refused;
    SaveHeader header;
    SavePayloadSpan span;
    // The first size is what is in memory and the second is the file's full length. They are equal
    // here because the file was read whole; the save command reads just the header and passes two
    // separate sizes.
    const ESaveHeaderResult result = CheckSaveFile(bytes.data(), bytes.size(), bytes.size(), header, span);
    if (result != ESaveHeaderResult_Ok)
        return Refuse("profile", file, DescribeSaveHeaderResult(result));
    const uint8_t* const payload = bytes.data() + span.m_offset;
    const ESavePayloadCheck check = CheckSavePayload(payload, size_t(span.m_size), int32_t(LevelData::kMaxLevels));
    if (check != ESavePayloadCheck_Ok)
        return Refuse("profile", file, DescribeSavePayloadCheck(check));

    using namespace ProgressLayout;
    int stored = 0;
    // Slot 0 is left out here and in the list below, so the count matches the lines printed. A
    // slot counts as filled when its model word differs from the empty mark.
    for (int slot = 1; slot < GarageLayout::kSlotCount; ++slot)
    {
        const size_t word = SavePayloadLayout::kGarage + GarageLayout::SlotOffset(slot) + GarageLayout::kModelWord;
        stored += LoadU32(payload, word) != GarageLayout::kEmptyModelWord ? 1 : 0;
    }
    std::printf("name: %s\n", OneLineText(SaveHeaderText(header.m_name)).c_str());
    std::printf("description: %s\n", OneLineText(SaveHeaderText(header.m_description)).c_str());
    std::printf("payload size: %llu\n", static_cast<unsigned long long>(span.m_size));
    std::printf("checksum: 0x%08X\n", LoadU32(payload, kChecksum));
    std::printf("block version: 0x%08X\n", LoadU32(payload, kVersionWord));
    std::printf("progress entries: %u\n", LoadU32(payload, kProgressCount));
    std::printf("completed missions: %d\n", ProgressBlock::CountCompletedMissions(payload));
    std::printf("completed story missions: %d of %d\n", ProgressBlock::CountCompletedStoryMissions(payload),
                ProgressBlock::GetStoryMissionCount());
    std::printf("level index: %d\n", LoadI32(payload, kLevelIndex));
    std::printf("garage index: %d\n", LoadI32(payload, kGarageIndex));
    std::printf("collected vehicles: %d\n", ProgressBlock::CountCollectedVehicles(payload));
    std::printf("weapon mask: 0x%08X\n", LoadU32(payload, kWeaponMask));
    // Ammunition counts lie four bytes apart: type 3 is read at kAmmunition + 12.
    for (int type = 0; type < kWeaponTypes; ++type)
        std::printf("ammunition %d: %d\n", type, LoadI32(payload, kAmmunition + 4 * size_t(type)));
    std::printf("money: %d\n", LoadI32(payload, kMoney));
    std::printf("distance driven: %.9g\n", double(LoadF32(payload, kDistance)));
    std::printf("story stage: %u\n", LoadU32(payload, kStoryStage));
    std::printf("story complete: %u\n", unsigned(payload[kCompletion]));
    std::printf("pickups era 0: %u\n", unsigned(payload[kPickupCount[0]]));
    std::printf("pickups era 1: %u\n", unsigned(payload[kPickupCount[1]]));
    std::printf("stored vehicles: %d\n", stored);
    // Each stored vehicle: its model word and the fitted-parts word of its set-up (after the set-up's
    // kind, its six tuning factors and its boost time).
    constexpr size_t kFittedParts = 32;
    // The 32 is eight four-byte values: 4 for the kind, 6 * 4 for the tuning factors and 4 for the
    // boost time.
    for (int slot = 1; slot < GarageLayout::kSlotCount; ++slot)
    {
        const size_t offset = SavePayloadLayout::kGarage + GarageLayout::SlotOffset(slot);
        const uint32_t word = LoadU32(payload, offset + GarageLayout::kModelWord);
        if (word != GarageLayout::kEmptyModelWord)
            std::printf("garage slot %d: model word %u, fitted parts 0x%08X\n", slot, word,
                        LoadU32(payload, offset + GarageLayout::kSetup + kFittedParts));
    }
    // Printed text may still sit in the buffer, so a write that fails, on a full disk for
    // instance, can first show at the flush and turns into exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int RunUserConfigCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    if (const int refused = ReadCommandFile("userconfig", file, bytes))
        return refused;
    const EUserConfigCheck check = CheckUserConfigBytes(bytes.data(), bytes.size());
    if (check != EUserConfigCheck_Ok)
        return Refuse("userconfig", file, DescribeUserConfigCheck(check));

    // What the game puts in place of a field outside its range: the defaults of a machine of its
    // own, apart from the platform values a real start would take.
    std::vector<uint8_t> defaults(SettingsLayout::kSize);
    FillDefaultSettings(defaults.data(), UserConfigDefaults{});
    // A copy is corrected so that bytes keeps the file's own values for the left side of the
    // arrow. It takes kSize bytes from the file, so it has to come after the check.
    std::vector<uint8_t> sanitised(bytes.begin(), bytes.begin() + SettingsLayout::kSize);
    (void)SanitiseUserConfig(sanitised.data(), defaults.data());

    std::printf("checksum: 0x%08X\n", LoadU32(bytes.data(), SettingsLayout::kChecksum));
    std::printf("version: 0x%08X\n", LoadU32(bytes.data(), SettingsLayout::kVersionWord));
    for (const UserConfigField& field : UserConfigFields())
    {
        const std::string value = FieldValueText(bytes.data(), field);
        // Validity is judged on the raw bytes. A valid field prints one value; an invalid one
        // prints the raw value, then the same field read from the corrected copy.
        if (IsUserConfigFieldValid(bytes.data(), field))
            std::printf("%s: %s\n", field.m_name, value.c_str());
        else
            std::printf("%s: %s -> %s\n", field.m_name, value.c_str(), FieldValueText(sanitised.data(), field).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
