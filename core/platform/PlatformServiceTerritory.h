#pragma once

#include <cstddef>

/// Characters of "GAME.INI" that name the territory: its first line holds "[AMERICAS]",
/// "[EUROPE]", "[ASIA]" or "[JAPAN]".
inline constexpr size_t kGameIniReadLength = 15;

/// The answer of FindTerritoryInGameIni when the text names no territory.
inline constexpr int kNoTerritoryNamed = -1;

/// The territory the start of "GAME.INI" names, compared without regard to ASCII case in the
/// order AMERICAS, EUROPE, ASIA, JAPAN; kNoTerritoryNamed when it names none. Reads at most
/// kGameIniReadLength characters of the text.
int FindTerritoryInGameIni(const char* text, size_t length);

/// The territory the start of "GAME.INI" names, compared without regard to ASCII case in the
/// order AMERICAS, EUROPE, ASIA, JAPAN; AMERICAS when it names none. Reads at most
/// kGameIniReadLength characters of the text.
int TerritoryFromGameIni(const char* text, size_t length);
