#pragma once

#include <cstdint>

// The numbering the whole game uses for sales territories, languages and display aspects.

/// Sales territory named in "GAME.INI"; also the name of the territory's data folder.
enum ETerritory : int
{
    ETerritory_Americas = 0,
    ETerritory_Europe = 1,
    ETerritory_Asia = 2,
    ETerritory_Japan = 3,
    ETerritory_Count = 4,
};

/// Text and audio languages share one numbering.
enum ELanguage : int
{
    ELanguage_English = 0,
    ELanguage_French = 1,
    ELanguage_German = 2,
    ELanguage_Spanish = 3,
    ELanguage_Italian = 4,
    ELanguage_Japanese = 5,
    ELanguage_Chinese = 6,
    ELanguage_Taiwanese = 7,
    ELanguage_Korean = 8,
    ELanguage_Portuguese = 9,
    ELanguage_Other1 = 10,
    ELanguage_Other2 = 11,
    ELanguage_Other3 = 12,
    ELanguage_Other4 = 13,
    ELanguage_Count = 14,
};

enum EDisplayAspect : int
{
    EDisplayAspect_FourByThree = 0,
    EDisplayAspect_Letterbox = 1,
    EDisplayAspect_SixteenByNine = 2,
    EDisplayAspect_Count = 3,
};

/// The territory's folder name ("AMERICAS" ...); territories outside 0-3 are named "AMERICAS".
const char* GetTerritoryName(int territory);
/// The language's folder name ("ENGLISH" ...); any number outside 1-13 is named "ENGLISH".
const char* GetLanguageName(int language);

/// Whether the number names a language / a display aspect (an index of the availability flags).
constexpr bool IsLanguageNumber(int language)
{
    return language >= 0 && language < ELanguage_Count;
}
constexpr bool IsDisplayAspectNumber(int aspect)
{
    return aspect >= 0 && aspect < EDisplayAspect_Count;
}
