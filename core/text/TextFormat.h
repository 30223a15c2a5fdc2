#pragma once

#include <cstdint>
#include <span>

class StringTableManager;

/// One argument of a text format, with its kind, so that a conversion only ever takes an argument
/// that was passed and is of a kind it can print.
struct TextFormatArg
{
    enum EKind
    {
        EKind_Integer,
        EKind_Double,
        EKind_Narrow,    ///< const char*, each byte one character
        EKind_Wide,      ///< const char16_t*
    };

    constexpr TextFormatArg(int value) : m_kind(EKind_Integer), m_integer(value) {}
    constexpr TextFormatArg(unsigned value) : m_kind(EKind_Integer), m_integer(value) {}
    constexpr TextFormatArg(long long value) : m_kind(EKind_Integer), m_integer(value) {}
    constexpr TextFormatArg(char16_t value) : m_kind(EKind_Integer), m_integer(value) {}
    constexpr TextFormatArg(double value) : m_kind(EKind_Double), m_double(value) {}
    constexpr TextFormatArg(const char* value) : m_kind(EKind_Narrow), m_narrow(value) {}
    constexpr TextFormatArg(const char16_t* value) : m_kind(EKind_Wide), m_wide(value) {}

    EKind m_kind;
    union
    {
        long long m_integer;
        double m_double;
        const char* m_narrow;
        const char16_t* m_wide;
    };
};

/// The display texts of the inputs bound to a named action, for the '#' action references of a
/// text. The input action map implements it.
class ActionButtonTextSource
{
public:
    virtual ~ActionButtonTextSource() = default;

    /// The text of the input bound first to the action, or null when the action is unknown or
    /// unbound; `second` receives the text of a second binding, or null.
    virtual const char16_t* GetActionButtonText(const char* actionName, const char16_t** second) = 0;
};

/// Where a format's "%t" and '#' references are looked up; any of them may be missing.
struct TextFormatContext
{
    const StringTableManager* m_strings = nullptr;
    int m_table = 0;                                 ///< the table "%t" reads
    ActionButtonTextSource* m_actions = nullptr;
};

/// The printf-like formatting of the text renderer, into a fixed buffer of UTF-16 characters.
/// '%%' gives '%'; digits and a point after '%' collect a width and precision (a leading 0 pads
/// with zeros); then c and C insert a character, d and i a signed integer, u, x and X an unsigned
/// one, f a double, s a narrow string, S a wide one and t the entry of a string id in the
/// context's table. '#' starts an action reference (in the format and in strings inserted by s, S
/// and t): the name up to a blank, ',', '.' or the end is replaced by the bound inputs' texts in
/// quotes. Formats come from translated data, so a conversion never reads an argument that was not
/// passed or is of another kind (the conversion is then copied as it stands), and widths and
/// precisions are bounded. Characters past kMaxChars are dropped. Allocates nothing.
class TextFormatter
{
public:
    static constexpr uint32_t kBufferChars = 1024;
    static constexpr uint32_t kMaxChars = kBufferChars - 2;
    static constexpr uint32_t kMaxWidth = 64;          ///< characters
    static constexpr uint32_t kMaxPrecision = 32;      ///< digits
    static constexpr uint32_t kMaxActionName = 64;     ///< characters of an action's name
    static constexpr char16_t kActionQuote = u'\'';

    /// Formats into the buffer; answers the number of characters.
    uint32_t Format(const char16_t* format, std::span<const TextFormatArg> args, const TextFormatContext& context);
    /// The same for a narrow format.
    uint32_t Format(const char* format, std::span<const TextFormatArg> args, const TextFormatContext& context);

    /// The formatted text, zero-terminated.
    const char16_t* Text() const { return m_buffer; }
    uint32_t Length() const { return m_length; }

private:
    template <typename Char>
    uint32_t FormatAny(const Char* format, std::span<const TextFormatArg> args, const TextFormatContext& context);
    /// Copies `text` (up to its zero), expanding action references when asked.
    template <typename Char>
    void AppendText(const Char* text, bool actions, const TextFormatContext& context);
    /// Expands the action reference whose name starts at text[0] (after the '#'); answers the
    /// characters of the name consumed (the ending character is left for the caller).
    template <typename Char>
    uint32_t AppendAction(const Char* text, const TextFormatContext& context);
    void AppendNumber(const char* printed);
    void Append(char16_t c);

    char16_t m_buffer[kBufferChars] = {};
    uint32_t m_length = 0;
};
