/*
 * Converts save texts between UTF-16 and UTF-8 and moves them in and out of fixed-size fields,
 * with SaveTextUntilTerminator deciding where a text ends for both copying and reading.
 */
#include "core/files/SaveStorageText.h"

#include "platform/host/TextEncoding.h"

#include <algorithm>

std::string SaveTextToUtf8(std::u16string_view text)
{
    return Utf16ToUtf8(text);
}

std::u16string SaveTextFromUtf8(std::string_view text)
{
    return Utf8ToUtf16(text);
}

std::u16string_view SaveTextUntilTerminator(std::u16string_view text)
{
    const size_t end = text.find(u'\0');
    return end == std::u16string_view::npos ? text : text.substr(0, end);
}

void CopySaveText(char16_t* field, size_t capacity, std::u16string_view text)
{
    if (capacity == 0)
        return;
    // substr clamps to the text's length, so only long text is cut: with capacity 4, "abcde" is
    // kept as "abc" plus one zero.
    const std::u16string_view kept = SaveTextUntilTerminator(text).substr(0, capacity - 1);
    std::copy(kept.begin(), kept.end(), field);
    std::fill(field + kept.size(), field + capacity, u'\0');
}

std::u16string_view SaveFieldText(const char16_t* field, size_t capacity)
{
    return SaveTextUntilTerminator(std::u16string_view(field, capacity));
}
