/*
 * Refuses mission file names that could lead out of their folder: a leading '\' is turned away
 * even where folders are allowed.
 */
#include "missions/nodes/presentation/PresentationNodeSupport.h"

#include <cstring>

bool IsSafeMissionFileName(const char* name, uint32_t maxChars, bool folders)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    const size_t length = std::strlen(name);
    if (length > maxChars || std::strstr(name, "..") != nullptr || std::strchr(name, '/') != nullptr)
        return false;
    if (std::strchr(name, '\\') == nullptr)
        return true;
    return folders && name[0] != '\\';
}
