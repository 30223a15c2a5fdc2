#pragma once

#include "core/files/FileSystemLocale.h"
#include "core/platform/PlatformServiceTypes.h"

#include <array>
#include <cstdint>
#include <string>

class ControllerSystem;
struct GameConfigScan;
struct PadCapabilities;
struct PadState;
struct PadVibration;

/// The local time as the game shows it.
struct PlatformLocalTime
{
    uint16_t m_year = 0;
    uint8_t m_month = 0;    ///< 0-11
    uint8_t m_day = 0;      ///< 1-31
    uint8_t m_hour = 0;
    uint8_t m_minute = 0;
    uint8_t m_second = 0;
};

/// What the program learns about the machine and the installation it runs in: the command line,
/// the program's folder, the sales territory named in "GAME.INI" beside the program, the
/// languages, display aspects and font scale the territory's "TERR:GAMECONFIG.TXT" offers, the
/// local time and the pad library. It also holds the display, sound and language choices of the
/// options screens. The first service made and the last destroyed; it is the file system's
/// locale from construction to destruction. Service 8; main thread only.
class PlatformService : public FileSystemLocale
{
public:
    /// The screen size the game lays its menus out for, in pixels.
    static constexpr int kScreenWidth = 640;
    static constexpr int kScreenHeight = 480;
    /// The only sound setting this platform offers.
    static constexpr int kSoundSettingConfigured = 2;
    /// The sound setting before the game configuration is read.
    static constexpr int kSoundSettingInitial = 1;
    /// The game configuration file of the territory.
    static constexpr const char* kGameConfigPath = "TERR:GAMECONFIG.TXT";
    /// The territory file beside the program.
    static constexpr const char* kGameIniName = "GAME.INI";

    /// Defaults: territory AMERICAS, ENGLISH as the only language, 4:3 as the only aspect, font
    /// scale 1. Installs itself as the file system's locale.
    PlatformService();
    /// Frees the pad library; when started from the media-centre shell, starts that shell again.
    ~PlatformService() override;
    PlatformService(const PlatformService&) = delete;
    PlatformService& operator=(const PlatformService&) = delete;

    /// Reads the command line, the program's folder and "GAME.INI", and loads the pad library.
    virtual void Init();
    /// Frees the pad library.
    virtual void Shutdown();
    /// Reads "TERR:GAMECONFIG.TXT" through the file slots: the languages, aspects and font scale
    /// it offers. A language left unavailable falls back to ENGLISH; the sound setting becomes 2.
    virtual void LoadGameConfig();

    // Display settings. The two numbered options are fixed at 0 on this platform.
    virtual int GetDisplayOption0() const;
    virtual bool SetDisplayOption0(int value);
    virtual bool CheckDisplayOption0(int value) const;
    virtual int GetDisplayAspect() const;
    virtual bool SetDisplayAspect(int aspect);
    virtual bool IsDisplayAspectAvailable(int aspect) const;
    virtual int GetDisplayOption1() const;
    virtual bool SetDisplayOption1(int value);
    virtual int ScreenWidth() const;
    virtual int ScreenHeight() const;

    /// Fills the record from the local clock; false only when there is no clock.
    virtual bool GetLocalTime(PlatformLocalTime& out) const;
    /// A text another platform may fill; empty here.
    virtual const char* GetPlatformText() const;
    /// The program's folder with a trailing separator.
    virtual const char* RootFolder() const;
    /// The program's file name, without its folder.
    virtual const char* ExecutableName() const;
    /// Without a buffer: whether "-save:" gave a path. With one: copies that path (at most
    /// capacity - 1 characters and a terminating zero), or writes an empty text when none was
    /// given (nothing when the capacity is 0); answers whether one was given.
    virtual bool GetSavePathOverride(char16_t* buffer, uint32_t capacity) const;

    virtual int TerritoryId() const;
    const char* TerritoryName() const override;

    virtual int TextLanguage() const;
    /// Stores an available language and answers true; false (nothing changed) otherwise.
    virtual bool SetTextLanguage(int language);
    const char* TextLanguageName() const override;
    virtual bool IsTextLanguageAvailable(int language) const;
    virtual int AudioLanguage() const;
    virtual bool SetAudioLanguage(int language);
    const char* AudioLanguageName() const override;
    virtual bool IsAudioLanguageAvailable(int language) const;

    virtual int GetSoundSetting() const;
    /// Answers whether the value is the one setting offered; stores nothing.
    virtual bool SetSoundSetting(int value);
    virtual bool GetStoredToggle() const;
    virtual void SetStoredToggle(bool value);
    virtual int GetStoredValue() const;
    virtual void SetStoredValue(int value);
    virtual int GetSecondStoredValue() const;
    virtual float FontScale() const;

    // The settings' platform values under the names the profile uses for them.
    int GetSoundOutputMode() const { return GetSoundSetting(); }
    bool SetSoundOutputMode(int value) { return SetSoundSetting(value); }
    bool GetVibration() const { return GetStoredToggle(); }
    void SetVibration(bool on) { SetStoredToggle(on); }
    int GetDisplayByte0() const { return GetDisplayOption0(); }
    int GetDisplayByte1() const { return GetDisplayOption1(); }

    // The pad library. While it is not loaded every pad answers 1167 (not connected) and the
    // input layer reads pads through the joystick path.
    virtual bool IsXInputLoaded() const;
    /// Asks the installed controllers whether their pad library is there; answers that.
    virtual bool LoadXInput();
    virtual void FreeXInput();
    virtual uint32_t XInputSetState(uint32_t user, const PadVibration& vibration);
    virtual uint32_t XInputGetState(uint32_t user, PadState& out);
    virtual uint32_t XInputGetCapabilities(uint32_t user, uint32_t flags, PadCapabilities& out);

    /// Takes what a scan of the game configuration offers (the part of LoadGameConfig after the
    /// file is read); then applies the fall-backs every load ends with.
    void ApplyGameConfig(const GameConfigScan* scan);

    /// The service in its table slot; null while it does not exist.
    static PlatformService* Get();

private:
    int m_territory = ETerritory_Americas;
    int m_textLanguage = ELanguage_English;
    int m_audioLanguage = ELanguage_English;
    std::array<bool, ELanguage_Count> m_textLanguageAvailable{};
    std::array<bool, ELanguage_Count> m_audioLanguageAvailable{};
    int m_displayAspect = EDisplayAspect_FourByThree;
    std::array<bool, EDisplayAspect_Count> m_displayAspectAvailable{};
    int m_soundSetting = kSoundSettingInitial;
    bool m_storedToggle = false;
    int m_storedValue = 0;
    float m_fontScale = 1.0f;
    std::string m_rootFolder;
    std::string m_executableName;
    std::u16string m_savePath;
    bool m_hasSavePath = false;
    bool m_startedFromMediaCenter = false;
    /// The controllers whose pad library is loaded; null while none is.
    ControllerSystem* m_padLibrary = nullptr;
    /// A language was taken from the game configuration: later entries only mark availability.
    bool m_languageSeen = false;
};
