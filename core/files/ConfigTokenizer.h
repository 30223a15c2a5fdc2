#pragma once

#include <cstdint>
#include <memory>

/// Character classes of the configuration text, decided for the byte at a cursor.
enum ECharClass
{
    ECharClass_End = 0,     ///< past the loaded size, or a 0 byte
    ECharClass_Blank = 1,   ///< 0x01-0x20 and 0x80-0xFF
    ECharClass_Number = 2,  ///< '0'-'9', '-', '+'
    ECharClass_Word = 3,    ///< 'a'-'z', 'A'-'Z', '_'
    ECharClass_Quote = 4,   ///< '"'
    ECharClass_Comma = 5,   ///< ','
    ECharClass_Comment = 6, ///< '#'
    ECharClass_Other = 7,   ///< every remaining byte ('=', '(', ';' ...)
    ECharClass_Point = 8,   ///< '.'
    ECharClass_Bang = 9,    ///< '!'
};

/// Reads the game's text configuration files: loads a whole file and offers primitives that each
/// skip separators and comments, read one token at a cursor the caller keeps, and skip separators
/// again, so that the cursor always rests on the next token (or at the end). The file grammars
/// belong to the readers that use it.
class ConfigTokenizer
{
public:
    /// Bytes a number is collected in before conversion, its terminator included.
    static constexpr uint32_t kNumberBufferBytes = 32;

    ConfigTokenizer() = default;
    virtual ~ConfigTokenizer();
    ConfigTokenizer(const ConfigTokenizer&) = delete;
    ConfigTokenizer& operator=(const ConfigTokenizer&) = delete;

    /// Loading is synchronous: always true. Readers poll it once before they parse.
    virtual bool IsLoaded() const { return true; }

    /// Loads the whole file (its padded size, with a 0 after it) and answers the buffer. When the
    /// path cannot be opened or read, nothing is loaded and the current buffer is answered (null
    /// for a fresh tokenizer). A buffer loaded before is released.
    const char* LoadFile(const char* path);
    void FreeBuffer();
    const char* Buffer() const { return m_buffer.get(); }
    uint32_t Size() const { return m_size; }

    ECharClass ClassifyChar(const char* cursor) const;
    /// Skips blank and other bytes and comments ('#' to the next line feed); answers the class
    /// it stops at.
    ECharClass SkipBlanks(const char*& cursor) const;
    /// Moves past the next line feed (or to the end), then skips blanks.
    void SkipLine(const char*& cursor) const;

    /// The byte at the cursor whatever its class, then word and number bytes: at most
    /// capacity - 1 of them; the rest of a longer word stays for the next read. False at the end.
    [[nodiscard]] bool ReadWord(const char*& cursor, char* out, uint32_t capacity) const;
    /// A text between double quotes (no escapes; may span lines), cut to capacity - 1 bytes with
    /// the cursor left inside the string. False when the cursor is not at a quote or the text ends
    /// before the closing quote (the cursor then stays at the opening quote).
    [[nodiscard]] bool ReadQuotedString(const char*& cursor, char* out, uint32_t capacity) const;
    /// A run of number and point bytes plus the byte that ends it, a comma dropped. False (cursor
    /// kept) when there is no such run.
    [[nodiscard]] bool ReadFloat(const char*& cursor, float& out) const;
    /// Four ReadFloat calls; a component whose read fails keeps its value. Always true.
    bool ReadFloat4(const char*& cursor, float out[4]) const;
    /// A run of number bytes plus the byte that ends it (never dropped). False (cursor kept) when
    /// the cursor is not at a number byte.
    [[nodiscard]] bool ReadInt(const char*& cursor, int& out) const;

private:
    /// Collects a run of the given classes and the byte after it (unless it is the end) into
    /// buffer, keeping at most kNumberBufferBytes - 1; the cursor passes the whole run. Answers the
    /// run's length and the ending byte (0 at the end).
    uint32_t CollectNumber(const char*& cursor, bool takePoints, char (&buffer)[kNumberBufferBytes],
                           char& ending) const;

    std::unique_ptr<char[]> m_buffer; ///< m_size bytes of text and a 0; null when nothing is loaded
    uint32_t m_size = 0;              ///< the size reported by the open-file slot
    int m_fileSlot = -1;              ///< the slot while a file is being read, else -1
};
