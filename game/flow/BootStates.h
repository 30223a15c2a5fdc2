#pragma once

#include "core/app/flow/CompositeGameState.h"
#include "core/time/EventListener.h"
#include "game/flow/FmvPlaybackState.h"

#include <cstdint>

// The boot states of the game flow: the boot sequence, the film launcher, the start-up load, the
// developer menu and the font reload that leads into a level. The main menu has its own file.

/// Drives the boot one step per tick: the legal film, the start-up load, the logo film, the main
/// menu, then (once a profile has been chosen) the font reload that starts the level. Service 134.
/// A return to the front end from a level re-enters at the main menu.
class LogoScreenState final : public GameState
{
public:
    static constexpr const char* kLogoFilm = "FMV\\LOGO.XMV";

    LogoScreenState();
    void Enter() override;
    void Update() override;
    int GetStep() const { return m_step; }

private:
    /// Step 6: the profile's level (or its saved start point) chosen, then the font reload.
    void LeaveForLevel(CompositeGameState& flow);

    int m_step = 0;
};

/// Plays a film for the game flow and hands the flow back when it ends. Service 135. Mode 0
/// plays the legal film, mode 1 the name it was given; any other mode ends at once.
class LegalScreenState final : public GameState, public VideoFinishedListener
{
public:
    static constexpr const char* kLegalFilm = "TERR:FMV\\LEGAL.XMV";
    static constexpr uint32_t kNameChars = FmvPlaybackState::kNameChars;

    void Enter() override;
    void Exit() override;
    void OnVideoFinished() override;
    void SetMode(int mode) { m_mode = mode; }
    /// Takes a copy of the name (cut to the film state's length).
    void SetVideoName(const char* name);
    int GetMode() const { return m_mode; }
    const char* GetVideoName() const { return m_name; }

private:
    int m_mode = 0;
    char m_name[kNameChars] = {};
};

/// The film launcher of the game flow, or null.
LegalScreenState* GetLegalScreenState();

/// Loads fonts, texts, the loading screen, menus and sounds once. Service 136. Its first update
/// hands the flow back to the state that switched to it.
class StartupLoadState final : public GameState
{
public:
    void Enter() override;
    void Update() override;
};

/// Prepares a level's fonts before the in-game root starts it. Service 154: selects the level (the
/// level-switch target, or the profile's level), loads the level's font bank when it differs from
/// the current one, shows the loading screen and switches the game flow to the in-game root.
class FontReloadState final : public GameState
{
public:
    static constexpr uint32_t kFontPathChars = 260;

    void Enter() override;
    void Update() override;

    /// "LANG:FONTS\<font>FONT.BNK" into `out`; false (out untouched) when it does not fit.
    static bool BuildFontBankPath(const char* fontName, char (&out)[kFontPathChars]);
};

/// Sets the level list's start position from the profile's saved start point (a garage), when it
/// holds one; false when it holds none.
bool PlaceAtSavedStartPoint();
