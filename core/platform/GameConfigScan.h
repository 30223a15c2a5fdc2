#pragma once

#include "core/platform/PlatformServiceTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

/// What the territory's game configuration ("TERR:GAMECONFIG.TXT") offers. The file is free text
/// scanned for the entries "LANGUAGE=xxx", "AUDIO=xxx", "DISPLAYASPECT=xxx" and "FONTSCALE=f";
/// everything else in it is ignored.
struct GameConfigScan
{
    static constexpr int kNoLanguage = -1;
    /// Font scale taken when the entry is missing, not a number, or too small to read.
    static constexpr float kDefaultFontScale = 1.0f;
    /// Smallest font scale taken from the file.
    static constexpr float kMinimumFontScale = 0.1f;

    std::array<bool, ELanguage_Count> m_textLanguages{};   ///< marked by "LANGUAGE=" entries
    std::array<bool, ELanguage_Count> m_audioLanguages{};  ///< marked by "AUDIO=" entries
    /// The first language marked, "LANGUAGE=" entries before "AUDIO=" ones; kNoLanguage when none.
    int m_firstLanguage = kNoLanguage;
    std::array<bool, EDisplayAspect_Count> m_displayAspects{};  ///< marked by "DISPLAYASPECT=" entries
    bool m_hasFontScale = false;               ///< a "FONTSCALE=" entry was found
    float m_fontScale = kDefaultFontScale;     ///< from the first "FONTSCALE=" entry
};

/// Scans the bytes of a game configuration file. The text ends at the end of the buffer: an entry
/// cut off by the end never matches, and nothing past the buffer is read. Keys are matched as
/// written; the values after them without regard to ASCII case.
GameConfigScan ScanGameConfig(const uint8_t* bytes, size_t size);
