#pragma once

#include <cstddef>
#include <cstdint>

// The small text helpers of the menus: action strings, screen names and the list name hash.

/// Bytes of an action, query or event string in a layout.
inline constexpr size_t kMenuActionBytes = 32;
/// The action string that means "none".
inline constexpr char kMenuNoAction[] = "<NoAction>";

/// Whether a 32-byte action string is "<NoAction>" (compared with its terminator).
bool IsMenuNoAction(const char* action);
/// Whether an action string names something: neither "<NoAction>" nor empty.
bool IsMenuActionSet(const char* action);
/// Copies "<NoAction>" into a 32-byte action string.
void SetMenuNoAction(char* action);

/// Characters of a screen name that take part in a match.
inline constexpr size_t kScreenNameMatchLength = 7;
/// Whether a screen's name (8 bytes, perhaps unterminated) matches a request on the first 7
/// characters, without regard to case.
bool ScreenNameMatches(const char* screenName, const char* request);

/// For each character c upper-cased: s = s + c and h = h + s (h 16 bits); s | h << 16.
uint32_t MenuNameHash(const char* name);

/// Copies 16-bit characters until a zero or n characters, then terminates the copy (n + 1 places).
void CopyWideStringN(char16_t* destination, const char16_t* source, size_t n);
