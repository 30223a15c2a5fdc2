/*
 * Expands a format in one pass from left to right into the formatter's own buffer, which holds the
 * result until the next Format call. FormatAny serves both character widths: it sends '#' to
 * AppendAction, inserted strings to AppendText and printed numbers to AppendNumber. All of them
 * end in Append, which alone enforces the length limit. AppendText and AppendAction call each
 * other, and the recursion ends because binding texts are inserted with action expansion off.
 */
#include "core/text/TextFormat.h"

#include "core/text/StringTableManager.h"

#include <algorithm>
#include <cstdio>

namespace
{
/// Room for any double printed with the widest width and precision.
constexpr size_t kNumberChars = 512;

// A narrow byte goes through unsigned char because plain char may be signed: 0xE9 becomes 0x00E9,
// not 0xFFE9. Bytes are not decoded as UTF-8.
template <typename Char>
char16_t Widen(Char c)
{
    if constexpr (sizeof(Char) == 1)
        return char16_t(static_cast<unsigned char>(c));
    else
        return char16_t(c);
}

// The terminating zero counts as an end, so the name scan in AppendAction cannot run past the
// text.
bool EndsActionName(char16_t c)
{
    return c == 0 || c == u' ' || c == u',' || c == u'.';
}

/// Width and precision collected after a '%'.
struct Conversion
{
    bool m_zeroPad = false;
    uint32_t m_width = 0;
    // Tells "%.f" (precision 0) from "%f" (no precision, printed with 6 digits).
    bool m_hasPrecision = false;
    uint32_t m_precision = 0;
};
}  // namespace

void TextFormatter::Append(char16_t c)
{
    // Stopping at kMaxChars (1022 of 1024) keeps room for the zero that FormatAny writes at
    // m_buffer[m_length].
    if (m_length < kMaxChars)
        m_buffer[m_length++] = c;
}

void TextFormatter::AppendNumber(const char* printed)
{
    for (; *printed != 0; ++printed)
        Append(char16_t(static_cast<unsigned char>(*printed)));
}

template <typename Char>
uint32_t TextFormatter::AppendAction(const Char* text, const TextFormatContext& context)
{
    // One element longer than the longest name and zero-filled, so a name of exactly 64 characters
    // is still terminated.
    char name[kMaxActionName + 1] = {};
    uint32_t length = 0;
    while (!EndsActionName(Widen(text[length])))
    {
        // Characters past the limit are counted but not stored, so the whole name is still
        // consumed. Non-ASCII characters become '?' in the lookup key only.
        if (length < kMaxActionName)
            name[length] = Widen(text[length]) < 0x80 ? char(text[length]) : '?';
        ++length;
    }
    const char16_t* second = nullptr;
    const char16_t* first = nullptr;
    // An empty or overlong name is not looked up, so a truncated key can never match another
    // action.
    if (context.m_actions != nullptr && length > 0 && length <= kMaxActionName)
        first = context.m_actions->GetActionButtonText(name, &second);
    if (first == nullptr)
    {
        // Unknown or unbound: the reference stays as written.
        Append(u'#');
        for (uint32_t at = 0; at < length; ++at)
            Append(Widen(text[at]));
        return length;
    }
    // With bindings "A" and "B" the output is 'A B', both inside one pair of quotes.
    Append(kActionQuote);
    // Expansion is off here: a '#' in a binding's text is copied, so an action cannot refer to
    // itself without end.
    AppendText(first, false, context);
    if (second != nullptr)
    {
        Append(u' ');
        AppendText(second, false, context);
    }
    Append(kActionQuote);
    return length;
}

template <typename Char>
void TextFormatter::AppendText(const Char* text, bool actions, const TextFormatContext& context)
{
    if (text == nullptr)
        return;
    while (*text != 0 && m_length < kMaxChars)
    {
        if (actions && *text == Char('#'))
        {
            // The 1 skips the '#'. The character that ended the name is read next as ordinary
            // text.
            text += 1 + AppendAction(text + 1, context);
            continue;
        }
        Append(Widen(*text++));
    }
}

