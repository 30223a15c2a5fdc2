/*
 * Applies handling overrides to a block, from a file or from an image already in memory. ReadFile
 * brings the file into a local buffer through a file slot and leaves the parsing to ReadImage,
 * which writes each value into the block as it meets it. BuildFileName makes the path that
 * ReadFile can be given.
 */
#include "vehicles/VehicleHandlingFile.h"

#include "core/files/FileSlots.h"
#include "core/files/HostFileDevice.h"
#include "vehicles/VehicleModelQueries.h"

#include <cstring>

namespace
{
constexpr char kFolder[] = "Vehicles\\Configs\\";
constexpr char kExtension[] = ".VO3";

uint32_t WordAt(const uint8_t* image, size_t offset)
{
    uint32_t word = 0;
    std::memcpy(&word, image + offset, sizeof word);
    return word;
}

/// Whether a model name can stand in a file path: no folder separators and no parent steps.
bool IsPlainName(const char* name)
{
    return std::strchr(name, '\\') == nullptr && std::strchr(name, '/') == nullptr &&
           std::strstr(name, "..") == nullptr;
}
} // namespace

bool VehicleHandlingFile::ReadImage(HandlingBlock& block, const uint8_t* image, size_t size)
{
    if (image == nullptr || size < kHeaderBytes || WordAt(image, 0) != kMagic)
        return false;
    const uint32_t count = WordAt(image, 8);
    size_t at = kHeaderBytes;
    // A skipped word uses up one of the counted steps too. When the data ends early, the values
    // already set stay in the block.
    for (uint32_t step = 0; step < count && at + 4 <= size; ++step)
    {
        const uint32_t tag = WordAt(image, at);
        if (tag == kEndTag)
            break;
        // The mask removes the marker bits, so 0xAAAA008E gives index 142. A stray bit among the
        // other high bits leaves an index of 65536 or more.
        const uint32_t index = tag & kIndexMask;
        if (index >= uint32_t(HandlingBlock::kCount))
        {
            at += 4; // not a valid tag: skipped alone
            continue;
        }
        if (at + 8 > size)
            break;
        block.SetWord(int32_t(index), WordAt(image, at + 4));
        at += 8;
    }
    return true;
}

bool VehicleHandlingFile::ReadFile(HandlingBlock& block, const char* path)
{
    if (path == nullptr)
        return false;
    const int slot = FileSlotOpen(path, EFileSlotMode_Read);
    if (slot == kNoFileSlot)
        return false;
    FileSlotWait(slot);
    // The file's own size: the slot's size is rounded up to whole blocks.
    const HostFileDevice* const device = FileSlotTable::Instance().Device(slot);
    // A slot without a device counts as size -1 and takes the same refusal as a file that is too
    // large.
    const int64_t size = device != nullptr ? int64_t(device->FileSize()) : -1;
    if (size < 0 || size_t(size) > kMaxFileBytes)
    {
        FileSlotClose(slot);
        return false;
    }
    uint8_t buffer[kMaxFileBytes] = {};
    // An empty file skips the read and is then refused by ReadImage as shorter than the header.
    const bool read = size == 0 || (FileSlotRead(slot, buffer, uint32_t(size), sizeof buffer) && FileSlotWait(slot));
    FileSlotClose(slot);
    // Only the bytes the file holds are read as its image.
    return read && ReadImage(block, buffer, size_t(size));
}

const char* VehicleHandlingFile::BuildFileName(uint32_t modelId)
{
    static char s_path[kMaxPath + sizeof kExtension];
    char name[VehicleModelRecord::kNameBytes + 1] = {};
    // A model without a record is named "unknown", so its path is still a valid one.
    GetVehicleModelName(modelId, name, sizeof name);
    if (!IsPlainName(name))
        return nullptr;
    const size_t folder = sizeof kFolder - 1;
    // The folder takes 17 characters, which leaves 243 for the name; a longer name is cut.
    const size_t nameLength = std::min(std::strlen(name), kMaxPath - folder);
    std::memcpy(s_path, kFolder, folder);
    std::memcpy(s_path + folder, name, nameLength);
    // The copied size includes the extension's terminator, which ends the path.
    std::memcpy(s_path + folder + nameLength, kExtension, sizeof kExtension);
    return s_path;
}
