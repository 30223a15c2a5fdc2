#include "tools/content/DemoData.h"

#include "render/effects/ResourceRegistry.h"
#include "tools/content/DemoAnimationData.h"
#include "tools/content/DemoEffectData.h"
#include "tools/content/DemoFilmData.h"
#include "tools/content/DemoHudData.h"
#include "tools/content/DemoInputData.h"
#include "tools/content/DemoFiles.h"
#include "tools/content/DemoLayoutData.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoMissionData.h"
#include "tools/content/DemoParticleEffectData.h"
#include "tools/content/DemoSkyData.h"
#include "tools/content/DemoLitterData.h"
#include "tools/content/DemoSpoolData.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/DemoMenuData.h"
#include "tools/content/DemoSavePictures.h"
#include "tools/content/DemoMissionSpeech.h"
#include "tools/content/DemoMusicData.h"
#include "tools/content/DemoSoundData.h"
#include "tools/content/DemoTextData.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
// The territories a GAME.INI may name; each has its folder under TERRITORY.
constexpr std::array<const char*, 4> kTerritories = {"AMERICAS", "EUROPE", "ASIA", "JAPAN"};

/// What one file is made from: the sources folder in, the file's bytes out; false with a reason.
using DemoFileBuilder = std::function<bool(const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error)>;

/// One file of the tree and how it is made.
struct DemoFileSource
{
    DemoFile m_file;
    DemoFileBuilder m_build;
};

std::string TreePathOf(const std::string& gamePath)
{
    std::string tree = gamePath;
    std::replace(tree.begin(), tree.end(), '\\', '/');
    return tree;
}

/// A file copied as it stands from the same place in the sources.
DemoFileBuilder CopiedSource(const std::string& treePath)
{
    return [treePath](const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error) {
        std::ifstream file(sourceDir / treePath, std::ios::binary);
        if (!file)
        {
            error = "cannot read " + (sourceDir / treePath).string();
            return false;
        }
        out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return true;
    };
}

/// A file whose bytes need no sources.
DemoFileBuilder Built(bool (*build)(std::vector<uint8_t>&, std::string&))
{
    return [build](const fs::path&, std::vector<uint8_t>& out, std::string& error) { return build(out, error); };
}

DemoFileSource Archive(const char* gamePath, DemoFileBuilder build, bool readOnNormalRun = true)
{
    return {{gamePath, TreePathOf(gamePath), EDemoFileForm_Binary, readOnNormalRun}, std::move(build)};
}

/// The whole-file archives of a level, read once the level starts loading: later than the few
/// frames of a run that only starts the game.
DemoFileSource LevelArchive(const char* gamePath, bool (*build)(std::vector<uint8_t>&, std::string&))
{
    return Archive(gamePath, Built(build), false);
}

const std::string kHandlingFilePath = DemoVehicleData::HandlingFilePath(DemoVehicleData::kFileHandlingCar);

/// The films, the logo film's subtitles and their texts in every language: read only when a film plays.
void AddFilms(std::vector<DemoFileSource>& sources)
{
    for (const DemoFilmData::Film& film : DemoFilmData::kFilms)
        sources.push_back({{film.m_gamePath, film.m_treePath, EDemoFileForm_Binary, false},
                           [film](const fs::path&, std::vector<uint8_t>& out, std::string& error) {
                               return DemoFilmData::BuildFilm(film, out, error);
                           }});
    sources.push_back(
        {{DemoFilmData::kLogoSubtitlePath, DemoFilmData::kLogoSubtitleTreePath, EDemoFileForm_Binary, false},
         Built(&DemoFilmData::BuildLogoSubtitles)});
    for (size_t language = 0; language < DemoTextData::kLanguageFolders.size(); ++language)
        sources.push_back(
            {{std::string("LANG:") + DemoFilmData::kLogoTextPath,
              DemoTextData::LocaleTreePath(DemoTextData::kLanguageFolders[language], DemoFilmData::kLogoTextPath),
              EDemoFileForm_Text, false},
             [language](const fs::path&, std::vector<uint8_t>& out, std::string& error) {
                 return DemoFilmData::BuildLogoTexts(language, out, error);
             }});
}

/// On foot's spoken line: its track and texts in every language folder, its subtitles beside the
/// program; read only when the mission streams the line.
void AddMissionSpeech(std::vector<DemoFileSource>& sources)
{
    sources.push_back({{DemoMissionSpeech::kOnFootSubtitlePath, DemoMissionSpeech::kOnFootSubtitlePath,
                        EDemoFileForm_Binary, false},
                       Built(&DemoMissionSpeech::BuildOnFootSubtitles)});
    for (const char* const folder : DemoTextData::kLanguageFolders)
    {
        sources.push_back({{DemoMissionSpeech::kOnFootTrackPath,
                            DemoTextData::LocaleTreePath(folder, DemoMissionSpeech::kOnFootTrackGamePath),
                            EDemoFileForm_Binary, false},
                           Built(&DemoMissionSpeech::BuildOnFootTrack)});
        sources.push_back({{std::string("LANG:") + DemoMissionSpeech::kOnFootTextGamePath,
                            DemoTextData::LocaleTreePath(folder, DemoMissionSpeech::kOnFootTextGamePath),
                            EDemoFileForm_Text, false},
                           Built(&DemoMissionSpeech::BuildOnFootTexts)});
    }
}

