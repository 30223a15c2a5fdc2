#pragma once

#include <cstdint>

class HostFileDevice;

/// Numbers of open-file slots run from 0 to 31.
inline constexpr int kFileSlotCount = 32;
/// The answer of FileSlotOpen when no slot was opened.
inline constexpr int kNoFileSlot = -1;

/// How FileSlotOpen opens a file.
enum EFileSlotMode : int
{
    EFileSlotMode_Read = 0,
    EFileSlotMode_Write = 1,   ///< refused: nothing is ever written through the slots
};

/// The process-wide table of 32 open-file slots, each holding one file device. It is made on
/// the first open, with its 32 devices from object pool 0, and destroyed with them when the
/// last open file is closed (or the open that made it fails). Slots are opened and closed on
/// the main thread, and each slot has one owner at a time; the reads themselves may be polled
/// from any thread.
class FileSlotTable
{
public:
    constexpr FileSlotTable() = default;
    FileSlotTable(const FileSlotTable&) = delete;
    FileSlotTable& operator=(const FileSlotTable&) = delete;

    /// The one table of the process.
    static FileSlotTable& Instance();

    /// The first free slot opened on the path (see HostFileDevice::Open), or kNoFileSlot when
    /// the mode is EFileSlotMode_Write, all slots are in use, the devices cannot be made, or
    /// the first free slot's device cannot open the path (no other slot is tried).
    int Open(const char* path, int mode);
    /// Closes an open slot's device (waiting for its read) and frees the slot; does nothing
    /// for a slot that is not open.
    void Close(int slot);
    /// The device of an open slot, or null.
    HostFileDevice* Device(int slot) const;

    bool IsMade() const { return m_made; }
    int OpenCount() const { return m_openCount; }

private:
    bool Make();
    void Destroy();

    HostFileDevice* m_devices[kFileSlotCount] = {};
    bool m_inUse[kFileSlotCount] = {};
    int m_openCount = 0;
    bool m_made = false;
};

// The slot functions through which the game reads its data files. A slot is a number from
// FileSlotOpen; every function answers the failure value for a slot that is not open.

/// Opens a game path for reading: a slot, or kNoFileSlot (-1).
int FileSlotOpen(const char* path, int mode);
/// Starts reading `length` bytes from the slot's position into `destination`, which holds
/// `capacity` bytes; the capacity must reach the length rounded up to whole 2048-byte blocks,
/// since the whole last block is written (zeros past the end of the file). The read usually
/// completes later: poll FileSlotIsBusy or call FileSlotWait, then ask FileSlotHasFailed. False
/// when refused (see HostFileDevice::Read): nothing is read and the slot is not busy.
bool FileSlotRead(int slot, void* destination, uint32_t length, uint32_t capacity);
/// The file's size rounded up to whole 2048-byte blocks; -1 for a slot that is not open.
int32_t FileSlotSize(int slot);
/// The file's own size in bytes; -1 for a slot that is not open.
int32_t FileSlotFileSize(int slot);
/// Moves the slot's position to `position` bytes from the start (clamped to the size);
/// answers the new position, or -1.
int32_t FileSlotSeek(int slot, int32_t position);
/// Advances every queued read, then answers whether the slot's read is still under way.
bool FileSlotIsBusy(int slot);
/// Polls the slot until its read is over, yielding between polls; answers !FileSlotHasFailed.
bool FileSlotWait(int slot);
/// Whether the slot's last read was refused or was given up after repeated host failures
/// (its destination then holds only part of the data), and for a slot that is not open;
/// false while the read is under way and after it succeeded.
bool FileSlotHasFailed(int slot);
/// Closes the slot (waiting for its read); the last close destroys the table.
void FileSlotClose(int slot);

/// How a read through a slot stands when polled.
enum EFileSlotRead
{
    EFileSlotRead_Busy,
    EFileSlotRead_Failed,
    EFileSlotRead_Done,
};
/// Polls the read in `slot`: while it is under way nothing changes; once it is over the slot is
/// closed and set to kNoFileSlot, and the answer tells whether the read failed.
EFileSlotRead FinishFileSlotRead(int& slot);
