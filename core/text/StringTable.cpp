/*
 * Loads a tagged UTF-16 text and serves its entries by id as pointers into that same text. A file
 * load opens a slot and leaves the rest to Poll, called by the job queue or by the table itself,
 * while a load from memory parses at once. Both end in Parse, which sizes the id arrays in a first
 * pass and cuts out the entries in a second. Unload undoes all of it and comes first in each load,
 * so strings handed out earlier are invalid after the next load.
 */
#include "core/text/StringTable.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/time/JobQueue.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr char16_t kEmpty[1] = {0};
constexpr char16_t kIdOpen[] = u"<ID";
constexpr char16_t kIdClose[] = u"</ID";
constexpr char16_t kTextOpen[] = u"<TEXT";
constexpr char16_t kTextClose[] = u"</TEXT";
constexpr char16_t kTagEnd[] = u">";

constexpr uint32_t Length(const char16_t* pattern)
{
    uint32_t length = 0;
    while (pattern[length] != 0)
        ++length;
    return length;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
}  // namespace

const char* StringTableFaultText(EStringTableFault fault)
{
    switch (fault)
    {
    case EStringTableFault_None: return "no fault";
    case EStringTableFault_NoByteOrderMark: return "no UTF-16 byte-order mark";
    case EStringTableFault_OddByteLength: return "odd byte length";
    case EStringTableFault_MissingText: return "an id without \"<TEXT...>\"";
    case EStringTableFault_UnclosedText: return "a text without \"</TEXT\"";
    }
    return "unknown fault";
}

StringTable::~StringTable()
{
    Unload();
}

bool StringTable::LoadFile(const char* path)
{
    Unload();
    m_path = path != nullptr ? path : "";
    const int slot = FileSlotOpen(path, EFileSlotMode_Read);
    if (slot == kNoFileSlot)
    {
        ReportUnopenedDataFile(path);
        return false;
    }
    const int32_t size = FileSlotSize(slot);
    if (size <= 0)
        ReportFile("empty");
    // Two zero bytes past the padded size end the text even when the file fills its last block.
    const uint32_t bytes = size > 0 ? uint32_t(size) + sizeof(char16_t) : 0;
    // The parentheses zero the buffer, which the terminator past the file's data relies on.
    m_text = bytes != 0 ? new (std::nothrow) char16_t[bytes / sizeof(char16_t)]() : nullptr;
    if (m_text == nullptr || !FileSlotRead(slot, m_text, uint32_t(size), bytes))
    {
        delete[] m_text;
        m_text = nullptr;
        FileSlotClose(slot);
        return false;
    }
    m_fileSlot = slot;
    m_chars = uint32_t(size) / sizeof(char16_t);
    // Taken from the file's own size, because the padded size would hide an odd last byte.
    m_oddByte = FileSlotFileSize(slot) % int32_t(sizeof(char16_t)) != 0;
    m_ownsText = true;
    auto* const queue = GetService<JobQueue>(EService_JobQueue);
    m_queued = queue != nullptr && queue->AddJob(this);
    if (!m_queued)
    {
        // Nobody will poll the job: finish the read now.
        FileSlotWait(m_fileSlot);
        Poll();
    }
    // True means the read was started, not that the text was good: even when Poll has already run
    // here and refused the file, the result is true and Fault tells the outcome.
    return true;
}

void StringTable::ReportFile(const char* reason) const
{
    if (!m_path.empty())
        ReportDataFile(m_path.c_str(), std::string(), reason);
}

bool StringTable::Poll()
{
    // With no read pending there is nothing left to do, so a job polled again ends at once.
    if (m_fileSlot < 0)
    {
        m_queued = false;
        return true;
    }
    const EFileSlotRead read = FinishFileSlotRead(m_fileSlot);
    if (read == EFileSlotRead_Busy)
        return false;
    m_queued = false;
    if (read == EFileSlotRead_Done && m_chars > 0 && m_text[0] == kByteOrderMark)
    {
        Parse();
        // Noted after Parse, which resets the fault. A fault found by the parser came first and is
        // kept.
        if (m_oddByte)
            NoteFault(EStringTableFault_OddByteLength);
        if (m_fault != EStringTableFault_None)
            ReportFile(StringTableFaultText(m_fault));
        return true;
    }
    // A failed read is recorded under this fault as well; only the reported reason tells the two
    // apart.
    m_fault = EStringTableFault_NoByteOrderMark;
    ReportFile(read == EFileSlotRead_Failed ? "a read failed" : StringTableFaultText(m_fault));
    delete[] m_text;
    m_text = nullptr;
    m_chars = 0;
    m_ownsText = false;
    return true;
}