template <typename Char>
uint32_t TextFormatter::FormatAny(const Char* format, std::span<const TextFormatArg> args,
                                  const TextFormatContext& context)
{
    m_length = 0;
    size_t nextArg = 0;
    while (format != nullptr && *format != 0 && m_length < kMaxChars)
    {
        if (*format == Char('#'))
        {
            format += 1 + AppendAction(format + 1, context);
            continue;
        }
        if (*format != Char('%'))
        {
            Append(Widen(*format++));
            continue;
        }
        // Remembers the '%' so that an unfilled conversion can be copied back from its beginning.
        const Char* const start = format++;
        if (*format == Char('%'))
        {
            Append(u'%');
            ++format;
            continue;
        }
        Conversion conversion;
        // The loop below reads this zero again as a digit, which leaves the width unchanged:
        // "%05d" gives zero padding and width 5.
        conversion.m_zeroPad = *format == Char('0');
        uint32_t* field = &conversion.m_width;
        // Digits go to the width until a point redirects them to the precision: "%08.3f" gives 8
        // and 3. Capping the running value at 640 keeps the next step at 6409 or less, so long
        // digit runs cannot overflow.
        for (; (*format >= Char('0') && *format <= Char('9')) || *format == Char('.'); ++format)
        {
            if (*format == Char('.'))
            {
                conversion.m_hasPrecision = true;
                field = &conversion.m_precision;
                continue;
            }
            *field = std::min<uint32_t>(*field * 10 + uint32_t(*format - Char('0')), kMaxWidth * 10);
        }
        // These bounds keep the output within printed: the largest negative double takes 1 + 309 +
        // 1 + 32 = 343 characters.
        conversion.m_width = std::min(conversion.m_width, kMaxWidth);
        conversion.m_precision = std::min(conversion.m_precision, kMaxPrecision);
        const char16_t letter = Widen(*format);
        const TextFormatArg* const arg = nextArg < args.size() ? &args[nextArg] : nullptr;
        const auto is = [arg](TextFormatArg::EKind kind) { return arg != nullptr && arg->m_kind == kind; };
        char printed[kNumberChars];
        const int width = int(conversion.m_width);
        // printf treats a negative precision passed through '*' as if none were given.
        const int precision = conversion.m_hasPrecision ? int(conversion.m_precision) : -1;
        bool used = true;
        switch (letter)
        {
        case u'c':
        case u'C':
            if ((used = is(TextFormatArg::EKind_Integer)))
                Append(char16_t(arg->m_integer));
            break;
        case u'd':
        case u'i':
            // For 42, "%05d" prints "00042" and "%05.3d" prints "  042".
            if ((used = is(TextFormatArg::EKind_Integer)))
            {
                // Zero padding gives way to a precision, as in the runtime's own printf.
                if (conversion.m_zeroPad && precision < 0)
                    std::snprintf(printed, sizeof(printed), "%0*lld", width, arg->m_integer);
                else
                    std::snprintf(printed, sizeof(printed), "%*.*lld", width, precision, arg->m_integer);
                AppendNumber(printed);
            }
            break;
        case u'u':
        case u'x':
        case u'X':
            if ((used = is(TextFormatArg::EKind_Integer)))
            {
                const auto value = static_cast<unsigned long long>(arg->m_integer);
                // For unsigned conversions a precision has no other effect than turning zero
                // padding off.
                const bool zeroPad = conversion.m_zeroPad && precision < 0;
                if (letter == u'u')
                    std::snprintf(printed, sizeof(printed), zeroPad ? "%0*llu" : "%*llu", width, value);
                else if (letter == u'x')
                    std::snprintf(printed, sizeof(printed), zeroPad ? "%0*llx" : "%*llx", width, value);
                else
                    std::snprintf(printed, sizeof(printed), zeroPad ? "%0*llX" : "%*llX", width, value);
                AppendNumber(printed);
            }
            break;
        case u'f':
            // An integer is accepted too: 3 with "%.1f" prints "3.0".
            if ((used = is(TextFormatArg::EKind_Double) || is(TextFormatArg::EKind_Integer)))
            {
                const double value = arg->m_kind == TextFormatArg::EKind_Double ? arg->m_double : double(arg->m_integer);
                std::snprintf(printed, sizeof(printed), conversion.m_zeroPad ? "%0*.*f" : "%*.*f", width,
                              conversion.m_hasPrecision ? precision : 6, value);
                AppendNumber(printed);
            }
            break;
        case u's':
            // A null string inserts nothing but still takes its argument.
            if ((used = is(TextFormatArg::EKind_Narrow)))
                AppendText(arg->m_narrow, true, context);
            break;
        case u'S':
            if ((used = is(TextFormatArg::EKind_Wide)))
                AppendText(arg->m_wide, true, context);
            break;
        case u't':
            if ((used = is(TextFormatArg::EKind_Integer)))
            {
                // An id outside the 32-bit range is rejected before the cast could wrap it to
                // another entry. The argument is still taken.
                if (context.m_strings != nullptr && arg->m_integer >= 0 && arg->m_integer <= UINT32_MAX)
                    AppendText(context.m_strings->GetString(context.m_table, uint32_t(arg->m_integer)), true, context);
            }
            break;
        // Also reached when the format ends inside a conversion, where letter is 0.
        default:
            used = false;
            break;
        }
        // A refused conversion leaves nextArg alone: "%d %s" with the single argument "abc" gives
        // "%d abc".
        if (used)
        {
            ++nextArg;
            ++format;
            continue;
        }
        // Not a conversion we can fill: copied as written, no argument taken.
        for (const Char* at = start; at != format; ++at)
            Append(Widen(*at));
        // The test keeps the format on its terminator when it ends in '%', so "50%" comes out
        // whole.
        if (*format != 0)
            Append(Widen(*format++));
    }
    m_buffer[m_length] = 0;
    return m_length;
}

uint32_t TextFormatter::Format(const char16_t* format, std::span<const TextFormatArg> args,
                               const TextFormatContext& context)
{
    return FormatAny(format, args, context);
}

uint32_t TextFormatter::Format(const char* format, std::span<const TextFormatArg> args,
                               const TextFormatContext& context)
{
    return FormatAny(format, args, context);
}
