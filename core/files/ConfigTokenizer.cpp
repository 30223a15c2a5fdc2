#include "core/files/ConfigTokenizer.h"

#include "core/files/ConfigTokenizerFiles.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
constexpr unsigned char kLineFeed = '\n';
constexpr unsigned char kLastControlByte = 0x20;
constexpr unsigned char kFirstHighByte = 0x80;

/// Appends one byte to a collected number when there is room for it and the terminator.
void AppendByte(char (&buffer)[ConfigTokenizer::kNumberBufferBytes], char byte)
{
    const size_t length = std::strlen(buffer);
    if (length + 1 < ConfigTokenizer::kNumberBufferBytes)
    {
        buffer[length] = byte;
        buffer[length + 1] = 0;
    }
}
}

ConfigTokenizer::~ConfigTokenizer()
{
    FreeBuffer();
}

const char* ConfigTokenizer::LoadFile(const char* path)
{
    ConfigFileSlots* files = GetConfigFileSlots();
    const int slot = files != nullptr && path != nullptr ? files->Open(path) : -1;
    if (slot < 0)
        return m_buffer.get();
    m_fileSlot = slot;
    const uint32_t size = files->Size(slot);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[uint64_t(size) + 1]);
    bool read = buffer != nullptr;
    if (read)
    {
        buffer[size] = 0;
        if (size != 0)
        {
            read = files->Read(slot, buffer.get(), size);
            while (read && files->IsBusy(slot))
            {
            }
            read = read && !files->HasFailed(slot);
        }
    }
    files->Close(slot);
    m_fileSlot = -1;
    if (!read)
        return m_buffer.get();
    // The text of a file loaded before is no longer reachable through this tokenizer.
    m_buffer = std::move(buffer);
    m_size = size;
    return m_buffer.get();
}

void ConfigTokenizer::FreeBuffer()
{
    m_buffer.reset();
    m_size = 0;
    m_fileSlot = -1;
}

ECharClass ConfigTokenizer::ClassifyChar(const char* cursor) const
{
    const uintptr_t start = uintptr_t(m_buffer.get());
    const uintptr_t at = uintptr_t(cursor);
    if (start == 0 || at < start || at - start >= m_size)
        return ECharClass_End;
    const unsigned char byte = static_cast<unsigned char>(*cursor);
    if (byte == 0)
        return ECharClass_End;
    if (byte <= kLastControlByte || byte >= kFirstHighByte)
        return ECharClass_Blank;
    if ((byte >= '0' && byte <= '9') || byte == '-' || byte == '+')
        return ECharClass_Number;
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_')
        return ECharClass_Word;
    switch (byte)
    {
    case '.': return ECharClass_Point;
    case '"': return ECharClass_Quote;
    case ',': return ECharClass_Comma;
    case '#': return ECharClass_Comment;
    case '!': return ECharClass_Bang;
    default: return ECharClass_Other;
    }
}

ECharClass ConfigTokenizer::SkipBlanks(const char*& cursor) const
{
    for (;;)
    {
        const ECharClass found = ClassifyChar(cursor);
        if (found == ECharClass_Blank || found == ECharClass_Other)
            ++cursor;
        else if (found == ECharClass_Comment)
        {
            while (ClassifyChar(cursor) != ECharClass_End && static_cast<unsigned char>(*cursor) != kLineFeed)
                ++cursor;
        }
        else
            return found;
    }
}

void ConfigTokenizer::SkipLine(const char*& cursor) const
{
    while (ClassifyChar(cursor) != ECharClass_End && static_cast<unsigned char>(*cursor) != kLineFeed)
        ++cursor;
    if (ClassifyChar(cursor) != ECharClass_End)
        ++cursor;
    SkipBlanks(cursor);
}

bool ConfigTokenizer::ReadWord(const char*& cursor, char* out, uint32_t capacity) const
{
    // Below 2 bytes not even one byte fits, and the cursor could never move on.
    if (out == nullptr || capacity < 2 || SkipBlanks(cursor) == ECharClass_End)
        return false;
    uint32_t length = 0;
    out[length++] = *cursor++;
    while (length + 1 < capacity)
    {
        const ECharClass found = ClassifyChar(cursor);
        if (found != ECharClass_Word && found != ECharClass_Number)
            break;
        out[length++] = *cursor++;
    }
    out[length] = 0;
    SkipBlanks(cursor);
    return true;
}

bool ConfigTokenizer::ReadQuotedString(const char*& cursor, char* out, uint32_t capacity) const
{
    if (out == nullptr || capacity == 0 || SkipBlanks(cursor) != ECharClass_Quote)
        return false;
    const char* const opening = cursor++;
    uint32_t length = 0;
    for (;;)
    {
        const ECharClass found = ClassifyChar(cursor);
        if (found == ECharClass_End)
        {
            cursor = opening;
            return false;
        }
        if (found == ECharClass_Quote)
        {
            ++cursor;
            break;
        }
        if (length + 1 == capacity)
            break; // cut: the rest of the string is read as further tokens
        out[length++] = *cursor++;
    }
    out[length] = 0;
    SkipBlanks(cursor);
    return true;
}

uint32_t ConfigTokenizer::CollectNumber(const char*& cursor, bool takePoints, char (&buffer)[kNumberBufferBytes],
                                        char& ending) const
{
    uint32_t run = 0;
    uint32_t kept = 0;
    for (;;)
    {
        const ECharClass found = ClassifyChar(cursor);
        if (found != ECharClass_Number && !(takePoints && found == ECharClass_Point))
            break;
        // A run longer than the buffer is passed whole; its first 31 bytes are converted.
        if (kept + 1 < kNumberBufferBytes)
            buffer[kept++] = *cursor;
        ++cursor;
        ++run;
    }
    buffer[kept] = 0;
    ending = 0;
    // The byte that ends the run goes with it, unless it is the end of the text: stepping over
    // that would leave the text.
    if (run != 0 && ClassifyChar(cursor) != ECharClass_End)
        ending = *cursor++;
    return run;
}

bool ConfigTokenizer::ReadFloat(const char*& cursor, float& out) const
{
    SkipBlanks(cursor);
    char buffer[kNumberBufferBytes];
    char ending = 0;
    if (CollectNumber(cursor, true, buffer, ending) == 0)
        return false;
    if (ending != 0 && ending != ',')
        AppendByte(buffer, ending);
    // At most 31 digits: the value is always within the range of a float.
    out = float(std::atof(buffer));
    SkipBlanks(cursor);
    return true;
}

bool ConfigTokenizer::ReadFloat4(const char*& cursor, float out[4]) const
{
    // A component that is not a number keeps its value and the reads go on: the caller's
    // defaults stand in for what the line leaves out.
    for (int i = 0; i < 4; ++i)
        static_cast<void>(ReadFloat(cursor, out[i]));
    return true;
}

bool ConfigTokenizer::ReadInt(const char*& cursor, int& out) const
{
    if (SkipBlanks(cursor) != ECharClass_Number)
        return false;
    char buffer[kNumberBufferBytes];
    char ending = 0;
    CollectNumber(cursor, false, buffer, ending);
    if (ending != 0)
        AppendByte(buffer, ending);
    // As atoi, but a value beyond an int is clamped rather than undefined.
    const long value = std::strtol(buffer, nullptr, 10);
    out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
    SkipBlanks(cursor);
    return true;
}