bool StringTable::LoadFromMemory(char16_t* text, uint32_t byteLength)
{
    // Has to come before the text is looked at: when the same buffer is loaded again, this puts
    // back the '<' characters the last parse overwrote.
    Unload();
    m_fault = EStringTableFault_None;
    // The order matters: null, alignment and length are settled before the first character is
    // read.
    if (text == nullptr || reinterpret_cast<uintptr_t>(text) % alignof(char16_t) != 0 ||
        byteLength < sizeof(char16_t) || text[0] != kByteOrderMark)
    {
        m_fault = EStringTableFault_NoByteOrderMark;
        return false;
    }
    m_text = text;
    m_chars = byteLength / sizeof(char16_t);
    m_ownsText = false;
    Parse();
    if (byteLength % sizeof(char16_t) != 0)
        NoteFault(EStringTableFault_OddByteLength);
    return true;
}

void StringTable::Unload()
{
    if (m_fileSlot >= 0)
    {
        // The table finishes its own read rather than running the queue until its job comes up:
        // the queue stops at the first unfinished job, and the jobs ahead of this one may wait for
        // frames that are not drawn while this waits.
        FileSlotWait(m_fileSlot);
        Poll();
    }
    // Whoever polled the job last, the queue must not keep it once the table lets go.
    if (auto* const queue = GetService<JobQueue>(EService_JobQueue))
        queue->Withdraw(this);
    m_queued = false;
    // Needs both the entry arrays and the text, so it runs before they are let go. An owned text
    // is about to be deleted and is not restored.
    if (m_entries != nullptr && !m_ownsText)
    {
        for (uint32_t id = 0; id < m_count; ++id)
        {
            if (m_entries[id] != nullptr)
                m_text[m_entryEnds[id]] = u'<';
        }
    }
    delete[] m_entries;
    delete[] m_entryEnds;
    m_entries = nullptr;
    m_entryEnds = nullptr;
    if (m_ownsText)
        delete[] m_text;
    m_text = nullptr;
    m_chars = 0;
    m_ownsText = false;
    m_count = 0;
}

const char16_t* StringTable::GetString(uint32_t id) const
{
    // While a file is still being read the count is 0, so every id gives the empty string.
    if (id < m_count && m_entries[id] != nullptr)
        return m_entries[id];
    return kEmpty;
}

void StringTable::NoteFault(EStringTableFault fault)
{
    if (m_fault == EStringTableFault_None)
        m_fault = fault;
}

// Answers the position of the first match at or after `from`, or m_chars when there is none.
// Callers therefore test for `>= m_chars`, and a start past the end is harmless.
uint32_t StringTable::Find(const char16_t* pattern, uint32_t from) const
{
    const uint32_t length = Length(pattern);
    if (length > m_chars)
        return m_chars;
    for (uint32_t at = from; at + length <= m_chars; ++at)
    {
        if (std::equal(pattern, pattern + length, m_text + at))
            return at;
    }
    return m_chars;
}

// For "<ID>00042</ID>" with '<' at 1, the '>' is at 4, the digits run from 5 to 9, and the answer
// is 42 with `next` at 14, just past "</ID".
int32_t StringTable::ReadId(uint32_t at, uint32_t& next) const
{
    const uint32_t close = Find(kTagEnd, at + Length(kIdOpen));
    if (close >= m_chars)
    {
        // No ">" anywhere after: no entry can follow either.
        next = m_chars;
        return -1;
    }
    uint32_t digit = close + 1;
    int32_t id = 0;
    uint32_t digits = 0;
    while (digits < kIdDigits && digit < m_chars && IsDigit(m_text[digit]))
    {
        id = id * 10 + int32_t(m_text[digit] - u'0');
        ++digits;
        ++digit;
    }
    // Anything but five digits and "</ID" is no entry: the search goes on after the digits read.
    next = digit;
    const uint32_t closeLength = Length(kIdClose);
    if (digits != kIdDigits || digit + closeLength > m_chars ||
        !std::equal(kIdClose, kIdClose + closeLength, m_text + digit))
        return -1;
    next = digit + closeLength;
    return id;
}

