/*
 * Collects what the game knows about its installation and answers questions about it from plain
 * member fields. Init takes the command line, program folder and territory from the platform;
 * LoadGameConfig then reads the territory's configuration, so it belongs after Init. A scan of
 * that text passes through ApplyGameConfig, which merges the offers into the availability marks
 * and repairs the current languages against them. The setters for text and audio language consult
 * the same marks. Pad calls go to a borrowed controller system while one with a loaded pad library
 * is held.
 */
#include "core/platform/PlatformService.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/platform/GameConfigScan.h"
#include "core/registry/ObjectCreators.h"
#include "core/platform/PlatformServiceCommandLine.h"
#include "core/platform/PlatformServiceTerritory.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "platform/input/ControllerSystem.h"
#include "platform/host/HostClock.h"
#include "platform/files/HostFileSystem.h"
#include "platform/host/HostProcess.h"
#include "platform/PlatformBackends.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
/// The value the two fixed display options hold.
constexpr int kFixedDisplayOption = 0;

/// Splits the program's path into its folder (with the trailing separator) and its file name.
void SplitExecutablePath(const std::string& path, std::string& folder, std::string& name)
{
    // Either slash counts, and the last one wins: "D:\GAME\PLAY.EXE" gives the folder "D:\GAME\"
    // and the name "PLAY.EXE". Without a separator the folder is emptied and the whole path
    // becomes the name.
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos)
    {
        folder.clear();
        name = path;
        return;
    }
    folder = path.substr(0, separator + 1);
    name = path.substr(separator + 1);
}

/// The territory "GAME.INI" in the folder names; AMERICAS when it is missing or names none.
int ReadTerritory(HostFileSystem& files, const std::string& rootFolder)
{
    // Plain joining works because the folder keeps its trailing separator; an empty folder leaves
    // the bare file name.
    const std::string path = rootFolder + PlatformService::kGameIniName;
    // The host path serves only the reports below; opening uses the unconverted path.
    std::string hostPath;
    if (!files.ToHostPath(path, hostPath))
        hostPath = path;
    const std::unique_ptr<HostFile> file = files.OpenFile(path, EOpenMode_Read);
    if (file == nullptr)
    {
        ReportDataFile(PlatformService::kGameIniName, hostPath,
                       files.FileExists(path) ? "cannot be opened; territory AMERICAS taken"
                                              : "missing; territory AMERICAS taken");
        return ETerritory_Americas;
    }
    char start[kGameIniReadLength];
    uint32_t read = 0;
    const bool readOk = file->Read(start, sizeof(start), read);
    // A failed read is passed on as 0 bytes, so a partly filled buffer is never searched. The
    // buffer is not terminated, which is why the length goes with it.
    const int territory = FindTerritoryInGameIni(start, readOk ? read : 0);
    if (territory != kNoTerritoryNamed)
        return territory;
    // The failed read is tested before the empty file, since a failure may also leave the count at
    // 0.
    ReportDataFile(PlatformService::kGameIniName, hostPath,
                   !readOk      ? "a read failed; territory AMERICAS taken"
                   : read == 0 ? "empty; territory AMERICAS taken"
                               : "names no territory ([AMERICAS], [EUROPE], [ASIA] or [JAPAN]) at its start; "
                                 "AMERICAS taken");
    return ETerritory_Americas;
}

/// The whole of a file read through the slots; false (reported) when it cannot be opened or read.
bool ReadThroughSlots(const char* path, std::vector<uint8_t>& bytes)
{
    const int slot = FileSlotOpen(path, EFileSlotMode_Read);
    if (slot == kNoFileSlot)
    {
        ReportUnopenedDataFile(path);
        return false;
    }
    // The size is whole blocks: the bytes past the file's end read as zero, which ends the text.
    const int32_t size = FileSlotSize(slot);
    // A negative size counts as a failed read. Size 0 is a success that leaves the vector as the
    // caller passed it.
    bool read = size >= 0;
    if (read && size > 0)
    {
        // The vector gets its full size before the read starts and must not be resized until the
        // wait returns, because the slot writes into its storage. The wait is skipped when the
        // read could not be started.
        bytes.assign(static_cast<size_t>(size), 0);
        const uint32_t length = static_cast<uint32_t>(size);
        read = FileSlotRead(slot, bytes.data(), length, length) && FileSlotWait(slot);
    }
    // Every path that opened the slot comes through here, so a failed read does not keep it
    // occupied.
    FileSlotClose(slot);
    if (!read)
        ReportDataFile(path, std::string(), "a read failed");
    return read;
}
}  // namespace

