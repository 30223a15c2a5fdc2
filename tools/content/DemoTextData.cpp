/*
 * Builds the demo's string tables, a table of vehicle names and the font bank as bytes, and writes
 * the texts and fonts into a tree of locale folders. Write renders the font once, then builds the
 * string table for each language folder in turn and stores it beside a copy of the same font
 * bytes. Ids, texts and language folders sit in parallel arrays joined only by index, so their
 * order carries the meaning. A failure comes back as false with its reason in error, and the first
 * one ends the run, leaving files written before it in place.
 */
#include "tools/content/DemoTextData.h"

#include "tools/content/DemoFiles.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/FontBankWriter.h"
#include "tools/content/StringTableWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
/// One language's texts with their ids, in the order of DemoTextData::kLanguageFolders.
struct DemoLanguage
{
    // Must stay the same length as kTextIds. A row with fewer texts still compiles and ends in
    // null pointers, which BuildStringTable would pass on as texts.
    std::array<const char16_t*, 16> m_texts;
};

/// The ids of DemoLanguage::m_texts, in the same order.
constexpr std::array<uint32_t, 16> kTextIds = {DemoTextData::kTitleId,
                                               DemoTextData::kPickupId,
                                               DemoTextData::kStartId,
                                               DemoTextData::kWaitingId,
                                               DemoTextData::kSpeedId,
                                               DemoTextData::kPickupMilestoneIds[0],
                                               DemoTextData::kPickupMilestoneIds[1],
                                               DemoTextData::kPickupMilestoneIds[2],
                                               DemoTextData::kPickupMilestoneIds[3],
                                               DemoTextData::kPickupMilestoneIds[4],
                                               DemoTextData::kNoResultId,
                                               DemoTextData::kResultId,
                                               DemoTextData::kSaveDescriptionId,
                                               DemoTextData::kLegalLineIds[0],
                                               DemoTextData::kLegalLineIds[1],
                                               DemoTextData::kLegalLineIds[2]};

const std::array<DemoLanguage, DemoTextData::kLanguageFolders.size()> kLanguages = {{
    {{u"Tamsol: Pelorand", u"hidden packages found", u"Press #Frontend_Accept to drive $^A", u"Please wait...",
      u"Speed %d km/h", u"Ten packages: your health now reaches 150%.", u"Twenty packages found.",
      u"Thirty packages found.", u"Forty packages found.", u"All fifty packages found!", u"None", u"Done",
      u"%d | %d.%d%% | %d cars | %d weapons | $%d", u"Tamsol: Pelorand is a work of fiction.",
      u"Any likeness to real people, places or cars is chance.", u"Drive with care on real roads."}},
    {{u"Tamsol : Pelorand", u"paquets cach\u00E9s trouv\u00E9s", u"Appuyez sur #Frontend_Accept pour conduire $^A",
      u"Veuillez patienter...", u"Vitesse %d km/h", u"Dix paquets : votre sant\u00E9 atteint d\u00E9sormais 150 %.",
      u"Vingt paquets trouv\u00E9s.", u"Trente paquets trouv\u00E9s.", u"Quarante paquets trouv\u00E9s.",
      u"Les cinquante paquets sont trouv\u00E9s !", u"Aucun", u"Fait",
      u"%d | %d,%d %% | %d v\u00E9hicules | %d armes | %d $", u"Tamsol : Pelorand est une fiction.",
      u"Toute ressemblance avec des personnes, des lieux ou des voitures r\u00E9els est fortuite.",
      u"Sur les vraies routes, conduisez prudemment."}},
    {{u"Tamsol: Pelorand", u"versteckte Pakete gefunden", u"Dr\u00FCcke #Frontend_Accept zum Fahren $^A",
      u"Bitte warten...", u"Tempo %d km/h", u"Zehn Pakete: deine Gesundheit reicht jetzt bis 150 %.",
      u"Zwanzig Pakete gefunden.", u"Drei\u00DFig Pakete gefunden.", u"Vierzig Pakete gefunden.",
      u"Alle f\u00FCnfzig Pakete gefunden!", u"Keine", u"Erledigt", u"%d | %d,%d %% | %d Fahrzeuge | %d Waffen | %d $",
      u"Tamsol: Pelorand ist frei erfunden.",
      u"\u00C4hnlichkeiten mit echten Personen, Orten oder Autos sind zuf\u00E4llig.",
      u"Fahre auf echten Stra\u00DFen vorsichtig."}},
}};