void StringTable::Parse()
{
    m_fault = EStringTableFault_None;
    // The text ends at its first U+0000: nothing after it is read.
    m_chars = uint32_t(std::find(m_text, m_text + m_chars, char16_t(0)) - m_text);
    // Counting pass: the size is the largest id + 1.
    uint32_t size = 0;
    // Starts at 1 to step over the byte-order mark.
    for (uint32_t at = 1; (at = Find(kIdOpen, at)) < m_chars;)
    {
        // The position goes in by value and comes back through the reference, so each call moves
        // the search forward.
        const int32_t id = ReadId(at, at);
        if (id >= 0)
            size = std::max(size, uint32_t(id) + 1);
    }
    if (size == 0)
        return;
    // Zeroed, so ids missing from the text stay null: with only 00003 and 00007 the size is 8 and
    // six places are null.
    m_entries = new (std::nothrow) const char16_t*[size]();
    m_entryEnds = new (std::nothrow) uint32_t[size]();
    if (m_entries == nullptr || m_entryEnds == nullptr)
    {
        // One of the two may have been allocated, so both are deleted. The count is still 0 and
        // the table behaves as empty.
        delete[] m_entries;
        delete[] m_entryEnds;
        m_entries = nullptr;
        m_entryEnds = nullptr;
        return;
    }
    m_count = size;

    // Second pass: each id's text, ended in place.
    m_fault = EStringTableFault_None;
    for (uint32_t at = 1; (at = Find(kIdOpen, at)) < m_chars;)
    {
        const int32_t id = ReadId(at, at);
        if (id < 0)
            continue;
        const uint32_t textTag = Find(kTextOpen, at);
        const uint32_t textTagEnd = textTag < m_chars ? Find(kTagEnd, textTag + Length(kTextOpen)) : m_chars;
        if (textTagEnd >= m_chars)
        {
            NoteFault(EStringTableFault_MissingText);
            // Stops instead of skipping: with no complete "<TEXT...>" after this point, no later
            // id could have a text either.
            break;
        }
        const uint32_t start = textTagEnd + 1;
        const uint32_t end = Find(kTextClose, start);
        if (end >= m_chars)
        {
            NoteFault(EStringTableFault_UnclosedText);
            break;
        }
        if (uint32_t(id) < m_count)
        {
            // A later entry with the same id replaces the earlier one, whose end goes back now.
            if (m_entries[id] != nullptr)
                m_text[m_entryEnds[id]] = u'<';
            m_entries[id] = m_text + start;
            // Only one end is kept per id, so Unload could not restore that of a replaced entry.
            m_entryEnds[id] = end;
            // Ends the string for readers; the closing tag is still found below because that
            // search starts after "</TEXT".
            m_text[end] = 0;
            ConvertIcons(start, end);
        }
        const uint32_t close = Find(kTagEnd, end + Length(kTextClose));
        at = close < m_chars ? close + 1 : m_chars;
    }
}

// Compacts in place; `write` never passes `read`, so no unread character is overwritten. "A$^BC"
// becomes 'A', U+2461, 'C' and two zeros.
void StringTable::ConvertIcons(uint32_t begin, uint32_t end)
{
    uint32_t write = begin;
    for (uint32_t read = begin; read < end; ++read)
    {
        const char16_t c = m_text[read];
        // The escape must lie wholly inside the entry: a "$^" at its very end stays as text, as
        // does one followed by another character, such as "$^Q".
        if (c == u'$' && read + 2 < end && m_text[read + 1] == u'^')
        {
            const char16_t letter = m_text[read + 2];
            if (letter >= u'A' && letter < u'A' + kIconLetters)
            {
                m_text[write++] = char16_t(kUpperIconBase + (letter - u'A'));
                // Two here and one from the loop step over the three characters of the escape.
                read += 2;
                continue;
            }
            if (letter >= u'a' && letter < u'a' + kIconLetters)
            {
                m_text[write++] = char16_t(kLowerIconBase + (letter - u'a'));
                read += 2;
                continue;
            }
        }
        m_text[write++] = c;
    }
    // The zeros end the shortened string right after its last character; without them the old tail
    // would show.
    std::fill(m_text + write, m_text + end, char16_t(0));
}

// Tables are created in the pool that StringTableManager reserves, so both must use the same pool
// id.
static const StaticRegistration s_registration{[] {
    DeclarePooledType<StringTable>(EObjectPool_StringTables);
    RegisterObjectType(&CreateInPool<StringTable, EObjectPool_StringTables>, EObjectType_StringTable);
}};
