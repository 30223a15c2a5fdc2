/*
 * Binds the tokenizer's slot interface to the FileSlot functions and holds the process-wide choice
 * of which slots are in use. A null choice stands for the file system's slots, so
 * GetConfigFileSlots never answers null and installing null restores the default.
 */
#include "core/files/ConfigTokenizerFiles.h"

#include "core/files/FileSlots.h"

namespace
{
/// The file system's open-file slots.
class FileSystemConfigFiles final : public ConfigFileSlots
{
public:
    int Open(const char* path) override { return FileSlotOpen(path, EFileSlotMode_Read); }
    uint32_t Size(int slot) override
    {
        // FileSlotSize answers -1 for a slot that is not open; cast directly, that would become
        // 4294967295 bytes, so it counts as 0.
        const int32_t size = FileSlotSize(slot);
        return size < 0 ? 0u : static_cast<uint32_t>(size);
    }
    // Size() is already whole blocks, so the length is its own capacity.
    bool Read(int slot, void* destination, uint32_t length) override
    {
        return FileSlotRead(slot, destination, length, length);
    }
    bool IsBusy(int slot) override { return FileSlotIsBusy(slot); }
    bool HasFailed(int slot) override { return FileSlotHasFailed(slot); }
    void Close(int slot) override { FileSlotClose(slot); }
};

FileSystemConfigFiles s_fileSystemSlots;
ConfigFileSlots* s_slots = nullptr;
}

ConfigFileSlots* InstallConfigFileSlots(ConfigFileSlots* slots)
{
    ConfigFileSlots* const previous = s_slots;
    s_slots = slots;
    return previous;
}

ConfigFileSlots* GetConfigFileSlots()
{
    return s_slots != nullptr ? s_slots : &s_fileSystemSlots;
}