// The characters the font bank holds: printable ASCII, Latin-1 and the button icons.
std::vector<char16_t> FontCharacters()
{
    // The list comes out in ascending code order without duplicates: 95 + 96 + 16 + 16 = 223
    // characters. A text that uses a character outside these ranges needs it added here, or the
    // bank is rendered without it.
    std::vector<char16_t> characters;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        characters.push_back(c);
    // Starts at 0xA0 because 0x7F to 0x9F are control codes with nothing to draw. The bound is
    // inclusive, and the 16-bit counter can step past 0xFF to end the loop.
    for (char16_t c = 0xA0; c <= 0xFF; ++c)
        characters.push_back(c);
    for (char16_t c = 0x2460; c < 0x2470; ++c)
        characters.push_back(c);
    for (char16_t c = 0x2480; c < 0x2490; ++c)
        characters.push_back(c);
    return characters;
}

} // namespace

namespace DemoTextData
{
// For "FRENCH" and "TEXT\\GENERIC.TXT" this gives
// "TERRITORY/EUROPE/LOCALE/FRENCH/TEXT/GENERIC.TXT".
std::string LocaleTreePath(const char* language, const char* gamePath)
{
    std::string relative = gamePath;
    // Game paths use backslashes, which some platforms treat as ordinary characters of a file
    // name; without the swap the folder and file would merge into one name there.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return std::string("TERRITORY/") + kTerritory + "/LOCALE/" + language + "/" + relative;
}

bool BuildStringTable(size_t language, std::vector<uint8_t>& out, std::string& error)
{
    // Checked before the lookup below, because indexing a std::array does no range check of its
    // own.
    if (language >= kLanguages.size())
    {
        error = "no demo language " + std::to_string(language);
        return false;
    }
    // Entries go to the writer in the order of kTextIds, which is not ascending: id 14 is followed
    // by 8.
    std::vector<StringTableEntry> entries;
    for (size_t i = 0; i < kTextIds.size(); ++i)
        entries.push_back({kTextIds[i], kLanguages[language].m_texts[i]});
    return StringTableWriter::Write(entries, out, error);
}

bool BuildVehicleNamesTable(std::vector<uint8_t>& out, std::string& error)
{
    std::vector<StringTableEntry> entries;
    uint32_t id = 0;
    // An entry's id is the name's position in the list, counted from 0, so inserting a name shifts
    // the ids of all names after it. Each char is widened on its own to one UTF-16 unit, which is
    // right for ASCII names but does not decode UTF-8.
    for (const std::string& name : DemoLevelData::VehicleListNames())
        entries.push_back({id++, std::u16string(name.begin(), name.end())});
    return StringTableWriter::Write(entries, out, error);
}

bool BuildFontBank(std::vector<uint8_t>& out, std::string& error)
{
    FontBankSource font;
    // The && keeps WriteFile from running on a font that failed to render, so error still holds
    // the reason from Render.
    return FontBankWriter::Render(FontBankWriter::kDemoFontPath, kFontPixelHeight, FontCharacters(), font, error) &&
           FontBankWriter::WriteFile(font, out, error);
}

bool Write(const fs::path& outDir, std::string& error)
{
    // Rendered before the loop, so a font failure returns before any file is written and the
    // languages share one rendering.
    std::vector<uint8_t> fontFile;
    if (!BuildFontBank(fontFile, error))
        return false;
    for (size_t language = 0; language < kLanguages.size(); ++language)
    {
        std::vector<uint8_t> table;
        const char* const folder = kLanguageFolders[language];
        // The order matters: the table must be built before it is written, and || stops at the
        // first failing step so that no later step can replace its reason in error.
        if (!BuildStringTable(language, table, error) ||
            !DemoFiles::WriteBytes(outDir / LocaleTreePath(folder, kStringTablePath), table, error) ||
            !DemoFiles::WriteBytes(outDir / LocaleTreePath(folder, kFontBankPath), fontFile, error))
            return false;
    }
    return true;
}
} // namespace DemoTextData
