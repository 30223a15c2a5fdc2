#pragma once

// The string a localised text reference names, from the mission text tables in memory.
struct TextRef;

/// The entry's string, or null when the reference is not localised, its table is not loaded or the
/// entry is empty.
const char16_t* FindLocalisedString(const TextRef& text);
