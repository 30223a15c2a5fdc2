#include "tools/content/DemoTextData.h"

#include "tools/content/DemoFiles.h"
#include "tools/content/FontBankWriter.h"
#include "tools/content/StringTableWriter.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr const char* kTerritory = "EUROPE";

/// One language's folder and its texts, by id.
struct DemoLanguage
{
    const char* m_folder;
    std::array<const char16_t*, 3> m_texts;
};

const std::array<DemoLanguage, 3> kLanguages = {{
    {"ENGLISH", {u"Tamsol: Pelorand", u"Speed %d km/h", u"Press #Frontend_Accept to drive $^A"}},
    {"FRENCH", {u"Tamsol : Pelorand", u"Vitesse %d km/h", u"Appuyez sur #Frontend_Accept pour conduire $^A"}},
    {"GERMAN", {u"Tamsol: Pelorand", u"Tempo %d km/h", u"Dr\u00FCcke #Frontend_Accept zum Fahren $^A"}},
}};

// The characters the font bank holds: printable ASCII, Latin-1 and the button icons.
std::vector<char16_t> FontCharacters()
{
    std::vector<char16_t> characters;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        characters.push_back(c);
    for (char16_t c = 0xA0; c <= 0xFF; ++c)
        characters.push_back(c);
    for (char16_t c = 0x2460; c < 0x2470; ++c)
        characters.push_back(c);
    for (char16_t c = 0x2480; c < 0x2490; ++c)
        characters.push_back(c);
    return characters;
}

fs::path LocalePath(const fs::path& outDir, const char* language, const char* gamePath)
{
    std::string relative = gamePath;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return outDir / "TERRITORY" / kTerritory / "LOCALE" / language / relative;
}

}  // namespace

namespace DemoTextData
{
bool Write(const fs::path& outDir, std::string& error)
{
    FontBankSource font;
    std::vector<uint8_t> fontFile;
    if (!FontBankWriter::Render(FontBankWriter::kDemoFontPath, kFontPixelHeight, FontCharacters(), font, error) ||
        !FontBankWriter::WriteFile(font, fontFile, error))
        return false;
    for (const DemoLanguage& language : kLanguages)
    {
        std::vector<StringTableEntry> entries;
        for (uint32_t id = 0; id < language.m_texts.size(); ++id)
            entries.push_back({id, language.m_texts[id]});
        std::vector<uint8_t> table;
        if (!StringTableWriter::Write(entries, table, error) ||
            !DemoFiles::WriteBytes(LocalePath(outDir, language.m_folder, kStringTablePath), table, error) ||
            !DemoFiles::WriteBytes(LocalePath(outDir, language.m_folder, kFontBankPath), fontFile, error))
            return false;
    }
    return true;
}
}  // namespace DemoTextData