/// Every file of the tree, in the order it is written.
std::vector<DemoFileSource> Sources()
{
    std::vector<DemoFileSource> sources = {
        // Names the territory.
        {{"GAME.INI", "GAME.INI", EDemoFileForm_Text, true}, CopiedSource("GAME.INI")},
        // The languages, display aspects and font scale of EUROPE.
        {{"TERR:GAMECONFIG.TXT", "TERRITORY/EUROPE/GAMECONFIG.TXT", EDemoFileForm_Text, true},
         CopiedSource("TERRITORY/EUROPE/GAMECONFIG.TXT")},
        Archive(ResourceRegistry::kEffectArchivePath,
                [](const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error) {
                    return DemoEffectData::BuildArchive(sourceDir, out, error);
                }),
        // The level list and the vehicle list, read as the game starts.
        {{DemoLevelData::kVehicleListPath, TreePathOf(DemoLevelData::kVehicleListPath), EDemoFileForm_Text, true},
         Built(&DemoLevelData::BuildVehicleList)},
        {{DemoLevelData::kLevelListPath, TreePathOf(DemoLevelData::kLevelListPath), EDemoFileForm_Text, true},
         Built(&DemoLevelData::BuildLevelList)},
        // The whole files a level start loads, the white overlay and the renderer's effects.
        LevelArchive(DemoLevelData::kTrappedSkyPath, &DemoLevelData::BuildTrappedSkyArchive),
        LevelArchive(DemoSkyData::kSkyPath, &DemoSkyData::BuildSkyArchive),
        Archive(
            DemoLevelData::kParticleEffectsPath,
            [](const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error) {
                return DemoParticleEffectData::BuildArchive(sourceDir, out, error);
            },
            false),
        LevelArchive(DemoLevelData::kEffectModelsPath, &DemoLevelData::BuildEffectModelsArchive),
        LevelArchive(DemoLevelData::kMapPath, &DemoLevelData::BuildMapArchive),
        LevelArchive(DemoLevelData::kWhiteOverlayPath, &DemoLevelData::BuildWhiteOverlayArchive),
        LevelArchive(DemoLevelData::kRendererEffectsPath, &DemoLevelData::BuildRendererEffectsArchive),
        LevelArchive(DemoLitterData::kNowPath, &DemoLitterData::BuildNowArchive),
        LevelArchive(DemoLitterData::kThenPath, &DemoLitterData::BuildThenArchive),
        // The city's layout, read as the level's session starts.
        Archive(
            DemoLevelData::kLayoutPath,
            [](const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error) {
                return DemoLayoutData::BuildLayout(sourceDir, out, error);
            },
            false),
        // The spool packages, opened as the level's session starts.
        LevelArchive(DemoLevelData::kCharacterModelsPath, &DemoSpoolData::BuildCharacterPackage),
        LevelArchive(DemoLevelData::kSpooledVehiclesPath, &DemoSpoolData::BuildVehiclePackage),
        LevelArchive(DemoAnimationData::kThenPath, &DemoAnimationData::BuildThenPackage),
        LevelArchive(DemoAnimationData::kNowPath, &DemoAnimationData::BuildNowPackage),
        Archive(
            DemoLevelData::kMissionTextPackagePath,
            [](const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error) {
                return DemoMissionData::BuildTextPackage(sourceDir, out, error);
            },
            false),
        Archive(
            DemoLevelData::kMissionPackageNowPath,
            [](const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error) {
                return DemoMissionData::BuildMissionPackage(sourceDir, false, out, error);
            },
            false),
        Archive(
            DemoLevelData::kMissionPackageThenPath,
            [](const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error) {
                return DemoMissionData::BuildMissionPackage(sourceDir, true, out, error);
            },
            false),
        LevelArchive(DemoSoundData::kGameDataPath, &DemoSoundData::BuildGameData),
        LevelArchive(DemoSoundData::kVehicleSoundPath, &DemoSoundData::BuildVehicleSoundFile),
        // The upgrade factors, read at start-up, and the handling file of the car that has one,
        // read when its model streams in.
        {{DemoVehicleData::kUpgradeFilePath, TreePathOf(DemoVehicleData::kUpgradeFilePath), EDemoFileForm_Text, true},
         Built(&DemoVehicleData::BuildUpgradeFile)},
        Archive(kHandlingFilePath.c_str(), Built(&DemoVehicleData::BuildHandlingFile), false),
    };
    // The HUD of each era: its overlay file and its pictures, read as the level starts loading.
    for (int era = 0; era < 2; ++era)
    {
        const char* const overlay = era == 0 ? DemoHudData::kThenOverlayPath : DemoHudData::kNowOverlayPath;
        const char* const pictures = era == 0 ? DemoHudData::kThenPicturePath : DemoHudData::kNowPicturePath;
        sources.push_back(Archive(
            overlay,
            [era](const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error) {
                return DemoHudData::BuildOverlayFile(sourceDir, era, out, error);
            },
            false));
        sources.push_back(LevelArchive(pictures, &DemoHudData::BuildPictureArchive));
    }
    // The music files, streamed while the player drives.
    for (size_t track = 0; track < std::size(DemoMusicData::kTracks); ++track)
        sources.push_back(Archive(
            DemoMusicData::kTracks[track].m_path,
            [track](const fs::path&, std::vector<uint8_t>& out, std::string& error) {
                return DemoMusicData::BuildTrack(track, out, error);
            },
            false));
    // The moods and their lighting files, read as a level's session starts.
    for (const char* path : DemoLevelData::kMoodFilePaths)
        sources.push_back({{path, TreePathOf(path), EDemoFileForm_Text, false}, CopiedSource(TreePathOf(path))});
    // The controls: the keyboard and mouse bindings, read when the profile sets its defaults, the
    // joystick and pad ones, read when the player picks such a device, and the key-mapping pages'
    // actions, read when the front end starts.
    for (size_t kind = 0; kind < DemoInputData::kDeviceKinds; ++kind)
        for (size_t domain = 0; domain < DemoInputData::kDomains; ++domain)
        {
            const char* const path = DemoInputData::kBindingFilePaths[kind][domain];
            sources.push_back({{path, TreePathOf(path), EDemoFileForm_Text, kind == 0},
                               [kind, domain](const fs::path&, std::vector<uint8_t>& out, std::string& error) {
                                   return DemoInputData::BuildBindingFile(kind, domain, out, error);
                               }});
        }
    sources.push_back(
        {{DemoInputData::kUiDefinitionsPath, TreePathOf(DemoInputData::kUiDefinitionsPath), EDemoFileForm_Text, true},
         Built(&DemoInputData::BuildUiDefinitions)});
    // The menus: their layout files, and the menu sound file. The start-up load reads the options
    // and the sounds; the front end is read only when no level is forced, the pause menu once a
    // level starts loading.
    // The eras' pictures that saves carry, read when the player first saves.
    sources.push_back(Archive(DemoSavePictures::kNowPath, Built(&DemoSavePictures::BuildNowPicture), false));
    sources.push_back(Archive(DemoSavePictures::kThenPath, Built(&DemoSavePictures::BuildThenPicture), false));
    sources.push_back(Archive(DemoMenuData::kSoundFilePath,
                              [](const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error) {
                                  return DemoMenuData::BuildSoundFile(sourceDir, out, error);
                              }));
    // The loading screen's picture, read by every start-up load.
    sources.push_back(Archive(DemoMenuData::kLoadingPicturePath, Built(&DemoMenuData::BuildLoadingPicture)));
    for (const char* menu : DemoMenuData::kMenus)
    {
        const bool readAtStart = std::string(menu) == DemoMenuData::kStartupMenu;
        // The game upper-cases the paths it resolves; the tree's names are written so.
        std::string upper = menu;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        const std::string file = std::string("TERR:") + menu + ".MEC";
        const std::string tree =
            std::string("TERRITORY/") + DemoTextData::kTerritory + "/" + TreePathOf(upper) + ".MEC";
        sources.push_back({{file, tree, EDemoFileForm_Binary, readAtStart},
                           [menu](const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error) {
                               return DemoMenuData::BuildMenuFile(sourceDir, menu, out, error);
                           }});
        for (size_t language = 0; language < DemoTextData::kLanguageFolders.size(); ++language)
        {
            const std::string table = std::string(menu) + ".TXT";
            sources.push_back(
                {{"LANG:" + table,
                  DemoTextData::LocaleTreePath(DemoTextData::kLanguageFolders[language], (upper + ".TXT").c_str()),
                  EDemoFileForm_Text, readAtStart && language == 0},
                 [menu, language](const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error) {
                     return DemoMenuData::BuildMenuStrings(sourceDir, menu, language, out, error);
                 }});
        }
    }
    // The font bank is rendered once and written for every language.
    auto font = std::make_shared<std::vector<uint8_t>>();
    for (size_t language = 0; language < DemoTextData::kLanguageFolders.size(); ++language)
    {
        const char* const folder = DemoTextData::kLanguageFolders[language];
        const bool chosen = language == 0;
        sources.push_back(
            {{std::string("LANG:") + DemoTextData::kStringTablePath,
              DemoTextData::LocaleTreePath(folder, DemoTextData::kStringTablePath), EDemoFileForm_Text, chosen},
             [language](const fs::path&, std::vector<uint8_t>& out, std::string& error) {
                 return DemoTextData::BuildStringTable(language, out, error);
             }});
        sources.push_back(
            {{std::string("LANG:") + DemoTextData::kVehicleNamesPath,
              DemoTextData::LocaleTreePath(folder, DemoTextData::kVehicleNamesPath), EDemoFileForm_Text, chosen},
             Built(&DemoTextData::BuildVehicleNamesTable)});
        sources.push_back(
            {{std::string("LANG:") + DemoInputData::kControlsTablePath,
              DemoTextData::LocaleTreePath(folder, DemoInputData::kControlsTablePath), EDemoFileForm_Text, chosen},
             [language](const fs::path&, std::vector<uint8_t>& out, std::string& error) {
                 return DemoInputData::BuildControlsTable(language, out, error);
             }});
        // The HUD's texts, read as a level starts loading.
        sources.push_back(
            {{std::string("LANG:") + DemoHudData::kTextTablePath,
              DemoTextData::LocaleTreePath(folder, DemoHudData::kTextTablePath), EDemoFileForm_Text, false},
             [language](const fs::path&, std::vector<uint8_t>& out, std::string& error) {
                 return DemoHudData::BuildTextTable(language, out, error);
             }});
        // The audio package lies with the audio language's files: the same for every language.
        sources.push_back(
            {{DemoLevelData::kAudioPackagePath,
              DemoTextData::LocaleTreePath(
                  folder, std::string(DemoLevelData::kAudioPackagePath).substr(std::strlen("AUDIO:")).c_str()),
              EDemoFileForm_Binary, false},
             Built(&DemoSpoolData::BuildAudioPackage)});
        // Read when the game first draws text: not in the frames of a forced level start.
        sources.push_back(
            {{std::string("LANG:") + DemoTextData::kFontBankPath,
              DemoTextData::LocaleTreePath(folder, DemoTextData::kFontBankPath), EDemoFileForm_Binary, false},
             [font](const fs::path&, std::vector<uint8_t>& out, std::string& error) {
                 if (font->empty() && !DemoTextData::BuildFontBank(*font, error))
                     return false;
                 out = *font;
                 return true;
             }});
        // The sound banks, the same in every audio language; read by the start-up load.
        sources.push_back(
            {{DemoSoundData::kBankFilePath, DemoTextData::LocaleTreePath(folder, DemoSoundData::kBankFileGamePath),
              EDemoFileForm_Binary, chosen},
             Built(&DemoSoundData::BuildBankFile)});
        // The characters' phrases, read as the sounds of a level start.
        sources.push_back(
            {{DemoSoundData::kPhraseFilePath, DemoTextData::LocaleTreePath(folder, DemoSoundData::kPhraseFileGamePath),
              EDemoFileForm_Binary, chosen},
             Built(&DemoSoundData::BuildPhraseFile)});
    }
    AddFilms(sources);
    AddMissionSpeech(sources);
    return sources;
}
} // namespace

