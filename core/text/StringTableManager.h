#pragma once

#include <cstdint>

class StringTable;

/// The loaded localised string tables, by index: files found through "LANG:" paths, and texts
/// handed over from memory (the "LOCT" chunks of mission and level data). Service 11; reserves
/// object pool 1 for its tables. Main thread only.
class StringTableManager
{
public:
    static constexpr int kMaxTables = 10;
    static constexpr int kNoTable = -1;

    /// Reserves pool 1 for kMaxTables tables.
    StringTableManager();
    /// Deletes every table and releases pool 1.
    virtual ~StringTableManager();
    StringTableManager(const StringTableManager&) = delete;
    StringTableManager& operator=(const StringTableManager&) = delete;

    /// Starts loading a table file into the first free slot: its index, or kNoTable when every
    /// slot is used or the file cannot be opened. Until the read is over the table answers empty
    /// strings.
    virtual int LoadTable(const char* path);
    /// As LoadTable for `byteLength` bytes of text in memory (see StringTable::LoadFromMemory);
    /// the table is ready at once.
    virtual int LoadTableFromMemory(char16_t* text, uint32_t byteLength);
    /// Deletes the table and frees its slot; a free or out-of-range index does nothing.
    virtual void UnloadTable(int index);
    /// The entry's text, never null: the empty string for an id without an entry and for a free or
    /// out-of-range index.
    virtual const char16_t* GetString(int index, uint32_t id) const;
    /// The table's size (largest id + 1); 0 for a free or out-of-range index.
    virtual uint32_t StringCount(int index) const;

    /// The table in the slot, or null.
    StringTable* Table(int index) const;

private:
    /// A new table in the first free slot (its index in `index`), or null.
    StringTable* NewTable(int& index);
    void FreeSlot(int index);

    StringTable* m_tables[kMaxTables] = {};
    bool m_poolReserved = false;
};