PlatformService::PlatformService()
{
    // The mark arrays start all false. These three marks are never cleared afterwards, which is
    // what lets ApplyGameConfig fall back on English without a further check.
    m_textLanguageAvailable[ELanguage_English] = true;
    m_audioLanguageAvailable[ELanguage_English] = true;
    m_displayAspectAvailable[EDisplayAspect_FourByThree] = true;
    InstallFileSystemLocale(this);
}

PlatformService::~PlatformService()
{
    FreeXInput();
    // The locale is withdrawn only while it is still this object; one installed later by someone
    // else stays in place.
    if (GetFileSystemLocale() == this)
        InstallFileSystemLocale(nullptr);
    if (m_startedFromMediaCenter)
    {
        // Takes the user back to the media-centre shell the game was started from.
        if (PlatformBackends* platform = GetPlatform(); platform != nullptr && platform->GetProcess().IsMediaCenter())
            platform->GetProcess().LaunchMediaCenterShell();
    }
}

void PlatformService::Init()
{
    // The command-line results are reset first, so a repeated Init without a platform does not
    // keep the answers of an earlier one.
    m_savePath.clear();
    m_hasSavePath = false;
    m_startedFromMediaCenter = false;

    if (PlatformBackends* platform = GetPlatform())
    {
        std::vector<std::u16string> arguments;
        platform->GetProcess().GetArguments(arguments);
        PlatformCommandLine options = ParsePlatformCommandLine(arguments);
        m_savePath = std::move(options.m_savePath);
        m_hasSavePath = options.m_hasSavePath;
        m_startedFromMediaCenter = options.m_startedFromMediaCenter;

        HostFileSystem& files = platform->GetFileSystem();
        std::string executablePath;
        // When the path cannot be had, the folder and name keep their values; on a first Init they
        // are empty and "GAME.INI" is looked for by its bare name.
        if (files.GetExecutablePath(executablePath))
            SplitExecutablePath(executablePath, m_rootFolder, m_executableName);
        m_territory = ReadTerritory(files, m_rootFolder);
    }
    LoadXInput();
}

void PlatformService::Shutdown()
{
    FreeXInput();
}

void PlatformService::LoadGameConfig()
{
    std::vector<uint8_t> bytes;
    if (!ReadThroughSlots(kGameConfigPath, bytes))
    {
        // A null scan adds no offers but still runs the language fall-backs and sets the sound
        // setting.
        ApplyGameConfig(nullptr);
        return;
    }
    const GameConfigScan scan = ScanGameConfig(bytes.data(), bytes.size());
    // Without a text language the game falls back on English, whatever the file meant.
    if (scan.m_firstLanguage == GameConfigScan::kNoLanguage)
        ReportDataFile(kGameConfigPath, std::string(),
                       bytes.empty() ? "empty; English taken" : "offers no language (LANGUAGE=...); English taken");
    ApplyGameConfig(&scan);
}

