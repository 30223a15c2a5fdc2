#include "core/platform/GameConfigScan.h"

#include "platform/files/HostFileSystem.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
/// The codes of the languages in a "LANGUAGE=" or "AUDIO=" value, in language order: the first
/// code the value starts with names the language.
constexpr std::string_view kLanguageCodes[ELanguage_Count] = {
    "ENG", "FRE", "GER", "SPA", "ITA", "JAP", "CHI", "TAI", "KOR", "POR", "OTHER1", "OTHER2", "OTHER3", "OTHER4",
};

struct AspectCode
{
    std::string_view m_code;
    EDisplayAspect m_aspect;
};
constexpr AspectCode kAspectCodes[] = {
    {"4:3", EDisplayAspect_FourByThree},
    {"Letterbox", EDisplayAspect_Letterbox},
    {"16:9", EDisplayAspect_SixteenByNine},
};

constexpr std::string_view kTextLanguageKey = "LANGUAGE=";
constexpr std::string_view kAudioLanguageKey = "AUDIO=";
constexpr std::string_view kDisplayAspectKey = "DISPLAYASPECT=";
constexpr std::string_view kFontScaleKey = "FONTSCALE=";

/// Whether the text at the position starts with the code, without regard to ASCII case; a code
/// longer than what is left of the text never matches.
bool StartsWithIgnoringCase(std::string_view text, size_t position, std::string_view code)
{
    if (position > text.size() || text.size() - position < code.size())
        return false;
    return EqualsIgnoringCase(text.substr(position, code.size()), code);
}

/// Calls the visitor with the position just after each occurrence of the key, in order.
template <typename Visitor>
void ForEachValue(std::string_view text, std::string_view key, Visitor visitor)
{
    for (size_t found = text.find(key); found != std::string_view::npos; found = text.find(key, found + key.size()))
        visitor(found + key.size());
}

/// The language whose code the value starts with, or kNoLanguage.
int MatchLanguage(std::string_view text, size_t value)
{
    for (int language = 0; language < ELanguage_Count; ++language)
    {
        if (StartsWithIgnoringCase(text, value, kLanguageCodes[language]))
            return language;
    }
    return GameConfigScan::kNoLanguage;
}

/// Marks every language named after the key. Audio entries may name any of the four extra
/// languages, but whichever they name, they mark the first one (OTHER1): the game keeps a single
/// extra audio language.
void MarkLanguages(std::string_view text, std::string_view key, bool audio, GameConfigScan& scan)
{
    std::array<bool, ELanguage_Count>& marks = audio ? scan.m_audioLanguages : scan.m_textLanguages;
    ForEachValue(text, key, [&](size_t value) {
        int language = MatchLanguage(text, value);
        if (language == GameConfigScan::kNoLanguage)
            return;
        if (audio && language >= ELanguage_Other1)
            language = ELanguage_Other1;
        marks[language] = true;
        if (scan.m_firstLanguage == GameConfigScan::kNoLanguage)
            scan.m_firstLanguage = language;
    });
}

/// The number at the start of the value as the C library reads it (leading blanks, sign,
/// decimals, exponent); the rest of the text bounds it, so a number at the very end of the file
/// is read from a terminated copy.
float ReadFontScale(std::string_view text, size_t value)
{
    const std::string number(text.substr(value));
    const float scale = static_cast<float>(std::strtod(number.c_str(), nullptr));
    // Infinite or undefined values would break every text layout; treat them as unreadable.
    if (!std::isfinite(scale) || scale < GameConfigScan::kMinimumFontScale)
        return GameConfigScan::kDefaultFontScale;
    return scale;
}
}  // namespace

GameConfigScan ScanGameConfig(const uint8_t* bytes, size_t size)
{
    GameConfigScan scan;
    if (bytes == nullptr || size == 0)
        return scan;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);

    MarkLanguages(text, kTextLanguageKey, false, scan);
    MarkLanguages(text, kAudioLanguageKey, true, scan);

    ForEachValue(text, kDisplayAspectKey, [&](size_t value) {
        for (const AspectCode& aspect : kAspectCodes)
        {
            if (StartsWithIgnoringCase(text, value, aspect.m_code))
            {
                scan.m_displayAspects[aspect.m_aspect] = true;
                break;
            }
        }
    });

    const size_t fontScale = text.find(kFontScaleKey);
    if (fontScale != std::string_view::npos)
    {
        scan.m_hasFontScale = true;
        scan.m_fontScale = ReadFontScale(text, fontScale + kFontScaleKey.size());
    }
    return scan;
}
