/*
 * Compares, sets and hashes the fixed-size strings of menu layouts, with bounds because some may
 * lack a terminator.
 */
#include "ui/MenuText.h"

#include <cctype>
#include <cstring>

bool IsMenuNoAction(const char* action)
{
    // Eleven bytes are compared, so a longer string that merely starts with "<NoAction>" does not
    // match.
    return std::memcmp(action, kMenuNoAction, sizeof(kMenuNoAction)) == 0;
}

bool IsMenuActionSet(const char* action)
{
    return action[0] != '\0' && !IsMenuNoAction(action);
}

void SetMenuNoAction(char* action)
{
    std::memset(action, 0, kMenuActionBytes);
    std::memcpy(action, kMenuNoAction, sizeof(kMenuNoAction));
}

bool ScreenNameMatches(const char* screenName, const char* request)
{
    for (size_t i = 0; i < kScreenNameMatchLength; ++i)
    {
        const int a = std::toupper(static_cast<unsigned char>(screenName[i]));
        const int b = std::toupper(static_cast<unsigned char>(request[i]));
        if (a != b)
            return false;
        // Both names ended together, so nothing past the terminators is read.
        if (a == 0)
            return true;
    }
    return true;
}

uint32_t MenuNameHash(const char* name)
{
    // Both sums wrap at 16 bits. For "ab", s goes 65, 131 and h goes 65, 196, giving 131 | 196 <<
    // 16.
    uint16_t s = 0;
    uint16_t h = 0;
    for (; *name != '\0'; ++name)
    {
        s = uint16_t(s + std::toupper(static_cast<unsigned char>(*name)));
        h = uint16_t(h + s);
    }
    return uint32_t(s) | uint32_t(h) << 16;
}

void CopyWideStringN(char16_t* destination, const char16_t* source, size_t n)
{
    size_t i = 0;
    for (; i < n && source[i] != 0; ++i)
        destination[i] = source[i];
    destination[i] = 0;
}