void PlatformService::ApplyGameConfig(const GameConfigScan* scan)
{
    if (scan != nullptr)
    {
        for (int language = 0; language < ELanguage_Count; ++language)
        {
            // Marks are merged, not replaced: a second load can add languages but never withdraw
            // one.
            m_textLanguageAvailable[language] = m_textLanguageAvailable[language] || scan->m_textLanguages[language];
            m_audioLanguageAvailable[language] = m_audioLanguageAvailable[language] || scan->m_audioLanguages[language];
        }
        // Only the first load that names a language chooses the current ones; later loads leave a
        // choice made through the setters alone.
        if (scan->m_firstLanguage != GameConfigScan::kNoLanguage && !m_languageSeen)
        {
            m_textLanguage = scan->m_firstLanguage;
            // Text and audio both start from the first language, even if it has no audio. With
            // "LANGUAGE=FRE" and "AUDIO=ENG" both become 1 (French), then the audio check below
            // returns audio to English while the text stays French.
            m_audioLanguage = scan->m_firstLanguage;
            m_languageSeen = true;
        }
        for (int aspect = 0; aspect < EDisplayAspect_Count; ++aspect)
            m_displayAspectAvailable[aspect] = m_displayAspectAvailable[aspect] || scan->m_displayAspects[aspect];
        if (scan->m_hasFontScale)
            m_fontScale = scan->m_fontScale;
    }
    // These checks must follow the merge, or a language the file has just offered would be
    // rejected.
    if (!IsTextLanguageAvailable(m_textLanguage))
        m_textLanguage = ELanguage_English;
    if (!IsAudioLanguageAvailable(m_audioLanguage))
        m_audioLanguage = ELanguage_English;
    m_soundSetting = kSoundSettingConfigured;
}

int PlatformService::GetDisplayOption0() const
{
    return kFixedDisplayOption;
}

// Stores nothing: 0 is accepted because it is already in force, and other values are refused.
bool PlatformService::SetDisplayOption0(int value)
{
    return value == kFixedDisplayOption;
}

bool PlatformService::CheckDisplayOption0(int value) const
{
    return value == kFixedDisplayOption;
}

int PlatformService::GetDisplayAspect() const
{
    return m_displayAspect;
}

bool PlatformService::SetDisplayAspect(int aspect)
{
    m_displayAspect = aspect;
    return true;
}

bool PlatformService::IsDisplayAspectAvailable(int aspect) const
{
    // The number check comes first because the number indexes the array.
    return IsDisplayAspectNumber(aspect) && m_displayAspectAvailable[aspect];
}

int PlatformService::GetDisplayOption1() const
{
    return kFixedDisplayOption;
}

bool PlatformService::SetDisplayOption1(int value)
{
    return value == kFixedDisplayOption;
}

int PlatformService::ScreenWidth() const
{
    return kScreenWidth;
}

int PlatformService::ScreenHeight() const
{
    return kScreenHeight;
}

bool PlatformService::GetLocalTime(PlatformLocalTime& out) const
{
    PlatformBackends* platform = GetPlatform();
    if (platform == nullptr)
        return false;
    LocalTimeRecord time;
    platform->GetClock().GetLocalTime(time);
    out.m_year = time.m_year;
    // The clock counts months from 1 and the game from 0, so December goes from 12 to 11. A month
    // of 0 stays 0 instead of wrapping to 255.
    out.m_month = static_cast<uint8_t>(time.m_month > 0 ? time.m_month - 1 : 0);
    out.m_day = static_cast<uint8_t>(time.m_day);
    out.m_hour = static_cast<uint8_t>(time.m_hour);
    out.m_minute = static_cast<uint8_t>(time.m_minute);
    out.m_second = static_cast<uint8_t>(time.m_second);
    return true;
}

const char* PlatformService::GetPlatformText() const
{
    return "";
}

const char* PlatformService::RootFolder() const
{
    // The pointer refers to the member string, so it is good only until Init assigns the folder
    // again or the service is destroyed.
    return m_rootFolder.c_str();
}

const char* PlatformService::ExecutableName() const
{
    return m_executableName.c_str();
}

bool PlatformService::GetSavePathOverride(char16_t* buffer, uint32_t capacity) const
{
    if (buffer == nullptr || capacity == 0)
        return m_hasSavePath;
    // Capacity is at least 1 here, so the subtraction cannot wrap. A 10-character path with
    // capacity 8 is cut to 7 characters plus the terminator, and the answer is still true.
    const size_t length = m_hasSavePath ? std::min<size_t>(m_savePath.size(), capacity - 1) : 0;
    std::copy_n(m_savePath.data(), length, buffer);
    buffer[length] = u'\0';
    return m_hasSavePath;
}

