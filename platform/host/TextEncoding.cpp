/*
 * Converts text between UTF-16 and UTF-8 by way of single code points. Each direction decodes one
 * code point, then hands it to the append helper of the other encoding. Malformed input never
 * stops a conversion: the bad unit or byte becomes U+FFFD and decoding goes on just after it. The
 * append helpers do no checks of their own and rely on the decoders to pass only valid code
 * points.
 */
#include "platform/host/TextEncoding.h"

#include <cstddef>
#include <cstdint>

namespace
{
constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kFirstHighSurrogate = 0xD800;
constexpr uint32_t kFirstLowSurrogate = 0xDC00;
constexpr uint32_t kLastSurrogate = 0xDFFF;
constexpr uint32_t kFirstSupplementary = 0x10000;
constexpr uint32_t kLastCodePoint = 0x10FFFF;
constexpr uint32_t kSurrogateBits = 10;           ///< code point bits each surrogate carries
constexpr uint32_t kSurrogateMask = 0x3FF;
constexpr uint32_t kContinuationBits = 6;         ///< payload bits of a UTF-8 continuation byte
constexpr uint32_t kContinuationPayload = 0x3F;
constexpr uint32_t kContinuationTag = 0x80;
constexpr uint32_t kContinuationTagMask = 0xC0;
constexpr uint32_t kLastOneByte = 0x7F;
constexpr uint32_t kFirstTwoByte = 0x80;
constexpr uint32_t kFirstThreeByte = 0x800;

/// The shape of a UTF-8 lead byte: how many bytes its sequence has and the least value the
/// sequence may encode (anything smaller is an overlong form). Listed by continuation count.
struct LeadForm
{
    uint8_t m_mask;
    uint8_t m_tag;
    size_t m_length;
    uint32_t m_minimum;
};

// AppendUtf8 indexes these rows by continuation count, so their order matters. The tags exclude
// one another, so a byte matches at most one row.
constexpr LeadForm kLeadForms[] = {
    {0x80, 0x00, 1, 0},
    {0xE0, 0xC0, 2, kFirstTwoByte},
    {0xF0, 0xE0, 3, kFirstThreeByte},
    {0xF8, 0xF0, 4, kFirstSupplementary},
};

bool IsHighSurrogate(uint32_t unit)
{
    return unit >= kFirstHighSurrogate && unit < kFirstLowSurrogate;
}

bool IsSurrogate(uint32_t unit)
{
    return unit >= kFirstHighSurrogate && unit <= kLastSurrogate;
}

bool IsLowSurrogate(uint32_t unit)
{
    return unit >= kFirstLowSurrogate && unit <= kLastSurrogate;
}

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code <= kLastOneByte)
    {
        out.push_back(char(code));
        return;
    }
    size_t continuations = code < kFirstThreeByte ? 1 : code < kFirstSupplementary ? 2 : 3;
    // The lead byte takes the bits left above the continuations, then the loop writes six bits at
    // a time, highest first: U+20AC has two continuations and gives E2 82 AC.
    out.push_back(char(kLeadForms[continuations].m_tag | (code >> (kContinuationBits * continuations))));
    while (continuations-- > 0)
    {
        out.push_back(char(kContinuationTag | ((code >> (kContinuationBits * continuations)) & kContinuationPayload)));
    }
}

void AppendUtf16(std::u16string& out, uint32_t code)
{
    if (code < kFirstSupplementary)
    {
        out.push_back(char16_t(code));
        return;
    }
    // Taking off 0x10000 leaves 20 bits, ten for each surrogate: U+1F600 leaves 0xF600, which
    // gives D83D DE00.
    code -= kFirstSupplementary;
    out.push_back(char16_t(kFirstHighSurrogate + (code >> kSurrogateBits)));
    out.push_back(char16_t(kFirstLowSurrogate + (code & kSurrogateMask)));
}

/// Decodes the sequence starting at `at`: its length, or 0 when the byte there does not start
/// a well-formed sequence.
size_t DecodeSequence(std::string_view text, size_t at, uint32_t& code)
{
    // `at` must lie inside the text; `code` may hold a partial value when the result is 0.
    const uint8_t lead = uint8_t(text[at]);
    for (const LeadForm& form : kLeadForms)
    {
        if ((lead & form.m_mask) != form.m_tag)
        {
            continue;
        }
        if (form.m_length > text.size() - at)
        {
            return 0;
        }
        code = lead & uint8_t(~form.m_mask);
        for (size_t i = 1; i < form.m_length; ++i)
        {
            const uint8_t next = uint8_t(text[at + i]);
            if ((next & kContinuationTagMask) != kContinuationTag)
            {
                return 0;
            }
            code = (code << kContinuationBits) | (next & kContinuationPayload);
        }
        // Refuses overlong forms, surrogates and values past U+10FFFF: C0 80 decodes to 0, below
        // the two-byte minimum of 0x80.
        const bool valid = code >= form.m_minimum && code <= kLastCodePoint && !IsSurrogate(code);
        return valid ? form.m_length : 0;
    }
    // Reached by a stray continuation byte (80 to BF) or a lead of F8 and above.
    return 0;
}
} // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at)
    {
        uint32_t code = text[at];
        if (IsHighSurrogate(code) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]))
        {
            code = kFirstSupplementary + ((code - kFirstHighSurrogate) << kSurrogateBits) +
                   (uint32_t(text[at + 1]) - kFirstLowSurrogate);
            // Skips the low surrogate just used; the loop's own step passes the high one.
            ++at;
        }
        else if (IsSurrogate(code))
        {
            code = kReplacementCharacter;
        }
        AppendUtf8(out, code);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input, as no sequence yields more units than it has bytes.
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size())
    {
        uint32_t code = 0;
        const size_t length = DecodeSequence(text, at, code);
        if (length == 0)
        {
            out.push_back(char16_t(kReplacementCharacter));
            // Moves one byte only, so a valid sequence right after the bad byte is still found; a
            // text ending in the cut-off E2 82 gives two U+FFFD.
            ++at;
            continue;
        }
        AppendUtf16(out, code);
        at += length;
    }
    return out;
}
