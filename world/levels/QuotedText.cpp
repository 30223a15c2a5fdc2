/*
 * Copies a double-quoted text out of a tokenizer's buffer into a bounded array, and compares two
 * texts without regard to case.
 */
#include "world/levels/QuotedText.h"

#include "core/files/ConfigTokenizer.h"

#include <strings.h>

bool ReadQuotedTextCut(const ConfigTokenizer& tokenizer, const char*& cursor, char* out, uint32_t capacity)
{
    if (out == nullptr || capacity == 0 || tokenizer.SkipBlanks(cursor) != ECharClass_Quote)
        return false;
    const char* scan = cursor + 1;
    uint32_t length = 0;
    for (;;)
    {
        const ECharClass found = tokenizer.ClassifyChar(scan);
        if (found == ECharClass_End)
            return false;
        if (found == ECharClass_Quote)
            break;
        // Characters that do not fit are still scanned: with capacity 4, "ABCDE" leaves "ABC" and
        // the cursor ends past the closing quote.
        if (length + 1 < capacity)
            out[length++] = *scan;
        ++scan;
    }
    out[length] = 0;
    cursor = scan + 1;
    tokenizer.SkipBlanks(cursor);
    return true;
}

bool EqualsIgnoringCase(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}