int PlatformService::TerritoryId() const
{
    return m_territory;
}

const char* PlatformService::TerritoryName() const
{
    return GetTerritoryName(m_territory);
}

int PlatformService::TextLanguage() const
{
    return m_textLanguage;
}

bool PlatformService::SetTextLanguage(int language)
{
    if (!IsTextLanguageAvailable(language))
        return false;
    m_textLanguage = language;
    return true;
}

const char* PlatformService::TextLanguageName() const
{
    return GetLanguageName(m_textLanguage);
}

bool PlatformService::IsTextLanguageAvailable(int language) const
{
    return IsLanguageNumber(language) && m_textLanguageAvailable[language];
}

int PlatformService::AudioLanguage() const
{
    return m_audioLanguage;
}

// Checked against the audio marks alone, so text and audio may be set to different languages.
bool PlatformService::SetAudioLanguage(int language)
{
    if (!IsAudioLanguageAvailable(language))
        return false;
    m_audioLanguage = language;
    return true;
}

const char* PlatformService::AudioLanguageName() const
{
    return GetLanguageName(m_audioLanguage);
}

bool PlatformService::IsAudioLanguageAvailable(int language) const
{
    return IsLanguageNumber(language) && m_audioLanguageAvailable[language];
}

int PlatformService::GetSoundSetting() const
{
    return m_soundSetting;
}

// The value is not stored; m_soundSetting moves from 1 to 2 only in ApplyGameConfig.
bool PlatformService::SetSoundSetting(int value)
{
    return value == kSoundSettingConfigured;
}

bool PlatformService::GetStoredToggle() const
{
    return m_storedToggle;
}

void PlatformService::SetStoredToggle(bool value)
{
    m_storedToggle = value;
}

int PlatformService::GetStoredValue() const
{
    return m_storedValue;
}

void PlatformService::SetStoredValue(int value)
{
    m_storedValue = value;
}

int PlatformService::GetSecondStoredValue() const
{
    return 0;
}

float PlatformService::FontScale() const
{
    return m_fontScale;
}

bool PlatformService::IsXInputLoaded() const
{
    return m_padLibrary != nullptr;
}

bool PlatformService::LoadXInput()
{
    ControllerSystem* controllers = GetControllerSystem();
    // The pointer is borrowed, not owned. Each call asks afresh, so a library that is no longer
    // loaded also clears a pointer kept from before.
    m_padLibrary = (controllers != nullptr && controllers->IsPadLibraryLoaded()) ? controllers : nullptr;
    return m_padLibrary != nullptr;
}

// Only forgets the pointer, so Shutdown and the destructor can both call it.
void PlatformService::FreeXInput()
{
    m_padLibrary = nullptr;
}

uint32_t PlatformService::XInputSetState(uint32_t user, const PadVibration& vibration)
{
    if (m_padLibrary == nullptr)
        return kPadNotConnected;
    return m_padLibrary->PadSetState(user, vibration);
}

// Without a library the record is left untouched, so callers must look at the result before
// reading it.
uint32_t PlatformService::XInputGetState(uint32_t user, PadState& out)
{
    if (m_padLibrary == nullptr)
        return kPadNotConnected;
    return m_padLibrary->PadGetState(user, out);
}

uint32_t PlatformService::XInputGetCapabilities(uint32_t user, uint32_t flags, PadCapabilities& out)
{
    if (m_padLibrary == nullptr)
        return kPadNotConnected;
    return m_padLibrary->PadGetCapabilities(user, flags, out);
}

PlatformService* PlatformService::Get()
{
    return GetService<PlatformService>(EService_PlatformService);
}

// Hands the registry a creator function under the service number, not a finished object.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<PlatformService>, EService_PlatformService);
}};
