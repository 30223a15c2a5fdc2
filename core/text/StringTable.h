#pragma once

#include "core/time/Job.h"

#include <cstdint>
#include <string>

/// What a string table's text held that the parser had to stop at. Entries before the fault are
/// kept; the fault only says the text was cut. Text outside entries, ids of other than five digits
/// and whatever follows the first U+0000 are no fault: the table never reads them.
enum EStringTableFault
{
    EStringTableFault_None = 0,
    EStringTableFault_NoByteOrderMark,    ///< the text does not start with U+FEFF: nothing is read
    EStringTableFault_OddByteLength,      ///< the last byte is half a character and is ignored
    EStringTableFault_MissingText,        ///< an id without "<TEXT" and its ">" after it
    EStringTableFault_UnclosedText,       ///< a text without its "</TEXT"
};

/// One-line description of a fault.
const char* StringTableFaultText(EStringTableFault fault);

/// A localised string table: UTF-16 little-endian text, starting with U+FEFF, of entries
///     <ID...>nnnnn</ID...><TEXT...>the text</TEXT...>
/// with five-digit ids; the text ends at its first U+0000. Entry texts are used in place: the parser ends each by writing 0 over the
/// '<' of its "</TEXT" and turns the icon escapes "$^A"-"$^P" and "$^a"-"$^p" into U+2460-U+246F
/// and U+2480-U+248F. Every search is bounded by the text's length, so a text cut anywhere is
/// read safely. Object type 6, pooled in pool 1; main thread only.
class StringTable : public Job
{
public:
    /// Ids run from 00000 to 99999.
    static constexpr uint32_t kIdDigits = 5;
    static constexpr char16_t kByteOrderMark = 0xFEFF;
    static constexpr char16_t kUpperIconBase = 0x2460;   ///< "$^A"
    static constexpr char16_t kLowerIconBase = 0x2480;   ///< "$^a"
    static constexpr uint32_t kIconLetters = 16;         ///< A-P and a-p

    StringTable() = default;
    /// Unloads.
    ~StringTable() override;
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    /// The step of a file load: true once the read is over (the table is then parsed, or empty
    /// when the file does not start with the byte-order mark). The first fault of a damaged file
    /// is reported once, naming the file.
    bool Poll() override;
    /// Starts reading a game path; the table fills in when the read is over (while the JobQueue
    /// runs, or at once when no queue takes the job). False when the file cannot be opened or its
    /// buffer cannot be had.
    [[nodiscard]] virtual bool LoadFile(const char* path);
    /// Parses `byteLength` bytes of UTF-16 text in place (the caller keeps them alive and gets
    /// them back as they were on Unload, icon escapes converted). False when the text does not
    /// start with the byte-order mark or is not aligned for UTF-16. A table without entries is valid.
    [[nodiscard]] virtual bool LoadFromMemory(char16_t* text, uint32_t byteLength);
    /// Waits out a pending read, puts back the '<' ending each entry of a text the table does not
    /// own, frees what it owns; the table is then empty.
    virtual void Unload();
    /// The entry's text; the empty string for an id without an entry. Never null.
    virtual const char16_t* GetString(uint32_t id) const;
    /// Whether the id has an entry (whose text may be empty).
    bool HasEntry(uint32_t id) const { return id < m_count && m_entries[id] != nullptr; }
    /// The largest id + 1 (0 for an empty table).
    virtual uint32_t Count() const { return m_count; }

    /// The first fault the last parse met (None while nothing was parsed).
    EStringTableFault Fault() const { return m_fault; }
    bool IsLoading() const { return m_fileSlot >= 0; }

private:
    void Parse();
    /// The id of the entry whose "<ID" is at `at`, or -1 when none is there; `next` is where the
    /// search goes on.
    int32_t ReadId(uint32_t at, uint32_t& next) const;
    /// Moves the icon escapes of [begin, end) into single characters; the rest closes up and the
    /// freed characters become 0.
    void ConvertIcons(uint32_t begin, uint32_t end);
    uint32_t Find(const char16_t* pattern, uint32_t from) const;
    void NoteFault(EStringTableFault fault);

    /// Reports the file being loaded as refused, for the data report.
    void ReportFile(const char* reason) const;

    std::string m_path;                  ///< the game path of the file load, for reports
    int m_fileSlot = -1;                 ///< -1 when no read is pending
    char16_t* m_text = nullptr;
    uint32_t m_chars = 0;                ///< UTF-16 units of m_text, the byte-order mark included
    bool m_oddByte = false;              ///< the file read ends in half a character
    bool m_ownsText = false;
    bool m_queued = false;               ///< the JobQueue holds this table's job
    const char16_t** m_entries = nullptr;   ///< by id, null for none
    uint32_t* m_entryEnds = nullptr;     ///< by id: where the '<' ending the entry was
    uint32_t m_count = 0;
    EStringTableFault m_fault = EStringTableFault_None;
};
