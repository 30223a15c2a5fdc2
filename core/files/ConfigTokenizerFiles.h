#pragma once

#include <cstdint>

/// The open-file slot operations the configuration tokenizer reads its files through: open a
/// game path on a slot, learn its size (padded to whole 2048-byte blocks, the bytes past the end
/// reading as 0), start one read, poll it, close. The file system's slot table provides them.
class ConfigFileSlots
{
public:
    virtual ~ConfigFileSlots() = default;

    /// A slot for reading the path, or -1 when it cannot be opened.
    virtual int Open(const char* path) = 0;
    /// The slot's size in bytes: the file's size rounded up to 2048.
    virtual uint32_t Size(int slot) = 0;
    /// Starts reading length bytes from the slot's position; false when refused.
    [[nodiscard]] virtual bool Read(int slot, void* destination, uint32_t length) = 0;
    /// True while the slot's read is in progress; each call advances pending reads.
    virtual bool IsBusy(int slot) = 0;
    /// True when the slot's last read was refused or given up.
    virtual bool HasFailed(int slot) = 0;
    virtual void Close(int slot) = 0;
};

/// Makes `slots` the ones every tokenizer opens its files on, in place of the file system's slot
/// table (tests read from memory this way); null goes back to the file system's slots. Answers the
/// previous ones.
ConfigFileSlots* InstallConfigFileSlots(ConfigFileSlots* slots);
ConfigFileSlots* GetConfigFileSlots();
