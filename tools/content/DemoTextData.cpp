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
/// One language's texts, by id, in the order of DemoTextData::kLanguageFolders.
struct DemoLanguage
{
    std::array<const char16_t*, 4> m_texts;
};

const std::array<DemoLanguage, DemoTextData::kLanguageFolders.size()> kLanguages = {{
    {{u"Tamsol: Pelorand", u"Speed %d km/h", u"Press #Frontend_Accept to drive $^A", u"Please wait..."}},
    {{u"Tamsol : Pelorand", u"Vitesse %d km/h", u"Appuyez sur #Frontend_Accept pour conduire $^A",
      u"Veuillez patienter..."}},
    {{u"Tamsol: Pelorand", u"Tempo %d km/h", u"Dr\u00FCcke #Frontend_Accept zum Fahren $^A", u"Bitte warten..."}},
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


}  // namespace

namespace DemoTextData
{
std::string LocaleTreePath(const char* language, const char* gamePath)
{
    std::string relative = gamePath;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return std::string("TERRITORY/") + kTerritory + "/LOCALE/" + language + "/" + relative;
}

bool BuildStringTable(size_t language, std::vector<uint8_t>& out, std::string& error)
{
    if (language >= kLanguages.size())
    {
        error = "no demo language " + std::to_string(language);
        return false;
    }
    std::vector<StringTableEntry> entries;
    for (uint32_t id = 0; id < kLanguages[language].m_texts.size(); ++id)
        entries.push_back({id, kLanguages[language].m_texts[id]});
    return StringTableWriter::Write(entries, out, error);
}

bool BuildFontBank(std::vector<uint8_t>& out, std::string& error)
{
    FontBankSource font;
    return FontBankWriter::Render(FontBankWriter::kDemoFontPath, kFontPixelHeight, FontCharacters(), font, error) &&
           FontBankWriter::WriteFile(font, out, error);
}

bool Write(const fs::path& outDir, std::string& error)
{
    std::vector<uint8_t> fontFile;
    if (!BuildFontBank(fontFile, error))
        return false;
    for (size_t language = 0; language < kLanguages.size(); ++language)
    {
        std::vector<uint8_t> table;
        const char* const folder = kLanguageFolders[language];
        if (!BuildStringTable(language, table, error) ||
            !DemoFiles::WriteBytes(outDir / LocaleTreePath(folder, kStringTablePath), table, error) ||
            !DemoFiles::WriteBytes(outDir / LocaleTreePath(folder, kFontBankPath), fontFile, error))
            return false;
    }
    return true;
}
}  // namespace DemoTextData
