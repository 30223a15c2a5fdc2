/*
 * Matches the opening characters of a text against a list of bracketed tags, whose position in the
 * list is the territory number, so the list must keep the order of ETerritory.
 */
#include "core/platform/PlatformServiceTerritory.h"

#include "core/platform/PlatformServiceTypes.h"
#include "platform/files/HostFileSystem.h"

#include <algorithm>
#include <string_view>

namespace
{
constexpr std::string_view kTerritoryTags[ETerritory_Count] = {"[AMERICAS]", "[EUROPE]", "[ASIA]", "[JAPAN]"};
}  // namespace

int FindTerritoryInGameIni(const char* text, size_t length)
{
    if (text == nullptr)
        return kNoTerritoryNamed;
    const std::string_view start(text, std::min(length, kGameIniReadLength));
    for (int territory = 0; territory < ETerritory_Count; ++territory)
    {
        const std::string_view tag = kTerritoryTags[territory];
        // The tag must begin at the very first character: "[asia]" gives 2, but the same tag after
        // a space gives kNoTerritoryNamed.
        if (start.size() >= tag.size() && EqualsIgnoringCase(start.substr(0, tag.size()), tag))
            return territory;
    }
    return kNoTerritoryNamed;
}

int TerritoryFromGameIni(const char* text, size_t length)
{
    const int territory = FindTerritoryInGameIni(text, length);
    return territory != kNoTerritoryNamed ? territory : ETerritory_Americas;
}
