/*
 * Turns territory and language numbers into names by table lookup, with entry 0 as the fallback;
 * the tables must keep the order of their enumerations.
 */
#include "core/platform/PlatformServiceTypes.h"

namespace
{
constexpr const char* kTerritoryNames[ETerritory_Count] = {"AMERICAS", "EUROPE", "ASIA", "JAPAN"};

constexpr const char* kLanguageNames[ELanguage_Count] = {
    "ENGLISH", "FRENCH",  "GERMAN", "SPANISH", "ITALIAN", "JAPANESE", "CHINESE",
    "TAIWANESE", "KOREAN", "PORTUGUESE", "OTHER1", "OTHER2", "OTHER3", "OTHER4",
};
}  // namespace

const char* GetTerritoryName(int territory)
{
    if (territory < 0 || territory >= ETerritory_Count)
        return kTerritoryNames[ETerritory_Americas];
    return kTerritoryNames[territory];
}

const char* GetLanguageName(int language)
{
    // Number 0 takes the fallback too, which is the same "ENGLISH" entry it would index.
    if (language < 1 || language >= ELanguage_Count)
        return kLanguageNames[ELanguage_English];
    return kLanguageNames[language];
}
