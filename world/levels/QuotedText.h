#pragma once

#include <cstdint>

class ConfigTokenizer;

/// Reads the double-quoted text at the cursor whole, keeping at most capacity - 1 characters of it
/// in `out` (NUL-terminated): a longer text is cut, and the cursor still moves past its closing
/// quote and the blanks after it. False, with the cursor kept, when no quote stands at the cursor
/// or the text ends before the closing quote.
bool ReadQuotedTextCut(const ConfigTokenizer& tokenizer, const char*& cursor, char* out, uint32_t capacity);

/// Equality of two NUL-terminated texts without regard to ASCII letter case.
bool EqualsIgnoringCase(const char* a, const char* b);