std::vector<DemoFile> DemoDataFiles()
{
    std::vector<DemoFile> files;
    for (const DemoFileSource& source : Sources())
        files.push_back(source.m_file);
    return files;
}

bool WriteDemoData(const fs::path& sourceDir, const fs::path& outDir, std::string& error, int forcedStart)
{
    std::error_code code;
    fs::create_directories(outDir, code);
    if (code)
    {
        error = "cannot create " + outDir.string() + ": " + code.message();
        return false;
    }
    for (const char* territory : kTerritories)
    {
        fs::create_directories(outDir / "TERRITORY" / territory, code);
        if (code)
        {
            error = "cannot create territory folder " + std::string(territory) + ": " + code.message();
            return false;
        }
    }
    for (const DemoFileSource& source : Sources())
    {
        std::vector<uint8_t> bytes;
        if (!source.m_build(sourceDir, bytes, error))
            return false;
        if (!DemoFiles::WriteBytes(outDir / source.m_file.m_treePath, bytes, error))
            return false;
    }
    if (forcedStart == DemoLevelData::kNoForcedStart)
        return true;
    const std::string list = DemoLevelData::LevelListText(forcedStart);
    return DemoFiles::WriteBytes(outDir / TreePathOf(DemoLevelData::kLevelListPath),
                                 std::vector<uint8_t>(list.begin(), list.end()), error);
}
